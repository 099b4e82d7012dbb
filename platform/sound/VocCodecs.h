// The sample codecs of voice data: one byte (or a pair for 16-bit data) in, linear samples out.
// Pure functions over plain state records, shared by the block interpreter and its tests.
#pragma once

#include <cstdint>

enum class VocCodec : uint8_t {
  Pcm8,     // unsigned 8-bit
  Adpcm4,   // Creative 8-bit to 4-bit ADPCM
  Adpcm26,  // Creative 8-bit to 2.6-bit ("3-bit") ADPCM
  Adpcm2,   // Creative 8-bit to 2-bit ADPCM
  Pcm16,    // signed 16-bit, little-endian
  ALaw,
  MuLaw,
  CtAdpcm16,  // Creative 16-bit to 4-bit ADPCM
};

// The card's 8-bit ADPCM decoder: the current 8-bit sample and the step level.
struct AdpcmState {
  uint8_t sample = 128;
  uint8_t level = 0;
};

// The 16-bit to 4-bit ADPCM decoder: predictor and step size.
struct CtAdpcmState {
  int32_t predictor = 0;
  int32_t step = 511;
};

inline bool IsAdpcm8(VocCodec codec) {
  return codec == VocCodec::Adpcm4 || codec == VocCodec::Adpcm26 || codec == VocCodec::Adpcm2;
}

// A byte of these codecs makes several samples, of one channel only: there is no stereo ADPCM.
inline bool IsAdpcm(VocCodec codec) { return IsAdpcm8(codec) || codec == VocCodec::CtAdpcm16; }

// Decodes the codes of one ADPCM byte into `out` (8-bit unsigned samples); returns how many
// (2, 3 or 4).
int DecodeAdpcmByte(VocCodec codec, uint8_t byte, AdpcmState& state, uint8_t out[4]);

// One code of an 8-bit ADPCM codec, as a byte holds it (sign bit and magnitude; the 2.6-bit
// codec's third code shifted left by one), applied to the state; returns the new sample. The
// byte decoder is made of it, and an encoder uses it to try codes.
uint8_t DecodeAdpcmCode(VocCodec codec, uint8_t code, AdpcmState& state);

// The step that a code with `magnitude` moves the sample by at `level`, before the clamp to
// 0..255.
int AdpcmStep(VocCodec codec, int magnitude, int level);

// Decodes both nibbles of one byte, high nibble first.
void DecodeCtAdpcmByte(uint8_t byte, CtAdpcmState& state, int16_t out[2]);

int16_t ALawToLinear(uint8_t code);
int16_t MuLawToLinear(uint8_t code);

inline int16_t Pcm8ToLinear(uint8_t sample) { return static_cast<int16_t>((sample - 128) * 256); }
