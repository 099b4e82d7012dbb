#include "display/window/PageRenderer.h"

#include <algorithm>

#include "display/TextColours.h"

namespace {

constexpr uint8_t kCursorOffBit = 0x20;
constexpr uint8_t kScanLineBits = 0x1F;
constexpr int kLastLine = kCellHeight - 1;
// The monochrome display's underline is the cell's last scan line (the VGA's mode 7 puts it
// there too).
constexpr int kUnderlineLine = kLastLine;

// Everything that decides a cell's dots, so that equal looks mean equal dots.
struct CellLook {
  uint8_t character = ' ';
  uint8_t glyph_colour = 0;  // the foreground, or the background while a blink hides it
  uint8_t background = 0;
  bool underline = false;
  uint8_t cursor_colour = 0;
  std::optional<CursorLines> cursor;
  bool operator==(const CellLook&) const = default;
};

// The VGA's line-graphics rule: the ninth column repeats the eighth for C0h-DFh (so that
// horizontal lines and blocks join up), and is background for every other character.
bool ExtendsIntoNinthColumn(uint8_t character) { return character >= 0xC0 && character <= 0xDF; }

// The cursor's cell, or -1 when the cursor is off the page.
int CursorIndex(const TextFrame& frame) {
  if (frame.cursor_column >= kPageColumns || frame.cursor_row >= kPageRows) return -1;
  return frame.cursor_row * kPageColumns + frame.cursor_column;
}

// What a cell's look depends on besides its own two bytes is the display's kind, the character
// blink for a blinking cell and the cursor on it: a cell where none of them differ looks the
// same, which spares working out its look (most cells, in most frames).
bool MayLookDifferent(const TextFrame& before, BlinkPhases before_phases, const TextFrame& after,
                      BlinkPhases after_phases, int index) {
  const std::size_t at = static_cast<std::size_t>(index) * 2;
  if (before.cells[at] != after.cells[at] || before.cells[at + 1] != after.cells[at + 1] ||
      before.monochrome != after.monochrome) {
    return true;
  }
  const bool blinking = (after.cells[at + 1] & 0x80) != 0;
  if (blinking && before_phases.characters_on != after_phases.characters_on) return true;
  return CursorIndex(before) == index || CursorIndex(after) == index;
}

CellLook LookOf(const VgaFont& font, const TextFrame& frame, int index, BlinkPhases phases) {
  const uint8_t character = frame.cells[index * 2];
  const CellColours colours = ColoursOf(frame.cells[index * 2 + 1], frame.monochrome);
  CellLook look;
  look.character = character;
  look.background = colours.background;
  const bool hidden_by_blink = colours.blink && !phases.characters_on;
  look.glyph_colour = hidden_by_blink ? colours.background : colours.foreground;
  look.underline = colours.underline && look.glyph_colour != look.background;
  if (!look.underline && (font.IsBlank(character) || look.glyph_colour == look.background)) {
    look.character = ' ';  // shows its background only, whatever its character and colour
    look.glyph_colour = look.background;
  }
  if (CursorIndex(frame) == index && phases.cursor_on) {
    look.cursor = CursorLinesOf(frame);
    // The cursor takes the character's foreground, whether or not the character blinks.
    if (look.cursor) look.cursor_colour = colours.foreground;
  }
  return look;
}

void DrawCell(const VgaFont& font, const CellLook& look, int index, PagePicture& picture) {
  const uint32_t glyph = PaletteColour(look.glyph_colour);
  const uint32_t background = PaletteColour(look.background);
  const uint32_t cursor = PaletteColour(look.cursor_colour);
  const bool ninth = ExtendsIntoNinthColumn(look.character);
  const int left = index % kPageColumns * kCellWidth;
  const int top = index / kPageColumns * kCellHeight;
  for (int line = 0; line < kCellHeight; ++line) {
    uint32_t* dot = &picture.pixels[(top + line) * kPictureWidth + left];
    if (look.cursor && line >= look.cursor->first && line <= look.cursor->last) {
      std::fill(dot, dot + kCellWidth, cursor);
      continue;
    }
    if (look.underline && line == kUnderlineLine) {
      std::fill(dot, dot + kCellWidth, glyph);
      continue;
    }
    const uint8_t row = font.glyphs[look.character][line];
    for (int column = 0; column < 8; ++column) {
      dot[column] = (row & (0x80 >> column)) != 0 ? glyph : background;
    }
    dot[8] = ninth && (row & 0x01) != 0 ? glyph : background;
  }
}

}  // namespace

uint32_t PaletteColour(int index) {
  const Rgb& rgb = kVgaPalette[index & 0x0F];
  return 0xFF000000u | static_cast<uint32_t>(rgb.red) << 16 |
         static_cast<uint32_t>(rgb.green) << 8 | rgb.blue;
}

// The VGA's BIOS moves a shape given in CGA or MDA lines into its 16-line cell by the kind of
// cursor it is, not in proportion (its "cursor emulation", on from power-on):
// - a cursor that ends in the top four lines stays where it is;
// - a tall one (four lines or more) reaches down to the last line: from its own start line if
//   that is one of the top three, else from the middle of the cell;
// - a thin one (up to three lines) keeps its thickness and ends on line 14, one above the last:
//   the colour modes' normal 6-7, and mode 7's 12-13, both become lines 13-14.
std::optional<CursorLines> CursorLinesOf(const TextFrame& frame) {
  const int start = frame.cursor_start & kScanLineBits;
  const int end = frame.cursor_end & kScanLineBits;
  if ((frame.cursor_start & kCursorOffBit) != 0 || start > end) return std::nullopt;
  if (end <= 3) return CursorLines{start, end};
  if (end - start >= 3) return CursorLines{start <= 2 ? start : kCellHeight / 2, kLastLine};
  return CursorLines{kLastLine - 1 - (end - start), kLastLine - 1};
}

CellDamage ChangedCells(const VgaFont& font, const TextFrame& before, BlinkPhases before_phases,
                        const TextFrame& after, BlinkPhases after_phases) {
  CellDamage changed;
  for (int index = 0; index < kPageCells; ++index) {
    changed[index] =
        MayLookDifferent(before, before_phases, after, after_phases, index) &&
        !(LookOf(font, before, index, before_phases) == LookOf(font, after, index, after_phases));
  }
  return changed;
}

void RenderPage(const VgaFont& font, const TextFrame& frame, BlinkPhases phases,
                PagePicture& picture) {
  RenderCells(font, frame, phases, CellDamage().set(), picture);
}

void RenderCells(const VgaFont& font, const TextFrame& frame, BlinkPhases phases,
                 const CellDamage& cells, PagePicture& picture) {
  for (int index = 0; index < kPageCells; ++index) {
    if (cells[index]) DrawCell(font, LookOf(font, frame, index, phases), index, picture);
  }
}
