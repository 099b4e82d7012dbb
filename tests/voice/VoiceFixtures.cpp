/*
 * Builds voice files around one sound block of seeded filler bytes, and words the fatal report
 * that tests compare with the console.
 */
#include "VoiceFixtures.h"

#include "support/VocWriter.h"

namespace {

uint8_t Filler(std::size_t offset, uint8_t seed) {
  return static_cast<uint8_t>((offset * 7 + seed * 13) ^ (offset >> 8));
}

}  // namespace

Bytes MakeVoiceFile(std::size_t size, uint8_t rate_byte, uint8_t seed) {
  Bytes samples;
  for (std::size_t offset = 32; offset < size; ++offset) samples.push_back(Filler(offset, seed));
  Bytes file = VocFile({SoundBlock(rate_byte, Filler(31, seed), samples)}, 0x010A);
  // Cuts off whatever follows the samples, and shortens files below 32 bytes.
  file.resize(size);
  return file;
}

std::string FatalReport(const std::string& message) {
  return "The Following Error Has Occurred: " + message +
         "\r\nRemedy and try again.  We apologize for any inconvenience.\r\n";
}
