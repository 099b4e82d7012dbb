// The 720 x 400 picture scaled into the window's pixels, a part at a time.
//
// Each window pixel shows the picture's dots that fall under it. At a whole multiple that is
// one dot, copied k x k times. At any other scale (the 4:3 shape's 1.35, a window smaller than
// the picture) a window line that falls where two dots meet mixes the two by how much of each
// it covers, so every dot keeps its full colour in the lines inside it and only its edge lines
// are blended: sharp text without the uneven rows that doubling every third line would give.
// Below one times each window pixel shows the dot at its centre.
#pragma once

#include <cstdint>
#include <vector>

#include "display/window/PageRenderer.h"
#include "display/window/WindowLayout.h"

struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PixelRect&) const = default;
};

// 32-bit pixels in memory, `pitch` pixels from one line to the next.
struct PixelTarget {
  uint32_t* pixels = nullptr;
  int pitch = 0;
};

// The rectangles of dots that hold the cells in `cells`: one a page row, from its first
// changed cell to its last.
std::vector<PixelRect> DamagedDots(const CellDamage& cells);

class PictureScaler {
 public:
  // For the picture shown in `viewport` (window pixels).
  explicit PictureScaler(const Viewport& viewport);

  // The window pixels that show any of the picture's `dots`.
  PixelRect WindowRectOf(const PixelRect& dots) const;

  // Draws those window pixels from `picture` into `target`, which holds the whole window, and
  // returns where.
  PixelRect Draw(const PagePicture& picture, const PixelRect& dots, PixelTarget target) const;

  // One window line or column: the dot it shows and the next one that it mixes in, by
  // `weight` of 256 (0 for a line inside one dot).
  struct Tap {
    int dot = 0;
    int next = 0;
    int weight = 0;
    bool operator==(const Tap&) const = default;
  };
  const std::vector<Tap>& ColumnTaps() const { return columns_; }
  const std::vector<Tap>& RowTaps() const { return rows_; }

 private:
  Viewport viewport_;
  std::vector<Tap> columns_;
  std::vector<Tap> rows_;
};
