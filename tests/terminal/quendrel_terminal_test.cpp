// The built program in a pseudo-terminal: what the user sees, and the terminal it leaves.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "PtyTerminal.h"
#include "TerminalRestored.h"
#include "support/TestDrive.h"

namespace {

using std::chrono::milliseconds;

// The intro plays two sounds (paced in real time with --audio null) and the quit screen stays
// for five seconds, so the program takes a while at either end.
constexpr milliseconds kIntroPatience{20000};
constexpr milliseconds kQuitPatience{15000};

class QuendrelTerminalTest : public testing::Test {
 protected:
  void SetUp() override {
    PtyOptions options;
    options.working_directory = drive_.Root().string();
    pty_ = PtyTerminal::Start(QUENDREL_BINARY,
                              {"--audio", "null", "--drive", drive_.Root().string()}, options);
    ASSERT_TRUE(pty_);
  }
  void TearDown() override { pty_.reset(); }

  // The main screen is up once the key help line is on row 25.
  void WaitForMainScreen() {
    ASSERT_TRUE(pty_->WaitForText(25, "Select-TAB  Play-ENTER", kIntroPatience))
        << pty_->Screen().RowText(25);
  }

  // What the program printed on the normal screen after it restored the terminal.
  std::string AfterRestore() const {
    const std::string& transcript = pty_->Transcript();
    const std::size_t restore = transcript.rfind("\x1b[?1049l");
    return restore == std::string::npos ? transcript : transcript.substr(restore);
  }

  TestDrive drive_{"terminal"};
  std::unique_ptr<PtyTerminal> pty_;
};

TEST_F(QuendrelTerminalTest, MainScreenThenStatusLineThenQuitCredits) {
  WaitForMainScreen();
  const VtermScreen& screen = pty_->Screen();
  EXPECT_TRUE(screen.RowText(1).starts_with("Quendrel Ver 1.0 ")) << screen.RowText(1);
  EXPECT_EQ(screen.RowText(1).find("Speed"), std::string::npos) << "no status line before a key";
  EXPECT_EQ(screen.Cell(1, 1).foreground, 15);
  EXPECT_EQ(screen.Cell(1, 1).background, 0);
  EXPECT_TRUE(screen.RowText(24).starts_with("Sound Blaster Mode")) << screen.RowText(24);
  EXPECT_EQ(screen.Cell(1, 24).foreground, 4) << "red";
  EXPECT_EQ(screen.Cell(1, 24).background, 0);
  EXPECT_FALSE(screen.CursorVisible()) << "the main screen hides the cursor";

  pty_->Type("+");
  ASSERT_TRUE(pty_->WaitFor([](const VtermScreen& s) {
    return s.RowText(1).starts_with("Quendrel Ver 1.0     Speed ");
  })) << pty_->Screen().RowText(1);

  pty_->PressKey(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(pty_->WaitForText(1, "Quendrel Ver1.0", kQuitPatience)) << screen.RowText(1);
  const std::optional<ChildEnd> end = pty_->WaitForEnd(kQuitPatience);
  ASSERT_TRUE(end);
  EXPECT_TRUE(end->exited);
  EXPECT_EQ(end->exit_code, 0);
  ExpectTerminalRestored(*pty_);
  EXPECT_NE(AfterRestore().find("Quendrel Ver1.0"), std::string::npos)
      << "the credits stay on the normal screen";
}

TEST_F(QuendrelTerminalTest, CtrlCEndsWithCaretCAndExitCode255) {
  WaitForMainScreen();
  pty_->Type("\x03");
  const std::optional<ChildEnd> end = pty_->WaitForEnd(kQuitPatience);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->exit_code, 255);
  ExpectTerminalRestored(*pty_);
  EXPECT_NE(AfterRestore().find("^C"), std::string::npos) << AfterRestore();
}

TEST_F(QuendrelTerminalTest, SigtermEndsWithTheTerminalRestored) {
  WaitForMainScreen();
  pty_->SendSignal(SIGTERM);
  const std::optional<ChildEnd> end = pty_->WaitForEnd(kQuitPatience);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->signal, SIGTERM) << "ends by the signal it got";
  ExpectTerminalRestored(*pty_);
}

// rxvt-unicode ends each palette answer with a lone ESC; here they come cut, and the rest
// late, as over a slow link. Not one of them is the Escape key: the main screen stays until
// the user's own Escape.
TEST(QuendrelTerminalAnswers, RxvtUnicodesAnswersAreNoEscape) {
  TestDrive drive{"terminal"};
  std::string answers;
  for (int entry = 0; entry < 16; ++entry) {
    answers += "\x1b]4;" + std::to_string(entry) + ";rgb:0000/0000/0000\x1b";
  }
  answers += "\x1b[?2026;0$y\x1b[?1;2c";
  const std::size_t cut = answers.find("\x1b]4;5;") + 1;
  PtyOptions options;
  options.working_directory = drive.Root().string();
  options.environment = {"TERM=rxvt-unicode-256color"};
  options.answer_script = {{milliseconds(0), answers.substr(0, cut)},
                           {milliseconds(120), answers.substr(cut)}};
  auto pty = PtyTerminal::Start(QUENDREL_BINARY, {"--audio", "null"}, options);
  ASSERT_TRUE(pty);
  ASSERT_TRUE(pty->WaitForText(25, "Select-TAB  Play-ENTER", kIntroPatience))
      << pty->Screen().RowText(25);
  EXPECT_FALSE(pty->WaitForText(1, "Quendrel Ver1.0", milliseconds(500))) << "no credits yet";
  pty->PressKey(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(pty->WaitForText(1, "Quendrel Ver1.0", kQuitPatience));
  const std::optional<ChildEnd> end = pty->WaitForEnd(kQuitPatience);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->exit_code, 0);
}

// Inside GNU screen (Debian's 4.09) one Escape is one Escape: with mouse tracking on, screen
// would hold it until the next key.
TEST(QuendrelTerminalAnswers, OneEscapeQuitsInsideGnuScreen) {
  TestDrive drive{"terminal"};
  TestDrive sockets{"screen"};
  std::filesystem::permissions(sockets.Root(), std::filesystem::perms::owner_all);
  // Screen's own process outlives a client that is killed: a failed test ends it too.
  struct EndScreenSessions {
    std::string directory;
    ~EndScreenSessions() {
      const std::string quit = "SCREENDIR=" + directory + " screen -X quit >/dev/null 2>&1";
      if (std::system(quit.c_str()) != 0) return;  // none was left
    }
  } end_sessions{sockets.Root().string()};
  PtyOptions options;
  options.working_directory = drive.Root().string();
  options.environment = {"SCREENDIR=" + sockets.Root().string()};
  auto pty = PtyTerminal::Start(
      "/usr/bin/screen", {"-q", "-c", "/dev/null", QUENDREL_BINARY, "--audio", "null"}, options);
  ASSERT_TRUE(pty);
  ASSERT_TRUE(pty->WaitForText(25, "Select-TAB  Play-ENTER", kIntroPatience))
      << pty->Screen().RowText(25);
  pty->PressKey(VTERM_KEY_ESCAPE);
  EXPECT_TRUE(pty->WaitForText(1, "Quendrel Ver1.0", kQuitPatience)) << pty->Screen().RowText(1);
  ASSERT_TRUE(pty->WaitForEnd(kQuitPatience));
}

}  // namespace
