// The README's pictures: chosen moments of a scripted session of the whole program on the test
// machine (virtual clock, scripted keys), each page drawn by the window's own renderer and
// written as a PNG file. The drive is a copy of samples/ with every file dated 30 September
// 1991 at 10:00 (the tool runs with TZ=UTC), so that the pictures are the same on every run.
//
// Usage: make_pictures DIRECTORY
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Quendrel.h"
#include "display/window/PageRenderer.h"
#include "hosts/window/PngFile.h"
#include "hosts/window/PsfFile.h"
#include "platform/bios/Display.h"
#include "platform/testing/TestMachine.h"

namespace {

namespace fs = std::filesystem;

struct Moment {
  const char* file;
  const char* what;
  Adapter adapter;
  std::vector<ScriptedInput> inputs;
  uint64_t at_ms;  // of virtual time from the start: the page is taken at the first wait after
};

const std::vector<Moment> kMoments = {
    {"intro.png", "the intro, while the first intro sound plays", Adapter::Vga, {}, 1500},
    {"main-screen.png", "the main screen, the scroller moving", Adapter::Vga, {}, 9000},
    {"file-picker.png", "the file picker on samples/", Adapter::Vga, {Key('\t')}, 12000},
    {"file-picker-mono.png",
     "the file picker with --adapter mono",
     Adapter::Mono,
     {Key('\t')},
     12000},
};

// The end of the session: a signal ends the program where it is, leaving the page as it was.
ScriptedInput EndAt(uint64_t at_ms) {
  ScriptedInput end;
  end.kind = ScriptedInput::Kind::Terminate;
  end.value = SIGTERM;
  end.at_ms = at_ms;
  end.when_idle = false;
  return end;
}

fs::path DatedCopyOfSamples() {
  const fs::path drive = fs::temp_directory_path() / "quendrel-pictures-drive";
  fs::remove_all(drive);
  fs::create_directories(drive);
  // 30 September 1991, 10:00 UTC, as the file clock counts it.
  const std::chrono::system_clock::time_point noon =
      std::chrono::sys_days{std::chrono::year{1991} / std::chrono::September / 30} +
      std::chrono::hours(10);
  const fs::file_time_type date = fs::file_time_type::clock::from_sys(noon);
  for (const fs::directory_entry& entry : fs::directory_iterator(QUENDREL_SOURCE_DIR "/samples")) {
    if (entry.path().extension() != ".VOC") continue;
    const fs::path copy = drive / entry.path().filename();
    fs::copy_file(entry.path(), copy);
    fs::last_write_time(copy, date);
  }
  return drive;
}

// Runs the session of `moment` and returns its last frame; false when the program ended
// before the moment came.
bool TakeFrame(const Moment& moment, const fs::path& drive, TextFrame& frame) {
  MachineConfig config = TestMachine::DefaultConfig();
  config.drive_root = config.start_dir = drive.string();
  config.data_dir = QUENDREL_SOURCE_DIR "/data";
  config.adapter = moment.adapter;
  TestMachine machine(config);
  std::vector<ScriptedInput> inputs = moment.inputs;
  inputs.push_back(EndAt(moment.at_ms));
  machine.Script(inputs);
  const TestRun run = machine.Run(QuendrelMain);
  frame = CurrentFrame();
  return run.exit_code == 128 + SIGTERM;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_pictures DIRECTORY\n");
    return 2;
  }
  const fs::path directory = argv[1];
  std::string error;
  const std::optional<VgaFont> font = LoadPsfFont(kDefaultFontPath, error);
  if (!font) {
    std::fprintf(stderr, "make_pictures: %s\n", error.c_str());
    return 1;
  }
  fs::create_directories(directory);
  const fs::path drive = DatedCopyOfSamples();
  int status = 0;
  for (const Moment& moment : kMoments) {
    TextFrame frame;
    if (!TakeFrame(moment, drive, frame)) {
      std::fprintf(stderr, "make_pictures: the program ended before %s\n", moment.what);
      status = 1;
      continue;
    }
    PagePicture picture;
    RenderPage(*font, frame, BlinkPhases{}, picture);
    const std::string path = (directory / moment.file).string();
    if (!WritePng(picture, path, error)) {
      std::fprintf(stderr, "make_pictures: %s\n", error.c_str());
      status = 1;
      continue;
    }
    std::printf("%s: %s\n", path.c_str(), moment.what);
  }
  fs::remove_all(drive);
  return status;
}
