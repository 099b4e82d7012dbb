// DOS memory: an arena of paragraphs with real bytes behind it, handed out first-fit as DOS's
// memory control blocks do. Each block is preceded by one control paragraph, so splitting a free
// block costs one paragraph and joining two gains it back, as on a PC.

#include <algorithm>
#include <vector>

#include "platform/dos/Dos.h"
#include "platform/machine/MachineParts.h"
#include "platform/machine/MachineState.h"

namespace {

constexpr uint16_t kArenaSegment = 0x2000;  // the first control paragraph
constexpr uint16_t kTopSegment = 0xA000;    // conventional memory ends at 640 KB
constexpr uint16_t kParagraphBytes = 16;
constexpr uint16_t kAllocate = 0x48;
constexpr uint16_t kFree = 0x49;
constexpr uint16_t kResize = 0x4A;
constexpr uint16_t kInvalidFunction = 1;
constexpr uint16_t kInsufficientMemory = 8;
constexpr uint16_t kInvalidBlock = 9;

struct MemoryBlock {
  uint16_t segment;     // the block's first paragraph, after its control paragraph
  uint16_t paragraphs;  // of the block itself
  bool free;
};

struct DosMemoryState {
  std::vector<uint8_t> bytes;       // every paragraph of the arena, control paragraphs included
  std::vector<MemoryBlock> blocks;  // in address order, covering the arena
};

DosMemoryState memory;

uint16_t LargestFree() {
  uint16_t largest = 0;
  for (const MemoryBlock& block : memory.blocks) {
    if (block.free) largest = std::max(largest, block.paragraphs);
  }
  return largest;
}

std::vector<MemoryBlock>::iterator BlockAt(uint16_t segment) {
  return std::find_if(memory.blocks.begin(), memory.blocks.end(), [&](const MemoryBlock& block) {
    return !block.free && block.segment == segment;
  });
}

// Joins the free block at `index` with a free block that follows it.
void JoinWithNext(std::size_t index) {
  if (index + 1 >= memory.blocks.size()) return;
  MemoryBlock& block = memory.blocks[index];
  const MemoryBlock& next = memory.blocks[index + 1];
  if (!block.free || !next.free) return;
  block.paragraphs = static_cast<uint16_t>(block.paragraphs + 1 + next.paragraphs);
  memory.blocks.erase(memory.blocks.begin() + static_cast<std::ptrdiff_t>(index) + 1);
}

// Cuts the block at `index` down to `paragraphs`; the rest, less its control paragraph, becomes
// a free block (of no paragraphs at all when only the control paragraph was left, as in DOS).
void SplitAt(std::size_t index, uint16_t paragraphs) {
  MemoryBlock& block = memory.blocks[index];
  if (block.paragraphs == paragraphs) return;
  MemoryBlock rest{static_cast<uint16_t>(block.segment + paragraphs + 1),
                   static_cast<uint16_t>(block.paragraphs - paragraphs - 1), true};
  block.paragraphs = paragraphs;
  memory.blocks.insert(memory.blocks.begin() + static_cast<std::ptrdiff_t>(index) + 1, rest);
  JoinWithNext(index + 1);
}

void Refuse(Registers& regs, uint16_t error) {
  regs.carry = true;
  regs.ax = error;
}

void Allocate(Registers& regs) {
  uint16_t wanted = regs.bx;
  auto fits = std::find_if(memory.blocks.begin(), memory.blocks.end(),
                           [&](const MemoryBlock& b) { return b.free && b.paragraphs >= wanted; });
  bool refused = Config().dos_refuses_allocation || wanted == 0xFFFF;
  if (refused || fits == memory.blocks.end()) {
    Refuse(regs, kInsufficientMemory);
    regs.bx = LargestFree();
    return;
  }
  std::size_t index = static_cast<std::size_t>(fits - memory.blocks.begin());
  fits->free = false;
  SplitAt(index, wanted);
  regs.carry = false;
  regs.ax = memory.blocks[index].segment;
}

void Release(Registers& regs) {
  auto block = BlockAt(regs.es);
  if (block == memory.blocks.end()) return Refuse(regs, kInvalidBlock);
  std::size_t index = static_cast<std::size_t>(block - memory.blocks.begin());
  block->free = true;
  JoinWithNext(index);
  if (index > 0) JoinWithNext(index - 1);
  regs.carry = false;
}

void Resize(Registers& regs) {
  auto block = BlockAt(regs.es);
  if (block == memory.blocks.end()) return Refuse(regs, kInvalidBlock);
  std::size_t index = static_cast<std::size_t>(block - memory.blocks.begin());
  uint32_t reachable = block->paragraphs;
  bool next_free = index + 1 < memory.blocks.size() && memory.blocks[index + 1].free;
  if (next_free) reachable += 1u + memory.blocks[index + 1].paragraphs;
  if (regs.bx > reachable) {
    Refuse(regs, kInsufficientMemory);
    regs.bx = static_cast<uint16_t>(reachable);
    return;
  }
  if (regs.bx > block->paragraphs) {
    block->paragraphs = static_cast<uint16_t>(reachable);
    memory.blocks.erase(memory.blocks.begin() + static_cast<std::ptrdiff_t>(index) + 1);
  }
  SplitAt(index, regs.bx);
  regs.carry = false;
}

}  // namespace

void DosInterrupt(Registers& regs) {
  switch (regs.AH()) {
    case kAllocate:
      return Allocate(regs);
    case kFree:
      return Release(regs);
    case kResize:
      return Resize(regs);
    default:
      return Refuse(regs, kInvalidFunction);
  }
}

std::span<uint8_t> DosBlockMemory(uint16_t segment) {
  auto block = BlockAt(segment);
  if (block == memory.blocks.end()) return {};
  std::size_t offset = static_cast<std::size_t>(segment - kArenaSegment) * kParagraphBytes;
  return std::span(memory.bytes).subspan(offset, std::size_t{block->paragraphs} * kParagraphBytes);
}

// Sized from Config().dos_free_paragraphs when a machine is set up.
void StartDosMemory() {
  constexpr uint32_t kMostFree = kTopSegment - kArenaSegment - 1;
  auto free_paragraphs =
      static_cast<uint16_t>(std::min<uint32_t>(Config().dos_free_paragraphs, kMostFree));
  memory = DosMemoryState{};
  memory.bytes.assign(std::size_t{free_paragraphs + 1u} * kParagraphBytes, 0);
  memory.blocks.push_back(MemoryBlock{kArenaSegment + 1, free_paragraphs, true});
}

void StopDosMemory() { memory = DosMemoryState{}; }
