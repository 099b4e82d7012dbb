// Quick mouse clicks in the picker of the built program, in a real terminal: a right click in a
// second opening of the picker, after the pointer moved in the first, closes it however short
// the click, also when its report carries a cell the terminal reported no movement to (as when
// the pointer comes back into the window elsewhere).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "PtyTerminal.h"
#include "support/TestDrive.h"
#include "support/VocWriter.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr milliseconds kIntroPatience{20000};
constexpr int kTitleRow = 5;

std::string ScreenText(const VtermScreen& screen) {
  std::string text;
  for (int row = 1; row <= 25; ++row) text += screen.RowText(row) + "\n";
  return text;
}

bool PickerOpen(const VtermScreen& screen) {
  return screen.RowText(kTitleRow).find("C:\\*.voc") != std::string::npos;
}

// An SGR mouse report as a terminal sends it: button 2 is the right one.
std::string SgrButton(int button, bool pressed, int column, int row) {
  return "\x1b[<" + std::to_string(button) + ";" + std::to_string(column) + ";" +
         std::to_string(row) + (pressed ? "M" : "m");
}

class PickerMouseTerminalTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"A.VOC", "B.VOC", "C.VOC"}) {
      drive_.Write(name, VocFile({EndBlock()}, 0x010A));  // no sound
    }
    PtyOptions options;
    options.working_directory = drive_.Root().string();
    pty_ = PtyTerminal::Start(QUENDREL_BINARY,
                              {"--audio", "null", "--drive", drive_.Root().string()}, options);
    ASSERT_TRUE(pty_);
    ASSERT_TRUE(pty_->WaitFor(
        [](const VtermScreen& s) {
          return s.RowText(25).starts_with("Select-TAB") && s.AnyMouseReporting();
        },
        kIntroPatience))
        << ScreenText(pty_->Screen());
  }
  void TearDown() override { pty_.reset(); }

  void OpenPicker() {
    pty_->PressKey(VTERM_KEY_TAB);
    ASSERT_TRUE(pty_->WaitFor(PickerOpen)) << ScreenText(pty_->Screen());
  }

  TestDrive drive_{"picker-mouse"};
  std::unique_ptr<PtyTerminal> pty_;
};

TEST_F(PickerMouseTerminalTest, AQuickRightClickClosesALaterOpening) {
  for (const int hold_ms : {0, 60, 150}) {
    OpenPicker();
    pty_->MoveMouse(40, 13);
    pty_->MoveMouse(40, 10);  // up: the bar stays on the first entry
    pty_->PressKey(VTERM_KEY_ESCAPE);
    ASSERT_TRUE(pty_->WaitFor([](const VtermScreen& s) { return !PickerOpen(s); }));

    OpenPicker();
    pty_->Type(SgrButton(2, true, 40, 17));
    std::this_thread::sleep_for(milliseconds(hold_ms));  // the hand holds the button
    pty_->Type(SgrButton(2, false, 40, 17));
    EXPECT_TRUE(pty_->WaitFor([](const VtermScreen& s) { return !PickerOpen(s); }))
        << "held " << hold_ms << " ms\n"
        << ScreenText(pty_->Screen());
    if (PickerOpen(pty_->Screen())) pty_->PressKey(VTERM_KEY_ESCAPE);
    // The terminal's pointer is where the click was.
    pty_->MoveMouse(40, 17);
  }
}

}  // namespace
