// DOS memory blocks for the voice driver, through interrupt 21h: the largest free block, a new
// block, and a block grown in place.
#pragma once

#include <cstdint>

// A real-mode address. Blocks from DOS always start at offset 0 of their segment.
struct FarPointer {
  uint16_t segment = 0;
  uint16_t offset = 0;
};

// The largest block DOS could still give, in bytes (a multiple of 16).
int32_t DosLargestFree();

// Takes a block of at least size_bytes: size_bytes div 16 + 1 paragraphs, one more than needed
// when size_bytes is a multiple of 16. Returns 0 and the block's address, or the DOS error code
// and address 0000:0000.
uint16_t DosAlloc(FarPointer& address, uint16_t size_bytes);

// Grows or shrinks the block at `block` in place to hold size_bytes, counted as DosAlloc counts.
// Returns 0, or the DOS error code (the block then keeps its old size).
uint16_t DosResize(FarPointer block, uint16_t size_bytes);
