/*
 * Builds fixed-width fields, finds characters and formats numbers, using no more than a text's
 * first 255 characters.
 */
#include "picker/TextFields.h"

#include <string>

namespace {

std::string_view Within255(std::string_view text) { return text.substr(0, 255); }

}  // namespace

String255 PadRight(std::string_view text, uint8_t width, char fill) {
  std::string field(width, fill);
  const std::string_view kept = Within255(text).substr(0, width);
  field.replace(0, kept.size(), kept);
  return field;
}

String255 PadLeft(std::string_view text, uint8_t width, char fill) {
  const std::string_view copy = Within255(text);
  // The subtraction below would wrap for a longer text, so PadRight cuts it instead.
  if (copy.size() > width) return PadRight(copy, width, fill);
  std::string field(width, fill);
  field.replace(width - copy.size(), copy.size(), copy);
  return field;
}

uint8_t LastPos(char character, std::string_view text) {
  const std::size_t found = Within255(text).rfind(character);
  return found == std::string_view::npos ? 0 : static_cast<uint8_t>(found + 1);
}

String255 NumStr(int32_t number) { return std::to_string(number); }
