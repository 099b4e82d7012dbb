// Fixed-width fields and path pieces: fill a text to a width on either side, find the last
// occurrence of a character, a number in decimal. Every routine takes a copy of its text.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/runtime/CountedString.h"

// Exactly `width` characters, the text at the left; a longer text keeps its first `width`.
String255 PadRight(std::string_view text, uint8_t width, char fill);
// Exactly `width` characters, the text at the right; a longer text also keeps its first
// `width` characters (its end is lost, as with PadRight).
String255 PadLeft(std::string_view text, uint8_t width, char fill);
// 1-based position of the last `character` in the text, 0 when there is none.
uint8_t LastPos(char character, std::string_view text);
String255 NumStr(int32_t number);
