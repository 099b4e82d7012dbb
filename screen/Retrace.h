// The wait that keeps CGA snow off the screen: one display access is made only at the start of a
// horizontal retrace, or at once while a vertical retrace is under way. Shared by the cell
// writers and the screen-block copies.
#pragma once

#include <cstdint>

inline constexpr uint8_t kRetraceAny = 0x01;       // status bit 0: horizontal or vertical retrace
inline constexpr uint8_t kRetraceVertical = 0x08;  // status bit 3: vertical retrace

using StatusReader = uint8_t (*)();

// Reads the status through `read_status` until the access may be made. Interrupts are the
// caller's business (disabled from before this wait until after the access).
void WaitForRetraceOn(StatusReader read_status);

// The same on the colour status port 3DAh.
void WaitForRetrace();
