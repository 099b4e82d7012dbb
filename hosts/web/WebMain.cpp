// The web page's program: the machine put together in the page's memory, drive C: holding the
// samples (and the files the user drops or chooses), the program run on the web host, and its
// end shown on the page.
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Quendrel.h"
#include "display/window/PsfFont.h"
#include "hosts/web/WebHost.h"
#include "platform/bios/Display.h"
#include "platform/host/Clock.h"
#include "platform/machine/MachineParts.h"
#include "platform/machine/MachineState.h"
#include "platform/runtime/Program.h"

namespace {

// Where the page's data package puts its files (hosts/web/CMakeLists.txt).
constexpr const char* kDriveRoot = "/c";
constexpr const char* kDataDir = "/data";
constexpr const char* kFontPath = "/data/default8x16.psf";
constexpr int kBreakExitCode = 255;
constexpr int kInternalErrorExitCode = 70;

std::optional<VgaFont> ReadFont(std::string& error) {
  std::FILE* file = std::fopen(kFontPath, "rb");
  if (file == nullptr) {
    error = std::string("cannot read the font ") + kFontPath;
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[4096];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  std::fclose(file);
  return ParsePsfFont(bytes, kFontPath, error);
}

MachineConfig PageConfig() {
  MachineConfig config;
  config.drive_root = kDriveRoot;
  config.start_dir = kDriveRoot;
  config.data_dir = kDataDir;
  config.audio = "web";
  return config;
}

// What the page says below the last frame: how the program ended, and the lines a terminal
// would have had on standard error.
std::vector<std::string> EndingLines(int exit_code, const MachineRecord& record) {
  std::vector<std::string> lines;
  if (exit_code == 0) {
    lines.push_back("Quendrel has ended.");
  } else if (exit_code == kBreakExitCode) {
    lines.push_back("Quendrel was stopped with Ctrl-C (exit code 255).");
  } else {
    lines.push_back("Quendrel ended with exit code " + std::to_string(exit_code) + ".");
  }
  lines.insert(lines.end(), record.deferred_stderr.begin(), record.deferred_stderr.end());
  return lines;
}

int RunInPage(MachineRecord& record, WebHost& host) {
  record.host = &host;
  int exit_code = 0;
  StartMachine(record);
  try {
    QuendrelMain();
  } catch (const ProgramEnd& end) {
    exit_code = end.exit_code;
  } catch (const SignalEnd& end) {
    exit_code = 128 + end.signal;
  } catch (const std::exception& failure) {
    record.deferred_stderr.push_back(std::string("quendrel: internal error: ") + failure.what());
    exit_code = kInternalErrorExitCode;
  }
  const TextFrame last = CurrentFrame();
  StopMachine();  // the sound card's last words come with its stop
  host.ShowEnding(last, EndingLines(exit_code, record));
  return exit_code;
}

// The page outlives main: after the program's end its last screen stays on the canvas, with the
// cursor and the blinking characters going, so the host and its clock are never taken down.
struct Page {
  RealClock clock;
  std::unique_ptr<WebHost> host;
  MachineRecord record;
};

Page& ThePage() {
  static Page* page = new Page;
  return *page;
}

}  // namespace

int main() {
  std::string error;
  const std::optional<VgaFont> font = ReadFont(error);
  if (!font) {
    std::fprintf(stderr, "quendrel: %s\n", error.c_str());
    return 1;
  }
  Page& page = ThePage();
  page.host = std::make_unique<WebHost>(page.clock, *font);
  page.record.config = PageConfig();
  return RunInPage(page.record, *page.host);
}
