/*
 * Scales a picture into window pixels through two tables of taps, one for the columns and one for
 * the rows, worked out when the scaler is built. Changed cells become rectangles of dots, each
 * rectangle is looked up in the tables to find the window pixels that show it, and those pixels
 * are mixed from at most four dots. The tables depend on the viewport alone, so a new window size
 * or shape needs a new scaler, while drawing leaves the scaler unchanged.
 */
#include "display/window/PictureScaler.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace {

using Tap = PictureScaler::Tap;

// The taps of `lines` window lines that show `dots` dots. Window line o covers the dots from
// o * dots / lines to (o + 1) * dots / lines; counted in 1/lines of a dot that is all integers.
std::vector<Tap> AxisTaps(int dots, int lines) {
  std::vector<Tap> taps(static_cast<std::size_t>(std::max(lines, 0)));
  for (int line = 0; line < lines; ++line) {
    Tap& tap = taps[static_cast<std::size_t>(line)];
    // Shrinking takes the dot under the line's centre and leaves the weight 0, so some dots get no
    // line at all: 400 dots on 200 lines show dots 1, 3, 5 and so on.
    if (lines < dots) {
      tap.dot = tap.next = static_cast<int>((2L * line + 1) * dots / (2L * lines));
      continue;
    }
    const long start = static_cast<long>(line) * dots;
    const long end = start + dots;
    tap.dot = tap.next = static_cast<int>(start / lines);
    const int last = static_cast<int>((end - 1) / lines);
    // A share of the next dot too small to show (under 1/256) leaves the line the dot's own.
    const int weight = static_cast<int>((end - static_cast<long>(last) * lines) * 256 / dots);
    if (last != tap.dot && weight > 0) {
      tap.next = last;
      tap.weight = weight;
    }
  }
  return taps;
}

// The lines, as [first, last), whose taps touch a dot from `first_dot` to `last_dot`.
std::pair<int, int> LinesOf(const std::vector<Tap>& taps, int first_dot, int last_dot) {
  // Both searches rely on the taps never stepping back along the axis. Testing the later dot of
  // each tap takes in a line that merely blends in `first_dot`. When shrinking has skipped all the
  // dots asked for, the range comes out empty.
  const auto begin = std::partition_point(taps.begin(), taps.end(), [&](const Tap& tap) {
    return std::max(tap.dot, tap.next) < first_dot;
  });
  const auto end =
      std::partition_point(begin, taps.end(), [&](const Tap& tap) { return tap.dot <= last_dot; });
  return {static_cast<int>(begin - taps.begin()), static_cast<int>(end - taps.begin())};
}

uint32_t Mix(uint32_t first, uint32_t second, int weight) {
  if (weight == 0) return first;
  uint32_t mixed = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t a = first >> shift & 0xFF;
    const uint32_t b = second >> shift & 0xFF;
    // The two weights add up to 256, so a channel stays within 255 and cannot spill into its
    // neighbour: 255 mixed with 0 at weight 76 gives 255 * 180 >> 8 = 179.
    mixed |= ((a * static_cast<uint32_t>(256 - weight) + b * static_cast<uint32_t>(weight)) >> 8)
             << shift;
  }
  return mixed;
}

}  // namespace

std::vector<PixelRect> DamagedDots(const CellDamage& cells) {
  std::vector<PixelRect> rects;
  for (int row = 0; row < kPageRows; ++row) {
    int first = -1;
    int last = -1;
    for (int column = 0; column < kPageColumns; ++column) {
      if (!cells[static_cast<std::size_t>(row * kPageColumns + column)]) continue;
      if (first < 0) first = column;
      last = column;
    }
    if (first < 0) continue;
    // Unchanged cells between the two ends are included: changes in columns 3 and 7 of row 2 give
    // x 27, y 32, width 45, height 16.
    rects.push_back(PixelRect{first * kCellWidth, row * kCellHeight,
                              (last - first + 1) * kCellWidth, kCellHeight});
  }
  return rects;
}

PictureScaler::PictureScaler(const Viewport& viewport)
    : viewport_(viewport),
      columns_(AxisTaps(kPictureWidth, viewport.width)),
      rows_(AxisTaps(kPictureHeight, viewport.height)) {}

PixelRect PictureScaler::WindowRectOf(const PixelRect& dots) const {
  const auto [left, right] = LinesOf(columns_, dots.x, dots.x + dots.width - 1);
  const auto [top, bottom] = LinesOf(rows_, dots.y, dots.y + dots.height - 1);
  return PixelRect{viewport_.x + left, viewport_.y + top, right - left, bottom - top};
}

PixelRect PictureScaler::Draw(const PagePicture& picture, const PixelRect& dots,
                              PixelTarget target) const {
  const PixelRect rect = WindowRectOf(dots);
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    const Tap& row = rows_[static_cast<std::size_t>(y - viewport_.y)];
    uint32_t* out = target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch;
    // At k times, k - 1 of every k lines repeat the one above.
    if (y > rect.y && row == rows_[static_cast<std::size_t>(y - 1 - viewport_.y)]) {
      // The source is the target's own line above, already drawn in this call; the first line of
      // the rectangle has no such line and is always mixed from the picture.
      std::copy_n(out - target.pitch + rect.x, rect.width, out + rect.x);
      continue;
    }
    const uint32_t* upper = &picture.pixels[static_cast<std::size_t>(row.dot * kPictureWidth)];
    const uint32_t* lower = &picture.pixels[static_cast<std::size_t>(row.next * kPictureWidth)];
    for (int x = rect.x; x < rect.x + rect.width; ++x) {
      const Tap& column = columns_[static_cast<std::size_t>(x - viewport_.x)];
      const uint32_t top = Mix(upper[column.dot], upper[column.next], column.weight);
      out[x] = row.weight == 0 ? top
                               : Mix(top, Mix(lower[column.dot], lower[column.next], column.weight),
                                     row.weight);
    }
  }
  return rect;
}
