// The program's main routine: start-up in its fixed order, the intro, the main screen and the
// command loop with its commands, and the quit screen.
#pragma once

#include "platform/runtime/CountedString.h"

// Shell state that the intro prepares.
extern String255 DisplayName;  // the name at the start of the status line
extern String255 PickedPath;   // the last path the file picker returned

// The program's entry point; ends the program itself (Halt) on every way out.
void QuendrelMain();
