/*
 * Turns the command line into a run of the machine. RunMachine parses the options, answers help,
 * version and usage errors without starting anything, fills in the configuration and then picks a
 * display: the terminal is tried first unless a window was asked for, and the window takes over
 * only when no display was named. Whichever host is chosen must be in the record before
 * RunProgram. A terminal run also ends in a fixed order: copy the last frame, restore the
 * terminal, print the frame, stop the machine.
 */
#include "platform/machine/Launcher.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>
#include <system_error>

#include "platform/bios/Display.h"
#include "platform/host/Clock.h"
#include "platform/host/files/HostFiles.h"
#include "platform/host/terminal/TerminalHost.h"
#include "platform/machine/Machine.h"
#include "platform/machine/MachineState.h"
#include "platform/machine/ProgramRun.h"
#include "platform/machine/WindowLaunch.h"

namespace {

constexpr int kUsageExitCode = 2;

bool ParseAdapter(std::string_view name, Adapter& adapter) {
  if (name == "vga")
    adapter = Adapter::Vga;
  else if (name == "ega")
    adapter = Adapter::Ega;
  else if (name == "cga")
    adapter = Adapter::Cga;
  else if (name == "mono")
    adapter = Adapter::Mono;
  else
    return false;
  return true;
}

bool ValidAudio(std::string_view audio) {
  // "wav:" is four characters long, so the size test demands a path after it.
  return audio == "sdl" || audio == "null" || (audio.starts_with("wav:") && audio.size() > 4);
}

LauncherChoice UsageError(std::string message) {
  // A fresh choice: whatever the options before the bad one had set is dropped.
  LauncherChoice choice;
  choice.action = LauncherChoice::Action::UsageError;
  choice.error = std::move(message);
  return choice;
}

bool HoldsDriver(const std::string& dir) {
  HostEntry entry;
  // This one file stands for the whole data directory; a candidate without it is passed over.
  return StatHostPath(JoinHostPath(dir, "CT-VOICE.DRV"), entry) == HostError::None;
}

// Where the data files are: installed beside the binary (../share/quendrel), at the install
// prefix, or in the source tree the binary was built from.
std::string FindDataDir() {
  std::vector<std::string> candidates;
  const std::string exe = ExecutableHostPath();
  if (!exe.empty()) {
    // Two steps up from the binary: /usr/local/bin/quendrel gives /usr/local/share/quendrel.
    candidates.push_back(ParentHostPath(ParentHostPath(exe)) + "/share/quendrel");
  }
  candidates.emplace_back(QUENDREL_INSTALL_DATA_DIR);
  candidates.emplace_back(QUENDREL_BUILD_DATA_DIR);
  for (const std::string& dir : candidates) {
    if (HoldsDriver(dir)) return dir;
  }
  // No candidate holds the driver. The build directory is returned all the same, and MakeConfig
  // does not count that as an error.
  return QUENDREL_BUILD_DATA_DIR;
}

bool IsDirectory(const std::string& path) {
  HostEntry entry;
  // An empty path is refused before the host is asked about it.
  return !path.empty() && StatHostPath(path, entry) == HostError::None && entry.is_directory;
}

bool MakeConfig(const LauncherChoice& choice, MachineConfig& config) {
  const std::string start = CurrentHostDirectory();
  const std::string root = choice.drive ? CanonicalHostPath(*choice.drive) : start;
  if (!IsDirectory(root)) {
    std::fprintf(stderr, "quendrel: --drive %s: not a directory\n",
                 choice.drive.value_or(".").c_str());
    return false;
  }
  config.drive_root = root;
  // The program starts in the user's directory when that lies on the drive, otherwise at its root:
  // with the drive at /home/voc, a start from /tmp begins in /home/voc.
  config.start_dir = HostPathInside(start, root) ? start : root;
  config.data_dir = FindDataDir();
  config.append = choice.append;
  config.audio = choice.audio;
  config.adapter = choice.adapter;
  return true;
}

struct MachineOnTerminal {
  MachineRecord record;
  std::unique_ptr<TerminalHost> terminal;
};

// The terminal is given back before the machine is taken apart: stopping the sound card may
// wait on the audio system, and the user's terminal must not wait with it.
int RunOnTerminal(MachineOnTerminal& machine, ProgramEntry program) {
  const ProgramOutcome outcome = RunProgram(machine.record, program);
  // Taken before FinishRun stops the machine, and held as a copy, because it is printed only once
  // the terminal is back to normal.
  TextFrame last = CurrentFrame();
  machine.terminal->Restore();
  // After a signal no last screen is printed; FinishRun goes on to end the process by that signal.
  if (!outcome.end_signal) machine.terminal->PrintFinalScreen(last);
  return FinishRun(machine.record, outcome);
}

}  // namespace

LauncherChoice ParseLauncherArgs(const std::vector<std::string>& args) {
  LauncherChoice choice;
  // Counts by index because take_value moves i on when an option's value is the next argument.
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    std::string value;
    // Accepts "--name=value" and "--name value". It returns false when the value is missing and
    // also when the option merely begins with the name: "--drives" passes the prefix test below,
    // fails here and ends as a usage error for --drive.
    auto take_value = [&](std::string_view option) -> bool {
      if (arg.starts_with(std::string(option) + "=")) {
        value = std::string(arg.substr(option.size() + 1));
        return true;
      }
      if (arg != option) return false;
      if (i + 1 >= args.size()) return false;
      value = args[++i];
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      // Parsing goes on after this, so a bad option further along still gives a usage error, and
      // of --help and --version the last one wins.
      choice.action = LauncherChoice::Action::Help;
    } else if (arg == "--version") {
      choice.action = LauncherChoice::Action::Version;
    } else if (arg == "--no-append") {
      choice.append = false;
    } else if (arg.starts_with("--drive")) {
      // "--drive=" is taken as an option with an empty value, hence the second test. An option
      // given twice keeps its last value.
      if (!take_value("--drive") || value.empty()) return UsageError("--drive needs a directory");
      choice.drive = value;
    } else if (arg.starts_with("--audio")) {
      if (!take_value("--audio") || !ValidAudio(value)) {
        return UsageError("--audio takes sdl, null or wav:PATH");
      }
      choice.audio = value;
    } else if (arg.starts_with("--adapter")) {
      if (!take_value("--adapter") || !ParseAdapter(value, choice.adapter)) {
        return UsageError("--adapter takes vga, ega, cga or mono");
      }
    } else if (arg.starts_with("--display")) {
      if (!take_value("--display") || !ParseDisplay(value, choice.display)) {
        return UsageError("--display takes terminal or window");
      }
    } else if (arg.starts_with("--aspect")) {
      if (!take_value("--aspect") || !ParseAspect(value, choice.display)) {
        return UsageError("--aspect takes square or 4:3");
      }
    } else {
      // Arguments that are not options land here too: no file names are accepted.
      return UsageError("unknown option " + std::string(arg));
    }
  }
  return choice;
}

std::string LauncherUsage() {
  return "Usage: quendrel [--drive DIR] [--no-append] [--audio sdl|null|wav:PATH]\n"
         "                [--adapter vga|ega|cga|mono] [--display terminal|window]\n"
         "                [--aspect square|4:3] [--help] [--version]\n"
         "\n"
         "Plays, re-rates and saves Creative Voice (.voc) files in a full-screen text display.\n"
         "\n"
         "  --drive DIR      drive C: is DIR (default: the current directory)\n"
         "  --no-append      look for the driver and intro sounds in the current directory only\n"
         "  --audio KIND     sdl: the sound device (default); null: no sound, real-time pacing;\n"
         "                   wav:PATH: write every play to PATH, PATH-2, ... as WAV files\n"
         "  --adapter KIND   the display adapter to emulate (default vga)\n"
         "  --display KIND   terminal: the terminal Quendrel was started in (the default there);\n"
         "                   window: a window on the desktop (the default without a terminal)\n"
         "  --aspect SHAPE   the window's picture: square dots (default) or the 4:3 of a VGA\n"
         "                   monitor\n"
         "  --help           this text\n"
         "  --version        the version\n"
         "\n"
         "Keys: Tab select a file, Enter play, S save, + and - speed, Escape quit.\n"
         "In the window, Alt-Enter switches full screen on and off.\n";
}

int RunMachine(int argc, char** argv, ProgramEntry program) {
  // Leaves out the program's own name, and so needs argc to be at least 1.
  std::vector<std::string> args(argv + 1, argv + argc);
  LauncherChoice choice = ParseLauncherArgs(args);
  switch (choice.action) {
    case LauncherChoice::Action::Help:
      std::fputs(LauncherUsage().c_str(), stdout);
      return 0;
    case LauncherChoice::Action::Version:
      std::printf("quendrel %s\n", QUENDREL_VERSION);
      return 0;
    case LauncherChoice::Action::UsageError:
      std::fprintf(stderr, "quendrel: %s\n%s", choice.error.c_str(), LauncherUsage().c_str());
      return kUsageExitCode;
    case LauncherChoice::Action::Run:
      break;
  }
  MachineOnTerminal machine;
  // MakeConfig has already printed its reason, so only the exit code is left to give.
  if (!MakeConfig(choice, machine.record.config)) return kUsageExitCode;
  RealClock clock;
  std::string error;
  // For a window the terminal is not even tried: it stays null and error stays empty, so if the
  // window cannot be opened RunInWindow reports that reason alone.
  if (choice.display.kind != DisplayKind::Window)
    machine.terminal = TerminalHost::Open(clock, error);
  if (!machine.terminal) {
    // Started from a desktop, with no terminal: the window instead.
    if (choice.display.kind != DisplayKind::Terminal) {
      // Here error says why the terminal could not be used, if it was tried; RunInWindow puts it
      // before its own reason.
      return RunInWindow(machine.record, clock, choice.display, program, error);
    }
    std::fprintf(stderr, "quendrel: %s\n", error.c_str());
    return kUsageExitCode;
  }
  // The record only borrows the host; machine.terminal owns it for the whole run.
  machine.record.host = machine.terminal.get();
  return RunOnTerminal(machine, program);
}
