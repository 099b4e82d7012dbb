// Bytes sent to the terminal when the picker's bar moves down one row: the picker runs on a
// test machine over a drive of ten files, the page is taken before and after the Down key, and
// the presenter renders the change as it would for a terminal.
#include <cstdio>
#include <string>
#include <vector>

#include "display/terminal/Presenter.h"
#include "picker/PickFile.h"
#include "picker/PickerOptions.h"
#include "platform/bios/Display.h"
#include "platform/testing/TestMachine.h"
#include "screen/Cursor.h"
#include "screen/DirectVideo.h"
#include "screen/Input.h"
#include "support/TestDrive.h"

namespace {

std::vector<TextFrame> pages;

// Keeps every distinct page the picker shows while it waits for a key.
void KeepPage() {
  TextFrame frame = CurrentFrame();
  if (pages.empty() || pages.back().cells != frame.cells) pages.push_back(frame);
}

std::size_t BytesBetween(const TextFrame& before, const TextFrame& after, RepeatSupport repeats) {
  TerminalScreen screen;
  TerminalTraits traits{ColourMode::Ansi16, repeats};
  std::string bytes;
  PresentFrame(screen, before, TerminalSize{}, traits, bytes);
  bytes.clear();
  return PresentFrame(screen, after, TerminalSize{}, traits, bytes);
}

}  // namespace

int main() {
  const TestDrive drive("bench-bar");
  for (int i = 0; i < 10; ++i) drive.WriteText("FILE" + std::to_string(i) + ".VOC", "x");
  MachineConfig config = TestMachine::DefaultConfig();
  config.drive_root = config.start_dir = drive.Root().string();
  TestMachine machine(config);
  machine.Script({ExtendedKey(80), Key(27)});  // Down, then Esc
  machine.Run([] {
    InitScreen();
    InitInput();
    InitCursor();
    InitPicker();
    IdleHook = KeepPage;
    uint16_t code = 0;
    PickFile("*.voc", code);
  });
  if (pages.size() < 2) {
    std::printf("picker_bar_bytes: the bar never moved\n");
    return 1;
  }
  const TextFrame& before = pages[pages.size() - 2];
  const TextFrame& after = pages.back();
  std::printf("picker_bar_move_one_row_bytes: %zu\n",
              BytesBetween(before, after, RepeatSupport::Any));
  std::printf("picker_bar_move_one_row_bytes_no_rep: %zu\n",
              BytesBetween(before, after, RepeatSupport::None));
  return 0;
}
