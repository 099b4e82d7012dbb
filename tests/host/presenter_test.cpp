// The presenter's bytes themselves: how little it sends. That the bytes draw the right screen
// is checked by replaying them into a terminal emulator (tests/terminal).
#include "platform/host/terminal/Presenter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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
  Put(frame, 1, 1, std::string(2000, ' '), 0x07);
  Put(frame, 80, 25, ".", 0x07);
  frame.cursor_start = 14;
  frame.cursor_end = 0;
  return frame;
}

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
  EXPECT_EQ(presenter.Show(frame), "\x1b[4;10Ha b\x1b[27Cc\n\rd");
}

TEST(PresenterTest, TrueColourSendsTheVgaPalette) {
  Presenter presenter;
  presenter.traits.colours = ColourMode::TrueColour;
  TextFrame frame = Blank();
  presenter.Show(frame);
  Put(frame, 1, 2, "x", 0x1E);  // yellow on blue
  EXPECT_EQ(presenter.Show(frame), "\x1b[2H\x1b[38;2;255;255;85;48;2;0;0;170mx");
}

TEST(PresenterTest, OnlyLargeFramesAreBracketedAsSynchronizedUpdates) {
  Presenter presenter;
  TextFrame frame = Blank();
  Put(frame, 1, 1, std::string(2000, 'x'), 0x07);
  const std::string full = presenter.Show(frame);
  EXPECT_TRUE(full.starts_with("\x1b[?2026h")) << "a full frame is bracketed";
  EXPECT_TRUE(full.ends_with("\x1b[?2026l"));
  Put(frame, 1, 1, "y", 0x07);
  EXPECT_EQ(presenter.Show(frame).find("2026"), std::string::npos) << "a small one is not";
}

TEST(PresenterTest, RepeatsRunsWhereTheTerminalCan) {
  Presenter presenter;
  presenter.traits.repeats = RepeatSupport::Any;
  TextFrame frame = Blank();
  presenter.Show(frame);
  Put(frame, 1, 3, std::string(40, '\xDB'), 0x07);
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
  EXPECT_TRUE(presenter.Show(frame).ends_with("=\x1b[39b")) << "one-byte characters still repeat";
}

TEST(PresenterTest, ResizeAndUnknownScreenRedrawEverything) {
  Presenter presenter;
  TextFrame frame = Blank();
  presenter.Show(frame);
  const std::string resized = presenter.Show(frame, TerminalSize{100, 40});
  EXPECT_NE(resized.find("\x1b[2J"), std::string::npos) << "a resize clears and redraws";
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
  EXPECT_EQ(presenter.Show(frame), "\x1b[3 q\x1b[23;18H\x1b[?25h");
  frame.cursor_column = 18;
  EXPECT_EQ(presenter.Show(frame), " ") << "rewriting the blank beats a move";
  frame.cursor_start = 14;
  frame.cursor_end = 0;
  EXPECT_EQ(presenter.Show(frame), "\x1b[?25l");
}

}  // namespace
