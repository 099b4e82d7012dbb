// The card's ADPCM decoder where the reference tools do not reach: the edges of its range and
// the level rules of each codec.
#include <gtest/gtest.h>

#include <vector>

#include "platform/sound/VocCodecs.h"

namespace {

struct AdpcmCase {
  const char* name;
  VocCodec codec;
  AdpcmState start;
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> samples;  // every code's sample, in order
  uint8_t level_after;
};

const AdpcmCase kAdpcmCases[] = {
    // 250 + 7 clamps at 255 and stays there: the state never holds 256.
    {"FourBitClampsAtTheTop", VocCodec::Adpcm4, {250, 0}, {0x77, 0xF0}, {255, 255, 225, 229}, 2},
    {"FourBitClampsAtTheBottom", VocCodec::Adpcm4, {3, 0}, {0xFF}, {0, 0}, 2},
    // Magnitudes 5 and up raise the level, 0 lowers it; level 3 is the top.
    {"FourBitLevelsRiseToThree", VocCodec::Adpcm4, {0, 0}, {0x55, 0x55}, {5, 16, 38, 82}, 3},
    // Magnitude 4, one short of the rise, keeps the level.
    {"FourBitMagnitudeFourKeepsTheLevel", VocCodec::Adpcm4, {100, 1}, {0x44}, {109, 118}, 1},
    // Level 4 of the 2.6-bit codec steps 5 x (2m + 1); its third code never raises the level.
    {"TwoSixTopLevel", VocCodec::Adpcm26, {0, 3}, {0x6C, 0x63}, {28, 63, 68, 96, 101, 81}, 3},
    // The third code's two bits, shifted up: sign set, magnitude 2.
    {"TwoSixThirdCode", VocCodec::Adpcm26, {100, 0}, {0x03}, {100, 100, 98}, 0},
    {"TwoBitLevelsUpToFive",
     VocCodec::Adpcm2,
     {0, 4},
     {0x55, 0x00},
     {24, 72, 120, 168, 184, 192, 196, 198},
     1},
};

class AdpcmDecoder : public testing::TestWithParam<AdpcmCase> {};

TEST_P(AdpcmDecoder, FollowsTheCardsModel) {
  const AdpcmCase& c = GetParam();
  AdpcmState state = c.start;
  std::vector<uint8_t> samples;
  for (uint8_t byte : c.bytes) {
    uint8_t out[4];
    const int count = DecodeAdpcmByte(c.codec, byte, state, out);
    samples.insert(samples.end(), out, out + count);
  }
  EXPECT_EQ(samples, c.samples);
  EXPECT_EQ(state.level, c.level_after);
}

INSTANTIATE_TEST_SUITE_P(Codes, AdpcmDecoder, testing::ValuesIn(kAdpcmCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(G711, KnownCodesDecodeToTheStandardValues) {
  EXPECT_EQ(ALawToLinear(0xD5), 8);
  EXPECT_EQ(ALawToLinear(0x55), -8);
  EXPECT_EQ(ALawToLinear(0xAA), 32256);
  EXPECT_EQ(MuLawToLinear(0xFF), 0);
  EXPECT_EQ(MuLawToLinear(0x80), 32124);
  EXPECT_EQ(MuLawToLinear(0x00), -32124);
}

}  // namespace
