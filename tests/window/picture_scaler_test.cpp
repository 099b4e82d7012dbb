// The picture scaled into the window: whole multiples copy dots, other scales blend only where
// two dots meet, and drawing the changed parts alone gives the same window as drawing it all.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "display/window/PictureScaler.h"
#include "window/WindowFixtures.h"

namespace {

// A window's pixels, with a margin around the viewport that must stay untouched.
struct Window {
  Window(int width, int height)
      : width(width),
        height(height),
        pixels(static_cast<std::size_t>(width * height), kUntouched) {}
  static constexpr uint32_t kUntouched = 0x12345678;
  int width;
  int height;
  std::vector<uint32_t> pixels;
  PixelTarget Target() { return PixelTarget{pixels.data(), width}; }
  uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// A picture whose every dot differs from its neighbours.
PagePicture PatternPicture() {
  PagePicture picture;
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      picture.pixels[static_cast<std::size_t>(y * kPictureWidth + x)] =
          0xFF000000u | static_cast<uint32_t>(x * 7 % 256) << 16 |
          static_cast<uint32_t>(y * 13 % 256) << 8 | static_cast<uint32_t>((x + y) % 2) * 0xFF;
    }
  }
  return picture;
}

const PixelRect kWholePicture{0, 0, kPictureWidth, kPictureHeight};

TEST(PictureScalerTest, WholeMultiplesCopyEachDotKByKTimes) {
  const PagePicture picture = PatternPicture();
  for (int k : {1, 2, 3}) {
    const Viewport viewport{5, 3, kPictureWidth * k, kPictureHeight * k};
    Window window(viewport.width + 10, viewport.height + 6);
    const PictureScaler scaler(viewport);
    EXPECT_EQ(scaler.Draw(picture, kWholePicture, window.Target()),
              (PixelRect{5, 3, viewport.width, viewport.height}));
    int wrong = 0;
    for (int y = 0; y < window.height; ++y) {
      for (int x = 0; x < window.width; ++x) {
        const bool inside = x >= 5 && y >= 3 && x < 5 + viewport.width && y < 3 + viewport.height;
        const uint32_t expected =
            inside ? picture.At((x - 5) / k, (y - 3) / k) : Window::kUntouched;
        if (window.At(x, y) != expected) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << "pixels wrong at " << k << " times";
  }
}

// Every window line of one axis at a scale above one times: the lines inside a dot are the
// dot's own, and the one line where it meets the next mixes the two by how much of each it
// covers, so each dot covers its share of the window and no more than one line is ever blended.
void ExpectSharpAxis(const std::vector<PictureScaler::Tap>& taps, int dots, const char* axis,
                     const Viewport& viewport) {
  const double lines_a_dot = static_cast<double>(taps.size()) / dots;
  std::vector<int> coverage(static_cast<std::size_t>(dots), 0);  // in 256ths of a line
  int previous = 0;
  for (const auto& tap : taps) {
    ASSERT_GE(tap.dot, previous) << axis << " in order";
    ASSERT_TRUE(tap.weight == 0 ? tap.next == tap.dot : tap.next == tap.dot + 1)
        << axis << ": a line blends two neighbouring dots at most";
    coverage[static_cast<std::size_t>(tap.dot)] += 256 - tap.weight;
    coverage[static_cast<std::size_t>(tap.next)] += tap.weight;
    previous = tap.dot;
  }
  for (int dot = 0; dot < dots; ++dot) {
    EXPECT_NEAR(coverage[static_cast<std::size_t>(dot)], 256 * lines_a_dot, 2)
        << axis << " dot " << dot << " at " << viewport.width << " x " << viewport.height;
  }
}

// The 4:3 shape at whole multiples of its width, and pictures fitted to screens that whole
// multiples would leave at one or two times.
TEST(PictureScalerTest, AtAnyScaleAboveOnceOnlyTheLinesWhereTwoDotsMeetAreBlended) {
  for (const Viewport& viewport :
       {Viewport{0, 0, 720, 540}, Viewport{0, 0, 1440, 1080}, Viewport{0, 0, 2160, 1620},
        Viewport{0, 5, 1366, 758}, Viewport{0, 7, 1920, 1066}, Viewport{171, 0, 1024, 768},
        Viewport{0, 13, 3840, 2133}}) {
    const PictureScaler scaler(viewport);
    if (viewport.width % kPictureWidth == 0) {
      for (const auto& column : scaler.ColumnTaps()) ASSERT_EQ(column.weight, 0);
    }
    ExpectSharpAxis(scaler.ColumnTaps(), kPictureWidth, "column", viewport);
    ExpectSharpAxis(scaler.RowTaps(), kPictureHeight, "row", viewport);
  }
}

// The window's pixels at a fitted scale: a pixel inside one dot is its colour exactly, a blended
// one lies between the colours of the dots it covers, channel by channel, and the bars are not
// touched.
TEST(PictureScalerTest, FittedPixelsAreTheDotsOrBetweenTheDotsTheyCover) {
  const PagePicture picture = PatternPicture();
  for (const Viewport& viewport : {Viewport{0, 5, 1366, 758}, Viewport{171, 0, 1024, 768}}) {
    const PictureScaler scaler(viewport);
    Window window(viewport.x * 2 + viewport.width, viewport.y * 2 + viewport.height);
    scaler.Draw(picture, kWholePicture, window.Target());
    int wrong = 0;
    for (int y = 0; y < window.height; ++y) {
      for (int x = 0; x < window.width; ++x) {
        const uint32_t pixel = window.At(x, y);
        if (x < viewport.x || y < viewport.y || x >= viewport.x + viewport.width ||
            y >= viewport.y + viewport.height) {
          wrong += pixel != Window::kUntouched;
          continue;
        }
        const auto& row = scaler.RowTaps()[static_cast<std::size_t>(y - viewport.y)];
        const auto& column = scaler.ColumnTaps()[static_cast<std::size_t>(x - viewport.x)];
        if (row.weight == 0 && column.weight == 0) {
          wrong += pixel != picture.At(column.dot, row.dot);
          continue;
        }
        for (int shift = 0; shift < 24; shift += 8) {
          int low = 255;
          int high = 0;
          for (const int dot_y : {row.dot, row.next}) {
            for (const int dot_x : {column.dot, column.next}) {
              const int channel = static_cast<int>(picture.At(dot_x, dot_y) >> shift & 0xFF);
              low = std::min(low, channel);
              high = std::max(high, channel);
            }
          }
          const int channel = static_cast<int>(pixel >> shift & 0xFF);
          wrong += channel < low || channel > high;
        }
      }
    }
    EXPECT_EQ(wrong, 0) << viewport.width << " x " << viewport.height;
  }
}

TEST(PictureScalerTest, BelowOnceEachPixelShowsTheDotAtItsCentre) {
  const PictureScaler scaler(Viewport{0, 0, 360, 200});
  for (std::size_t line = 0; line < 200; ++line) {
    EXPECT_EQ(scaler.RowTaps()[line], (PictureScaler::Tap{static_cast<int>(line * 2 + 1),
                                                          static_cast<int>(line * 2 + 1), 0}));
  }
}

TEST(PictureScalerTest, DamagedDotsSpanEachRowsChangedCells) {
  CellDamage cells;
  cells.set(3 * 80 + 10);
  cells.set(3 * 80 + 12);
  cells.set(24 * 80 + 79);
  EXPECT_EQ(DamagedDots(cells), (std::vector<PixelRect>{{90, 48, 27, 16}, {711, 384, 9, 16}}));
  EXPECT_TRUE(DamagedDots(CellDamage()).empty());
}

TEST(PictureScalerTest, DrawingTheChangedCellsGivesTheWholeNewWindow) {
  TextFrame before = BlankFrame();
  TextFrame after = before;
  PutCell(after, 10, 3, 0xDB, 0x1E);
  PutCell(after, 11, 3, 'Q', 0x4F);
  PutCell(after, 79, 24, 0xC4, 0x70);
  PutCell(after, 0, 12, 'A', 0x0A);
  constexpr BlinkPhases kOn{true, true};
  PagePicture old_picture, new_picture;
  RenderPage(PackagedFont(), before, kOn, old_picture);
  RenderPage(PackagedFont(), after, kOn, new_picture);
  const CellDamage changed = ChangedCells(PackagedFont(), before, kOn, after, kOn);
  for (const Viewport& viewport :
       {Viewport{0, 0, 1440, 800}, Viewport{240, 0, 1440, 1080}, Viewport{0, 62, 640, 355}}) {
    const PictureScaler scaler(viewport);
    Window whole(1920, 1080);
    Window patched(1920, 1080);
    scaler.Draw(new_picture, kWholePicture, whole.Target());
    scaler.Draw(old_picture, kWholePicture, patched.Target());
    for (const PixelRect& dots : DamagedDots(changed)) {
      scaler.Draw(new_picture, dots, patched.Target());
    }
    EXPECT_TRUE(patched.pixels == whole.pixels) << viewport.width << " x " << viewport.height;
  }
}

}  // namespace
