// The presenter's bytes themselves: how little it sends. That the bytes draw the right screen
// is checked by replaying them into a terminal emulator (tests/terminal).
#include "display/terminal/Presenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Column and row count from 1, and a cell takes two bytes, the character and then its attribute:
// column 10 of row 3 starts at byte ((3 - 1) * 80 + 9) * 2 = 338. Text longer than its row runs on
// into the next one. Nothing is clipped, so the caller keeps the text within the page's 2000
// cells.
void Put(TextFrame& frame, int column, int row, const std::string& text, uint8_t attribute) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int index = ((row - 1) * 80 + column - 1 + static_cast<int>(i)) * 2;
    frame.cells[index] = static_cast<uint8_t>(text[i]);
    frame.cells[index + 1] = attribute;
  }
}

// A blank screen with a dot at the bottom right, so that the pen is light grey on black after it.
TextFrame Blank() {
  TextFrame frame;
  // 2000 is 80 columns times 25 rows: one call fills the whole page, running over the row ends.
  Put(frame, 1, 1, std::string(2000, ' '), 0x07);
  Put(frame, 80, 25, ".", 0x07);
  // A cursor whose start line lies below its end line is not shown, so tests that leave it so get
  // no cursor bytes mixed into what they compare.
  frame.cursor_start = 14;
  frame.cursor_end = 0;
  return frame;
}

// The screen state lives on between calls to Show, so a second frame is sent as its difference
// from the first. Traits are set before the first Show, which draws the whole page.
struct Presenter {
  TerminalScreen screen;
  TerminalTraits traits{ColourMode::Ansi16, RepeatSupport::None};
  std::string Show(const TextFrame& frame, TerminalSize size = {}) {
    std::string bytes;
    const std::size_t count = PresentFrame(screen, frame, size, traits, bytes);
    EXPECT_EQ(count, bytes.size()) << "the count is what was appended";
    return bytes;
  }
};

TEST(PresenterTest, SendsNothingWhenNothingChanged) {
  Presenter presenter;
  TextFrame frame = Blank();
  // The first frame meets a screen whose contents are not known, so even a blank page costs bytes.
  EXPECT_FALSE(presenter.Show(frame).empty());
  EXPECT_EQ(presenter.Show(frame), "");
  frame.cells[1] = 0x0F;  // a blank's foreground does not show
  EXPECT_EQ(presenter.Show(frame), "");
}

TEST(PresenterTest, ChangedCellsCostTheShortestMoveAndColourDelta) {
  struct Case {
    const char* name;
    int column;
    int row;
    std::string text;
    uint8_t attribute;
    std::string bytes;
  };
  // The attribute's low four bits are the foreground, the next three the background, the top bit
  // blink. 0xCE is foreground 14 (bright yellow, 93), background 4 (red, 41) and blink (5), joined
  // in one sequence.
  const Case cases[] = {
      {"one cell, same colours", 30, 1, "7", 0x07, "\x1b[1;30H7"},
      {"column 1", 1, 5, "x", 0x07, "\x1b[5Hx"},
      {"a run needs one move", 10, 3, "abc", 0x07, "\x1b[3;10Habc"},
      {"foreground only", 10, 3, "a", 0x0C, "\x1b[3;10H\x1b[91ma"},
      {"background only", 10, 3, "a", 0x17, "\x1b[3;10H\x1b[44ma"},
      {"blink", 10, 3, "a", 0x87, "\x1b[3;10H\x1b[5ma"},
      {"all three", 10, 3, "a", 0xCE, "\x1b[3;10H\x1b[93;41;5ma"},
  };
  for (const Case& c : cases) {
    // A fresh presenter for every case: the colours left by one case would otherwise change the
    // delta expected in the next.
    Presenter presenter;
    TextFrame frame = Blank();
    presenter.Show(frame);
    presenter.Show(frame);
    Put(frame, c.column, c.row, c.text, c.attribute);
    EXPECT_EQ(presenter.Show(frame), c.bytes) << c.name;
  }
}

TEST(PresenterTest, ShortGapsAreRewrittenAndLongOnesSkipped) {
  Presenter presenter;
  TextFrame frame = Blank();
  presenter.Show(frame);
  Put(frame, 10, 4, "a", 0x07);
  Put(frame, 12, 4, "b", 0x07);  // one unchanged blank between: rewriting it beats a move
  Put(frame, 40, 4, "c", 0x07);  // far away: a move
  Put(frame, 1, 5, "d", 0x07);   // next row, column 1
  // After b the cursor stands in column 13, so reaching column 40 takes 27 steps right. Line feed
  // and carriage return then reach row 5, column 1 in two bytes, where an absolute move takes
  // four.
  EXPECT_EQ(presenter.Show(frame), "\x1b[4;10Ha b\x1b[27Cc\n\rd");
}

TEST(PresenterTest, TrueColourSendsTheVgaPalette) {
  Presenter presenter;
  presenter.traits.colours = ColourMode::TrueColour;
  TextFrame frame = Blank();
  presenter.Show(frame);
  Put(frame, 1, 2, "x", 0x1E);  // yellow on blue
  // Foreground 14 is 255,255,85 and background 1 is 0,0,170. Both differ from the pen, so both go
  // into one sequence.
  EXPECT_EQ(presenter.Show(frame), "\x1b[2H\x1b[38;2;255;255;85;48;2;0;0;170mx");
}

TEST(PresenterTest, OnlyLargeFramesAreBracketedAsSynchronizedUpdates) {
  Presenter presenter;
  presenter.traits.synchronized_updates = true;
  TextFrame frame = Blank();
  Put(frame, 1, 1, std::string(2000, 'x'), 0x07);
  const std::string full = presenter.Show(frame);
  EXPECT_TRUE(full.starts_with("\x1b[?2026h")) << "a full frame is bracketed";
  EXPECT_TRUE(full.ends_with("\x1b[?2026l"));
  Put(frame, 1, 1, "y", 0x07);
  EXPECT_EQ(presenter.Show(frame).find("2026"), std::string::npos) << "a small one is not";

  // Its first frame is a full one, large enough for brackets, so their absence comes from the
  // trait and not from the size.
  Presenter unknowing;
  EXPECT_EQ(unknowing.Show(frame).find("2026"), std::string::npos)
      << "a terminal not known to have them gets none";
}

TEST(PresenterTest, RepeatsRunsWhereTheTerminalCan) {
  Presenter presenter;
  presenter.traits.repeats = RepeatSupport::Any;
  TextFrame frame = Blank();
  presenter.Show(frame);
  Put(frame, 1, 3, std::string(40, '\xDB'), 0x07);
  // The block is written once and repeated 39 times, 40 cells in all: 8 bytes after the move in
  // place of 120.
  EXPECT_EQ(presenter.Show(frame), "\x1b[3H\u2588\x1b[39b");
}

TEST(PresenterTest, RepeatsNoMultiByteGlyph) {
  // tmux repeats nothing after a character of several UTF-8 bytes.
  Presenter presenter;
  presenter.traits.repeats = RepeatSupport::SingleByte;
  TextFrame frame = Blank();
  presenter.Show(frame);
  Put(frame, 1, 3, std::string(3, '\xDB'), 0x07);
  EXPECT_EQ(presenter.Show(frame), "\x1b[3H\u2588\u2588\u2588");
  Put(frame, 1, 4, std::string(40, '='), 0x07);
  // Checking just the end leaves open which move leads to row 4.
  EXPECT_TRUE(presenter.Show(frame).ends_with("=\x1b[39b")) << "one-byte characters still repeat";
}

TEST(PresenterTest, EachColourModeSaysTheColourItsOwnWay) {
  struct Case {
    const char* name;
    ColourMode mode;
    uint8_t attribute;
    std::string bytes;
  };
  // The pen starts light grey on black, so the expected bytes are the change from 0x07. Without
  // colours, 0x17 needs no change at all, while 0x11 must become a space: its text, unseen in
  // colour, would otherwise appear.
  const Case cases[] = {
      {"16 colours: bright through 90-97", ColourMode::Ansi16, 0x0C, "\x1b[91mx"},
      {"8 colours: bright by bold", ColourMode::Ansi8, 0x0C, "\x1b[1;31mx"},
      {"8 colours: the background as ever", ColourMode::Ansi8, 0x17, "\x1b[44mx"},
      {"24-bit", ColourMode::TrueColour, 0x0C, "\x1b[38;2;255;85;85mx"},
      {"no colours: a light background is reverse video", ColourMode::Monochrome, 0x70,
       "\x1b[0;7mx"},
      {"no colours: a bright foreground is bold", ColourMode::Monochrome, 0x1F, "\x1b[0;1mx"},
      {"no colours: blinking", ColourMode::Monochrome, 0x87, "\x1b[0;5mx"},
      {"no colours: light grey on blue looks as before", ColourMode::Monochrome, 0x17, "x"},
      {"no colours: text in its background colour does not show", ColourMode::Monochrome, 0x11,
       " "},
  };
  for (const Case& c : cases) {
    Presenter presenter;
    presenter.traits.colours = c.mode;
    TextFrame frame = Blank();
    presenter.Show(frame);
    Put(frame, 1, 2, "x", c.attribute);
    EXPECT_EQ(presenter.Show(frame), "\x1b[2H" + c.bytes) << c.name;
  }
}

TEST(PresenterTest, EightColoursTurnBoldOffForADarkColour) {
  // The Linux console keeps bold through later colour changes.
  Presenter presenter;
  presenter.traits.colours = ColourMode::Ansi8;
  TextFrame frame = Blank();
  presenter.Show(frame);
  Put(frame, 1, 2, "ab", 0x0C);
  Put(frame, 3, 2, "c", 0x04);
  Put(frame, 4, 2, "d", 0x0A);
  // Going from 0x0C to 0x04 keeps colour 31 but must end bold with 22. Green then needs bold
  // again.
  EXPECT_EQ(presenter.Show(frame), "\x1b[2H\x1b[1;31mab\x1b[22;31mc\x1b[1;32md");
}

TEST(PresenterTest, AsciiGlyphsForATerminalWithoutUtf8) {
  Presenter presenter;
  presenter.traits.glyphs = GlyphSet::Ascii;
  TextFrame frame = Blank();
  presenter.Show(frame);
  // These are code page 437 bytes: two corners, a horizontal and a vertical line, a full block and
  // an accented e. One ASCII character stands for each, so columns stay aligned.
  Put(frame, 1, 2, "\xDA\xC4\xBF\xB3\xDB\x82", 0x07);
  EXPECT_EQ(presenter.Show(frame), "\x1b[2H+-+|#e");
}

TEST(PresenterTest, WithoutErasingInColourEveryCellIsDrawn) {
  Presenter presenter;
  presenter.traits.erase_in_colour = false;
  TextFrame frame = Blank();
  Put(frame, 1, 1, std::string(2000, ' '), 0x17);
  const std::string full = presenter.Show(frame);
  EXPECT_TRUE(full.starts_with("\x1b[?7l\x1b[m\x1b[2J")) << "the erase in the default colours";
  // X is the final byte of the erase-characters sequence, and this page holds nothing but blanks,
  // so finding one could mean nothing else.
  EXPECT_EQ(full.find('X'), std::string::npos) << "no ECH: it would erase to the default too";
  EXPECT_GE(std::count(full.begin(), full.end(), ' '), 2000) << "every blank written";

  Presenter erasing;
  EXPECT_NE(erasing.Show(frame).find("\x1b[44m\x1b[2J"), std::string::npos)
      << "where erasing paints the background, one erase draws the blue";
}

TEST(PresenterTest, CursorShapeOnlyWhereTheTerminalSetsIt) {
  for (const bool shape : {true, false}) {
    Presenter presenter;
    presenter.traits.cursor_shape = shape;
    TextFrame frame = Blank();
    frame.cursor_start = 6;
    frame.cursor_end = 7;
    // The page has no letter q, so a space and q together can come only from the cursor-shape
    // sequence.
    EXPECT_EQ(presenter.Show(frame).find(" q") != std::string::npos, shape);
  }
}

TEST(PresenterTest, AShortTerminalLeavesOutABlankRowAndTheMouseFollows) {
  Presenter presenter;
  TextFrame frame = Blank();
  Put(frame, 1, 1, "top", 0x0F);
  Put(frame, 1, 22, "scroller", 0x0A);
  Put(frame, 1, 24, "Sound Blaster Mode", 0x04);
  Put(frame, 1, 25, "Select-TAB", 0x0F);
  const TerminalSize size{80, 24};
  presenter.Show(frame, size);
  // Row 23 is blank: it goes, and the rows below it move up one.
  const std::vector<int> shown = presenter.screen.page_rows;
  ASSERT_EQ(shown.size(), 24u);
  // The rows in page_rows count from 0, so 22 is page row 23. PageRowAt takes and returns rows
  // counted from 1.
  EXPECT_EQ(std::find(shown.begin(), shown.end(), 22), shown.end());
  EXPECT_EQ(PageRowAt(presenter.screen, 22), 22);
  EXPECT_EQ(PageRowAt(presenter.screen, 23), 24);
  EXPECT_EQ(PageRowAt(presenter.screen, 24), 25);
  // A change on row 25 goes to terminal row 24.
  Put(frame, 2, 1, "x", 0x07);
  // Both changes use 0x07: the one on row 1 leaves the pen in that colour, so the last move is
  // followed directly by the character.
  Put(frame, 2, 25, "x", 0x07);
  EXPECT_TRUE(presenter.Show(frame, size).ends_with("\x1b[24;2Hx"));
  // Text on row 23 brings it back and another blank row goes: a full redraw.
  Put(frame, 1, 23, "Enter File Name:", 0x0F);
  EXPECT_NE(presenter.Show(frame, size).find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(PageRowAt(presenter.screen, 21), 22) << "row 21, the lowest blank one, went";
  EXPECT_EQ(PageRowAt(presenter.screen, 22), 23);
}

TEST(PresenterTest, ResizeAndUnknownScreenRedrawEverything) {
  Presenter presenter;
  TextFrame frame = Blank();
  presenter.Show(frame);
  const std::string resized = presenter.Show(frame, TerminalSize{100, 40});
  EXPECT_NE(resized.find("\x1b[2J"), std::string::npos) << "a resize clears and redraws";
  // Frame and size are the same as before, so without this the next call would have nothing to
  // send.
  presenter.screen.known = false;
  EXPECT_NE(presenter.Show(frame, TerminalSize{100, 40}).find("\x1b[2J"), std::string::npos);
}

TEST(PresenterTest, CursorChangesAloneAreSent) {
  Presenter presenter;
  TextFrame frame = Blank();
  presenter.Show(frame);
  frame.cursor_start = 6;
  frame.cursor_end = 7;
  frame.cursor_column = 17;
  frame.cursor_row = 22;
  // The frame's cursor position counts from 0, the terminal's from 1: column 17, row 22 becomes
  // 23;18. Shape and position go out before the cursor is shown, so it does not appear in the
  // wrong place.
  EXPECT_EQ(presenter.Show(frame), "\x1b[3 q\x1b[23;18H\x1b[?25h");
  frame.cursor_column = 18;
  EXPECT_EQ(presenter.Show(frame), " ") << "rewriting the blank beats a move";
  frame.cursor_start = 14;
  frame.cursor_end = 0;
  // Hiding needs no move or shape, as neither can be seen.
  EXPECT_EQ(presenter.Show(frame), "\x1b[?25l");
}

}  // namespace
