// The renderer's dots, checked against the font file's own glyphs.
#include <gtest/gtest.h>

#include "display/window/PageRenderer.h"
#include "window/WindowFixtures.h"

namespace {

// The first flag is the characters' phase, the second the cursor's.
constexpr BlinkPhases kAllOn{true, true};
constexpr BlinkPhases kCharactersOff{false, true};
constexpr BlinkPhases kCursorOff{true, false};

PagePicture Render(const TextFrame& frame, BlinkPhases phases = kAllOn) {
  PagePicture picture;
  RenderPage(PackagedFont(), frame, phases, picture);
  return picture;
}

// Turns a cell and a dot inside it into picture coordinates. Cells are 9 dots wide and 16 lines
// high, so the last dot of cell (79, 24) is at 719, 399 in the 720 x 400 picture.
uint32_t Dot(const PagePicture& picture, int column, int row, int x, int line) {
  return picture.At(column * 9 + x, row * 16 + line);
}

// The leftmost dot is the top bit: x 0 tests 0x80 and x 7 tests 0x01. x must stay within 0 to 7,
// as the font holds no ninth column.
bool FontDot(uint8_t character, int x, int line) {
  return (PackagedFont().glyphs[character][line] & (0x80 >> x)) != 0;
}

// Every dot of the cell: the font's eight columns in `foreground` on `background`, and the
// ninth column as given.
void ExpectGlyph(const PagePicture& picture, int column, int row, uint8_t character,
                 uint32_t foreground, uint32_t background, bool ninth_repeats_eighth) {
  // A failed ASSERT leaves this helper at the first wrong dot, but the calling test goes on with
  // its next cell.
  for (int line = 0; line < 16; ++line) {
    for (int x = 0; x < 8; ++x) {
      ASSERT_EQ(Dot(picture, column, row, x, line),
                FontDot(character, x, line) ? foreground : background)
          << "character " << std::hex << int{character} << std::dec << " dot " << x << ", line "
          << line;
    }
    const bool ninth = ninth_repeats_eighth && FontDot(character, 7, line);
    ASSERT_EQ(Dot(picture, column, row, 8, line), ninth ? foreground : background)
        << "character " << std::hex << int{character} << std::dec << " ninth dot, line " << line;
  }
}

// The low four bits of an attribute are the foreground and the next three the background: 0x1E
// gives colours 14 and 1.
TEST(PageRendererTest, DrawsTheFontsGlyphsInThePalettesColours) {
  TextFrame frame = BlankFrame();
  PutCell(frame, 3, 2, 'A', 0x1E);     // yellow on blue
  PutCell(frame, 79, 24, 0x01, 0x4F);  // white on red, the last cell
  const PagePicture picture = Render(frame);
  ExpectGlyph(picture, 3, 2, 'A', PaletteColour(14), PaletteColour(1), false);
  ExpectGlyph(picture, 79, 24, 0x01, PaletteColour(15), PaletteColour(4), false);
  // The glyph checks take their colours from PaletteColour() itself and would pass with a wrong
  // palette, so two entries are held against fixed values.
  EXPECT_EQ(PaletteColour(14), 0xFFFFFF55u) << "the VGA's yellow, opaque";
  EXPECT_EQ(PaletteColour(6), 0xFFAA5500u) << "the VGA's brown, not dark yellow";
  ExpectGlyph(picture, 0, 0, ' ', PaletteColour(7), PaletteColour(0), false);
}

TEST(PageRendererTest, NinthColumnRepeatsTheEighthOnlyForLineCharacters) {
  TextFrame frame = BlankFrame();
  // Lays out all 256 codes from the top left, 80 to a row: code 200 lands in column 40 of row 2.
  for (int code = 0; code < 256; ++code) PutCell(frame, code % 80, code / 80, code, 0x2F);
  const PagePicture picture = Render(frame);
  for (int code = 0; code < 256; ++code) {
    // The VGA's line graphics range. Elsewhere the ninth column stays background, even for shades
    // and blocks whose eighth column is set.
    const bool line_character = code >= 0xC0 && code <= 0xDF;
    ExpectGlyph(picture, code % 80, code / 80, code, PaletteColour(15), PaletteColour(2),
                line_character);
  }
  // The cases that show it: a horizontal line joins its neighbour, a shade does not.
  const int line_at = 0xC4, shade_at = 0xB1;
  EXPECT_EQ(Dot(picture, line_at % 80, line_at / 80, 8, 7), PaletteColour(15));
  // Guards the next check: if the eighth dot were clear, a clear ninth one would prove nothing.
  ASSERT_TRUE(FontDot(0xB1, 7, 0)) << "the shade's eighth column is set on its first line";
  EXPECT_EQ(Dot(picture, shade_at % 80, shade_at / 80, 8, 0), PaletteColour(2));
}

// Bit 7 of the attribute means blink and not a bright background: 0xCE is colour 14 on 4 like
// 0x4E, but blinking.
TEST(PageRendererTest, BlinkingCharactersLoseTheirForegroundInTheOffPhase) {
  TextFrame frame = BlankFrame();
  PutCell(frame, 10, 5, 'R', 0xCE);  // blinking yellow on red
  PutCell(frame, 11, 5, 'R', 0x4E);  // the same without blink
  const PagePicture on = Render(frame, kAllOn);
  const PagePicture off = Render(frame, kCharactersOff);
  ExpectGlyph(on, 10, 5, 'R', PaletteColour(14), PaletteColour(4), false);
  // With foreground and background both red the helper demands a cell without any visible glyph.
  ExpectGlyph(off, 10, 5, 'R', PaletteColour(4), PaletteColour(4), false);
  ExpectGlyph(off, 11, 5, 'R', PaletteColour(14), PaletteColour(4), false);
}

TEST(PageRendererTest, CursorShapeInTheSixteenLineCell) {
  struct Case {
    uint8_t start, end;
    bool monochrome;
    // No value means that no cursor is drawn.
    std::optional<CursorLines> lines;
  } cases[] = {
      {6, 7, false, CursorLines{13, 14}},   // the colour modes' normal underline
      {12, 13, true, CursorLines{13, 14}},  // mode 7's normal underline
      {7, 7, false, CursorLines{14, 14}},   // a thin one keeps its thickness
      {5, 7, false, CursorLines{12, 14}},
      {0, 7, false, CursorLines{0, 15}},  // the full block
      {0, 13, true, CursorLines{0, 15}},
      {2, 7, false, CursorLines{2, 15}},  // a tall one from the top reaches the bottom
      {4, 7, false, CursorLines{8, 15}},  // the lower half
      {0, 3, false, CursorLines{0, 3}},   // at the top it stays
      {1, 1, false, CursorLines{1, 1}},
      {14, 0, false, std::nullopt},    // start after end: hidden
      {0x26, 7, false, std::nullopt},  // the off bit
      {0x20, 0x1F, true, std::nullopt},
      {0x46, 7, false, CursorLines{13, 14}},  // bits 6 and 7 mean nothing
  };
  for (const Case& c : cases) {
    // The cells are left alone, as the shape is expected to follow from the cursor lines and the
    // adapter alone.
    TextFrame frame;
    frame.cursor_start = c.start;
    frame.cursor_end = c.end;
    frame.monochrome = c.monochrome;
    EXPECT_EQ(CursorLinesOf(frame), c.lines) << int{c.start} << "-" << int{c.end};
  }
}

// The cell's character blinks too (0x9A is colour 10 on 1 with the blink bit), which shows that
// the cursor keeps the foreground colour while the character has lost it.
TEST(PageRendererTest, CursorCoversItsLinesInTheCharactersForegroundAndBlinks) {
  TextFrame frame = BlankFrame();
  PutCell(frame, 40, 12, 'x', 0x9A);  // blinking light green on blue
  frame.cursor_column = 40;
  frame.cursor_row = 12;
  frame.cursor_start = 6;
  frame.cursor_end = 7;
  for (BlinkPhases phases : {kAllOn, BlinkPhases{false, true}}) {
    const PagePicture picture = Render(frame, phases);
    for (int line = 0; line < 16; ++line) {
      for (int x = 0; x < 9; ++x) {
        // The lines that shape 6-7 maps to.
        const bool cursor = line == 13 || line == 14;
        // The x < 8 test must come before FontDot(), which has no ninth column; the cursor itself
        // does cover all nine dots.
        const bool glyph = phases.characters_on && x < 8 && FontDot('x', x, line);
        ASSERT_EQ(Dot(picture, 40, 12, x, line), PaletteColour(cursor || glyph ? 10 : 1))
            << "dot " << x << ", line " << line << (phases.characters_on ? "" : ", blinked off");
      }
    }
  }
  ExpectGlyph(Render(frame, BlinkPhases{true, false}), 40, 12, 'x', PaletteColour(10),
              PaletteColour(1), false);
  frame.cursor_column = 80;  // off the page: no cursor anywhere
  EXPECT_EQ(Render(frame).pixels, Render(frame, kCursorOff).pixels);
}

// The colour bits pick a look here instead of a palette entry: 0x1E, yellow on blue on a colour
// adapter, comes out as bright text on black. The bright bit lifts normal and underlined text to
// white but changes neither reverse nor invisible text.
TEST(PageRendererTest, MonochromeAttributesAsTheMonochromeDisplayShowsThem) {
  const uint32_t black = PaletteColour(0), grey = PaletteColour(7), white = PaletteColour(15);
  struct Case {
    const char* name;
    uint8_t attribute;
    uint32_t foreground, background;
    bool underline;
  } cases[] = {
      {"normal", 0x07, grey, black, false},
      {"bright", 0x0F, white, black, false},
      {"reverse", 0x70, black, grey, false},
      {"reverse, bright bit", 0x78, black, grey, false},
      {"underline", 0x01, grey, black, true},
      {"bright underline", 0x09, white, black, true},
      {"invisible", 0x00, black, black, false},
      {"invisible, bright bit", 0x08, black, black, false},
      {"colour as normal", 0x1E, white, black, false},
  };
  for (const Case& c : cases) {
    TextFrame frame = BlankFrame();
    frame.monochrome = true;
    PutCell(frame, 0, 0, 'A', c.attribute);
    const PagePicture picture = Render(frame);
    // The messages below name just the dot, so the trace adds which attribute failed.
    SCOPED_TRACE(c.name);
    for (int line = 0; line < 15; ++line) {
      for (int x = 0; x < 8; ++x) {
        ASSERT_EQ(Dot(picture, 0, 0, x, line), FontDot('A', x, line) ? c.foreground : c.background)
            << "dot " << x << ", line " << line;
      }
    }
    // The underline runs through the ninth dot as well, joining neighbouring cells. Without it the
    // line must be background, which holds because 'A' has no dots there.
    for (int x = 0; x < 9; ++x) {
      EXPECT_EQ(Dot(picture, 0, 0, x, 15), c.underline ? c.foreground : c.background)
          << "the underline line, dot " << x;
    }
  }
  TextFrame blinking = BlankFrame();
  blinking.monochrome = true;
  // 0x81 is the underline attribute 0x01 with the blink bit.
  PutCell(blinking, 0, 0, '_', 0x81);
  const PagePicture off = Render(blinking, kCharactersOff);
  for (int x = 0; x < 9; ++x) {
    EXPECT_EQ(Dot(off, 0, 0, x, 15), black) << "a blinking underline blinks with its character";
  }
}

}  // namespace
