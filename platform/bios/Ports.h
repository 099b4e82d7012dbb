// The machine's side of the colour status port and the interrupt flag, for its own modules and
// the test machine.
#pragma once

#include <cstdint>

uint32_t StatusPortReads();
bool InterruptsEnabled();
