// Draws Quendrel's icon from the program's own look: a "Q" and code page 437's two eighth
// notes (0Eh) in the VGA's font, bright white and yellow on the intro's blue. The two glyphs
// side by side are 16 x 16 dots; each icon is a whole multiple of that, so that every dot stays
// square and sharp. The font is the one the window reads (console-data's), so the ROM's bitmaps
// stay out of the sources here too.
//
// Usage: make_icon DIR SIZE...   writes DIR/SIZExSIZE/apps/quendrel.png for each SIZE
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "display/TextColours.h"
#include "hosts/window/PngFile.h"
#include "hosts/window/PsfFile.h"

namespace {

constexpr int kGlyphWidth = 8;
constexpr int kDots = 2 * kGlyphWidth;  // == VgaFont::kRows: a square
constexpr uint8_t kEighthNotes = 0x0E;
constexpr int kBlue = 1;
constexpr int kYellow = 14;
constexpr int kBrightWhite = 15;

uint32_t Argb(int palette_index) {
  const Rgb colour = kVgaPalette[static_cast<std::size_t>(palette_index)];
  return 0xFF000000u | uint32_t{colour.red} << 16 | uint32_t{colour.green} << 8 | colour.blue;
}

struct Glyph {
  uint8_t character;
  int colour;
};

// The 16 x 16 dots of the icon, row by row.
std::vector<uint32_t> IconDots(const VgaFont& font) {
  const Glyph glyphs[] = {{'Q', kBrightWhite}, {kEighthNotes, kYellow}};
  std::vector<uint32_t> dots(kDots * kDots, Argb(kBlue));
  for (int which = 0; which < 2; ++which) {
    const Glyph& glyph = glyphs[which];
    for (int row = 0; row < VgaFont::kRows; ++row) {
      const uint8_t bits = font.glyphs[glyph.character][static_cast<std::size_t>(row)];
      for (int column = 0; column < kGlyphWidth; ++column) {
        if ((bits & (0x80 >> column)) == 0) continue;
        dots[static_cast<std::size_t>(row * kDots + which * kGlyphWidth + column)] =
            Argb(glyph.colour);
      }
    }
  }
  return dots;
}

// The dots at `size` x `size` pixels: each one `size / 16` pixels square.
std::vector<uint32_t> Scaled(const std::vector<uint32_t>& dots, int size) {
  const int k = size / kDots;
  std::vector<uint32_t> pixels(static_cast<std::size_t>(size * size));
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      pixels[static_cast<std::size_t>(y * size + x)] =
          dots[static_cast<std::size_t>(y / k * kDots + x / k)];
    }
  }
  return pixels;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_icon DIR SIZE...\n");
    return 2;
  }
  std::string error;
  const std::optional<VgaFont> font = LoadPsfFont(kDefaultFontPath, error);
  if (!font) {
    std::fprintf(stderr, "make_icon: %s\n", error.c_str());
    return 1;
  }
  const std::vector<uint32_t> dots = IconDots(*font);
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size < kDots || size % kDots != 0) {
      std::fprintf(stderr, "make_icon: %s is not a whole multiple of %d\n", argv[i], kDots);
      return 2;
    }
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / name / "apps";
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made) {
      std::fprintf(stderr, "make_icon: cannot make %s: %s\n", folder.c_str(),
                   made.message().c_str());
      return 1;
    }
    if (!WritePng(size, size, Scaled(dots, size), (folder / "quendrel.png").string(), error)) {
      std::fprintf(stderr, "make_icon: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
