// The message scroller: one line on row 22 where eight messages slide, one after another, from
// column 1 off the right edge, one column per tick. It moves only while the program polls.
#pragma once

#include <array>
#include <cstdint>

#include "platform/runtime/CountedString.h"

inline constexpr int kScrollerSlots = 8;
inline constexpr uint8_t kScrollerRow = 22;

// Module state. The intro stores the texts and the starting values; from then on only the
// three routines below change it.
extern std::array<String255, kScrollerSlots> SlotTexts;  // slot n is SlotTexts[n - 1]
extern uint8_t SlotIndex;      // the slot being shown, 1-8; 0 before the first
extern int16_t ScrollColumn;   // the column of the last write, 0-81
extern String255 ScrollLine;   // the message as last written, cut at the right edge
extern int16_t IdleCounter;    // idle passes since the last message finished
extern int16_t IdleThreshold;  // the idle pass at which ticking begins

void ScrollerIdlePass();
// Moves the message one column; 1 when it ran off the row and the next slot was started.
int16_t ScrollerTick();
void ScrollerAdvance();
