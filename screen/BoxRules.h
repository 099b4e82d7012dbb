// The pure rules of the box routines: the characters (code page 437) of frames and lines by
// style number, and the geometry and pause of the exploding box.
#pragma once

#include <cstdint>

struct FrameChars {
  char top_left;
  char top_right;
  char bottom_left;
  char bottom_right;
  char horizontal;
  char vertical;
};

// Styles 0-4: blanks, single, double, single across with double down, double across with single
// down. Any other style draws the whole outline in the character of its low byte.
FrameChars FrameStyleChars(uint16_t style);

// 0 blank; 1, 3, 6, 8 single; 2, 4, 7, 9 double; 5 and 10-255 the style's own character.
char LineStyleChar(uint8_t style);

// The exploding box's pause: the iteration count of its empty loop, the low 16 bits of
// pace x 1000 read as signed (3392 for the start-up pace of 200), and the time it stands for.
int16_t ExplodePauseIterations(int32_t pace);
uint16_t ExplodePauseMs(int16_t iterations);

// One drawing of the exploding box: left, top, right, bottom.
struct ExplodeRect {
  int16_t left, top, right, bottom;
  friend bool operator==(const ExplodeRect&, const ExplodeRect&) = default;
};

// A box less than twice as wide as high grows two columns a step, else one.
int16_t ExplodeColumnStep(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// The first drawing: four by four around the middle, or the full width or height of a target
// smaller than that.
ExplodeRect ExplodeStart(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
// One step toward the target; every side stops at its target.
ExplodeRect ExplodeGrow(const ExplodeRect& box, const ExplodeRect& target, int16_t column_step);
