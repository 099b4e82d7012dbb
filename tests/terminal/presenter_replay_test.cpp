// The presenter's bytes played into a real terminal emulator: what the terminal then shows
// must be the frame, cell for cell, whatever the frames before it were.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "VtermScreen.h"
#include "display/Cp437.h"
#include "display/terminal/Presenter.h"

namespace {

// Column and row count from 1, as on the terminal, while the page is 80 pairs of character and
// attribute a row. Column 2 of row 3 is pair 2 * 80 + 1 = 161, so bytes 322 and 323. Nothing is
// clipped here: column 81 would land in the first cell of the next row, so callers keep to 1-80
// and 1-25.
void SetCell(TextFrame& frame, int column, int row, uint8_t character, uint8_t attribute) {
  const int index = ((row - 1) * 80 + (column - 1)) * 2;
  frame.cells[index] = character;
  frame.cells[index + 1] = attribute;
}

// Each byte of the text is a character code of the PC's set, not UTF-8, and takes one cell. Text
// that runs past column 80 goes on in the next row, so callers cut it first; an empty text touches
// no cell.
void WriteText(TextFrame& frame, int column, int row, const std::string& text, uint8_t attribute) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    SetCell(frame, column + static_cast<int>(i), row, static_cast<uint8_t>(text[i]), attribute);
  }
}

// 2000 cells are the 25 rows of 80. The cursor fields keep TextFrame's own defaults, which tests
// about the cursor overwrite.
TextFrame BlankFrame(uint8_t attribute = 0x07) {
  TextFrame frame;
  for (int i = 0; i < 2000; ++i) {
    frame.cells[i * 2] = ' ';
    frame.cells[i * 2 + 1] = attribute;
  }
  return frame;
}

// Checks the cells of one terminal row against one row of the frame; returns the number of
// mismatches (reported).
int CompareRow(const VtermScreen& terminal, int terminal_row, const TextFrame& frame, int row,
               int columns, const std::string& context) {
  int mismatches = 0;
  for (int column = 1; column <= columns; ++column) {
    // The same layout as in SetCell; the terminal's row is given apart from the page's because a
    // short terminal may show page row 20 on another row.
    const int index = ((row - 1) * 80 + (column - 1)) * 2;
    const uint8_t character = frame.cells[index];
    const uint8_t attribute = frame.cells[index + 1];
    const CellLook look = terminal.Cell(column, terminal_row);
    // Blankness is judged by the glyph and not by the code, so a code other than 32 whose glyph is
    // a space counts as blank too.
    const std::string glyph(Cp437Glyph(character));
    const bool blank = glyph == " ";
    // The emulator may hold a blank as an empty cell (erased) or as a written space; both look the
    // same.
    const bool text_ok = blank ? (look.text.empty() || look.text == " ") : look.text == glyph;
    // Bits 0-3 are the foreground, 4-6 the background and 7 the blinking: 0x8E is blinking 14 on
    // 0. A blank shows only its background, so the presenter is free in what it sends for the
    // rest.
    const bool colours_ok = look.background == ((attribute >> 4) & 7) &&
                            (blank || look.foreground == (attribute & 15)) &&
                            (blank || look.blink == ((attribute & 0x80) != 0));
    if (!text_ok || !colours_ok) {
      // The counter starts anew for each row, so a row reports its first five bad cells while the
      // result still counts them all.
      if (++mismatches <= 5) {
        ADD_FAILURE() << context << ": cell " << column << "," << terminal_row << " shows '"
                      << look.text << "' fg " << look.foreground << " bg " << look.background
                      << " blink " << look.blink << ", frame has " << int(character) << " attr "
                      << int(attribute);
      }
    }
  }
  return mismatches;
}

// Checks every shown cell against the frame; returns the number of mismatches (reported).
int CompareScreen(const VtermScreen& terminal, const TextFrame& frame, int rows, int columns,
                  const std::string& context) {
  int mismatches = 0;
  for (int row = 1; row <= rows; ++row) {
    mismatches += CompareRow(terminal, row, frame, row, columns, context);
  }
  return mismatches;
}

// A presenter and an emulator kept in step: `screen` is the presenter's record of what it has
// drawn and `terminal` is what its bytes really gave. Both live through all the frames of a test,
// so an error in an update based on the record shows up as a wrong cell. VtermScreen takes rows
// first, TerminalSize columns first.
struct Replay {
  explicit Replay(TerminalTraits traits, TerminalSize size = {})
      : traits(traits), size(size), terminal(size.rows, size.columns) {}
  std::size_t Show(const TextFrame& frame) {
    // A new string for each frame, so that the emulator gets no earlier frame's bytes a second
    // time.
    std::string bytes;
    const std::size_t count = PresentFrame(screen, frame, size, traits, bytes);
    terminal.Feed(bytes);
    return count;
  }
  TerminalTraits traits;
  TerminalSize size;
  VtermScreen terminal;
  TerminalScreen screen;
};

// Every byte value can turn up as character or attribute, control codes, blinking and equal
// colours included; the cursor keeps its defaults.
TextFrame RandomFrame(std::mt19937& random) {
  TextFrame frame;
  for (auto& byte : frame.cells) byte = static_cast<uint8_t>(random());
  return frame;
}

// Changes a few runs of cells, as a program drawing on the screen would.
void ScribbleOn(TextFrame& frame, std::mt19937& random) {
  const int runs = 1 + static_cast<int>(random() % 6);
  for (int r = 0; r < runs; ++r) {
    // Runs go by cell number, so one may cross the end of a row; the loop cuts it at the page's
    // end. A start of 1990 with length 50 changes cells 1990 to 1999.
    const int start = static_cast<int>(random() % 2000);
    const int length = 1 + static_cast<int>(random() % 90);
    const uint8_t attribute = static_cast<uint8_t>(random());
    // About one run in three is all blanks, which gives the presenter stretches to erase or
    // repeat.
    const bool blanks = random() % 3 == 0;
    for (int i = start; i < std::min(2000, start + length); ++i) {
      frame.cells[i * 2] = blanks ? ' ' : static_cast<uint8_t>(random());
      // About one cell in four keeps its old attribute, so the colours also change in the middle
      // of a run.
      if (random() % 4 != 0) frame.cells[i * 2 + 1] = attribute;
    }
  }
}

// Every way of drawing: 16 colours or 24-bit, with and without the terminal's REP.
const TerminalTraits kAllTraits[] = {
    {ColourMode::Ansi16, RepeatSupport::None},       {ColourMode::Ansi16, RepeatSupport::Any},
    {ColourMode::Ansi16, RepeatSupport::SingleByte}, {ColourMode::TrueColour, RepeatSupport::None},
    {ColourMode::TrueColour, RepeatSupport::Any},
};

TEST(PresenterReplayTest, RandomFramesShowExactlyWhateverTheTraits) {
  for (const TerminalTraits& traits : kAllTraits) {
    // Fixed seeds make a failing step come back at the same number in the next run.
    std::mt19937 random(traits.repeats != RepeatSupport::None ? 16 : 24);
    Replay replay(traits);
    TextFrame frame = RandomFrame(random);
    replay.Show(frame);
    // The test stops at the first bad frame, since later frames are drawn as changes to this one
    // and would fail with it.
    ASSERT_EQ(CompareScreen(replay.terminal, frame, 25, 80, "first frame"), 0);
    for (int step = 0; step < 300; ++step) {
      ScribbleOn(frame, random);
      replay.Show(frame);
      ASSERT_EQ(CompareScreen(replay.terminal, frame, 25, 80, "step " + std::to_string(step)), 0);
    }
  }
}

TEST(PresenterReplayTest, ShiftedScrollerLineShowsExactly) {
  for (const TerminalTraits& traits : kAllTraits) {
    Replay replay(traits);
    TextFrame frame = BlankFrame(0x00);
    const std::string message = " Notice, Nothing Will Disturb The Scrolling Except...";
    // The message moves right a column at a time, and its leading blank wipes the letter that
    // stood there. It has 53 characters: at column 28 it just fits, at 29 it loses the last one.
    // At column 81 there is no room and nothing is written, so an unchanged frame is shown too.
    for (int column = 1; column <= 81; ++column) {
      const int room = 81 - column;
      WriteText(frame, column, 22, message.substr(0, std::min<int>(room, message.size())), 0x0A);
      replay.Show(frame);
      ASSERT_EQ(CompareScreen(replay.terminal, frame, 25, 80, "column " + std::to_string(column)),
                0);
    }
  }
}

// Runs of one character (frames, fills, blank rows) are where REP pays; what it draws must be
// the same cells.
TEST(PresenterReplayTest, RepeatedRunsShowExactly) {
  for (const TerminalTraits& traits : kAllTraits) {
    Replay replay(traits);
    TextFrame frame = BlankFrame(0x1F);
    WriteText(frame, 1, 3, std::string(80, '\xDB'), 0x14);
    WriteText(frame, 5, 13, std::string(21, '\xDB'), 0x17);
    WriteText(frame, 5, 14, std::string(11, '\xB3'), 0x07);
    // This run ends in column 80 of row 25, the corner where a terminal could wrap or scroll.
    WriteText(frame, 70, 25, std::string(11, 'x'), 0x8E);
    replay.Show(frame);
    ASSERT_EQ(CompareScreen(replay.terminal, frame, 25, 80, "runs"), 0);
    // The new run splits the old one, leaving blocks in columns 1-39 and 70-80.
    WriteText(frame, 40, 3, std::string(30, 'y'), 0x14);
    // The row was blank already; only its background changes, from blue to black, and that must
    // still be drawn.
    WriteText(frame, 1, 20, std::string(80, ' '), 0x00);
    replay.Show(frame);
    ASSERT_EQ(CompareScreen(replay.terminal, frame, 25, 80, "runs changed"), 0);
  }
}

TEST(PresenterReplayTest, CursorFollowsPositionVisibilityAndShape) {
  Replay replay(TerminalTraits{ColourMode::Ansi16, RepeatSupport::Any});
  TextFrame frame = BlankFrame();
  // The frame counts the cursor from 0 and the terminal from 1, hence 18 and 23 below.
  frame.cursor_column = 17;
  frame.cursor_row = 22;
  replay.Show(frame);
  EXPECT_TRUE(replay.terminal.CursorVisible());
  EXPECT_EQ(replay.terminal.CursorColumn(), 18);
  EXPECT_EQ(replay.terminal.CursorRow(), 23);
  EXPECT_EQ(replay.terminal.CursorShape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);

  WriteText(frame, 1, 1, "Quendrel", 0x0F);  // drawing elsewhere puts the cursor back
  replay.Show(frame);
  EXPECT_EQ(replay.terminal.CursorColumn(), 18);
  EXPECT_EQ(replay.terminal.CursorRow(), 23);

  frame.cursor_start = 0;  // a full cell
  replay.Show(frame);
  EXPECT_EQ(replay.terminal.CursorShape(), VTERM_PROP_CURSORSHAPE_BLOCK);

  frame.cursor_start = 14;  // start after end: hidden
  frame.cursor_end = 0;
  replay.Show(frame);
  EXPECT_FALSE(replay.terminal.CursorVisible());

  frame.cursor_start = 0x26;  // the BIOS's off bit
  frame.cursor_end = 7;
  replay.Show(frame);
  EXPECT_FALSE(replay.terminal.CursorVisible());

  // The end line is still 7 from the step before; a start of 6 without the off bit makes the
  // cursor a visible underline again.
  frame.cursor_start = 6;
  frame.cursor_column = 0;
  frame.cursor_row = 0;
  replay.Show(frame);
  EXPECT_TRUE(replay.terminal.CursorVisible());
  EXPECT_EQ(replay.terminal.CursorShape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
  EXPECT_EQ(replay.terminal.CursorColumn(), 1);
  EXPECT_EQ(replay.terminal.CursorRow(), 1);
}

TEST(PresenterReplayTest, MonochromeAttributesLookAsOnTheMonochromeDisplay) {
  Replay replay(TerminalTraits{ColourMode::Ansi16, RepeatSupport::Any});
  TextFrame frame = BlankFrame();
  frame.monochrome = true;
  WriteText(frame, 1, 1, "N", 0x07);
  WriteText(frame, 2, 1, "B", 0x0F);
  WriteText(frame, 3, 1, "R", 0x70);
  WriteText(frame, 4, 1, "U", 0x01);
  WriteText(frame, 5, 1, "K", 0x87);
  WriteText(frame, 6, 1, "C", 0x1E);  // a colour attribute: light grey text, nothing else
  replay.Show(frame);
  const VtermScreen& t = replay.terminal;
  EXPECT_EQ(t.Cell(1, 1).foreground, 7);
  EXPECT_EQ(t.Cell(2, 1).foreground, 15);
  EXPECT_EQ(t.Cell(3, 1).foreground, 0);
  EXPECT_EQ(t.Cell(3, 1).background, 7);
  EXPECT_TRUE(t.Cell(4, 1).underline);
  EXPECT_FALSE(t.Cell(1, 1).underline);
  EXPECT_TRUE(t.Cell(5, 1).blink);
  // 0x1E has the intensity bit (0x08), so the text is bright, 15; its background bits (1) give no
  // blue, just 0.
  EXPECT_EQ(t.Cell(6, 1).foreground, 15);
  EXPECT_EQ(t.Cell(6, 1).background, 0);
}

// Each terminal row against the page row the presenter says it put there.
int CompareShownRows(const Replay& replay, const TextFrame& frame, int columns,
                     const std::string& context) {
  // One entry for each terminal row that shows a page row, counted from 0, hence the + 1 below. A
  // row taken by the notice has no entry and is not compared.
  const std::vector<int>& rows = replay.screen.page_rows;
  int mismatches = 0;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    const int terminal_row = static_cast<int>(row) + 1;
    mismatches += CompareRow(replay.terminal, terminal_row, frame, rows[row] + 1, columns,
                             context + ", terminal row " + std::to_string(terminal_row));
  }
  return mismatches;
}

TEST(PresenterReplayTest, ShortTerminalShowsTheChosenRowsExactly) {
  for (const TerminalTraits& traits : kAllTraits) {
    Replay replay(traits, TerminalSize{80, 20});
    std::mt19937 random(20);
    TextFrame frame = RandomFrame(random);
    // Five blank rows, as many as a 20-row terminal must leave out of 25. Which rows go is read
    // from page_rows, not laid down here.
    for (int row = 10; row <= 14; ++row) WriteText(frame, 1, row, std::string(80, ' '), 0x10);
    replay.Show(frame);
    // Needed before the comparison, which would find no mismatch in an empty list.
    ASSERT_EQ(replay.screen.page_rows.size(), 20u);
    ASSERT_EQ(CompareShownRows(replay, frame, 80, "first frame"), 0);
    // Scribbling can fill the blank rows, so the choice of rows may change between frames; the
    // comparison reads it anew each time.
    for (int step = 0; step < 100; ++step) {
      ScribbleOn(frame, random);
      replay.Show(frame);
      ASSERT_EQ(CompareShownRows(replay, frame, 80, "step " + std::to_string(step)), 0);
    }
  }
}

TEST(PresenterReplayTest, NarrowTerminalShowsWhatFitsAndANotice) {
  const TerminalSize narrow{60, 20};
  Replay replay(TerminalTraits{ColourMode::TrueColour, RepeatSupport::None}, narrow);
  std::mt19937 random(60);
  TextFrame frame = RandomFrame(random);
  replay.Show(frame);
  EXPECT_EQ(replay.screen.page_rows.size(), 19u) << "the notice takes a row";
  EXPECT_EQ(CompareShownRows(replay, frame, 60, "narrow"), 0);
  EXPECT_NE(replay.terminal.RowText(20).find("Quendrel needs 80 columns; this terminal has 60"),
            std::string::npos)
      << replay.terminal.RowText(20);
  // A second frame must change the cells without losing the notice.
  ScribbleOn(frame, random);
  replay.Show(frame);
  EXPECT_EQ(CompareShownRows(replay, frame, 60, "narrow, changed"), 0);
  EXPECT_NE(replay.terminal.RowText(20).find("Quendrel needs"), std::string::npos);
}

// The Linux console: eight colours, bright ones by bold, bold kept through colour changes.
TEST(PresenterReplayTest, EightColoursShowExactlyWhereBoldIsBright) {
  Replay replay(TerminalTraits{ColourMode::Ansi8, RepeatSupport::None});
  // Set before anything is drawn: the emulator then turns bold with colour 1 into colour 9, which
  // is what CompareRow expects for a foreground of 9.
  vterm_state_set_bold_highbright(vterm_obtain_state(replay.terminal.Raw()), 1);
  std::mt19937 random(8);
  TextFrame frame = RandomFrame(random);
  replay.Show(frame);
  ASSERT_EQ(CompareScreen(replay.terminal, frame, 25, 80, "first frame"), 0);
  for (int step = 0; step < 200; ++step) {
    ScribbleOn(frame, random);
    replay.Show(frame);
    ASSERT_EQ(CompareScreen(replay.terminal, frame, 25, 80, "step " + std::to_string(step)), 0);
  }
}

// Without colours a light background is reverse video and a bright foreground bold; text in
// its own background colour does not show. Erasing draws blanks in normal video only.
TEST(PresenterReplayTest, ColourlessTerminalShowsAttributesExactly) {
  // The light ones are the colours with bit 1 (value 2) set.
  const auto light = [](int colour) {
    return colour == 2 || colour == 3 || colour == 6 || colour == 7;
  };
  for (const bool erases_characters : {true, false}) {
    TerminalTraits traits{ColourMode::Monochrome, RepeatSupport::None};
    // An erased cell cannot take on reverse video here, so blanks on a light background have to be
    // written out, with or without the erase command.
    traits.erase_in_colour = false;
    traits.erase_characters = erases_characters;
    Replay replay(traits);
    std::mt19937 random(100);
    TextFrame frame = RandomFrame(random);
    for (int step = 0; step < 100; ++step) {
      replay.Show(frame);
      int mismatches = 0;
      for (int index = 0; index < 2000 && mismatches < 5; ++index) {
        const uint8_t character = frame.cells[index * 2];
        const int attribute = frame.cells[index * 2 + 1];
        const int fg = attribute & 15;
        const int bg = (attribute >> 4) & 7;
        const CellLook look = replay.terminal.Cell(index % 80 + 1, index / 80 + 1);
        // The foreground is compared with all four bits: 0x11 hides its text, while 0x19 shows it
        // in bold.
        const std::string glyph(fg == bg ? " " : Cp437Glyph(character));
        const bool blank = glyph == " ";
        const bool text_ok = blank ? (look.text.empty() || look.text == " ") : look.text == glyph;
        // Reverse is checked on blanks too, as it is their background; bold and blinking only
        // where there is a glyph. For 0xA9 the background 2 is light and the foreground 9 bright,
        // so a glyph is reversed, bold and blinking.
        const bool attributes_ok =
            look.reverse == light(bg) &&
            (blank || (look.bold == (fg >= 8) && look.blink == ((attribute & 0x80) != 0)));
        if (!text_ok || !attributes_ok) {
          ++mismatches;
          ADD_FAILURE() << "step " << step << ", cell " << index % 80 + 1 << "," << index / 80 + 1
                        << " shows '" << look.text << "' reverse " << look.reverse << " bold "
                        << look.bold << ", frame has " << int(character) << " attr " << attribute;
        }
      }
      ASSERT_EQ(mismatches, 0);
      ScribbleOn(frame, random);
    }
  }
}

TEST(PresenterReplayTest, ResizeRedrawsEverything) {
  Replay replay(TerminalTraits{ColourMode::TrueColour, RepeatSupport::Any}, TerminalSize{100, 30});
  std::mt19937 random(100);
  TextFrame frame = RandomFrame(random);
  replay.Show(frame);
  // The terminal reflows or clears on resize; the presenter must not rely on what was there.
  replay.terminal.Resize(25, 80);
  // These bytes go past the presenter, whose record still describes the full picture at 100 by 30.
  replay.terminal.Feed("\x1b[m\x1b[2J");
  // The frame itself is unchanged, so the new size is the presenter's only sign that it must draw
  // everything again; it has to be set before Show.
  replay.size = TerminalSize{80, 25};
  replay.Show(frame);
  EXPECT_EQ(CompareScreen(replay.terminal, frame, 25, 80, "after resize"), 0);
}

TEST(PresenterReplayTest, LargerTerminalKeepsThePageTopLeftAndTheRestBlank) {
  Replay replay(TerminalTraits{ColourMode::Ansi16, RepeatSupport::None}, TerminalSize{100, 30});
  // Leftovers of another program, fed straight to the emulator so that the presenter's record
  // knows nothing of them; some lie below the page's 25 rows.
  replay.terminal.Feed(
      "garbage everywhere\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"
      "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nbottom");
  TextFrame frame = BlankFrame(0x1F);
  WriteText(frame, 80, 25, "Z", 0x4E);
  replay.Show(frame);
  EXPECT_EQ(CompareScreen(replay.terminal, frame, 25, 80, "larger"), 0);
  EXPECT_EQ(replay.terminal.RowText(28).find_first_not_of(' '), std::string::npos);
  // The first cell right of the page has the value -1 and not the page's blue, 1: the page's
  // attribute must not spill over the edge.
  EXPECT_EQ(replay.terminal.Cell(81, 1).background, -1);
  EXPECT_EQ(replay.terminal.CursorRow() <= 30, true);
}

}  // namespace
