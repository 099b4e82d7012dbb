// Linear samples (floats, full scale at -1 and +1) as the voice file's other codecs store them:
// 8-bit unsigned and 16-bit signed PCM, with TPDF dither where the sound has more precision
// than the codec keeps (a sample that lies on a step is kept as it is), and A-law and mu-law, each
// code the one whose decoding by the voice driver's own tables (platform/sound/VocCodecs) is
// nearest. A sample beyond full scale takes the codec's end value; counting such samples is the
// caller's.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Triangular dither of one step's width on each side: the sum of two uniform values of half a
// step. Its own generator with a fixed start, so that a conversion is the same every time.
class TpdfDither {
 public:
  float Next();  // in steps of the codec

 private:
  float Uniform();
  uint32_t state_ = 0x9E3779B9u;
};

// `dither` null: each sample rounded to the nearest step.
std::vector<uint8_t> EncodePcm8(std::span<const float> samples, TpdfDither* dither);
// Little-endian.
std::vector<uint8_t> EncodePcm16(std::span<const float> samples, TpdfDither* dither);
std::vector<uint8_t> EncodeALaw(std::span<const float> samples);
std::vector<uint8_t> EncodeMuLaw(std::span<const float> samples);
