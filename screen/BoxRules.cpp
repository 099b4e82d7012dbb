/*
 * Turns style numbers into frame and line characters, and works out the size, growth and pause of
 * an exploding box without drawing or waiting itself. A caller takes the first rectangle from
 * ExplodeStart and passes it through ExplodeGrow, with the step from ExplodeColumnStep, until it
 * equals the target.
 */
#include "screen/BoxRules.h"

namespace {

constexpr char Cp(uint8_t code) { return static_cast<char>(code); }

// Indexed by style; each row follows the field order of FrameChars.
constexpr FrameChars kFrameStyles[] = {
    {Cp(32), Cp(32), Cp(32), Cp(32), Cp(32), Cp(32)},
    {Cp(218), Cp(191), Cp(192), Cp(217), Cp(196), Cp(179)},
    {Cp(201), Cp(187), Cp(200), Cp(188), Cp(205), Cp(186)},
    {Cp(214), Cp(183), Cp(211), Cp(189), Cp(196), Cp(186)},
    {Cp(213), Cp(184), Cp(212), Cp(190), Cp(205), Cp(179)},
};

// The pause was an empty counting loop; 3392 iterations took about 10 ms.
constexpr int32_t kIterationsPerTenMs = 3392;

}  // namespace

FrameChars FrameStyleChars(uint16_t style) {
  if (style < 5) return kFrameStyles[style];
  // Only the low byte counts: 0x0141 draws with character 0x41.
  const char c = Cp(static_cast<uint8_t>(style));
  return {c, c, c, c, c, c};
}

char LineStyleChar(uint8_t style) {
  switch (style) {
    case 0:
      return Cp(32);
    case 1:
    case 3:
    case 6:
    case 8:
      return Cp(196);
    case 2:
    case 4:
    case 7:
    case 9:
      return Cp(205);
    default:
      return Cp(style);
  }
}

int16_t ExplodePauseIterations(int32_t pace) {
  // Unsigned arithmetic wraps where signed would be undefined. Pace 200 gives 200,000, whose low
  // 16 bits are 3392; pace 33 gives 33,000, read as -32,536, which means no pause.
  const uint32_t product = static_cast<uint32_t>(pace) * 1000u;
  return static_cast<int16_t>(static_cast<uint16_t>(product));
}

uint16_t ExplodePauseMs(int16_t iterations) {
  if (iterations < 1) return 0;
  // Half the divisor is added to round to the nearest millisecond: 170 iterations give 1, 100 give
  // 0.
  return static_cast<uint16_t>((iterations * 10 + kIterationsPerTenMs / 2) / kIterationsPerTenMs);
}

int16_t ExplodeColumnStep(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  // Cells are about twice as high as wide: the sides keep pace with the top and bottom.
  return (x2 - x1 + 1) < 2 * (y2 - y1 + 1) ? 2 : 1;
}

ExplodeRect ExplodeStart(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  ExplodeRect box;
  box.right = static_cast<int16_t>(x1 + (x2 - x1) / 2 + 2);
  box.left = static_cast<int16_t>(box.right - 3);
  box.bottom = static_cast<int16_t>(y1 + (y2 - y1) / 2 + 2);
  box.top = static_cast<int16_t>(box.bottom - 3);
  // A span of exactly 3 already comes out as the target itself, so only smaller ones need
  // replacing.
  if (x2 - x1 < 3) {
    box.left = x1;
    box.right = x2;
  }
  if (y2 - y1 < 3) {
    box.top = y1;
    box.bottom = y2;
  }
  return box;
}

ExplodeRect ExplodeGrow(const ExplodeRect& box, const ExplodeRect& target, int16_t column_step) {
  ExplodeRect next = box;
  // A step that would pass the target lands on it: with target 10 and step 2, a left side at 11
  // goes to 10.
  next.left = target.left + column_step <= box.left ? static_cast<int16_t>(box.left - column_step)
                                                    : target.left;
  if (box.top > target.top) --next.top;
  next.right = box.right + column_step <= target.right
                   ? static_cast<int16_t>(box.right + column_step)
                   : target.right;
  if (box.bottom + 1 <= target.bottom) ++next.bottom;
  return next;
}
