// The mouse driver, reached through interrupt 33h.
#pragma once

#include "platform/bios/Registers.h"

// Functions 0 (reset), 3 (position and buttons), 4 (set position) and 5 (press count), in units
// of 8 per text cell. Without an installed driver a call changes nothing.
void MouseInterrupt(Registers& regs);
