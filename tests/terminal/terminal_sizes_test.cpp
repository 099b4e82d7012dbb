// The built program as a new user meets it, in a terminal of 80 x 24 (the size most windows
// open at) and of 80 x 25: every screen shows every row that holds something, and every ending
// leaves its reason on the screen after the restore, above the shell's prompt, even when the
// terminal was full of earlier output.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "PtyTerminal.h"
#include "support/TestDrive.h"
#include "support/VocWriter.h"

namespace {

using std::chrono::milliseconds;

// The intro plays two sounds in real time with --audio null; the credits stay five seconds; the
// scroller's first message comes after a blank run of four.
constexpr milliseconds kIntroPatience{20000};
constexpr milliseconds kQuitPatience{15000};
constexpr milliseconds kScrollerPatience{10000};

const std::string kKeyHelp = "Select-TAB  Play-ENTER  Save-S    Speed +/-          Quit-ESCAPE";

Bytes SilentVoc(std::size_t size = 27) {
  Bytes bytes = VocFile({EndBlock()}, 0x010A);
  bytes.resize(size, 0);  // padding after the end block
  return bytes;
}

// The terminal row (1-based) whose text starts with `text`, or 0.
int RowStartingWith(const VtermScreen& screen, int rows, const std::string& text) {
  for (int row = 1; row <= rows; ++row) {
    if (screen.RowText(row).starts_with(text)) return row;
  }
  return 0;
}

std::string ScreenText(const VtermScreen& screen, int rows) {
  std::string text;
  for (int row = 1; row <= rows; ++row) text += screen.RowText(row) + "\n";
  return text;
}

class TerminalSizesTest : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    // In name order: the picker's bar starts on the read-only file, one down is the big one.
    drive_.Write("AREAD.VOC", SilentVoc());
    ASSERT_EQ(::chmod((drive_.Root() / "AREAD.VOC").c_str(), 0444), 0);
    drive_.Write("BIG.VOC", SilentVoc(35'001));
    drive_.Write("TONE.VOC", SilentVoc());
  }

  int Rows() const { return GetParam(); }

  void Start(PtyOptions options = {}, const std::vector<std::string>& extra = {}) {
    options.rows = Rows();
    options.working_directory = drive_.Root().string();
    // A shell window that has been in use: the prompt on its last row.
    for (int line = 1; line <= 40; ++line) {
      options.shown_before += "$ earlier command " + std::to_string(line) + "\r\n";
    }
    options.shown_before += "$ quendrel\r\n";
    std::vector<std::string> arguments = {"--audio", "null", "--drive", drive_.Root().string()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    pty_ = PtyTerminal::Start(QUENDREL_BINARY, arguments, options);
    ASSERT_TRUE(pty_);
  }

  // The main screen is up once the key help is on the terminal's last row.
  void WaitForMainScreen() {
    ASSERT_TRUE(pty_->WaitForText(Rows(), kKeyHelp, kIntroPatience))
        << ScreenText(pty_->Screen(), Rows());
    EXPECT_TRUE(pty_->Screen().RowText(Rows() - 1).starts_with("Sound Blaster Mode"));
    EXPECT_TRUE(pty_->Screen().RowText(1).starts_with("Quendrel Ver 1.0"));
  }

  void ExpectEnd(int exit_code, milliseconds patience = kQuitPatience) {
    const std::optional<ChildEnd> end = pty_->WaitForEnd(patience);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->exit_code, exit_code);
    EXPECT_FALSE(pty_->Screen().AlternateScreen());
  }

  // The line right above the cursor, where the shell's prompt goes.
  std::string LineAboveThePrompt(int lines_up = 1) const {
    const VtermScreen& screen = pty_->Screen();
    EXPECT_EQ(screen.CursorColumn(), 1) << "the prompt starts a line";
    return screen.RowText(screen.CursorRow() - lines_up);
  }

  void PickEntry(int downs) {
    pty_->PressKey(VTERM_KEY_TAB);
    ASSERT_TRUE(pty_->WaitFor([&](const VtermScreen& screen) {
      return RowStartingWith(screen, Rows(), "            ┌─C:\\*.voc") != 0;
    })) << ScreenText(pty_->Screen(), Rows());
    for (int i = 0; i < downs; ++i) pty_->PressKey(VTERM_KEY_DOWN);
    pty_->PressKey(VTERM_KEY_ENTER);
  }

  TestDrive drive_;
  std::unique_ptr<PtyTerminal> pty_;
};

INSTANTIATE_TEST_SUITE_P(Rows, TerminalSizesTest, testing::Values(24, 25),
                         [](const testing::TestParamInfo<int>& info) {
                           return "80x" + std::to_string(info.param);
                         });

TEST_P(TerminalSizesTest, EveryScreenShowsEveryRowThatHoldsSomething) {
  PtyOptions options;
  options.answers_palette = true;
  Start(options);
  // The intro: banner and picture.
  ASSERT_TRUE(pty_->WaitFor(
      [](const VtermScreen& screen) {
        return screen.RowText(2).find("Q   U   E   N   D   R   E   L") != std::string::npos &&
               screen.RowText(3).find("███") != std::string::npos &&
               screen.RowText(9).starts_with("         ┌─────────┐") &&
               screen.RowText(14).starts_with("    │││││││││││█████");
      },
      kIntroPatience))
      << ScreenText(pty_->Screen(), Rows());
  EXPECT_EQ(pty_->Screen().Cell(21, 2).exact_background, 1) << "the VGA's blue";

  // The main screen: rows 1, 22, 24 and 25.
  WaitForMainScreen();
  ASSERT_TRUE(pty_->WaitForText(22, " Q U E N D R E L  Ver 1.0", kScrollerPatience))
      << ScreenText(pty_->Screen(), Rows());

  // The save prompt on row 23, with the rows around it.
  pty_->TypeCharacter('s');
  ASSERT_TRUE(pty_->WaitFor([&](const VtermScreen& screen) {
    return RowStartingWith(screen, Rows(), "Enter File Name:") != 0;
  })) << ScreenText(pty_->Screen(), Rows());
  const int prompt_row = RowStartingWith(pty_->Screen(), Rows(), "Enter File Name:");
  EXPECT_NE(pty_->Screen().RowText(prompt_row - 1).find(" Q U E N D R E L"), std::string::npos)
      << "the scroller right above the prompt";
  EXPECT_TRUE(pty_->Screen().RowText(Rows()).starts_with(kKeyHelp));
  EXPECT_TRUE(pty_->Screen().RowText(1).starts_with("Quendrel Ver 1.0"));
  pty_->Type("saved\r");
  ASSERT_TRUE(pty_->WaitFor([](const VtermScreen& screen) {
    return screen.RowText(1).starts_with("saved.voc");
  })) << ScreenText(pty_->Screen(), Rows());

  // The picker's whole window.
  pty_->PressKey(VTERM_KEY_TAB);
  ASSERT_TRUE(pty_->WaitFor([](const VtermScreen& screen) {
    return screen.RowText(5).starts_with("            ┌─C:\\*.voc") &&
           screen.RowText(6).starts_with("            │ AREAD.VOC") &&
           screen.RowText(14).find("│└─────") != std::string::npos;
  })) << ScreenText(pty_->Screen(), Rows());
  EXPECT_TRUE(pty_->Screen().RowText(Rows()).starts_with(kKeyHelp));
  pty_->PressKey(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(pty_->WaitFor([](const VtermScreen& screen) {
    return screen.RowText(5).find("C:\\*.voc") == std::string::npos;
  })) << "the picker closed, so that the next Escape is not taken for Alt-Escape";

  // The credits, on the screen while they last and after the end.
  pty_->PressKey(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(pty_->WaitForText(1, "Quendrel Ver1.0", kQuitPatience));
  ExpectEnd(0);
  EXPECT_TRUE(LineAboveThePrompt(7).starts_with("Quendrel Ver1.0"))
      << ScreenText(pty_->Screen(), Rows());
  EXPECT_TRUE(LineAboveThePrompt(2).starts_with("Thank you")) << ScreenText(pty_->Screen(), Rows());
  EXPECT_TRUE(pty_->Screen().PaletteIsDefault()) << "the terminal's own palette is back";
}

TEST_P(TerminalSizesTest, ARunTimeErrorStaysInView) {
  Start();
  WaitForMainScreen();
  PickEntry(0);  // the read-only file: access denied
  ExpectEnd(5);
  EXPECT_TRUE(LineAboveThePrompt().starts_with("Runtime error 5 at "))
      << ScreenText(pty_->Screen(), Rows());
  EXPECT_TRUE(LineAboveThePrompt(2).starts_with("$ quendrel")) << "and no more of the page";
}

TEST_P(TerminalSizesTest, CtrlCStaysInView) {
  Start();
  WaitForMainScreen();
  pty_->Type("\x03");
  ExpectEnd(255);
  EXPECT_TRUE(LineAboveThePrompt().starts_with("^C")) << ScreenText(pty_->Screen(), Rows());
}

TEST_P(TerminalSizesTest, FileTooBigStaysInView) {
  Start();
  WaitForMainScreen();
  PickEntry(1);
  ExpectEnd(1);
  EXPECT_EQ(LineAboveThePrompt().substr(0, 14), "File Too Big! ")
      << ScreenText(pty_->Screen(), Rows());
}

TEST_P(TerminalSizesTest, ATerminalThatCannotMoveItsCursorIsRefusedInOneLine) {
  PtyOptions options;
  options.environment = {"TERM=dumb"};
  Start(options);
  ExpectEnd(2);
  EXPECT_TRUE(LineAboveThePrompt().starts_with("quendrel: TERM=dumb cannot place the cursor"))
      << ScreenText(pty_->Screen(), Rows());
  EXPECT_TRUE(LineAboveThePrompt(2).starts_with("$ quendrel"));
}

TEST_P(TerminalSizesTest, PaletteTerminalKeepsTheTerminalsColours) {
  PtyOptions options;
  options.answers_palette = true;
  Start(options, {"--palette", "terminal"});
  WaitForMainScreen();
  const CellLook help = pty_->Screen().Cell(1, Rows() - 1);
  EXPECT_EQ(help.foreground, 4) << "red, in the terminal's own red";
  EXPECT_EQ(help.exact_foreground, -1);
  EXPECT_EQ(pty_->Screen().PaletteChanges(), 0);
  pty_->Type("\x03");
  ExpectEnd(255);
}

}  // namespace
