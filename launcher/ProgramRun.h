// One run of the program on the machine, whatever display it has: the start, every way the
// program can end, and what the process does after it.
#pragma once

#include "platform/machine/Machine.h"
#include "platform/machine/MachineState.h"

struct ProgramOutcome {
  int exit_code = 0;
  int end_signal = 0;  // the signal that ended the program; 0 when it ended by itself
};

// Starts the machine on `record` (its host set) and runs `program` to its end. The machine is
// left running, so that the display can show the last frame.
ProgramOutcome RunProgram(MachineRecord& record, ProgramEntry program);

// Stops the machine and writes its lines for standard error; then ends the process by the
// signal that ended the program, if one did. Returns the exit code.
int FinishRun(MachineRecord& record, const ProgramOutcome& outcome);
