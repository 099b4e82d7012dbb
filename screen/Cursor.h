// The display's text cursor (position and shape, through the video BIOS) and copies of screen
// cells between display memory and ordinary memory, snow-safe where the adapter needs it.
#pragma once

#include <cstdint>

#include "screen/DirectVideo.h"

// Module state, set only by InitCursor.
extern uint8_t ScreenRows;  // rows of the console's full-screen window at start-up
extern uint8_t ShadowAttr;  // window shadows: dark grey on black

// Cursor shapes as (start line, end line); a start after the end hides the cursor.
inline constexpr uint8_t kHiddenCursorStart = 14;
inline constexpr uint8_t kHiddenCursorEnd = 0;

void InitCursor();

// Line numbers come back with their high four bits dropped, so a cursor switched off with the
// BIOS off bit (start 20h) reads as start line 0.
void GetCursor(uint8_t& column, uint8_t& row, uint8_t& start_line, uint8_t& end_line);
void SetCursorPos(uint8_t column, uint8_t row);  // no range check
void GotoCell(uint8_t column, uint8_t row);      // through the console: ignored off the screen
void SetCursorShape(uint8_t start_line, uint8_t end_line);
void NormalCursor();
void HideCursor();

// Copies `count` cells (two bytes each: character, then attribute) forward from the lowest.
void CopyFromScreen(CellPointer source, uint8_t* destination, uint16_t count);
void CopyToScreen(const uint8_t* source, CellPointer destination, uint16_t count);
