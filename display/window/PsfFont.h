// The window's font: 256 glyphs of 8 x 16 dots in code page 437 order, parsed from a PC Screen
// Font file (PSF version 1 or 2, gzip-compressed or not) as the Linux console uses them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

struct VgaFont {
  static constexpr int kGlyphs = 256;
  static constexpr int kRows = 16;
  // One byte per dot row, top row first; bit 7 is the leftmost dot.
  std::array<std::array<uint8_t, kRows>, kGlyphs> glyphs{};

  bool IsBlank(uint8_t character) const;
};

// The font in `bytes` (the file's contents once uncompressed); `name` names it in errors. A font
// of more than 256 glyphs gives its first 256. Nothing, with `error` set, for anything that is
// not a PSF font of at least 256 glyphs of 8 x 16 dots.
std::optional<VgaFont> ParsePsfFont(std::span<const uint8_t> bytes, const std::string& name,
                                    std::string& error);
