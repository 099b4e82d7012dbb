/*
 * Each routine loads a fresh register set, raises the DOS interrupt and decodes the answer.
 * Nothing is remembered between calls, so the caller must keep the address that DosAlloc hands
 * back.
 */
#include "voice/DosMemory.h"

#include "platform/bios/Registers.h"
#include "platform/dos/Dos.h"

namespace {

constexpr uint8_t kAllocateMemory = 0x48;
constexpr uint8_t kResizeBlock = 0x4A;
constexpr uint16_t kMoreThanDosHas = 0xFFFF;  // paragraphs: always refused

// 2,500 bytes give 156 + 1 = 157 paragraphs. Zero still gives one, and 65,535 gives 4,096, so the
// result always fits the word.
uint16_t ParagraphsFor(uint16_t size_bytes) { return static_cast<uint16_t>(size_bytes / 16 + 1); }

}  // namespace

int32_t DosLargestFree() {
  Registers regs;
  regs.SetAH(kAllocateMemory);
  regs.bx = kMoreThanDosHas;
  DosInterrupt(regs);
  // The refusal leaves the largest free block in BX; the carry flag says nothing more.
  return static_cast<int32_t>(regs.bx) * 16;
}

uint16_t DosAlloc(FarPointer& address, uint16_t size_bytes) {
  Registers regs;
  regs.SetAH(kAllocateMemory);
  regs.bx = ParagraphsFor(size_bytes);
  DosInterrupt(regs);
  if (regs.carry) {
    address = FarPointer{};
    // With carry set, AX holds the error code; otherwise it is the new block's segment.
    return regs.ax;
  }
  address = FarPointer{regs.ax, 0};
  return 0;
}

uint16_t DosResize(FarPointer block, uint16_t size_bytes) {
  Registers regs;
  regs.SetAH(kResizeBlock);
  regs.es = block.segment;
  regs.bx = ParagraphsFor(size_bytes);
  DosInterrupt(regs);
  return regs.carry ? regs.ax : 0;
}
