// When the VGA's two blinks are on: both count the display's frames at its 70 Hz rate in text
// mode (a 25.175 MHz dot clock, 800 dots a line, 449 lines a frame: 70.086 Hz). The cursor
// changes every 8 frames (a cycle of 16, about 4.4 a second) and blinking characters every 16
// (a cycle of 32, about 2.2 a second), from the same count, so the two stay in step.
#pragma once

#include <cstdint>

struct BlinkPhases {
  bool characters_on = true;  // blinking characters show their foreground
  bool cursor_on = true;
  bool operator==(const BlinkPhases&) const = default;
};

// The phases `micros` after the display started.
BlinkPhases BlinkPhasesAt(uint64_t micros);

// The first moment after `micros` at which either phase changes.
uint64_t NextBlinkChangeMicros(uint64_t micros);
