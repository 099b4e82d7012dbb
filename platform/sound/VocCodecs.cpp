#include "platform/sound/VocCodecs.h"

#include <algorithm>

namespace {

struct AdpcmShape {
  uint8_t magnitude_mask;  // the code's bits below its sign bit
  uint8_t sign_bit;
  uint8_t top_level;
  uint8_t rise_magnitude;  // the level rises on a magnitude of at least this
};

uint8_t ApplyAdpcmCode(VocCodec codec, const AdpcmShape& shape, uint8_t code, AdpcmState& state) {
  const int magnitude = code & shape.magnitude_mask;
  const int step = AdpcmStep(codec, magnitude, state.level);
  const int moved = (code & shape.sign_bit) ? state.sample - step : state.sample + step;
  state.sample = static_cast<uint8_t>(std::clamp(moved, 0, 255));
  if (magnitude >= shape.rise_magnitude && state.level < shape.top_level) {
    ++state.level;
  } else if (magnitude == 0 && state.level > 0) {
    --state.level;
  }
  return state.sample;
}

constexpr AdpcmShape kAdpcm4{0x07, 0x08, 3, 5};
constexpr AdpcmShape kAdpcm26{0x03, 0x04, 4, 3};
constexpr AdpcmShape kAdpcm2{0x01, 0x02, 5, 1};

const AdpcmShape& ShapeOf(VocCodec codec) {
  return codec == VocCodec::Adpcm4 ? kAdpcm4 : codec == VocCodec::Adpcm26 ? kAdpcm26 : kAdpcm2;
}

}  // namespace

// The step for magnitude m at level L: m itself at level 0, else (2m + 1) x 2^(L-1); the
// 2.6-bit codec's top level uses 5 x (2m + 1) instead of doubling once more.
int AdpcmStep(VocCodec codec, int magnitude, int level) {
  if (level == 0) return magnitude;
  if (codec == VocCodec::Adpcm26 && level == 4) return 5 * (2 * magnitude + 1);
  return (2 * magnitude + 1) << (level - 1);
}

uint8_t DecodeAdpcmCode(VocCodec codec, uint8_t code, AdpcmState& state) {
  return ApplyAdpcmCode(codec, ShapeOf(codec), code, state);
}

int DecodeAdpcmByte(VocCodec codec, uint8_t byte, AdpcmState& state, uint8_t out[4]) {
  switch (codec) {
    case VocCodec::Adpcm4:
      out[0] = DecodeAdpcmCode(codec, byte >> 4, state);
      out[1] = DecodeAdpcmCode(codec, byte & 0x0F, state);
      return 2;
    case VocCodec::Adpcm26:
      out[0] = DecodeAdpcmCode(codec, byte >> 5, state);
      out[1] = DecodeAdpcmCode(codec, (byte >> 2) & 0x07, state);
      // The third code has only two bits; shifted up, its magnitude can never reach 3.
      out[2] = DecodeAdpcmCode(codec, static_cast<uint8_t>((byte & 0x03) << 1), state);
      return 3;
    case VocCodec::Adpcm2:
      for (int i = 0; i < 4; ++i) {
        out[i] = DecodeAdpcmCode(codec, (byte >> (6 - 2 * i)) & 0x03, state);
      }
      return 4;
    default:
      return 0;
  }
}

namespace {

constexpr int kCtAdaptation[8] = {230, 230, 230, 230, 307, 409, 512, 614};

int16_t ApplyCtNibble(uint8_t nibble, CtAdpcmState& state) {
  const int magnitude = nibble & 0x07;
  const int32_t diff = ((2 * magnitude + 1) * state.step) >> 3;
  // An arithmetic shift, so a negative predictor decays towards minus infinity.
  const int32_t decayed = (state.predictor * 254) >> 8;
  const int32_t moved = (nibble & 0x08) ? decayed - diff : decayed + diff;
  state.predictor = std::clamp<int32_t>(moved, -32768, 32767);
  state.step = std::clamp<int32_t>((state.step * kCtAdaptation[magnitude]) >> 8, 511, 32767);
  return static_cast<int16_t>(state.predictor);
}

}  // namespace

void DecodeCtAdpcmByte(uint8_t byte, CtAdpcmState& state, int16_t out[2]) {
  out[0] = ApplyCtNibble(byte >> 4, state);
  out[1] = ApplyCtNibble(byte & 0x0F, state);
}

// G.711: the code's bits are a sign, a 3-bit segment (exponent) and a 4-bit mantissa; A-law
// inverts every other bit, mu-law all of them.
int16_t ALawToLinear(uint8_t code) {
  code ^= 0x55;
  const int segment = (code >> 4) & 0x07;
  int magnitude = ((code & 0x0F) << 4) + 8;
  if (segment > 0) magnitude = (magnitude + 0x100) << (segment - 1);
  return static_cast<int16_t>((code & 0x80) ? magnitude : -magnitude);
}

int16_t MuLawToLinear(uint8_t code) {
  code = static_cast<uint8_t>(~code);
  constexpr int kBias = 0x84;
  const int magnitude = ((((code & 0x0F) << 3) + kBias) << ((code >> 4) & 0x07)) - kBias;
  return static_cast<int16_t>((code & 0x80) ? -magnitude : magnitude);
}
