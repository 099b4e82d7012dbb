/*
 * Walks the text from the front one UTF-8 sequence at a time, copying valid non-control sequences
 * whole and putting one question mark for whatever else it meets.
 */
#include "platform/host/VisibleText.h"

#include <cstdint>

namespace {

constexpr char kShownForHidden = '?';

// The length of the valid UTF-8 sequence at the start of `text` (1-4), or 0 when it is none:
// a stray continuation byte, a cut or overlong sequence, a surrogate, or past U+10FFFF.
std::size_t Utf8SequenceLength(std::string_view text, uint32_t& code_point) {
  // Reads the first byte unchecked, so `text` must not be empty; the loop in VisibleText sees to
  // that.
  const auto lead = static_cast<uint8_t>(text[0]);
  std::size_t length = 0;
  uint32_t lowest = 0;
  if (lead < 0x80) {
    code_point = lead;
    return 1;
  }
  if ((lead & 0xE0) == 0xC0) {
    length = 2, lowest = 0x80, code_point = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, lowest = 0x800, code_point = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, lowest = 0x10000, code_point = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    code_point = (code_point << 6) | (next & 0x3F);
  }
  const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
  // C0 AF decodes to 0x2F, below the two-byte floor of 0x80, so it counts as overlong.
  if (code_point < lowest || surrogate || code_point > 0x10FFFF) return 0;
  return length;
}

bool IsControl(uint32_t code_point) {
  return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
}

}  // namespace

std::string VisibleText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  while (!text.empty()) {
    uint32_t code_point = 0;
    const std::size_t length = Utf8SequenceLength(text, code_point);
    if (length == 0 || IsControl(code_point)) {
      shown += kShownForHidden;
      // Invalid input gives up one byte only, so E2 41 shows as "?A"; the control C2 85 goes
      // whole, as one mark.
      text.remove_prefix(length == 0 ? 1 : length);
      continue;
    }
    shown.append(text.substr(0, length));
    text.remove_prefix(length);
  }
  return shown;
}
