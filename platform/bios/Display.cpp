/*
 * Owns the one display state that other code reaches through Display(), and copies it into frames
 * for the host. Starting and stopping both put back a zeroed page marked as changed.
 */
#include "platform/bios/Display.h"

#include "platform/bios/Bios.h"
#include "platform/machine/MachineParts.h"
#include "platform/machine/MachineState.h"

namespace {

DisplayState display;

}  // namespace

DisplayState& Display() { return display; }

void PutCell(int column, int row, uint8_t character, uint8_t attr) {
  // A cell is two bytes, character then attribute: column 5 of row 2 starts at (2 * 80 + 5) * 2 =
  // 330. Column must be 0 to 79 and row 0 to 24.
  std::size_t index = static_cast<std::size_t>((row * kColumns + column) * 2);
  if (display.page[index] == character && display.page[index + 1] == attr) return;
  display.page[index] = character;
  display.page[index + 1] = attr;
  display.changed = true;
}

uint16_t DisplaySegment() {
  return Config().adapter == Adapter::Mono ? kMonoSegment : kColourSegment;
}

TextFrame CurrentFrame() {
  TextFrame frame;
  frame.cells = display.page;
  frame.cursor_column = display.cursor_column;
  frame.cursor_row = display.cursor_row;
  frame.cursor_start = display.cursor_start;
  frame.cursor_end = display.cursor_end;
  frame.monochrome = Config().adapter == Adapter::Mono;
  return frame;
}

void StartDisplay() { display = DisplayState{}; }
void StopDisplay() { display = DisplayState{}; }
