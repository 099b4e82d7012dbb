// The scroller's ticks: what is written where, and when the next slot starts.
#include "app/Scroller.h"

#include <gtest/gtest.h>

#include "platform/testing/TestMachine.h"
#include "screen/DirectVideo.h"

namespace {

std::string RowText(const TestMachine& machine, int row) { return machine.RowText(row); }

// Puts the scroller in a known first-run state. Slot numbers have one digit, so " slot 1" plus 51
// dots makes exactly 58 characters; index 2, slot 3, is the short exception.
void StartScroller() {
  for (int slot = 0; slot < kScrollerSlots; ++slot) {
    SlotTexts[slot] = " slot " + std::to_string(slot + 1) + std::string(51, '.');  // 58 chars
  }
  SlotTexts[2] = " short";
  SlotIndex = 0;
  ScrollColumn = 0;
  IdleCounter = 0;
  IdleThreshold = 10;
}

TEST(Scroller, FirstRunIsBlankForAFullColumnSweep) {
  TestMachine machine;
  InitScreen();
  StartScroller();
  // A snapshot of all 80 x 25 two-byte cells, so a stray write anywhere on the page shows up, not
  // just one in row 22.
  std::array<uint8_t, 4000> before = machine.Page();
  for (int tick = 1; tick <= 80; ++tick) EXPECT_EQ(ScrollerTick(), 0) << tick;
  EXPECT_EQ(machine.Page(), before) << "nothing is shown while no slot has started";
  EXPECT_EQ(ScrollerTick(), 1) << "the 81st tick starts slot 1";
  EXPECT_EQ(SlotIndex, 1);
  EXPECT_EQ(RowText(machine, 22).substr(0, 7), " slot 1");
  EXPECT_EQ(machine.AttrAt(2, 22), 0x0A) << "odd slots light green";
}

TEST(Scroller, EachMessageIsWrittenAtColumns1To81AndCutFrom24) {
  TestMachine machine;
  InitScreen();
  StartScroller();
  // SlotIndex 0 means no message yet: 80 ticks sweep the empty columns and the 81st starts slot 1.
  for (int tick = 0; tick < 81; ++tick) ScrollerTick();  // slot 1 now at column 1
  // A 58-character message: whole up to column 23, then cut to end at column 80.
  for (int column = 1; column <= 81; ++column) {
    EXPECT_EQ(ScrollerTick(), column == 81 ? 1 : 0);
    EXPECT_EQ(ScrollColumn, column == 81 ? 0 : column);
    // From column 24 on, the text is cut to end in column 80: 57 characters at column 24, one at
    // column 80 and none at 81.
    std::size_t expected = column < 24 ? 58 : static_cast<std::size_t>(81 - column);
    EXPECT_EQ(ScrollLine.Length(), expected) << column;
    if (column <= 80) {
      EXPECT_EQ(machine.CharAt(column, 22), ' ') << "leading blank at " << column;
    }
    // The letter after the blank stands one column further right, so it is on the row only up to
    // column 79.
    if (column <= 79) {
      EXPECT_EQ(machine.CharAt(column + 1, 22), 's') << column;
    }
  }
  EXPECT_EQ(SlotIndex, 2);
  EXPECT_EQ(machine.AttrAt(2, 22), 0x0C) << "even slots light red";
  for (int row : {21, 23}) {
    // This test never clears the page, so untouched cells still read as zero bytes rather than
    // spaces.
    EXPECT_EQ(RowText(machine, row), std::string(80, '\0')) << "nothing outside row 22";
  }
}

TEST(Scroller, ShortMessageStaysWholeUntilItReachesTheEdge) {
  TestMachine machine;
  InitScreen();
  StartScroller();
  SlotIndex = 2;  // the next slot is 3, the short one
  // Column 80 is the last of a sweep, so the next tick ends it and starts slot 3 without running
  // through a whole message.
  ScrollColumn = 80;
  ScrollerTick();
  ScrollerTick();  // column 1 of slot 3
  // Six characters from column 75 end exactly at column 80; at column 76 only 81 - 76 = 5 fit.
  for (int column = 2; column <= 75; ++column) ScrollerTick();
  EXPECT_EQ(ScrollLine.View(), " short") << "at column 75 the six characters still fit";
  ScrollerTick();
  EXPECT_EQ(ScrollLine.View(), " shor") << "at column 76 the text reaches the edge";
}

TEST(Scroller, SlotsRunOneToEightAndBackToOne) {
  TestMachine machine;
  InitScreen();
  StartScroller();
  std::vector<int> seen;
  for (int message = 0; message < 9; ++message) {
    // Ticks return 0 until a slot starts, so each round runs one full sweep; the first is the
    // blank one before slot 1.
    while (ScrollerTick() == 0) {
    }
    seen.push_back(SlotIndex);
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 1}));
}

TEST(Scroller, IdlePassesCountToTheThresholdBeforeTicking) {
  TestMachine machine;
  InitScreen();
  StartScroller();
  for (int pass = 1; pass <= 9; ++pass) ScrollerIdlePass();
  EXPECT_EQ(ScrollColumn, 0) << "passes 1 to 9 only count";
  ScrollerIdlePass();
  EXPECT_EQ(ScrollColumn, 1);
  uint64_t start = machine.NowMs();
  // Once the threshold has been reached, the following pass ticks straight away instead of
  // counting to 10 again.
  ScrollerIdlePass();
  EXPECT_EQ(machine.NowMs() - start, 50u) << "each tick pauses 50 ms";
  while (ScrollColumn != 0) ScrollerIdlePass();
  EXPECT_EQ(IdleCounter, 0) << "a finished message restarts the count";
}

}  // namespace
