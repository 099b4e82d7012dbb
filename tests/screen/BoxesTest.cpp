/*
 * Draws frames, boxes, fills and lines over a known background on the emulated page, then reads
 * characters and attributes back, including cells just outside the shape to catch spills. The
 * style tables, the pause arithmetic and the growth of an exploding box are tested as plain
 * functions without a machine. ExplodeDrawings replays the growth step by step, and ExplodeBox
 * itself is then judged by its final picture and the time its pauses took. Rectangles are given as
 * left column, top row, right column, bottom row, all counted from 1 and inclusive.
 */
#include <string>
#include <vector>

#include "ScreenFixture.h"
#include "screen/BoxRules.h"
#include "screen/Boxes.h"

namespace {

using Boxes = ScreenTest;

// Returns columns first to last of a row, both included. Columns count from 1 and the string from
// 0: columns 10 to 20 are 11 characters from index 9.
std::string Cells(TestMachine& machine, int row, int first, int last) {
  return machine.RowText(row).substr(first - 1, last - first + 1);
}

// Builds a string from character codes. The cast is needed because codes above 127 may not fit a
// char, and a braced list of them would be rejected as narrowing.
std::string Cp(std::initializer_list<int> codes) {
  std::string text;
  for (int code : codes) text.push_back(static_cast<char>(code));
  return text;
}

TEST_F(Boxes, FrameDrawsTheOutlineOnly) {
  PaintBackground();
  DrawFrame(10, 9, 20, 12, 7, 1, 1);
  // The frame is 11 columns wide: two corners with nine line characters between them.
  EXPECT_EQ(Cells(Machine(), 9, 10, 20), Cp({218}) + std::string(9, '\xC4') + Cp({191}));
  for (int row : {10, 11}) {
    EXPECT_EQ(Char(10, row), 179);
    EXPECT_EQ(Char(20, row), 179);
    for (int column = 11; column <= 19; ++column) EXPECT_TRUE(IsBackground(column, row));
  }
  EXPECT_EQ(Cells(Machine(), 12, 10, 20), Cp({192}) + std::string(9, '\xC4') + Cp({217}));
  for (int column = 10; column <= 20; ++column) {
    // Background 1 in the high half and foreground 7 in the low half give 0x17.
    EXPECT_EQ(Attr(column, 9), 0x17);
    EXPECT_EQ(Attr(column, 12), 0x17);
  }
  EXPECT_TRUE(IsBackground(9, 9));
  EXPECT_TRUE(IsBackground(21, 12));
  EXPECT_TRUE(IsBackground(10, 13));
}

TEST(FrameStyles, CharactersOfEachStyle) {
  struct Case {
    uint16_t style;
    std::string chars;  // top-left, top-right, bottom-left, bottom-right, horizontal, vertical
  };
  // Style 0 is blank and 1 to 4 are the line-drawing sets. The other values tried are used as the
  // character itself, so 219 gives six solid blocks and 0x0141 is cut to 0x41, 'A'.
  const Case cases[] = {{0, "      "},
                        {1, Cp({218, 191, 192, 217, 196, 179})},
                        {2, Cp({201, 187, 200, 188, 205, 186})},
                        {3, Cp({214, 183, 211, 189, 196, 186})},
                        {4, Cp({213, 184, 212, 190, 205, 179})},
                        {219, std::string(6, '\xDB')},
                        {0x0141, "AAAAAA"}};  // only the low byte counts
  for (const Case& c : cases) {
    const FrameChars f = FrameStyleChars(c.style);
    // The order must match the one described at Case::chars, or the strings compare the wrong
    // corners.
    const std::string got = {f.top_left,     f.top_right,  f.bottom_left,
                             f.bottom_right, f.horizontal, f.vertical};
    EXPECT_EQ(got, c.chars) << "style " << c.style;
  }
}

TEST_F(Boxes, BlankFrameLeavesTheInside) {
  PaintBackground();
  // Style 0 still writes its edge, as blanks over the background. It does not mean that no frame
  // is drawn.
  DrawFrame(5, 5, 9, 8, 7, 0, 0);
  EXPECT_EQ(Cells(Machine(), 5, 5, 9), "     ");
  EXPECT_EQ(Char(5, 6), ' ');
  EXPECT_TRUE(IsBackground(6, 6));
  EXPECT_TRUE(IsBackground(8, 7));
}

TEST_F(Boxes, DegenerateFrames) {
  PaintBackground();
  DrawFrame(10, 3, 15, 3, 7, 0, 1);  // one row: the bottom edge is drawn last, over the top
  EXPECT_EQ(Cells(Machine(), 3, 10, 15), Cp({192, 196, 196, 196, 196, 217}));
  DrawFrame(30, 3, 31, 5, 7, 0, 2);  // two columns: corners only on the top and bottom rows
  EXPECT_EQ(Cells(Machine(), 3, 30, 31), Cp({201, 187}));
  EXPECT_EQ(Cells(Machine(), 4, 30, 31), Cp({186, 186}));
  EXPECT_EQ(Cells(Machine(), 5, 30, 31), Cp({200, 188}));
  // With two columns there is nothing between the corners, so an empty horizontal run must not
  // spill to the right of them.
  EXPECT_TRUE(IsBackground(32, 3));
}

TEST_F(Boxes, SmallestBoxHasNoInterior) {
  PaintBackground();
  DrawBox(5, 5, 6, 6, 7, 1, 1);
  EXPECT_EQ(Cells(Machine(), 5, 5, 6), Cp({218, 191}));
  EXPECT_EQ(Cells(Machine(), 6, 5, 6), Cp({192, 217}));
  // FillRect(6, 6, 5, 5): an empty row range writes nothing.
  EXPECT_TRUE(IsBackground(7, 5));
  EXPECT_TRUE(IsBackground(7, 6));
}

TEST_F(Boxes, BoxFillsItsInside) {
  PaintBackground();
  DrawBox(2, 2, 8, 6, 14, 4, 2);
  for (int row = 3; row <= 5; ++row) {
    EXPECT_EQ(Cells(Machine(), row, 3, 7), "     ");
    // Foreground 14 on background 4 is 0x4E, the same colours as the frame gets.
    EXPECT_EQ(Attr(5, row), 0x4E);
  }
}

TEST_F(Boxes, FillRectClipsAtColumnEighty) {
  PaintBackground();
  FillRect(75, 3, 100, 3, 7, 0);
  EXPECT_EQ(Cells(Machine(), 3, 75, 80), "      ");
  EXPECT_EQ(Attr(80, 3), 0x07);
  EXPECT_TRUE(IsBackground(74, 3));
  // Rows follow each other in memory, so an unclipped fill of 75 to 100 would carry on into
  // columns 1 to 20 of row 4.
  for (int column = 1; column <= 80; ++column) EXPECT_TRUE(IsBackground(column, 4)) << column;
}

TEST_F(Boxes, EmptyRowRangesDrawNothing) {
  PaintBackground();
  const auto before = Machine().Page();
  FillRect(1, 5, 10, 4, 7, 0);
  ColourRect(1, 5, 10, 4, 7, 0);
  FillRectChar(1, 5, 10, 4, 7, 0, 'x');
  // The bottom row 4 lies above the top row 5. Comparing the whole page shows that no cell changed
  // anywhere, not just inside the rectangle.
  EXPECT_EQ(Machine().Page(), before);
}

TEST_F(Boxes, FillRectCharSetsCharacterAndColour) {
  PaintBackground();
  FillRectChar(11, 10, 19, 11, 8, 1, '\xDB');
  for (int row : {10, 11}) {
    for (int column = 11; column <= 19; ++column) {
      EXPECT_EQ(Char(column, row), 219);
      EXPECT_EQ(Attr(column, row), 0x18);
    }
    EXPECT_TRUE(IsBackground(10, row));
    EXPECT_TRUE(IsBackground(20, row));
  }
}

TEST_F(Boxes, ColourRectKeepsCharacters) {
  PaintBackground();
  ColourRect(3, 3, 5, 4, 15, 2);
  // The background's letter for row 3 is still there, and only the attribute changed, to 15 on 2.
  EXPECT_EQ(Char(4, 3), 'c');
  EXPECT_EQ(Attr(4, 3), 0x2F);
  EXPECT_EQ(Attr(5, 4), 0x2F);
  EXPECT_TRUE(IsBackground(6, 4));
}

TEST_F(Boxes, HorizontalLineInEitherOrder) {
  // The two ends may come in either order. The background is painted again each time so that the
  // second line cannot pass on the cells of the first.
  for (const auto& [first, second] : {std::pair{5, 10}, std::pair{10, 5}}) {
    PaintBackground();
    DrawHLine(first, second, 7, 7, 1, 1);
    EXPECT_EQ(Cells(Machine(), 7, 5, 10), std::string(6, '\xC4'));
    EXPECT_EQ(Attr(5, 7), 0x17);
    EXPECT_TRUE(IsBackground(4, 7));
    EXPECT_TRUE(IsBackground(11, 7));
  }
}

TEST(LineStyles, CharacterOfEachStyle) {
  struct Case {
    uint8_t style;
    char character;
  };
  // Styles 1, 3, 6 and 8 give the single line and 2, 4, 7 and 9 the double one. 5, 10 and 65 stand
  // for themselves, so 5 is an exception in the middle of the table.
  const Case cases[] = {{0, ' '},    {1, '\xC4'}, {2, '\xCD'}, {3, '\xC4'},
                        {4, '\xCD'}, {5, '\x05'}, {6, '\xC4'}, {7, '\xCD'},
                        {8, '\xC4'}, {9, '\xCD'}, {65, 'A'},   {10, '\x0A'}};
  for (const Case& c : cases) EXPECT_EQ(LineStyleChar(c.style), c.character) << int(c.style);
}

TEST(ExplodePause, IterationsAndTime) {
  // The count is the pace times 1000, cut to 16 bits: 200,000 - 3 * 65,536 = 3392. The usual pace
  // of 200 therefore pauses for 10 ms and not for the far longer time it suggests.
  EXPECT_EQ(ExplodePauseIterations(200), 3392);  // 200,000 does not fit in 16 bits
  EXPECT_EQ(ExplodePauseMs(3392), 10);
  EXPECT_EQ(ExplodePauseIterations(1), 1000);
  EXPECT_EQ(ExplodePauseMs(1000), 3);
  EXPECT_EQ(ExplodePauseIterations(32), 32000);
  EXPECT_EQ(ExplodePauseMs(32000), 94);
  // 33,000 - 65,536 is -32,536, so 32 is the last pace before the count first turns negative.
  EXPECT_EQ(ExplodePauseIterations(33), static_cast<int16_t>(33000));  // negative: no pause
  EXPECT_EQ(ExplodePauseMs(static_cast<int16_t>(33000)), 0);
  EXPECT_EQ(ExplodePauseMs(0), 0);
}

// The drawings of ExplodeBox, in order, the last one being the final full drawing.
std::vector<ExplodeRect> ExplodeDrawings(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  const ExplodeRect target{x1, y1, x2, y2};
  const int16_t step = ExplodeColumnStep(x1, y1, x2, y2);
  std::vector<ExplodeRect> drawings;
  ExplodeRect box = ExplodeStart(x1, y1, x2, y2);
  // The start is recorded before the test, so a box that already has its full size is still drawn
  // twice: once as the start and once as the final drawing. The limit of 1000 keeps a growth that
  // misses its target from hanging the test.
  do {
    drawings.push_back(box);
    box = ExplodeGrow(box, target, step);
  } while (!(box == target) && drawings.size() < 1000);
  drawings.push_back(target);
  return drawings;
}

TEST(ExplodeGeometry, WideTargetGrowsOneColumnAStep) {
  const auto drawings = ExplodeDrawings(1, 2, 80, 21);
  // The left side moves from 39 to 1 in 38 steps, which makes 39 drawings with the start.
  ASSERT_EQ(drawings.size(), 39u);
  EXPECT_EQ(drawings[0], (ExplodeRect{39, 10, 42, 13}));
  EXPECT_EQ(drawings[1], (ExplodeRect{38, 9, 43, 14}));
  // After eight steps the top has gone from 10 to 2 and the bottom from 13 to 21. From here the
  // rows stand still while the columns go on.
  EXPECT_EQ(drawings[8], (ExplodeRect{31, 2, 50, 21}));  // the rows are reached here
  EXPECT_EQ(drawings[9], (ExplodeRect{30, 2, 51, 21}));
  EXPECT_EQ(drawings[38], (ExplodeRect{1, 2, 80, 21}));
}

TEST(ExplodeGeometry, NarrowTargetGrowsTwoColumnsAStep) {
  EXPECT_EQ(ExplodeColumnStep(30, 5, 50, 20), 2);
  const auto drawings = ExplodeDrawings(30, 5, 50, 20);
  // The left side goes 39, 37, 35, 33, 31 and is then held at 30 instead of passing to 29. The
  // rows still need one more step, from 6..19 to 5..20, which makes seven drawings.
  ASSERT_EQ(drawings.size(), 7u);
  EXPECT_EQ(drawings[0], (ExplodeRect{39, 11, 42, 14}));
  EXPECT_EQ(drawings[1], (ExplodeRect{37, 10, 44, 15}));
  EXPECT_EQ(drawings[6], (ExplodeRect{30, 5, 50, 20}));
}

TEST(ExplodeGeometry, SmallTargetsStartAtFullSize) {
  // The usual start is four columns by four rows. This target is smaller in both directions, so
  // the start is the target itself.
  const auto drawings = ExplodeDrawings(10, 10, 12, 11);
  ASSERT_EQ(drawings.size(), 2u);
  EXPECT_EQ(drawings[0], (ExplodeRect{10, 10, 12, 11}));
  // Even a target with its sides the wrong way round ends.
  EXPECT_EQ(ExplodeDrawings(20, 10, 15, 8).size(), 2u);
}

TEST_F(Boxes, ExplodeBoxEndsWithTheFullBoxAfterItsPauses) {
  PaintBackground();
  const uint64_t start = Machine().NowMs();
  ExplodeBox(1, 2, 80, 21, 15, 1, 0);
  // The 39 drawings of this target have 38 gaps, with one pause in each.
  EXPECT_EQ(Machine().NowMs() - start, 38u * 10) << "38 pauses of 10 ms";
  for (int row = 2; row <= 21; ++row) {
    EXPECT_EQ(Machine().RowText(row), std::string(80, ' ')) << row;
    EXPECT_EQ(Attr(1, row), 0x1F);
    EXPECT_EQ(Attr(80, row), 0x1F);
  }
  EXPECT_TRUE(IsBackground(1, 1));
  EXPECT_TRUE(IsBackground(1, 22));
}

TEST_F(Boxes, ExplodeBoxPauseFollowsThePace) {
  const uint64_t start = Machine().NowMs();
  ExplodeBox(10, 10, 12, 11, 7, 0, 1);
  EXPECT_EQ(Machine().NowMs() - start, 10u) << "one pause between two full drawings";
  ExplodePace = 40;  // 40,000 reads as a negative count: no pause at all
  // A pace of 40 gives 40,000 - 65,536 = -25,536 iterations. The clock must not move at all, yet
  // the full box has to be drawn.
  const uint64_t unpaced = Machine().NowMs();
  ExplodeBox(30, 5, 50, 20, 7, 0, 1);
  EXPECT_EQ(Machine().NowMs(), unpaced);
  EXPECT_EQ(Char(30, 5), 218);
  EXPECT_EQ(Char(50, 20), 217);
  // The pace is a global, so the usual value is put back.
  ExplodePace = 200;
}

}  // namespace
