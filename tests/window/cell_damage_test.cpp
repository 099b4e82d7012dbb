// Which cells the window draws again, and that drawing only those gives the whole new page.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "display/window/PageRenderer.h"
#include "display/window/VgaBlink.h"
#include "window/WindowFixtures.h"

namespace {

// The phases in which the old page is taken to be on the screen throughout these tests.
constexpr BlinkPhases kAllOn{true, true};

// The cell's number in reading order, as CellDamage counts it: (30, 10) is 830.
int Index(int column, int row) { return row * 80 + column; }

// Turns the damage bits into cell numbers, so that a failed comparison prints which cells differ.
std::set<int> Cells(const CellDamage& damage) {
  std::set<int> cells;
  for (int index = 0; index < kPageCells; ++index) {
    if (damage[index]) cells.insert(index);
  }
  return cells;
}

// A page with text, a blinking word, a blinking blank run and the normal cursor at (5, 3).
TextFrame BusyFrame() {
  // The parts lie in separate cells, so that a blink or a cursor change can be pinned to one of
  // them.
  TextFrame frame = BlankFrame();
  const char* text = "Sound Blaster Mode";
  for (int i = 0; text[i] != 0; ++i) PutCell(frame, i, 23, text[i], 0x04);
  // Attribute 0x8F is bright white on black with the blink bit. The letter and the blank beside it
  // share it, so only the letter has dots to lose when characters blink off.
  PutCell(frame, 30, 10, 'R', 0x8F);
  PutCell(frame, 31, 10, ' ', 0x8F);
  frame.cursor_column = 5;
  frame.cursor_row = 3;
  frame.cursor_start = 6;
  frame.cursor_end = 7;
  return frame;
}

// Each case makes one change to the same busy page and lists exactly the cells that must be drawn
// again, so both a missed cell and a needless one fail.
TEST(CellDamageTest, NamesTheCellsThatLookDifferent) {
  struct Case {
    const char* name;
    std::function<void(TextFrame&)> change;
    // The phases of the new page; the old one is always compared as drawn with both on, so a case
    // can change the blink alone and leave the frame as it is.
    BlinkPhases after_phases;
    std::set<int> cells;
  } cases[] = {
      {"nothing", [](TextFrame&) {}, kAllOn, {}},
      {"a character", [](TextFrame& f) { PutCell(f, 2, 23, 'x', 0x04); }, kAllOn, {Index(2, 23)}},
      {"a blank's foreground, which it does not show",
       [](TextFrame& f) { PutCell(f, 60, 0, ' ', 0x0E); },
       kAllOn,
       {}},
      {"a blank's background",
       [](TextFrame& f) { PutCell(f, 60, 0, ' ', 0x17); },
       kAllOn,
       {Index(60, 0)}},
      {"the character blink: the blinking letter, not the blinking blank",
       [](TextFrame&) {},
       BlinkPhases{false, true},
       {Index(30, 10)}},
      {"the cursor blink", [](TextFrame&) {}, BlinkPhases{true, false}, {Index(5, 3)}},
      {"the cursor moves",
       [](TextFrame& f) { f.cursor_column = 6; },
       kAllOn,
       {Index(5, 3), Index(6, 3)}},
      {"the cursor's shape", [](TextFrame& f) { f.cursor_start = 0; }, kAllOn, {Index(5, 3)}},
      {"the cursor is hidden", [](TextFrame& f) { f.cursor_start = 0x20; }, kAllOn, {Index(5, 3)}},
      {"a shape the BIOS maps to the same lines",
       [](TextFrame& f) { f.cursor_start = 0x46; },
       kAllOn,
       {}},
  };
  const TextFrame before = BusyFrame();
  for (const Case& c : cases) {
    TextFrame after = before;
    c.change(after);
    EXPECT_EQ(Cells(ChangedCells(PackagedFont(), before, kAllOn, after, c.after_phases)), c.cells)
        << c.name;
  }
  TextFrame hidden = before;
  hidden.cursor_start = 14;
  hidden.cursor_end = 0;
  EXPECT_TRUE(ChangedCells(PackagedFont(), hidden, kAllOn, hidden, BlinkPhases{true, false}).none())
      << "a hidden cursor does not blink";
}

// Checks the damage by its use: a cell wrongly left out keeps its old dots and differs from the
// full drawing. Cells named without need would pass here; the test above catches those.
TEST(CellDamageTest, DrawingTheChangedCellsGivesTheNewPage) {
  const TextFrame before = BusyFrame();
  TextFrame after = before;
  PutCell(after, 0, 23, 'W', 0x1F);
  // The last cell also takes the cursor, so new character, new colours and cursor meet at the
  // page's corner.
  PutCell(after, 79, 24, 0xC4, 0x70);
  after.cursor_column = 79;
  after.cursor_row = 24;
  after.monochrome = true;  // the adapter's attributes change every cell's look
  const VgaFont& font = PackagedFont();
  for (BlinkPhases phases : {kAllOn, BlinkPhases{false, false}}) {
    PagePicture updated;
    // The picture must hold the whole old page first, since RenderCells() is given just the
    // changed cells to draw over it.
    RenderPage(font, before, kAllOn, updated);
    RenderCells(font, after, phases, ChangedCells(font, before, kAllOn, after, phases), updated);
    PagePicture whole;
    RenderPage(font, after, phases, whole);
    EXPECT_EQ(updated.pixels, whole.pixels)
        << "characters " << phases.characters_on << ", cursor " << phases.cursor_on;
  }
}

TEST(VgaBlinkTest, CursorEveryEightFramesCharactersEverySixteenAt70Hz) {
  EXPECT_EQ(BlinkPhasesAt(0), (BlinkPhases{true, true}));
  // Frame 8 of a 70.086 Hz display starts 114.145 ms in.
  EXPECT_EQ(BlinkPhasesAt(114'144), (BlinkPhases{true, true}));
  // The change falls on this very microsecond: one earlier, at 114'144, the cursor still shows. At
  // twice this time, frame 16, the cursor is back and the characters go off for the first time.
  EXPECT_EQ(BlinkPhasesAt(114'145), (BlinkPhases{true, false}));
  EXPECT_EQ(NextBlinkChangeMicros(0), 114'145u);
  EXPECT_EQ(BlinkPhasesAt(228'290), (BlinkPhases{false, true})) << "frame 16";

  int cursor_changes = 0, character_changes = 0;
  uint64_t now = 0;
  const uint64_t ten_seconds = 10'000'000;
  // Each answer is the next question, so the loop ends only because every change lies later than
  // the time asked about.
  while ((now = NextBlinkChangeMicros(now)) <= ten_seconds) {
    // Looks one microsecond before the change and at it, so a time given too late would find both
    // sides alike.
    const BlinkPhases before = BlinkPhasesAt(now - 1), after = BlinkPhasesAt(now);
    ASSERT_NE(before, after) << "no change at " << now;
    // The comparison adds 1 when the phase flipped. At frames such as 16 both phases flip, and
    // that one moment counts for both.
    cursor_changes += before.cursor_on != after.cursor_on;
    character_changes += before.characters_on != after.characters_on;
  }
  // 700.86 / 8 is 87.6 and 700.86 / 16 is 43.8; the unfinished last stretch has no change yet, so
  // both round down.
  EXPECT_EQ(cursor_changes, 87) << "700.86 frames in 10 s, a change every 8";
  EXPECT_EQ(character_changes, 43) << "a change every 16 frames";
}

}  // namespace
