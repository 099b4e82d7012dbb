// How long the picker takes to list a directory of 500 files: PickFile opened on it and closed
// at once with Esc, on the virtual clock, so that only the work of reading and drawing counts.
#include <chrono>
#include <cstdio>
#include <string>

#include "picker/PickFile.h"
#include "picker/PickerOptions.h"
#include "platform/testing/TestMachine.h"
#include "screen/Cursor.h"
#include "screen/DirectVideo.h"
#include "screen/Input.h"
#include "support/TestDrive.h"
#include "support/VocWriter.h"

namespace {

constexpr int kFiles = 500;
constexpr int kRounds = 50;

}  // namespace

int main() {
  const TestDrive drive("bench-picker-list");
  const Bytes silence = VocFile({EndBlock()});
  for (int i = 0; i < kFiles; ++i) drive.Write("V" + std::to_string(1000 + i) + ".VOC", silence);
  MachineConfig config = TestMachine::DefaultConfig();
  config.drive_root = drive.Root().string();
  config.start_dir = drive.Root().string();
  TestMachine machine(config);
  InitScreen();
  InitInput();
  InitCursor();
  InitPicker();

  uint16_t code = 0xFFFF;
  double total_ms = 0;
  for (int round = 0; round < kRounds; ++round) {
    machine.Script({Key(27)});
    const auto start = std::chrono::steady_clock::now();
    machine.Run([&] { PickFile("*.VOC", code); });
    total_ms +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }

  std::printf("picker_list_files: %d\n", kFiles);
  std::printf("picker_list_result_code: %u\n", code);
  std::printf("picker_list_ms_per_listing: %.3f\n", total_ms / kRounds);
  return code == 1 ? 0 : 1;
}
