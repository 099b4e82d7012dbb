// The look-ahead ADPCM encoder: what it writes decodes, through the card's own decoder, to the
// input as closely as the codec allows, never leans on the decoder's clamp, and beats the greedy
// choice of each code on its own.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "converter/AdpcmEncoder.h"

namespace {

struct CodecCase {
  const char* name;
  VocCodec codec;
  int code_bits;
};

const CodecCase kCodecs[] = {
    {"FourBit", VocCodec::Adpcm4, 4},
    {"TwoPointSixBit", VocCodec::Adpcm26, 3},
    {"TwoBit", VocCodec::Adpcm2, 2},
};

class AdpcmEncoder : public testing::TestWithParam<CodecCase> {};

std::vector<uint8_t> Decode(VocCodec codec, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out{data.at(0)};
  AdpcmState state{data[0], 0};
  for (std::size_t i = 1; i < data.size(); ++i) {
    uint8_t samples[4];
    const int count = DecodeAdpcmByte(codec, data[i], state, samples);
    out.insert(out.end(), samples, samples + count);
  }
  return out;
}

// A speech-like test sound in 8-bit units: a gliding tone whose loudness comes and goes, with
// noise on it.
std::vector<float> GlidingTone(std::size_t samples) {
  std::mt19937 random(7);
  std::normal_distribution<float> noise(0, 3);
  std::vector<float> out(samples);
  double phase = 0;
  for (std::size_t i = 0; i < samples; ++i) {
    phase += 2 * M_PI * (0.01 + 0.04 * i / samples);
    const double envelope = 0.5 + 0.5 * std::sin(2 * M_PI * i / 3000.0);
    out[i] = static_cast<float>(128 + 90 * envelope * std::sin(phase) + noise(random));
  }
  return out;
}

double SnrDb(const std::vector<float>& target, const std::vector<uint8_t>& decoded) {
  double signal = 0, noise = 0;
  for (std::size_t i = 0; i < target.size(); ++i) {
    signal += (target[i] - 128.0) * (target[i] - 128.0);
    noise += (decoded[i] - target[i]) * (decoded[i] - target[i]);
  }
  return 10 * std::log10(signal / noise);
}

TEST_P(AdpcmEncoder, DecodesToTheInputLengthRoundedUpToAWholeByte) {
  const VocCodec codec = GetParam().codec;
  const int per_byte = AdpcmCodesPerByte(codec);
  for (std::size_t samples : {std::size_t{1}, std::size_t{2}, std::size_t{10}, std::size_t{9000}}) {
    const std::vector<uint8_t> data = EncodeAdpcm(codec, GlidingTone(samples));
    const std::size_t decoded = Decode(codec, data).size();
    EXPECT_EQ(data.size(), AdpcmBytesForSamples(codec, samples)) << samples;
    EXPECT_EQ(decoded, AdpcmSamplesInBytes(codec, data.size())) << samples;
    EXPECT_GE(decoded, samples);
    EXPECT_LT(decoded, samples + per_byte);
  }
}

// Sound that the codec can make exactly (random codes decoded) is found again exactly, across
// the chunks the encoder decides in: the search keeps the path of no error to the end.
TEST_P(AdpcmEncoder, FindsSoundTheCodecMadeExactly) {
  const VocCodec codec = GetParam().codec;
  std::mt19937 random(11);
  std::vector<uint8_t> data{128};
  AdpcmState state{128, 0};
  for (int i = 0; i < 5000; ++i) {
    // Only bytes whose codes stay inside 0..255: the encoder never uses the clamp.
    for (;;) {
      const auto byte = static_cast<uint8_t>(random());
      AdpcmState trial = state;
      uint8_t samples[4];
      const int count = DecodeAdpcmByte(codec, byte, trial, samples);
      bool inside = true;
      for (int k = 0; k < count; ++k) inside &= samples[k] > 0 && samples[k] < 255;
      if (!inside) continue;
      state = trial;
      data.push_back(byte);
      break;
    }
  }
  const std::vector<uint8_t> sound = Decode(codec, data);
  const std::vector<float> target(sound.begin(), sound.end());
  EXPECT_EQ(Decode(codec, EncodeAdpcm(codec, target)), sound);
}

// Where the decoder's state would run past 0 or 255, decoders part (SoX lets it run a step past
// the top); the encoder keeps every code inside, also for sound that pins the ends.
TEST_P(AdpcmEncoder, NeverNeedsTheDecodersClamp) {
  const VocCodec codec = GetParam().codec;
  std::vector<float> target;
  for (int i = 0; i < 3000; ++i) target.push_back((i / 40) % 2 ? 300.0f : -40.0f);
  const std::vector<uint8_t> data = EncodeAdpcm(codec, target);
  const int sign_bit = 1 << (GetParam().code_bits - 1);
  const int per_byte = AdpcmCodesPerByte(codec);
  AdpcmState state{data[0], 0};
  for (std::size_t i = 1; i < data.size(); ++i) {
    for (int slot = 0; slot < per_byte; ++slot) {
      uint8_t code;
      if (codec == VocCodec::Adpcm4)
        code = (data[i] >> (4 - 4 * slot)) & 0x0F;
      else if (codec == VocCodec::Adpcm2)
        code = (data[i] >> (6 - 2 * slot)) & 0x03;
      else
        code = slot < 2 ? (data[i] >> (5 - 3 * slot)) & 0x07 : (data[i] & 0x03) << 1;
      const int step = AdpcmStep(codec, code & (sign_bit - 1), state.level);
      const int moved = (code & sign_bit) ? state.sample - step : state.sample + step;
      ASSERT_GE(moved, 0) << "byte " << i;
      ASSERT_LE(moved, 255) << "byte " << i;
      DecodeAdpcmCode(codec, code, state);
    }
  }
}

TEST_P(AdpcmEncoder, LooksAheadToBeatTheGreedyChoice) {
  const VocCodec codec = GetParam().codec;
  const std::vector<float> target = GlidingTone(20000);
  const double greedy = SnrDb(target, Decode(codec, EncodeAdpcm(codec, target, kGreedyAdpcm)));
  const double searched = SnrDb(target, Decode(codec, EncodeAdpcm(codec, target)));
  RecordProperty("greedy_db", std::to_string(greedy));
  RecordProperty("searched_db", std::to_string(searched));
  EXPECT_GT(searched, greedy + 1.0) << "greedy " << greedy << " dB, searched " << searched;
}

INSTANTIATE_TEST_SUITE_P(Codecs, AdpcmEncoder, testing::ValuesIn(kCodecs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
