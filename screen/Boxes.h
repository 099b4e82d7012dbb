// Rectangle fills, frames, boxes, horizontal lines and the exploding box, built on the cell
// writers. Rectangles are (left, top, right, bottom), all inclusive; each routine composes its
// colour pair once and writes every cell with that attribute. Only FillRect clips (its right
// edge, to column 80); callers keep rectangles on the screen.
#pragma once

#include <cstdint>

void FillRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t foreground,
              uint8_t background);
void ColourRect(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t foreground,
                uint8_t background);
void FillRectChar(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t foreground,
                  uint8_t background, char character);
// Outline only; the inside is not touched. Styles as in BoxRules.h.
void DrawFrame(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t foreground,
               uint8_t background, uint16_t style);
void DrawBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t foreground, uint8_t background,
             uint16_t style);
// The two columns may come in either order; both are drawn.
void DrawHLine(uint8_t first_column, uint8_t second_column, uint8_t row, uint8_t foreground,
               uint8_t background, uint8_t style);
// Grows a box from the middle of the rectangle to all of it, pausing between drawings.
void ExplodeBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t foreground,
                uint8_t background, uint16_t style);
