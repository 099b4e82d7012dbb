// The picture's place in the window and the pointer's cell.
#include <gtest/gtest.h>

#include <ostream>

#include "display/window/WindowLayout.h"

// Checks how FitPicture places the 80 x 25 page in a window and how PagePointAt turns a window
// pixel back into a cell and driver units within that placement. The PrintTo functions make failed
// comparisons readable; they stand outside the unnamed namespace so that GoogleTest can find them
// by their argument's type.
void PrintTo(const Viewport& v, std::ostream* out) {
  *out << v.width << " x " << v.height << " at " << v.x << ", " << v.y;
}
void PrintTo(const PagePoint& p, std::ostream* out) {
  *out << "cell " << p.column << ", " << p.row << " (" << p.x_units << ", " << p.y_units << ")";
}

namespace {

TEST(WindowLayoutTest, LargestWholeMultipleCentred) {
  const struct {
    int width, height;
    Aspect aspect;
    Viewport viewport;
  } cases[] = {
      {720, 400, Aspect::SquareDots, {0, 0, 720, 400}},
      {800, 600, Aspect::SquareDots, {40, 100, 720, 400}},
      {1440, 800, Aspect::SquareDots, {0, 0, 1440, 800}},
      {1920, 1080, Aspect::SquareDots, {240, 140, 1440, 800}},
      {1439, 1080, Aspect::SquareDots, {359, 340, 720, 400}},  // one dot short of twice
      {3840, 2160, Aspect::SquareDots, {120, 80, 3600, 2000}},
      {720, 540, Aspect::FourThree, {0, 0, 720, 540}},
      {1920, 1080, Aspect::FourThree, {240, 0, 1440, 1080}},
      {1920, 1079, Aspect::FourThree, {600, 269, 720, 540}},
      {3840, 2160, Aspect::FourThree, {480, 0, 2880, 2160}},
      // Below one times: shrunk in the same shape, never cut.
      {640, 480, Aspect::SquareDots, {0, 62, 640, 355}},
      {640, 200, Aspect::SquareDots, {140, 0, 360, 200}},
      {640, 480, Aspect::FourThree, {0, 0, 640, 480}},
      {0, 400, Aspect::SquareDots, {0, 0, 0, 0}},  // a minimised window
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FitPicture(c.width, c.height, c.aspect, Scale::WholeMultiple), c.viewport)
        << c.width << " x " << c.height << (c.aspect == Aspect::FourThree ? " at 4:3" : "");
  }
}

// Fit fills the window in the picture's shape: screens where twice the picture does not fit are
// filled all the same, and whole multiples come out as they are.
TEST(WindowLayoutTest, FitFillsTheWindowInThePicturesShape) {
  const struct {
    int width, height;
    Aspect aspect;
    Viewport viewport;
  } cases[] = {
      {720, 400, Aspect::SquareDots, {0, 0, 720, 400}},
      {1440, 800, Aspect::SquareDots, {0, 0, 1440, 800}},
      {1366, 768, Aspect::SquareDots, {0, 5, 1366, 758}},  // where whole multiples leave 1x
      {1920, 1080, Aspect::SquareDots, {0, 7, 1920, 1066}},
      {1280, 1024, Aspect::SquareDots, {0, 156, 1280, 711}},
      {3840, 2160, Aspect::SquareDots, {0, 13, 3840, 2133}},
      {1000, 400, Aspect::SquareDots, {140, 0, 720, 400}},  // height limits: bars at the sides
      {1366, 768, Aspect::FourThree, {171, 0, 1024, 768}},
      {1280, 1024, Aspect::FourThree, {0, 32, 1280, 960}},
      {1920, 1080, Aspect::FourThree, {240, 0, 1440, 1080}},
      {640, 480, Aspect::SquareDots, {0, 62, 640, 355}},  // below one times, as whole multiples
      {0, 400, Aspect::SquareDots, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FitPicture(c.width, c.height, c.aspect, Scale::Fit), c.viewport)
        << c.width << " x " << c.height << (c.aspect == Aspect::FourThree ? " at 4:3" : "");
  }
}

// Cells count from 0 here, not from 1 as in mouse reports. A pointer outside the picture is held
// to its nearest edge: x 10 counts as the left edge, while y 500 is 360 pixels down, so row 360 /
// 32 = 11 and unit 360 / 4 = 90.
TEST(WindowLayoutTest, PointerToCellAndDriverUnits) {
  const Viewport twice{240, 140, 1440, 800};      // 1920 x 1080, 18 x 32 window pixels a cell
  const Viewport four_three{240, 0, 1440, 1080};  // 18 x 43.2 a cell
  const struct {
    const char* name;
    Viewport viewport;
    int x, y;
    PagePoint point;
  } cases[] = {
      {"top left dot", twice, 240, 140, {0, 0, 0, 0}},
      {"once: 9 dots make 8 units",
       Viewport{0, 0, 720, 400},
       9 * 40 - 1,
       2 * 103 + 1,
       {39, 12, 319, 103}},
      {"once: the next dot is unit 320",
       Viewport{0, 0, 720, 400},
       9 * 40,
       2 * 103,
       {40, 12, 320, 103}},
      {"last dot of the first cell", twice, 257, 171, {0, 0, 7, 7}},
      {"first dot of the second", twice, 258, 172, {1, 1, 8, 8}},
      {"bottom right dot", twice, 1679, 939, {79, 24, 639, 199}},
      {"left bar", twice, 10, 500, {0, 11, 0, 90}},
      {"below the picture", twice, 1000, 1079, {42, 24, 337, 199}},
      {"4:3, row 1 starts at 43.2", four_three, 240, 44, {0, 1, 0, 8}},
      {"4:3, still row 0", four_three, 240, 43, {0, 0, 0, 7}},
      {"4:3, last row", four_three, 1679, 1079, {79, 24, 639, 199}},
      {"an empty viewport", Viewport{}, 5, 5, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PagePointAt(c.viewport, c.x, c.y), c.point) << c.name;
  }
}

}  // namespace
