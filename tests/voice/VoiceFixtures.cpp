#include "VoiceFixtures.h"

#include <algorithm>
#include <cstring>

Bytes MakeVoiceFile(std::size_t size, uint8_t rate_byte, uint8_t seed) {
  static const char kHeader[] = "Creative Voice File\x1a\x1a\x00\x0a\x01\x29\x11";
  Bytes bytes(size);
  std::memcpy(bytes.data(), kHeader, std::min<std::size_t>(size, 26));
  for (std::size_t i = 26; i < size; ++i) {
    bytes[i] = static_cast<uint8_t>((i * 7 + seed * 13) ^ (i >> 8));
  }
  if (size > 30) {
    const std::size_t length = size - 30;  // the block's samples and its two leading bytes
    bytes[26] = 1;
    bytes[27] = static_cast<uint8_t>(length);
    bytes[28] = static_cast<uint8_t>(length >> 8);
    bytes[29] = static_cast<uint8_t>(length >> 16);
    bytes[30] = rate_byte;
  }
  return bytes;
}

std::string FatalReport(const std::string& message) {
  return "The Following Error Has Occurred: " + message +
         "\r\nRemedy and try again.  We apologize for any inconvenience.\r\n";
}
