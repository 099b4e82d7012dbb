// How long the DOS layer takes to list a directory of 500 files with find-first and find-next,
// as the picker's file pass does: half of the names are valid 8.3 names, half need aliases.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/dos/Dos.h"
#include "platform/testing/TestMachine.h"
#include "support/TestDrive.h"
#include "support/VocWriter.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFiles = 500;
constexpr int kRounds = 200;

void FillDrive(const TestDrive& drive) {
  const Bytes silence = VocFile({EndBlock()});
  for (int i = 0; i < kFiles; ++i) {
    std::string name =
        i % 2 ? "Voice recording " + std::to_string(i) + ".voc" : "V" + std::to_string(i) + ".VOC";
    drive.Write("voices/" + name, silence);
  }
}

// Microseconds for one whole listing; returns the number of entries seen through `count`.
double ListOnce(int& count) {
  auto start = Clock::now();
  SearchRec rec;
  count = 0;
  for (uint16_t result = FindFirst("C:\\VOICES\\*.VOC", 0x21, rec); result == 0;
       result = FindNext(rec)) {
    ++count;
  }
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

}  // namespace

int main() {
  const TestDrive drive("bench-dos-list");
  FillDrive(drive);
  MachineConfig config = TestMachine::DefaultConfig();
  config.drive_root = drive.Root().string();
  config.start_dir = drive.Root().string();
  std::vector<double> times;
  int count = 0;
  {
    TestMachine machine(config, true);
    for (int round = 0; round < kRounds; ++round) times.push_back(ListOnce(count));
  }
  if (count != kFiles) {
    std::printf("dos_list_error: listed %d of %d files\n", count, kFiles);
    return 1;
  }
  std::sort(times.begin(), times.end());
  std::printf("dos_list_500_files_median_us: %.0f\n", times[times.size() / 2]);
  std::printf("dos_list_500_files_p95_us: %.0f\n", times[times.size() * 95 / 100]);
  std::printf("dos_list_per_entry_median_us: %.2f\n", times[times.size() / 2] / kFiles);
  return 0;
}
