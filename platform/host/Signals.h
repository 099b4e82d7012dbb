// The signals that end the program, as the hosts tell them to the machine, and ending the
// process the way such a signal would have ended it once the machine has cleaned up after it:
// the parent (a shell) then sees the signal, not an exit code.
#pragma once

#include "platform/host/HostPort.h"

// The event for a caught SIGINT (Break: the user's Ctrl-C), SIGTERM, SIGHUP or SIGQUIT
// (Terminate, with the signal's number).
HostEvent SignalEvent(int signal_number);

// Restores the signal's default action and raises it; returns only when the signal does not end
// the process.
void EndBySignal(int signal_number);
