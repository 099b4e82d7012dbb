/*
 * Tests DOS memory allocation through the interrupt's registers: 48h allocates, 49h frees and 4Ah
 * resizes. Each test first builds a TestMachine with a known number of free paragraphs, and it
 * must stay alive during the calls, which reach it without being handed it. Sizes are in
 * paragraphs of 16 bytes, and a block of n uses n + 1 of the pool because of its control
 * paragraph.
 */
#include <gtest/gtest.h>

#include "platform/dos/Dos.h"
#include "platform/testing/TestMachine.h"

namespace {

constexpr uint16_t kInsufficientMemory = 8;
constexpr uint16_t kInvalidBlock = 9;

// With carry set, ax is an error code, and for error 8 bx is the largest size possible. After a
// successful allocation ax is the block's segment.
struct Answer {
  bool carry;
  uint16_t ax;
  uint16_t bx;
};

// `es` names the block for 49h and 4Ah; `bx` is the size wanted for 48h and 4Ah.
Answer Call(uint8_t function, uint16_t bx, uint16_t es = 0) {
  Registers regs;
  regs.SetAH(function);
  regs.bx = bx;
  regs.es = es;
  DosInterrupt(regs);
  return {regs.carry, regs.ax, regs.bx};
}

// A refusal is recorded but does not stop the test; the value returned is then the error code, not
// a segment.
uint16_t Allocate(uint16_t paragraphs) {
  Answer answer = Call(0x48, paragraphs);
  EXPECT_FALSE(answer.carry) << "allocating " << paragraphs << " paragraphs";
  return answer.ax;
}

// FFFFh exceeds every pool measured here, so the request is refused, takes nothing and reports the
// size in BX.
uint16_t LargestFree() { return Call(0x48, 0xFFFF).bx; }

MachineConfig WithFreeParagraphs(uint32_t paragraphs, bool refuses = false) {
  MachineConfig config = TestMachine::DefaultConfig();
  config.dos_free_paragraphs = paragraphs;
  config.dos_refuses_allocation = refuses;
  return config;
}

TEST(DosMemory, AskingForFFFFhParagraphsTellsTheLargestFreeBlock) {
  // The answer already leaves out the control paragraph: with 156 configured, 156 is reported and
  // can be allocated.
  for (uint32_t free : {0u, 156u, 157u, 0x6000u}) {
    TestMachine machine(WithFreeParagraphs(free));
    Answer answer = Call(0x48, 0xFFFF);
    EXPECT_TRUE(answer.carry);
    EXPECT_EQ(answer.ax, kInsufficientMemory);
    EXPECT_EQ(answer.bx, free);
  }
}

TEST(DosMemory, AllocatesFirstFitWithRealBytesBehindEachBlock) {
  TestMachine machine(WithFreeParagraphs(1000));
  uint16_t driver = Allocate(157);
  std::span<uint8_t> block = DosBlockMemory(driver);
  ASSERT_EQ(block.size(), 157u * 16);
  // Marks the last byte, to show later that the second allocation does not overlap this block.
  block.back() = 0x5A;
  // Each block costs one control paragraph more than its size.
  EXPECT_EQ(LargestFree(), 1000 - 157 - 1);
  uint16_t second = Allocate(100);
  // 157 paragraphs plus the next block's control paragraph: 158 further on.
  EXPECT_EQ(second, driver + 158);
  EXPECT_EQ(DosBlockMemory(driver).back(), 0x5A);
  // Only a block's exact start segment gives its memory.
  EXPECT_TRUE(DosBlockMemory(driver + 1).empty());

  Answer refused = Call(0x48, 1000);
  EXPECT_TRUE(refused.carry);
  EXPECT_EQ(refused.ax, kInsufficientMemory);
  // 741 paragraphs remain, and the next line shows that a block of just that size can be had.
  EXPECT_EQ(refused.bx, 1000 - 158 - 101);
  EXPECT_EQ(Allocate(refused.bx), second + 101);
  EXPECT_EQ(LargestFree(), 0);
}

TEST(DosMemory, FreedBlocksJoinTheirFreeNeighbours) {
  TestMachine machine(WithFreeParagraphs(400));
  uint16_t a = Allocate(100);
  uint16_t b = Allocate(100);
  uint16_t c = Allocate(100);
  // 97 are left at the end, fewer than the 100 that freeing `b` opens up.
  EXPECT_EQ(LargestFree(), 400 - 3 * 101);
  EXPECT_FALSE(Call(0x49, 0, b).carry);
  EXPECT_TRUE(DosBlockMemory(b).empty());
  EXPECT_EQ(LargestFree(), 100);
  EXPECT_FALSE(Call(0x49, 0, a).carry);
  // The two holes of 100 merge and regain the control paragraph between them.
  EXPECT_EQ(LargestFree(), 201);
  EXPECT_EQ(Allocate(150), a);  // first fit: the hole at the start
  EXPECT_FALSE(Call(0x49, 0, c).carry);
  // The 50 left of the first hole, `c`, the tail of 97 and two control paragraphs make 249.
  EXPECT_EQ(LargestFree(), 400 - 151);

  // `b` now lies inside the 150-paragraph block at `a`, so it no longer starts a block.
  Answer bad = Call(0x49, 0, b);
  EXPECT_TRUE(bad.carry);
  EXPECT_EQ(bad.ax, kInvalidBlock);
}

TEST(DosMemory, ResizesInPlaceIntoTheFollowingFreeBlock) {
  TestMachine machine(WithFreeParagraphs(300));
  uint16_t a = Allocate(100);
  uint16_t b = Allocate(50);
  Call(0x49, 0, b);
  EXPECT_FALSE(Call(0x4A, 250, a).carry);
  EXPECT_EQ(DosBlockMemory(a).size(), 250u * 16);
  // The limit in bx counts the block's own paragraphs plus the free ones after it, here the whole
  // pool of 300.
  Answer too_big = Call(0x4A, 301, a);
  EXPECT_TRUE(too_big.carry);
  EXPECT_EQ(too_big.ax, kInsufficientMemory);
  EXPECT_EQ(too_big.bx, 300);
  EXPECT_FALSE(Call(0x4A, 10, a).carry);
  EXPECT_EQ(DosBlockMemory(a).size(), 160u);
  EXPECT_EQ(LargestFree(), 300 - 10 - 1);
  EXPECT_EQ(Call(0x4A, 10, a + 1).ax, kInvalidBlock);
}

TEST(DosMemory, ARefusingDosStillReportsTheTrueLargestBlock) {
  TestMachine machine(WithFreeParagraphs(0x6000, true));
  // Even one paragraph is refused although it would fit, and bx still gives the real size.
  for (uint16_t paragraphs : {uint16_t{1}, uint16_t{157}, uint16_t{0xFFFF}}) {
    Answer answer = Call(0x48, paragraphs);
    EXPECT_TRUE(answer.carry);
    EXPECT_EQ(answer.ax, kInsufficientMemory);
    EXPECT_EQ(answer.bx, 0x6000);
  }
}

TEST(DosMemory, UnknownFunctionsAreRefused) {
  TestMachine machine;
  Answer answer = Call(0x30, 0);
  EXPECT_TRUE(answer.carry);
  EXPECT_EQ(answer.ax, 1);
}

}  // namespace
