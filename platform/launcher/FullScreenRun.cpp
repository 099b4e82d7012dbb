/*
 * Runs the program once on the user's terminal and turns the way it ended into the process's exit
 * code. The launcher's choice becomes the configuration, the terminal is opened and linked to the
 * record as its host, and only then is the machine started. Whether the program returns or throws,
 * control comes back to one closing sequence that restores the terminal, stops the machine and
 * prints the deferred lines.
 */
#include "platform/launcher/FullScreenRun.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "platform/bios/Display.h"
#include "platform/host/Clock.h"
#include "platform/host/Signals.h"
#include "platform/host/files/HostFiles.h"
#include "platform/host/terminal/TerminalHost.h"
#include "platform/launcher/DataFiles.h"
#include "platform/machine/MachineParts.h"
#include "platform/machine/MachineState.h"
#include "platform/runtime/Program.h"

namespace {

constexpr int kUsageExitCode = 2;
constexpr int kFatalReportExitCode = 1;
constexpr int kInternalErrorExitCode = 70;

// An empty path or a failed lookup counts as not a directory.
bool IsDirectory(const std::string& path) {
  HostEntry entry;
  return !path.empty() && StatHostPath(path, entry) == HostError::None && entry.is_directory;
}

bool MakeConfig(const LauncherChoice& choice, MachineConfig& config) {
  const std::string start = CurrentHostDirectory();
  const std::string root = choice.drive ? CanonicalHostPath(*choice.drive) : start;
  if (!IsDirectory(root)) {
    std::fprintf(stderr, "quendrel: %s: not a directory\n", choice.drive.value_or(".").c_str());
    return false;
  }
  config.drive_root = root;
  // With drive root /a/dos, a run from /a/dos/games starts there, while a run from /b starts at
  // the root.
  config.start_dir = HostPathInside(start, root) ? start : root;
  config.data_dir = FindDataDir();
  config.append = choice.append;
  config.audio = choice.audio;
  config.audio_device = choice.audio_device;
  config.volume_percent = choice.volume_percent;
  config.adapter = choice.adapter;
  return true;
}

// `record.host` is a plain pointer to the terminal owned here.
struct MachineOnTerminal {
  MachineRecord record;
  std::unique_ptr<TerminalHost> terminal;
};

void PrintDeferredLines(const MachineRecord& record) {
  for (const std::string& line : record.deferred_stderr) std::fprintf(stderr, "%s\n", line.c_str());
}

// The terminal is given back before the machine is taken apart: stopping the sound card may
// wait on the audio system, and the user's terminal must not wait with it.
int RunOnTerminal(MachineOnTerminal& machine, ProgramEntry program) {
  int exit_code = 0;
  int end_signal = 0;
  StartMachine(machine.record);
  try {
    program();
  } catch (const ProgramEnd& end) {
    exit_code = end.exit_code;
  } catch (const SignalEnd& end) {
    end_signal = end.signal;
  } catch (const std::exception& failure) {
    // Queued rather than printed, because the terminal has not been restored yet.
    machine.record.deferred_stderr.push_back(std::string("quendrel: internal error: ") +
                                             failure.what());
    exit_code = kInternalErrorExitCode;
  }
  // Taken while the machine still exists, since StopMachine stops the display too.
  TextFrame last = CurrentFrame();
  machine.terminal->Restore();
  if (!end_signal) machine.terminal->PrintFinalScreen(last);
  StopMachine();
  // Reads the record itself: after StopMachine there is no current machine for DeferredStderrLines
  // to reach.
  PrintDeferredLines(machine.record);
  if (end_signal) {
    // Death by a signal would skip the usual flush of buffered output.
    std::fflush(nullptr);
    EndBySignal(end_signal);
    // Reached only if EndBySignal returns; signal 15 then gives 143.
    return 128 + end_signal;
  }
  if (exit_code == kFatalReportExitCode) {
    const std::string note = DriverSearchNote(machine.record.config);
    if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());
  }
  return exit_code;
}

}  // namespace

int RunFullScreen(const LauncherChoice& choice, ProgramEntry program) {
  MachineOnTerminal machine;
  if (!MakeConfig(choice, machine.record.config)) return kUsageExitCode;
  RealClock clock;
  std::string error;
  TerminalOptions terminal_options;
  terminal_options.palette = choice.terminal_palette ? PaletteChoice::Terminal : PaletteChoice::Vga;
  machine.terminal = TerminalHost::Open(clock, error, terminal_options);
  if (!machine.terminal) {
    std::fprintf(stderr, "quendrel: %s\n", error.c_str());
    return kUsageExitCode;
  }
  // Host() dereferences this pointer, so it is set before StartMachine.
  machine.record.host = machine.terminal.get();
  return RunOnTerminal(machine, program);
}
