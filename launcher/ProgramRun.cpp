/*
 * Runs the program once on a started machine and turns its end into an exit code or a signal
 * number. RunProgram comes first; FinishRun then stops the machine before it prints the lines held
 * back in the record.
 */
#include "launcher/ProgramRun.h"

#include <cstdio>
#include <exception>
#include <string>

#include "launcher/ReportLines.h"
#include "platform/host/Signals.h"
#include "platform/machine/MachineParts.h"
#include "platform/runtime/Program.h"

namespace {

constexpr int kInternalErrorExitCode = 70;

}  // namespace

ProgramOutcome RunProgram(MachineRecord& record, ProgramEntry program) {
  ProgramOutcome outcome;
  StartMachine(record);
  try {
    program();
  } catch (const ProgramEnd& end) {
    outcome.exit_code = end.exit_code;
  } catch (const SignalEnd& end) {
    outcome.end_signal = end.signal;
  } catch (const std::exception& failure) {
    record.deferred_stderr.push_back(std::string("quendrel: internal error: ") + failure.what());
    outcome.exit_code = kInternalErrorExitCode;
  }
  return outcome;
}

int FinishRun(MachineRecord& record, const ProgramOutcome& outcome) {
  StopMachine();
  for (const std::string& line : record.deferred_stderr) ReportAfterScreen(line);
  if (outcome.end_signal) {
    // Flushed by hand because death by a signal skips the flush at exit.
    std::fflush(nullptr);
    EndBySignal(outcome.end_signal);
    return 128 + outcome.end_signal;
  }
  return outcome.exit_code;
}
