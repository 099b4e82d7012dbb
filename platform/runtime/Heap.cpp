/*
 * Hands out blocks of one fixed arena by first fit, with the bookkeeping kept outside it in a map
 * of free ranges. GetMem carves from the lowest range that fits; FreeMem puts the range back and
 * joins it to free neighbours. Until StartHeap has run the map is empty, so GetMem returns
 * nullptr.
 */
#include "platform/runtime/Heap.h"

#include <array>
#include <iterator>
#include <map>

#include "platform/machine/MachineParts.h"

namespace {

// Blocks are handed out in whole units of 8 bytes, 8-byte aligned, as the run-time's heap did.
constexpr std::size_t kGranule = 8;

struct HeapArena {
  alignas(16) std::array<std::byte, kHeapSize> bytes{};
  std::map<std::size_t, std::size_t> free_blocks;  // offset -> size, never adjacent
};

HeapArena& Arena() {
  static HeapArena arena;
  return arena;
}

// A size of 0 still takes 8 bytes, so that live blocks never share an offset; 9 becomes 16.
std::size_t RoundUp(std::size_t size) {
  return size == 0 ? kGranule : (size + kGranule - 1) / kGranule * kGranule;
}

}  // namespace

void StartHeap() {
  HeapArena& arena = Arena();
  arena.free_blocks.clear();
  arena.free_blocks[0] = kHeapSize;
}

void StopHeap() { Arena().free_blocks.clear(); }

void* GetMem(std::size_t size) {
  HeapArena& arena = Arena();
  std::size_t needed = RoundUp(size);
  for (auto it = arena.free_blocks.begin(); it != arena.free_blocks.end(); ++it) {
    auto [offset, length] = *it;
    if (length < needed) continue;
    arena.free_blocks.erase(it);
    // The tail stays free: 20 bytes asked of a fresh heap take 24 and leave 34,984 at offset 24.
    if (length > needed) arena.free_blocks[offset + needed] = length - needed;
    return arena.bytes.data() + offset;
  }
  return nullptr;
}

// Blocks carry no header, so `size` must round to the same length as the size given to GetMem.
void FreeMem(void* block, std::size_t size) {
  if (!block) return;
  HeapArena& arena = Arena();
  std::size_t offset =
      static_cast<std::size_t>(static_cast<std::byte*>(block) - arena.bytes.data());
  std::size_t length = RoundUp(size);
  auto next = arena.free_blocks.lower_bound(offset);
  if (next != arena.free_blocks.end() && offset + length == next->first) {
    length += next->second;
    next = arena.free_blocks.erase(next);
  }
  // `length` already includes a joined following range, so a block between two free ranges leaves
  // one entry.
  if (next != arena.free_blocks.begin()) {
    auto previous = std::prev(next);
    if (previous->first + previous->second == offset) {
      previous->second += length;
      return;
    }
  }
  arena.free_blocks[offset] = length;
}

int32_t MaxAvail() {
  std::size_t largest = 0;
  for (const auto& [offset, length] : Arena().free_blocks) largest = std::max(largest, length);
  return static_cast<int32_t>(largest);
}

int32_t MemAvail() {
  std::size_t total = 0;
  for (const auto& [offset, length] : Arena().free_blocks) total += length;
  return static_cast<int32_t>(total);
}
