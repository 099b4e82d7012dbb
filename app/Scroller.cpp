/*
 * Slides text along one row by polling: idle passes are counted up to the threshold, and from
 * there each pass ticks one column. A finished message resets the count, so a threshold of 10
 * gives nine still passes between messages. Each tick blocks for its delay, which sets the speed
 * and holds up the caller's key check.
 */
#include "app/Scroller.h"

#include "platform/runtime/Console.h"
#include "screen/DirectVideo.h"

std::array<String255, kScrollerSlots> SlotTexts;
uint8_t SlotIndex = 0;
int16_t ScrollColumn = 0;
String255 ScrollLine;
int16_t IdleCounter = 0;
int16_t IdleThreshold = 0;

namespace {

constexpr int16_t kCutFromColumn = 24;
constexpr int16_t kLastColumn = 80;
constexpr uint16_t kTickMilliseconds = 50;

bool ShowingSlot() { return SlotIndex >= 1 && SlotIndex <= kScrollerSlots; }

uint8_t SlotColour() { return (SlotIndex % 2 == 1) ? LightGreen : LightRed; }

void WriteScrollerText(uint8_t column, const String255& text) {
  WriteText(column, kScrollerRow, SlotColour(), Black, text);
}

}  // namespace

void ScrollerIdlePass() {
  ++IdleCounter;
  if (IdleCounter >= IdleThreshold && ScrollerTick() == 1) IdleCounter = 0;
}

int16_t ScrollerTick() {
  // Copied afresh each tick, so the cut below starts from the whole message.
  if (ShowingSlot()) ScrollLine = SlotTexts[SlotIndex - 1];
  ++ScrollColumn;
  // From column 24 on a text of 58 characters would pass the right edge: the line is cut so
  // that it ends at column 80.
  if (ScrollColumn >= kCutFromColumn) {
    // Column 24 leaves 57 characters and column 81 none; the reset below keeps the length from
    // going negative.
    ScrollLine =
        ScrollLine.View().substr(0, static_cast<std::size_t>(kLastColumn + 1 - ScrollColumn));
  }
  Delay(kTickMilliseconds);
  if (ShowingSlot()) WriteScrollerText(static_cast<uint8_t>(ScrollColumn), ScrollLine);
  if (ScrollColumn > kLastColumn) {
    ScrollColumn = 0;
    ScrollerAdvance();
    return 1;
  }
  return 0;
}

void ScrollerAdvance() {
  ++SlotIndex;
  if (SlotIndex > kScrollerSlots) SlotIndex = 1;
  WriteScrollerText(1, SlotTexts[SlotIndex - 1]);
}
