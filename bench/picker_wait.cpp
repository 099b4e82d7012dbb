// What the picker costs while it waits for a key with the mouse on: CPU seconds per wall second
// of the process, on the real clock, with the picker open on a small directory until an Esc
// arrives two seconds in.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "picker/PickFile.h"
#include "picker/PickerOptions.h"
#include "platform/testing/TestMachine.h"
#include "screen/Cursor.h"
#include "screen/DirectVideo.h"
#include "screen/Input.h"
#include "support/TestDrive.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main() {
  const TestDrive drive("bench-picker-wait");
  drive.MakeDir("SUB");
  for (int i = 0; i < 20; ++i) drive.WriteText("V" + std::to_string(i) + ".VOC", "v");

  MachineConfig config = TestMachine::DefaultConfig();
  config.drive_root = drive.Root().string();
  config.start_dir = drive.Root().string();
  config.mouse = true;
  TestMachine machine(config, /*real_time=*/true);
  InitScreen();
  InitInput();
  InitCursor();
  InitPicker();

  ScriptedInput escape = Key(27);
  // On the real clock the script's times are the clock's own, not counted from the start.
  escape.at_ms = machine.NowMs() + 2000;
  machine.Script({escape});
  uint16_t code = 0xFFFF;
  const double cpu_start = CpuSeconds();
  const auto wall_start = std::chrono::steady_clock::now();
  machine.Run([&] { PickFile("*.voc", code); });
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  const double cpu = CpuSeconds() - cpu_start;

  std::printf("picker_wait_result_code: %u\n", code);
  std::printf("picker_wait_wall_seconds: %.3f\n", wall);
  std::printf("picker_wait_cpu_seconds: %.4f\n", cpu);
  std::printf("picker_wait_cpu_percent_of_core: %.2f\n", 100.0 * cpu / wall);
  return code == 1 ? 0 : 1;
}
