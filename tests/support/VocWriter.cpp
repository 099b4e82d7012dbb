/*
 * Generates repeatable test samples and compresses them by trying codes on the decoder itself, so
 * the encoder follows exactly the state that decoding will reach.
 */
#include "VocWriter.h"

#include <cmath>
#include <cstdlib>
#include <random>

#include "platform/sound/VocCodecs.h"

Bytes SineU8(std::size_t samples, double cycles_per_sample, double amplitude) {
  Bytes out(samples);
  for (std::size_t i = 0; i < samples; ++i) {
    // The amplitude must stay at or below 127: 100 gives 28 to 228, but 128 would reach 256 and
    // wrap to 0.
    out[i] = static_cast<uint8_t>(
        std::lround(128 + amplitude * std::sin(2 * M_PI * cycles_per_sample * i)));
  }
  return out;
}

Bytes RandomBytes(std::size_t count, uint32_t seed) {
  std::mt19937 generator(seed);
  Bytes out(count);
  for (auto& byte : out) byte = static_cast<uint8_t>(generator());
  return out;
}

Bytes EncodeAdpcm(uint8_t pack, const Bytes& signal) {
  const VocCodec codec = pack == 1   ? VocCodec::Adpcm4
                         : pack == 2 ? VocCodec::Adpcm26
                                     : VocCodec::Adpcm2;
  const std::size_t per_byte = pack == 1 ? 2 : pack == 2 ? 3 : 4;
  Bytes out{signal.at(0)};
  AdpcmState state{signal[0], 0};
  // Samples that do not fill a last byte are dropped: with pack 2, 9 samples give the reference
  // and two bytes of three, leaving 2 out.
  for (std::size_t at = 1; at + per_byte <= signal.size(); at += per_byte) {
    int best_error = -1;
    uint8_t best_byte = 0;
    for (int byte = 0; byte < 256; ++byte) {
      // Each candidate starts from a copy; only the winner advances `state` below.
      AdpcmState trial = state;
      uint8_t decoded[4];
      DecodeAdpcmByte(codec, static_cast<uint8_t>(byte), trial, decoded);
      int error = 0;
      for (std::size_t i = 0; i < per_byte; ++i) error += std::abs(decoded[i] - signal[at + i]);
      if (best_error < 0 || error < best_error) {
        best_error = error;
        best_byte = static_cast<uint8_t>(byte);
      }
    }
    uint8_t decoded[4];
    DecodeAdpcmByte(codec, best_byte, state, decoded);
    out.push_back(best_byte);
  }
  return out;
}
