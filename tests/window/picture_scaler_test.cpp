// The picture scaled into the window: whole multiples copy dots, other scales blend only where
// two dots meet, and drawing the changed parts alone gives the same window as drawing it all.
#include <gtest/gtest.h>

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

// At 4:3 each dot is 1.35 k window lines tall: the lines inside it are the dot's own, and the
// line where it meets the next mixes the two by how much of each it covers.
TEST(PictureScalerTest, FourThreeBlendsOnlyWhereTwoDotsMeet) {
  for (int k : {1, 2, 3}) {
    const PictureScaler scaler(Viewport{0, 0, 720 * k, 540 * k});
    for (const auto& column : scaler.ColumnTaps()) ASSERT_EQ(column.weight, 0) << k;
    std::vector<int> coverage(kPictureHeight, 0);  // in 256ths of a line
    int blended = 0;
    int previous = 0;
    for (const auto& row : scaler.RowTaps()) {
      ASSERT_GE(row.dot, previous) << "rows in order";
      ASSERT_TRUE(row.weight == 0 ? row.next == row.dot : row.next == row.dot + 1);
      coverage[row.dot] += 256 - row.weight;
      coverage[row.next] += row.weight;
      blended += row.weight != 0;
      previous = row.dot;
    }
    for (int dot = 0; dot < kPictureHeight; ++dot) {
      EXPECT_NEAR(coverage[dot], 256 * 1.35 * k, 2) << "dot row " << dot << " at " << k;
    }
    EXPECT_LE(blended, kPictureHeight - 1) << "at most one line between two dot rows";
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
