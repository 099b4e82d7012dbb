// The built program in a pseudo-terminal: what the user sees, and the terminal it leaves.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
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

}  // namespace
