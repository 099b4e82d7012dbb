/*
 * Places the page's picture in the window and turns window positions back into places on the page.
 * The viewport from the fitting step is what the pointer conversion expects, so it must be the one
 * the picture was drawn with. The resulting page point then supplies both the cell and the driver
 * units of a mouse event.
 */
#include "display/window/WindowLayout.h"

#include <algorithm>

#include "display/window/PageRenderer.h"

namespace {

constexpr int kFourThreeHeight = kPictureWidth * 3 / 4;  // 540
constexpr int kDriverUnitsPerCell = 8;
constexpr int kDriverUnitsAcross = kPageColumns * kDriverUnitsPerCell;  // 640
constexpr int kDriverUnitsDown = kPageRows * kDriverUnitsPerCell;       // 200

struct Size {
  int width;
  int height;
};

Size PictureSize(Aspect aspect) {
  return Size{kPictureWidth, aspect == Aspect::FourThree ? kFourThreeHeight : kPictureHeight};
}

// The largest size of the picture's shape that fits.
Size LargestInShape(Size picture, int window_width, int window_height) {
  // Compares the two shapes by cross-multiplying, which avoids rounding. For 1366 x 768 and a 720
  // x 540 picture, 737640 exceeds 552960, so the height limits and the result is 1024 x 768.
  const bool width_limits = static_cast<long>(window_width) * picture.height <=
                            static_cast<long>(window_height) * picture.width;
  if (width_limits) {
    // A very flat result would round down to nothing; one pixel is kept.
    return Size{window_width, std::max(1, static_cast<int>(static_cast<long>(window_width) *
                                                           picture.height / picture.width))};
  }
  return Size{std::max(1, static_cast<int>(static_cast<long>(window_height) * picture.width /
                                           picture.height)),
              window_height};
}

// The place of `offset` along an `extent` of window pixels that shows `steps` steps; a place
// off either end counts as the nearest end.
int StepAt(int offset, int extent, int steps) {
  // An empty viewport has no last pixel to clamp to and would divide by zero below.
  if (extent <= 0) return 0;
  const int inside = std::clamp(offset, 0, extent - 1);
  // Stays below `steps`: the last of 1440 pixels gives 1439 * 640 / 1440 = 639.
  return static_cast<int>(static_cast<long>(inside) * steps / extent);
}

}  // namespace

Viewport FitPicture(int window_width, int window_height, Aspect aspect, Scale scale) {
  const Size picture = PictureSize(aspect);
  if (window_width <= 0 || window_height <= 0) return Viewport{};
  // This is 0 when the window is smaller than the picture, which sends WholeMultiple to the
  // shrinking path as well.
  const int multiple = std::min(window_width / picture.width, window_height / picture.height);
  const Size shown = scale == Scale::WholeMultiple && multiple >= 1
                         ? Size{picture.width * multiple, picture.height * multiple}
                         : LargestInShape(picture, window_width, window_height);
  // An odd pixel left over goes to the right or bottom bar.
  return Viewport{(window_width - shown.width) / 2, (window_height - shown.height) / 2, shown.width,
                  shown.height};
}

PagePoint PagePointAt(const Viewport& viewport, int x, int y) {
  const int across = x - viewport.x;
  const int down = y - viewport.y;
  PagePoint point;
  point.x_units = StepAt(across, viewport.width, kDriverUnitsAcross);
  point.y_units = StepAt(down, viewport.height, kDriverUnitsDown);
  // The cell is derived from the units, not from the window position, so the two cannot disagree:
  // unit 639 is column 79.
  point.column = point.x_units / kDriverUnitsPerCell;
  point.row = point.y_units / kDriverUnitsPerCell;
  return point;
}

HostEvent PointerEvent(MouseReport::Kind kind, const PagePoint& point, uint8_t button) {
  HostEvent event;
  event.type = HostEvent::Type::Mouse;
  event.mouse.kind = kind;
  event.mouse.button = button;
  // The event counts cells from 1, while its driver units stay counted from 0.
  event.mouse.column = point.column + 1;
  event.mouse.row = point.row + 1;
  event.mouse.units = DriverPoint{point.x_units, point.y_units};
  return event;
}
