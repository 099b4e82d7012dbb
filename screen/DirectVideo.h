// The display page as the program writes it: adapter detection, attribute bytes, and the cell
// writers that store straight into display memory (never through the console, never moving the
// cursor). Every writer honours OutputSeg:OutputOfs, so a block with the page's layout could
// take the display's place.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/runtime/CountedString.h"

// Module state, set only by InitScreen / DetectDisplay.
extern uint16_t ScreenSeg;   // B000h in video mode 7, else B800h
extern uint16_t OutputSeg;   // the segment every writer stores into
extern uint16_t OutputOfs;   // added to every cell offset
extern bool SnowCheck;       // every display access waits for a retrace (CGA-class adapters)
extern int32_t ExplodePace;  // pause setting of ExplodeBox

struct CellPointer {
  uint16_t segment;
  uint16_t offset;
};

void InitScreen();
void DetectDisplay();
uint8_t GetVideoMode();
bool HasEgaOrBetter();

// foreground OR background x 16, neither masked first: a background of 8-15 sets the blink bit,
// foreground + 128 blinks.
uint8_t ComposeAttr(uint8_t foreground, uint8_t background);

// Offset arithmetic is 16-bit and wraps; column and row are not range-tested.
CellPointer CellAddress(uint8_t column, uint8_t row);

// Texts run on past column 80 into the next row; nothing is clipped.
void WriteStr(uint8_t column, uint8_t row, uint8_t attr, std::string_view text);
void WriteChars(uint8_t column, uint8_t row, std::string_view text);
void WriteAttrs(uint8_t column, uint8_t row, uint8_t attr, uint16_t count);
// The text cut to 80 characters, so a text written from column 1 never spills over.
void WriteText(uint8_t column, uint8_t row, uint8_t foreground, uint8_t background,
               std::string_view text);

// 0 gives the empty text, 1-80 that many copies, 81-255 a single copy.
CountedString<80> CharRun(uint8_t count, char character);
