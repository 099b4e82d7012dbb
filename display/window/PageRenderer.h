// The display page as the VGA showed it in text modes 3 and 7: 720 x 400 dots, 80 x 25 cells
// of 9 x 16 dots, the font's 8 columns and a ninth, the 16 palette colours, blinking
// characters, the hardware cursor and, in mode 7, the monochrome display's attributes.
//
// Pure: the renderer draws into a picture in memory, which the window puts on the screen and
// the PNG writer into a file.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <vector>

#include "display/window/PsfFont.h"
#include "display/window/VgaBlink.h"
#include "platform/host/HostPort.h"

inline constexpr int kPageCells = kPageColumns * kPageRows;
inline constexpr int kCellWidth = 9;
inline constexpr int kCellHeight = 16;
inline constexpr int kPictureWidth = kPageColumns * kCellWidth;  // 720
inline constexpr int kPictureHeight = kPageRows * kCellHeight;   // 400

struct PagePicture {
  // 0xAARRGGBB, opaque, row by row from the top left: SDL's ARGB8888.
  std::vector<uint32_t> pixels = std::vector<uint32_t>(kPictureWidth * kPictureHeight);

  uint32_t At(int x, int y) const { return pixels[y * kPictureWidth + x]; }
};

// The ARGB8888 pixel of palette colour `index` (0-15).
uint32_t PaletteColour(int index);

// The scan lines of the 16-line cell that the cursor covers, top and bottom included.
struct CursorLines {
  int first;
  int last;
  bool operator==(const CursorLines&) const = default;
};

// The cursor of `frame` in the 16-line cell, or nothing when it is hidden. The frame keeps the
// shape in the BIOS's lines: those of the CGA's 8-line cell in colour modes, of the monochrome
// adapter's 14-line cell in mode 7.
std::optional<CursorLines> CursorLinesOf(const TextFrame& frame);

using CellDamage = std::bitset<kPageCells>;

// The cells, by index (row * 80 + column), that look different in `after` from `before`: the
// cells the window must draw again. Two cells look the same when they show the same dots.
CellDamage ChangedCells(const VgaFont& font, const TextFrame& before, BlinkPhases before_phases,
                        const TextFrame& after, BlinkPhases after_phases);

void RenderPage(const VgaFont& font, const TextFrame& frame, BlinkPhases phases,
                PagePicture& picture);

// Draws only the cells in `cells`; the rest of `picture` stays as it is.
void RenderCells(const VgaFont& font, const TextFrame& frame, BlinkPhases phases,
                 const CellDamage& cells, PagePicture& picture);
