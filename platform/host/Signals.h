// Ending the process the way a signal that arrived would have ended it, once the machine has
// cleaned up after it: the parent (a shell) then sees the signal, not an exit code.
#pragma once

// Restores the signal's default action and raises it; returns only when the signal does not end
// the process.
void EndBySignal(int signal_number);
