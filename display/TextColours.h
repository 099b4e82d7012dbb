// The colours of the PC's text modes: the VGA's 16 palette entries, and what a cell's attribute
// byte makes of them on a colour and on the monochrome display. Every display of the page (the
// terminal's and the window's) takes its colours from here, so that both show the same page.
#pragma once

#include <array>
#include <cstdint>

struct Rgb {
  uint8_t red, green, blue;
};

// The VGA's 16 text colours: DAC levels 0, 21 and 42 (of 63) are 0x00, 0x55 and 0xAA; colour 6
// is brown, not dark yellow.
inline constexpr std::array<Rgb, 16> kVgaPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// PC colour order (blue, green, cyan, red, ...) to ANSI order (red, green, yellow, blue, ...);
// the mapping is its own inverse.
inline constexpr std::array<int, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

// An attribute as palette indices. Bit 7 is blink, not a bright background: the adapters'
// power-on meaning, which the program never changes.
struct CellColours {
  uint8_t foreground = 7;
  uint8_t background = 0;
  bool blink = false;
  bool underline = false;  // only the monochrome display underlines
  bool operator==(const CellColours&) const = default;
};

// The monochrome display knows no colours: attribute 07h is normal, 0Fh bright, 70h reverse,
// 01h underlined, and no foreground with no background is invisible.
constexpr CellColours MonochromeColours(uint8_t attribute) {
  constexpr uint8_t kBlack = 0;
  constexpr uint8_t kLightGrey = 7;
  constexpr uint8_t kWhite = 15;
  CellColours colours;
  colours.blink = (attribute & 0x80) != 0;
  colours.background = kBlack;
  const int foreground = attribute & 0x07;
  const int background = (attribute >> 4) & 0x07;
  if (foreground == 0 && background == 0) {
    colours.foreground = kBlack;
  } else if (foreground == 0 && background == 7) {
    colours.foreground = kBlack;
    colours.background = kLightGrey;
  } else {
    colours.foreground = (attribute & 0x08) != 0 ? kWhite : kLightGrey;
    colours.underline = foreground == 1;
  }
  return colours;
}

constexpr CellColours ColoursOf(uint8_t attribute, bool monochrome) {
  if (monochrome) return MonochromeColours(attribute);
  return CellColours{static_cast<uint8_t>(attribute & 0x0F),
                     static_cast<uint8_t>((attribute >> 4) & 0x07), (attribute & 0x80) != 0, false};
}
