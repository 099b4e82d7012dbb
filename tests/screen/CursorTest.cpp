/*
 * Checks the text cursor and the block copies between the screen and memory on the emulated
 * machine. Cursor tests set a position or shape and read it back through ReadCursor, which bundles
 * the four results so that they compare as one value. The block tests run on several adapters,
 * since a CGA takes the path that waits on the status port and the others do not. Copy counts are
 * in cells of two bytes, while screen offsets are in bytes.
 */
#include <array>
#include <vector>

#include "ScreenFixture.h"
#include "platform/machine/MachineState.h"
#include "screen/Boxes.h"

namespace {

using CursorControl = ScreenTest;

// The cell of the cursor, counted from 1, and the first and last lines of its shape. The defaulted
// comparison lets a whole reading be checked at once.
struct CursorReading {
  uint8_t column, row, start, end;
  friend bool operator==(const CursorReading&, const CursorReading&) = default;
};

CursorReading ReadCursor() {
  CursorReading r{};
  GetCursor(r.column, r.row, r.start, r.end);
  return r;
}

TEST_F(CursorControl, InitialiserRecordsRowsAndShadow) {
  EXPECT_EQ(ScreenRows, 25);
  EXPECT_EQ(ShadowAttr, 8);
}

TEST_F(CursorControl, HiddenCursorReadsBack) {
  HideCursor();
  const CursorReading r = ReadCursor();
  // A start line below the end line is what hides the cursor, and it reads back as it was set.
  EXPECT_EQ(r.start, 14);
  EXPECT_EQ(r.end, 0);
}

TEST_F(CursorControl, HighBitsOfTheLinesAreDropped) {
  SetCursorShape(0x20, 0x17);  // the BIOS cursor-off bit
  const CursorReading r = ReadCursor();
  // 0x20 becomes 0 and 0x17 becomes 7, so only the low four bits of these values survive. Three
  // would not do: the 14 of a hidden cursor has to come back whole.
  EXPECT_EQ(r.start, 0);
  EXPECT_EQ(r.end, 7);
}

TEST_F(CursorControl, ReadingAndSettingBackRestoresTheCursor) {
  SetCursorPos(17, 9);
  SetCursorShape(3, 11);
  const CursorReading saved = ReadCursor();
  EXPECT_EQ(saved, (CursorReading{17, 9, 3, 11}));
  SetCursorPos(1, 1);
  HideCursor();
  // Position and shape are set by separate calls, so restoring a saved cursor takes both.
  SetCursorPos(saved.column, saved.row);
  SetCursorShape(saved.start, saved.end);
  EXPECT_EQ(ReadCursor(), saved);
}

TEST_F(CursorControl, GotoCellIgnoresPositionsOffTheScreenButSetCursorPosDoesNot) {
  GotoCell(5, 6);
  EXPECT_EQ(ReadCursor().column, 5);
  EXPECT_EQ(ReadCursor().row, 6);
  // Column 81 is off the screen, so the call is dropped whole and the cursor stays at 5, 6.
  // SetCursorPos below passes on even row 30 of 25.
  GotoCell(81, 1);
  EXPECT_EQ(ReadCursor().column, 5);
  EXPECT_EQ(ReadCursor().row, 6);
  SetCursorPos(81, 30);
  EXPECT_EQ(ReadCursor().column, 81);
  EXPECT_EQ(ReadCursor().row, 30);
}

TEST_F(CursorControl, NormalCursorDependsOnTheDisplay) {
  NormalCursor();
  EXPECT_EQ(ReadCursor().start, 6);
  EXPECT_EQ(ReadCursor().end, 7);
  StartMachine(ConfigFor(Adapter::Mono));
  NormalCursor();
  EXPECT_EQ(ReadCursor().start, 12);
  EXPECT_EQ(ReadCursor().end, 13);
}

// --- screen blocks ------------------------------------------------------------------------

class ScreenBlocks : public ScreenTest, public ::testing::WithParamInterface<Adapter> {
 protected:
  // Replaces the fixture's own set-up, so each test starts directly on the adapter it is run for.
  void SetUp() override { StartMachine(ConfigFor(GetParam())); }
};

TEST_P(ScreenBlocks, CopiesAreExactBlockMoves) {
  PaintBackground();
  // The two texts mark both ends of the page, "last!" filling its final five cells, so a copy that
  // is short or shifted shows up.
  WriteStr(1, 1, 0x1F, "first");
  WriteStr(76, 25, 0x4E, "last!");
  // 2000 cells take 4000 bytes. The extra two keep 0xEE unless the copy runs too far.
  std::vector<uint8_t> block(4000 + 2, 0xEE);  // one guard cell past the end
  CopyFromScreen({ScreenSeg, 0}, block.data(), 2000);
  const auto page = Machine().Page();
  EXPECT_TRUE(std::equal(page.begin(), page.end(), block.begin()));
  EXPECT_EQ(block[4000], 0xEE);
  EXPECT_EQ(block[4001], 0xEE);

  // Wipes the page, so that the comparison after the copy back cannot pass on what was already
  // there.
  FillRect(1, 1, 80, 25, 7, 0);
  CopyToScreen(block.data(), {ScreenSeg, 0}, 2000);
  EXPECT_EQ(Machine().Page(), page);
  EXPECT_TRUE(Machine().InterruptsEnabled());
}

TEST_P(ScreenBlocks, CountZeroCopiesNothing) {
  PaintBackground();
  const auto before = Machine().Page();
  std::array<uint8_t, 4> block{1, 2, 3, 4};
  CopyFromScreen({ScreenSeg, 0}, block.data(), 0);
  CopyToScreen(block.data(), {ScreenSeg, 0}, 0);
  EXPECT_EQ(block, (std::array<uint8_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(Machine().Page(), before);
}

TEST_P(ScreenBlocks, PartialCopyFromAnOffset) {
  PaintBackground();
  const std::array<uint8_t, 6> cells{'x', 0x1F, 'y', 0x2F, 'z', 0x3F};
  CopyToScreen(cells.data(), {ScreenSeg, 160 * 2 + 4}, 3);  // row 3, column 3
  // Columns 2 to 6 are read, so the untouched 'c' on either side shows that exactly three cells
  // were written.
  EXPECT_EQ(Machine().RowText(3).substr(1, 5), "cxyzc");
  EXPECT_EQ(Attr(4, 3), 0x2F);
}

INSTANTIATE_TEST_SUITE_P(PlainAndSnowSafe, ScreenBlocks,
                         ::testing::Values(Adapter::Vga, Adapter::Cga, Adapter::Mono));

TEST_F(CursorControl, SnowSafeCopiesWaitOncePerCell) {
  StartMachine(ConfigFor(Adapter::Cga));
  PaintBackground();
  std::vector<uint8_t> block(20);
  Machine().ScriptStatusPort(
      std::vector<uint8_t>(20, 0x08));  // vertical retrace: no wait for bit 0
  const uint32_t before = Machine().StatusPortReads();
  CopyFromScreen({ScreenSeg, 0}, block.data(), 10);
  CopyToScreen(block.data(), {ScreenSeg, 160}, 10);
  // Ten cells are read and ten written, with one status read for each.
  EXPECT_EQ(Machine().StatusPortReads() - before, 20u);
  // Offset 160 is the start of row 2, so the 'a' cells of row 1 now stand where the background had
  // 'b'.
  EXPECT_EQ(Machine().RowText(2).substr(0, 10), std::string(10, 'a'));
}

TEST_F(CursorControl, PlainCopiesNeverReadTheStatusPort) {
  std::vector<uint8_t> block(4000);
  const uint32_t before = Machine().StatusPortReads();
  CopyFromScreen({ScreenSeg, 0}, block.data(), 2000);
  CopyToScreen(block.data(), {ScreenSeg, 0}, 2000);
  EXPECT_EQ(Machine().StatusPortReads(), before);
}

}  // namespace
