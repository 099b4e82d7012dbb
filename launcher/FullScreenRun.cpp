#include "launcher/FullScreenRun.h"

#include <memory>
#include <string>

#include "hosts/terminal/TerminalHost.h"
#include "launcher/DataFiles.h"
#include "launcher/ProgramRun.h"
#include "launcher/ReportLines.h"
#include "launcher/WindowLaunch.h"
#include "platform/bios/Display.h"
#include "platform/host/Clock.h"
#include "platform/host/files/HostFiles.h"
#include "platform/machine/MachineState.h"

namespace {

constexpr int kUsageExitCode = 2;
constexpr int kFatalReportExitCode = 1;

bool IsDirectory(const std::string& path) {
  HostEntry entry;
  return !path.empty() && StatHostPath(path, entry) == HostError::None && entry.is_directory;
}

bool MakeConfig(const LauncherChoice& choice, MachineConfig& config) {
  const std::string start = CurrentHostDirectory();
  const std::string root = choice.drive ? CanonicalHostPath(*choice.drive) : start;
  if (!IsDirectory(root)) {
    Report(stderr, "quendrel: " + choice.drive.value_or(".") + ": not a directory");
    return false;
  }
  config.drive_root = root;
  // --open shows the folder it opened; otherwise a start inside drive C: is kept, as DOS would.
  config.start_dir = !choice.open && HostPathInside(start, root) ? start : root;
  config.data_dir = FindDataDir();
  config.append = choice.append;
  config.audio = choice.audio;
  config.audio_device = choice.audio_device;
  config.volume_percent = choice.volume_percent;
  config.card = choice.card;
  config.adapter = choice.adapter;
  return true;
}

struct MachineOnTerminal {
  MachineRecord record;
  std::unique_ptr<TerminalHost> terminal;
};

// A fatal report that names the driver is followed by where this copy looked for it.
int WithDriverSearchNote(const MachineConfig& config, int exit_code) {
  if (exit_code == kFatalReportExitCode) {
    const std::string note = DriverSearchNote(config);
    if (!note.empty()) ReportAfterScreen(note);
  }
  return exit_code;
}

// The terminal is given back before the machine is taken apart: stopping the sound card may
// wait on the audio system, and the user's terminal must not wait with it.
int RunOnTerminal(MachineOnTerminal& machine, ProgramEntry program) {
  const ProgramOutcome outcome = RunProgram(machine.record, program);
  TextFrame last = CurrentFrame();
  machine.terminal->Restore();
  if (!outcome.end_signal) machine.terminal->PrintFinalScreen(last);
  return WithDriverSearchNote(machine.record.config, FinishRun(machine.record, outcome));
}

}  // namespace

int RunFullScreen(const LauncherChoice& choice, ProgramEntry program) {
  MachineOnTerminal machine;
  if (!MakeConfig(choice, machine.record.config)) return kUsageExitCode;
  RealClock clock;
  std::string error;
  // Started from a desktop, with no terminal, the automatic choice is the window.
  const bool use_terminal =
      choice.display.kind == DisplayKind::Terminal ||
      (choice.display.kind == DisplayKind::Automatic && StartedFromTerminal(error));
  if (use_terminal) {
    TerminalOptions terminal_options;
    terminal_options.palette =
        choice.terminal_palette ? PaletteChoice::Terminal : PaletteChoice::Vga;
    machine.terminal = TerminalHost::Open(clock, error, terminal_options);
  }
  if (!use_terminal) {
    return WithDriverSearchNote(machine.record.config,
                                RunInWindow(machine.record, clock, choice.display, program, error));
  }
  if (!machine.terminal) {
    Report(stderr, "quendrel: " + error);
    return kUsageExitCode;
  }
  machine.record.host = machine.terminal.get();
  return RunOnTerminal(machine, program);
}
