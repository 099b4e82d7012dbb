// The program's heap: an arena of 35,008 bytes with a first-fit allocator. Running out is real:
// MaxAvail tells the largest block that GetMem can still give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

inline constexpr std::size_t kHeapSize = 35008;

// Returns nullptr when no free block is large enough.
void* GetMem(std::size_t size);
void FreeMem(void* block, std::size_t size);
int32_t MaxAvail();  // bytes in the largest free block
int32_t MemAvail();  // bytes free in all

// A record on the heap, constructed in place; nullptr when it does not fit.
template <typename Record, typename... Args>
Record* HeapNew(Args&&... args) {
  void* block = GetMem(sizeof(Record));
  return block ? new (block) Record(std::forward<Args>(args)...) : nullptr;
}

template <typename Record>
void HeapDelete(Record* record) {
  if (!record) return;
  record->~Record();
  FreeMem(record, sizeof(Record));
}
