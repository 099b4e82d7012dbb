// The launcher's choice of display, and the run in a window.
#pragma once

#include <string>
#include <string_view>

#include "platform/host/Clock.h"
#include "platform/machine/Machine.h"
#include "platform/machine/MachineState.h"

enum class DisplayKind {
  Automatic,  // the terminal Quendrel was started in; the window when it has none
  Terminal,
  Window,
};

struct DisplayChoice {
  DisplayKind kind = DisplayKind::Automatic;
  bool four_three = false;       // the window's picture in the 4:3 shape of a VGA monitor
  bool whole_multiples = false;  // --scale integer: whole multiples of the picture only
};

// The values of --display (terminal, window), --aspect (square, 4:3) and --scale (fit,
// integer); false for others.
bool ParseDisplay(std::string_view value, DisplayChoice& choice);
bool ParseAspect(std::string_view value, DisplayChoice& choice);
bool ParseScale(std::string_view value, DisplayChoice& choice);

// Opens the window and runs `program` in it on the machine of `record`; returns the exit code.
// When no window can be opened it says why on standard error, after `no_terminal` (why the
// terminal was not used, when Quendrel chose the window itself), and returns 2.
int RunInWindow(MachineRecord& record, Clock& clock, const DisplayChoice& choice,
                ProgramEntry program, const std::string& no_terminal);
