// The display adapter as the machine's own modules share it: the 80 x 25 text page in display
// memory, the cursor registers, and the frame handed to the host.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/host/HostPort.h"

inline constexpr int kColumns = kPageColumns;
inline constexpr int kRows = kPageRows;

struct DisplayState {
  std::array<uint8_t, kPageBytes> page{};
  uint8_t cursor_column = 0;  // 0-based, as the BIOS keeps it
  uint8_t cursor_row = 0;
  uint8_t cursor_start = 6;
  uint8_t cursor_end = 7;
  bool changed = true;  // the page or cursor changed since the host last saw it
};

DisplayState& Display();

// Stores a cell of the page (0-based), marking the page changed only when it does change.
void PutCell(int column, int row, uint8_t character, uint8_t attr);

// The segment of display memory: B000h for the monochrome adapter, B800h otherwise.
uint16_t DisplaySegment();

// The display as the host sees it.
TextFrame CurrentFrame();
