/*
 * Turns the text values of the display options into a DisplayChoice, then uses that choice to open
 * a window, run the program in it and pass the outcome to FinishRun for the exit code.
 */
#include "launcher/WindowLaunch.h"

#include <cstdio>
#include <memory>
#include <string>

#include "hosts/window/WindowHost.h"
#include "launcher/ProgramRun.h"
#include "launcher/ReportLines.h"
#include "platform/bios/Display.h"

namespace {

constexpr int kNoDisplayExitCode = 2;
constexpr int kBreakExitCode = 255;

// Last words the user has to see: a run that ended by itself with an error. The window would
// take them away at once, where a terminal keeps them on its screen.
bool EndedWithAnError(const ProgramOutcome& outcome) {
  // With end_signal 0, exit code 3 counts as an error, while 0 and 255 do not.
  return outcome.end_signal == 0 && outcome.exit_code != 0 && outcome.exit_code != kBreakExitCode;
}

}  // namespace

bool ParseDisplay(std::string_view value, DisplayChoice& choice) {
  if (value == "terminal") {
    choice.kind = DisplayKind::Terminal;
  } else if (value == "window") {
    choice.kind = DisplayKind::Window;
  } else {
    return false;
  }
  return true;
}

bool ParseAspect(std::string_view value, DisplayChoice& choice) {
  // Checked before the assignment, so an unknown value leaves the choice as it was.
  if (value != "square" && value != "4:3") return false;
  choice.four_three = value == "4:3";
  return true;
}

bool ParseScale(std::string_view value, DisplayChoice& choice) {
  if (value != "fit" && value != "integer") return false;
  choice.whole_multiples = value == "integer";
  return true;
}

int RunInWindow(MachineRecord& record, Clock& clock, const DisplayChoice& choice,
                ProgramEntry program, const std::string& no_terminal) {
  WindowOptions options;
  options.aspect = choice.four_three ? Aspect::FourThree : Aspect::SquareDots;
  options.scale = choice.whole_multiples ? Scale::WholeMultiple : Scale::Fit;
  std::string error;
  const std::unique_ptr<WindowHost> window = WindowHost::Open(clock, options, error);
  if (!window) {
    // With "no tty" and "no display" the line reads "quendrel: no tty, and no display"; an empty
    // `no_terminal` leaves just the error.
    const std::string before = no_terminal.empty() ? "" : no_terminal + ", and ";
    Report(stderr, "quendrel: " + before + error);
    return kNoDisplayExitCode;
  }
  // The record only borrows the window, which this function owns and destroys on return, so it is
  // set before the run and the window outlives FinishRun.
  record.host = window.get();
  const ProgramOutcome outcome = RunProgram(record, program);
  if (EndedWithAnError(outcome)) {
    window->ShowUntilDismissed(
        CurrentFrame(),
        "ended with exit code " + std::to_string(outcome.exit_code) + ": press a key to close");
  }
  return FinishRun(record, outcome);
}
