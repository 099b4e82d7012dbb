// Code page 437, the PC's character set, and Unicode: what a cell's character looks like on a
// UTF-8 terminal, and which PC character a typed Unicode character stands for.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The glyph the PC shows for `code` (the control range included: 0x01 is a smiling face).
char32_t Cp437ToUnicode(uint8_t code);

// The glyph as UTF-8 for the screen. 0x00 and 0xFF (a no-break space) show as a plain blank.
std::string_view Cp437Glyph(uint8_t code);

// An ASCII look-alike of the glyph, for a terminal that takes no UTF-8: lines and corners of
// frames as - | = +, blocks and shades as # % :, accented letters without their accents.
std::string_view Cp437AsciiGlyph(uint8_t code);

// The PC character for a typed character: ASCII 0x20-0x7E as itself, and the characters of
// code page 437's upper half (0x80-0xFF). Control glyphs are not typed, so they give nothing.
std::optional<uint8_t> UnicodeToCp437(char32_t character);

// Appends the UTF-8 form of `character` (at most 4 bytes) to `out`; returns the bytes written.
int EncodeUtf8(char32_t character, char* out);
