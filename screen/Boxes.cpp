/*
 * Draws boxes by breaking them into rows and single cells for the direct video writers. DrawBox is
 * DrawFrame followed by FillRect on the inside, and ExplodeBox repeats DrawBox on rectangles
 * supplied by the box rules. The pause between those drawings follows the shared ExplodePace.
 */
#include "screen/Boxes.h"

#include <algorithm>
#include <string>

#include "platform/runtime/Console.h"
#include "screen/BoxRules.h"
#include "screen/DirectVideo.h"

namespace {

constexpr char kBlank = ' ';

// Widths are worked out in 16 bits; CharRun and the writers see only the low byte.
uint8_t Low8(int value) { return static_cast<uint8_t>(value); }

void WriteOne(int16_t column, int16_t row, uint8_t attr, char character) {
  WriteStr(Low8(column), Low8(row), attr, std::string(1, character));
}

void WriteRun(int16_t column, int16_t row, uint8_t attr, int width, char character) {
  WriteStr(Low8(column), Low8(row), attr, CharRun(Low8(width), character));
}

// ExplodePace is read afresh for each pause. A pace whose iteration count comes out below 1, or
// rounds to 0 ms, skips Delay altogether.
void ExplodePause() {
  const uint16_t ms = ExplodePauseMs(ExplodePauseIterations(ExplodePace));
  if (ms > 0) Delay(ms);
}

}  // namespace

void FillRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t foreground,
              uint8_t background) {
  // Clipping comes before the width is worked out: columns 70 to 90 become 70 to 80, a width of
  // 11.
  if (x2 > 80) x2 = 80;
  const uint8_t attr = ComposeAttr(foreground, background);
  for (int row = y1; row <= y2; ++row) {
    WriteRun(x1, static_cast<int16_t>(row), attr, x2 - x1 + 1, kBlank);
  }
}

void ColourRect(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t foreground,
                uint8_t background) {
  const uint8_t attr = ComposeAttr(foreground, background);
  const uint8_t width = Low8(x2 - x1 + 1);
  // The counter is an int because a uint8_t row could never exceed a y2 of 255, and the loop would
  // not end.
  for (int row = y1; row <= y2; ++row) WriteAttrs(x1, Low8(row), attr, width);
}

void FillRectChar(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t foreground,
                  uint8_t background, char character) {
  // WriteChars takes no attribute, so the colours are laid down first in a pass of their own.
  ColourRect(x1, y1, x2, y2, foreground, background);
  const CountedString<80> run = CharRun(Low8(x2 - x1 + 1), character);
  for (int row = y1; row <= y2; ++row) WriteChars(x1, Low8(row), run);
}

void DrawFrame(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t foreground,
               uint8_t background, uint16_t style) {
  const FrameChars chars = FrameStyleChars(style);
  const uint8_t attr = ComposeAttr(foreground, background);
  // The cells between the corners: columns 5 to 10 leave 4.
  const int inner_width = x2 - x1 - 1;
  const int16_t after_left = static_cast<int16_t>(x1 + 1);

  WriteOne(x1, y1, attr, chars.top_left);
  WriteRun(after_left, y1, attr, inner_width, chars.horizontal);
  WriteOne(x2, y1, attr, chars.top_right);
  for (int row = y1 + 1; row <= y2 - 1; ++row) {
    WriteOne(x1, static_cast<int16_t>(row), attr, chars.vertical);
    WriteOne(x2, static_cast<int16_t>(row), attr, chars.vertical);
  }
  // The bottom edge comes last, so a one-row frame shows the bottom corners.
  WriteOne(x1, y2, attr, chars.bottom_left);
  WriteRun(after_left, y2, attr, inner_width, chars.horizontal);
  WriteOne(x2, y2, attr, chars.bottom_right);
}

void DrawBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t foreground, uint8_t background,
             uint16_t style) {
  DrawFrame(x1, y1, x2, y2, foreground, background, style);
  // The fill starts one cell inside each edge, so it leaves the outline alone. A box two rows high
  // gives it no rows, and one two columns wide a width of 0.
  FillRect(static_cast<int16_t>(x1 + 1), static_cast<int16_t>(y1 + 1), static_cast<int16_t>(x2 - 1),
           static_cast<int16_t>(y2 - 1), foreground, background);
}

void DrawHLine(uint8_t first_column, uint8_t second_column, uint8_t row, uint8_t foreground,
               uint8_t background, uint8_t style) {
  const uint8_t attr = ComposeAttr(foreground, background);
  const uint8_t start = std::min(first_column, second_column);
  // Columns 12 and 5 start at 5 with a width of 8, both ends included.
  const int width = std::max(first_column, second_column) - start + 1;
  WriteStr(start, row, attr, CharRun(Low8(width), LineStyleChar(style)));
}

void ExplodeBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t foreground,
                uint8_t background, uint16_t style) {
  const ExplodeRect target{x1, y1, x2, y2};
  const int16_t step = ExplodeColumnStep(x1, y1, x2, y2);
  ExplodeRect box = ExplodeStart(x1, y1, x2, y2);
  // Each box holds the one before, so nothing is erased between the drawings.
  for (;;) {
    DrawBox(box.left, box.top, box.right, box.bottom, foreground, background, style);
    box = ExplodeGrow(box, target, step);
    ExplodePause();
    // Ends because ExplodeGrow stops each side at its target. The test comes before the target is
    // drawn, hence the DrawBox after the loop. For columns 1 to 80 and rows 1 to 25 the first box
    // spans columns 39 to 42, and 38 steps of one column reach the edges: 38 drawings with a pause
    // after each, then the final one.
    if (box == target) break;
  }
  DrawBox(x1, y1, x2, y2, foreground, background, style);
}
