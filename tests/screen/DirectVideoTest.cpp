/*
 * Checks how text and attributes get into display memory, from the attribute byte to the writers
 * that store whole cells, characters alone or attributes alone. Writers address the page as one
 * run of cells from OutputSeg and OutputOfs, which is why several tests look at the neighbouring
 * row. Starting a machine sets these globals and SnowCheck from its adapter. With SnowCheck on,
 * writes wait on the status port, and the number of port reads shows which path was taken.
 */
#include <string>

#include "ScreenFixture.h"
#include "platform/bios/Bios.h"
#include "platform/machine/MachineState.h"
#include "screen/Retrace.h"

namespace {

TEST(ComposeAttr, CombinesWithoutMasking) {
  struct Case {
    uint8_t fg, bg, attr;
  };
  // The background is shifted up four bits, joined with the foreground and cut to a byte. For 3 on
  // 17 that is 0x110 cut to 0x10, plus 3. The foreground is not masked either: the high bit of
  // 0x8E reaches the result.
  const Case cases[] = {{15, 1, 0x1F},  {4, 1, 0x14},
                        {7, 0, 0x07},   {15, 8, 0x8F},  // a bright background sets the blink bit
                        {3, 17, 0x13},                  // background bits above bit 3 are lost
                        {0x8E, 1, 0x9E}};
  for (const Case& c : cases) {
    EXPECT_EQ(ComposeAttr(c.fg, c.bg), c.attr) << "fg " << int(c.fg) << " bg " << int(c.bg);
  }
}

TEST(CharRun, CountsAboveEightyGiveOneCharacter) {
  struct Case {
    uint8_t count;
    std::size_t length;
  };
  // A count above 80 is not cut to 80 but replaced by 1, so 80 and 81 give very different lengths.
  const Case cases[] = {{0, 0}, {1, 1}, {80, 80}, {81, 1}, {255, 1}};
  for (const Case& c : cases) {
    const CountedString<80> run = CharRun(c.count, '#');
    EXPECT_EQ(run.Str(), std::string(c.length, '#')) << "count " << int(c.count);
  }
}

using DirectVideo = ScreenTest;

TEST_F(DirectVideo, WriteTextCutsAtEightyCharacters) {
  PaintBackground();
  WriteText(1, 5, 15, 1, std::string(100, 'X'));
  for (int column = 1; column <= 80; ++column) {
    ASSERT_EQ(Char(column, 5), 'X') << column;
    ASSERT_EQ(Attr(column, 5), 0x1F) << column;
  }
  // The last 20 characters would have landed in row 6, since nothing in memory separates the rows.
  for (int column = 1; column <= 80; ++column) ASSERT_TRUE(IsBackground(column, 6)) << column;
}

TEST_F(DirectVideo, WriteStrRunsOnIntoTheNextRow) {
  PaintBackground();
  WriteStr(75, 3, 0x1E, "0123456789");
  EXPECT_TRUE(IsBackground(74, 3));
  // Columns 75 to 80 take six characters, and the other four go on at the start of row 4.
  EXPECT_EQ(Machine().RowText(3).substr(74), "012345");
  EXPECT_EQ(Machine().RowText(4).substr(0, 4), "6789");
  EXPECT_EQ(Attr(80, 3), 0x1E);
  EXPECT_EQ(Attr(4, 4), 0x1E);
  EXPECT_TRUE(IsBackground(5, 4));
}

TEST_F(DirectVideo, ColumnZeroIsTheLastCellOfTheRowAbove) {
  WriteStr(0, 2, 0x07, "Z");
  // Row 2 starts at offset 160, and column 0 lies one cell before it, at 158.
  EXPECT_EQ(Char(80, 1), 'Z');
}

TEST_F(DirectVideo, EmptyWritesChangeNothing) {
  PaintBackground();
  const auto before = Machine().Page();
  WriteStr(10, 10, 0x1F, "");
  WriteChars(10, 10, "");
  WriteAttrs(10, 10, 0x1F, 0);
  EXPECT_EQ(Machine().Page(), before);
}

TEST_F(DirectVideo, CharactersAndAttributesAreWrittenSeparately) {
  WriteStr(1, 1, 0x1F, "abcdef");
  // Two characters replace columns 2 and 3 under their old attribute, then columns 4 and 5 change
  // colour under their old characters. The ranges do not overlap, so each effect can be seen
  // alone.
  WriteChars(2, 1, "XY");
  WriteAttrs(4, 1, 0x4E, 2);
  EXPECT_EQ(Machine().RowText(1).substr(0, 6), "aXYdef");
  const uint8_t attrs[] = {0x1F, 0x1F, 0x1F, 0x4E, 0x4E, 0x1F};
  for (int column = 1; column <= 6; ++column) EXPECT_EQ(Attr(column, 1), attrs[column - 1]);
}

TEST_F(DirectVideo, WriteAttrsRunsOnIntoTheNextRow) {
  PaintBackground();
  WriteAttrs(79, 1, 0x1F, 4);
  EXPECT_EQ(Attr(79, 1), 0x1F);
  // Four cells from column 79 are 79 and 80 of row 1, then 1 and 2 of row 2.
  EXPECT_EQ(Attr(2, 2), 0x1F);
  EXPECT_EQ(Char(2, 2), 'b');
  EXPECT_TRUE(IsBackground(3, 2));
}

TEST_F(DirectVideo, DetectsEachAdapter) {
  struct Case {
    Adapter adapter;
    uint16_t segment;
    bool snow;
    bool ega_or_better;
  };
  // The CGA is the one adapter here that needs the snow check, and the monochrome adapter the one
  // with its page at 0xB000.
  const Case cases[] = {{Adapter::Vga, 0xB800, false, true},
                        {Adapter::Ega, 0xB800, false, true},
                        {Adapter::Cga, 0xB800, true, false},
                        {Adapter::Mono, 0xB000, false, false}};
  for (const Case& c : cases) {
    StartMachine(ConfigFor(c.adapter));
    EXPECT_EQ(ScreenSeg, c.segment) << int(c.adapter);
    EXPECT_EQ(OutputSeg, c.segment) << int(c.adapter);
    EXPECT_EQ(OutputOfs, 0) << int(c.adapter);
    EXPECT_EQ(SnowCheck, c.snow) << int(c.adapter);
    EXPECT_EQ(ExplodePace, 200);
    // The EGA question is put to the colour adapters alone.
    if (c.adapter != Adapter::Mono) {
      EXPECT_EQ(HasEgaOrBetter(), c.ega_or_better) << int(c.adapter);
    }
  }
}

TEST_F(DirectVideo, MonochromePageIsWrittenAtB000) {
  StartMachine(ConfigFor(Adapter::Mono));
  WriteStr(1, 1, 0x07, "M");
  EXPECT_EQ(Char(1, 1), 'M');
  EXPECT_EQ(PeekByte(0xB000, 0), 'M');
}

TEST_F(DirectVideo, OutputTargetIsHonoured) {
  // The offset is in bytes and is added to every cell's address, so 160 moves row 1 to row 2. It
  // is a global and goes back to 0 before the check.
  OutputOfs = 160;  // one row down
  WriteStr(1, 1, 0x07, "O");
  OutputOfs = 0;
  EXPECT_EQ(Char(1, 2), 'O');
}

// --- the snow-safe access -------------------------------------------------------------------

// Status reads consumed by one wait, for a scripted sequence of status values.
TEST(WaitForRetrace, WaitsForTheStartOfARetraceOrAVerticalRetrace) {
  struct Case {
    const char* name;
    std::vector<uint8_t> status;
    std::size_t reads;
  };
  // A wait has two stages: let a retrace under way end, then wait for the next to start. For 1, 1,
  // 0, 1 the third read sees the end and the fourth the new start. Bit 3 cuts the first stage
  // short but does not count in the second.
  const Case cases[] = {
      {"vertical retrace: at once", {0x08}, 1},
      {"vertical with horizontal bit", {0x09}, 1},
      {"scanning, then a retrace starts", {0x00, 0x00, 0x01}, 3},
      {"a retrace under way is let pass", {0x01, 0x01, 0x00, 0x01}, 4},
      {"a vertical retrace ends the wait for the end", {0x01, 0x09}, 2},
      {"bit 3 is not looked at while waiting for bit 0", {0x00, 0x08, 0x01}, 3},
  };
  for (const Case& c : cases) {
    // The lambda captures nothing, so the script and its position are static. Both must be set
    // again for each case.
    static std::vector<uint8_t> script;
    static std::size_t next;
    script = c.status;
    next = 0;
    // Past its end the script reads as a retrace, so a wait for one to start still finishes.
    WaitForRetraceOn([] { return next < script.size() ? script[next++] : uint8_t{0x01}; });
    EXPECT_EQ(next, c.reads) << c.name;
  }
}

TEST_F(DirectVideo, SnowSafeWritesWaitPerCellWithInterruptsOff) {
  StartMachine(ConfigFor(Adapter::Cga));
  ASSERT_TRUE(SnowCheck);
  // During a vertical retrace every cell is stored after a single status read.
  Machine().ScriptStatusPort(std::vector<uint8_t>(6, 0x08));
  const uint32_t before = Machine().StatusPortReads();
  WriteStr(1, 1, 0x1F, "abc");
  WriteChars(1, 2, "d");
  WriteAttrs(1, 3, 0x4E, 2);
  // Three cells, one character and two attributes make six stores. Writing a cell's character and
  // attribute together costs one wait, not two.
  EXPECT_EQ(Machine().StatusPortReads() - before, 6u);
  // The waiting path turns interrupts off, so it must have turned them on again by the time it
  // returns.
  EXPECT_TRUE(Machine().InterruptsEnabled());
  EXPECT_EQ(Machine().RowText(1).substr(0, 3), "abc");
  EXPECT_EQ(Attr(3, 1), 0x1F);
  EXPECT_EQ(Char(1, 2), 'd');
  EXPECT_EQ(Attr(2, 3), 0x4E);
}

TEST_F(DirectVideo, SnowSafeWritesOnTheDrawingDisplayStillLand) {
  StartMachine(ConfigFor(Adapter::Cga));
  WriteText(1, 10, 14, 1, "Snow-free");
  EXPECT_EQ(Machine().RowText(10).substr(0, 9), "Snow-free");
  EXPECT_EQ(Attr(9, 10), 0x1E);
  // No status is scripted here, so the writer has to follow the display's own signal, and nine
  // cells take more than nine reads.
  EXPECT_GT(Machine().StatusPortReads(), 9u);
}

TEST_F(DirectVideo, PlainWritesNeverReadTheStatusPort) {
  const uint32_t before = Machine().StatusPortReads();
  WriteText(1, 1, 7, 0, "no wait");
  WriteAttrs(1, 2, 7, 10);
  EXPECT_EQ(Machine().StatusPortReads(), before);
}

}  // namespace
