// The full-screen program on the terminal it was started in: the machine put together from the
// launcher's choice, the program run on it, and every way out of it.
#pragma once

#include "launcher/LauncherOptions.h"
#include "platform/machine/Machine.h"

// Returns the program's exit code; 2 when drive C: is no directory or there is no terminal.
int RunFullScreen(const LauncherChoice& choice, ProgramEntry program);
