// The PCM and companding encoders, and the voice file layout: which block form a codec, rate and
// channel count get, and the bytes of the header and blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "converter/PcmEncoders.h"
#include "converter/VocLayout.h"
#include "platform/sound/VocBlocks.h"

namespace {

// Two loud tones together, peaking at 0.9 of full scale.
std::vector<float> LoudTwoTone(std::size_t samples, double rate_hz) {
  std::vector<float> out(samples);
  for (std::size_t i = 0; i < samples; ++i) {
    const double t = i / rate_hz;
    out[i] = static_cast<float>(0.45 * std::sin(2 * M_PI * 440 * t) +
                                0.45 * std::sin(2 * M_PI * 1250 * t));
  }
  return out;
}

// `decoded` must be at least as long as `sound`, since its index is not checked. The sums are kept
// in double, so that tens of thousands of tiny squares are not lost to float rounding.
double SnrDb(const std::vector<float>& sound, const std::vector<float>& decoded) {
  double signal = 0, noise = 0;
  for (std::size_t i = 0; i < sound.size(); ++i) {
    signal += sound[i] * sound[i];
    noise += (decoded[i] - sound[i]) * (decoded[i] - sound[i]);
  }
  return 10 * std::log10(signal / noise);
}

TEST(PcmEncoders, DitheredEightBitsKeepTheFloorOfEightBits) {
  const std::vector<float> sound = LoudTwoTone(40000, 22050);
  TpdfDither dither;
  const std::vector<uint8_t> codes = EncodePcm8(sound, &dither);
  std::vector<float> decoded;
  // The decoder returns values on the 16-bit scale, hence the division by 32768 rather than 128.
  for (const uint8_t code : codes) decoded.push_back(Pcm8ToLinear(code) / 32768.0f);
  // Rounding alone to steps of 1/128 would leave about 46 dB on this sound, whose mean square is
  // about 0.2025. The lower limit leaves room for the noise that the dither adds.
  EXPECT_GE(SnrDb(sound, decoded), 36.0);
}

TEST(PcmEncoders, DitherKeepsWhatIsSmallerThanAStep) {
  // A tone of a quarter step: rounding alone loses it; with dither its mean survives.
  std::vector<float> sound(20000, 0.25f / 128);
  TpdfDither dither;
  double sum = 0;
  // The distance from 128 counts steps, so the mean of the codes can be compared with the quarter
  // step that went in. One code alone says nothing; the mean of 20,000 does.
  for (const uint8_t code : EncodePcm8(sound, &dither)) sum += code - 128;
  EXPECT_NEAR(sum / sound.size(), 0.25, 0.03);
  // A null dither means plain rounding, which takes a quarter step to silence every time.
  for (const uint8_t code : EncodePcm8(sound, nullptr)) ASSERT_EQ(code, 128);
}

// Samples on a step lose nothing: silence stays silent, and 8-bit sound is kept exactly.
TEST(PcmEncoders, DitherLeavesWhatLiesOnAStep) {
  std::vector<float> sound(1000, 0.0f);
  // Each of the 256 codes as its exact value; a division by 128 loses nothing in float, so these
  // samples lie exactly on their steps.
  for (int i = 0; i < 256; ++i) sound.push_back((i - 128) / 128.0f);
  TpdfDither dither;
  const std::vector<uint8_t> codes = EncodePcm8(sound, &dither);
  for (std::size_t i = 0; i < 1000; ++i) ASSERT_EQ(codes[i], 128) << i;
  for (int i = 0; i < 256; ++i) ASSERT_EQ(codes[1000 + i], i);
  // The same dither goes on from the state the 8-bit run left, and silence must still stay silent.
  // In 16 bits silence is 0, not 128, and takes two bytes a sample.
  const std::vector<uint8_t> wide = EncodePcm16(std::vector<float>(100, 0.0f), &dither);
  EXPECT_EQ(wide, std::vector<uint8_t>(200, 0));
}

TEST(PcmEncoders, SixteenBitsKeepEightyDecibels) {
  const std::vector<float> sound = LoudTwoTone(40000, 22050);
  TpdfDither dither;
  const std::vector<uint8_t> bytes = EncodePcm16(sound, &dither);
  std::vector<float> decoded;
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    decoded.push_back(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8) / 32768.0f);
  }
  // Rounding alone to 16 bits would leave about 94 dB here, so the limit allows for dither but not
  // for the loss of several bits.
  EXPECT_GE(SnrDb(sound, decoded), 80.0);
}

TEST(PcmEncoders, BeyondFullScaleTakesTheEndValues) {
  // 1.0 would be code 256 in 8 bits and 32768 in 16, each one too many, so it takes the same end
  // value as 1.5. -1.0 is the lowest code exactly. The 16-bit values below are written low byte
  // first.
  const std::vector<float> sound{1.5f, -1.5f, 1.0f, -1.0f};
  EXPECT_EQ(EncodePcm8(sound, nullptr), (std::vector<uint8_t>{255, 0, 255, 0}));
  EXPECT_EQ(EncodePcm16(sound, nullptr),
            (std::vector<uint8_t>{0xFF, 0x7F, 0x00, 0x80, 0xFF, 0x7F, 0x00, 0x80}));
}

// Every code's own value is encoded back to a code of that value, and a value between two
// codes to the nearer.
TEST(PcmEncoders, CompandingTakesTheNearestCodeOfTheDecoder) {
  struct Companding {
    int16_t (*decode)(uint8_t);
    std::vector<uint8_t> (*encode)(std::span<const float>);
  };
  for (const Companding& c :
       {Companding{ALawToLinear, EncodeALaw}, Companding{MuLawToLinear, EncodeMuLaw}}) {
    std::vector<float> values;
    for (int code = 0; code < 256; ++code) {
      values.push_back(c.decode(static_cast<uint8_t>(code)) / 32768.0f);
    }
    const std::vector<uint8_t> codes = c.encode(values);
    for (int code = 0; code < 256; ++code) {
      // Compares values, not codes, because two codes can stand for one value: mu-law has a
      // positive and a negative zero, and the encoder may return either.
      ASSERT_EQ(c.decode(codes[code]), c.decode(static_cast<uint8_t>(code))) << code;
    }
    // Steps of 7 make 9,363 values, each held against all 256 codes. As 7 is odd, the values do
    // not keep falling on the same places within the power-of-two segments.
    for (int value = -32768; value < 32768; value += 7) {
      const float sample = value / 32768.0f;
      const int got = c.decode(c.encode(std::span(&sample, 1))[0]);
      for (int code = 0; code < 256; ++code) {
        // Less or equal, so a value midway between two codes may go to either.
        ASSERT_LE(std::abs(got - value), std::abs(c.decode(static_cast<uint8_t>(code)) - value))
            << value;
      }
    }
  }
}

// `rate_hz` is what is asked for and `written_rate_hz` what the chosen block can say; they differ
// where a time constant stands in for the rate. Version 0x010A is 1.10 and 0x0114 is 1.20, which
// the block with the rate in hertz needs.
struct LayoutCase {
  const char* name;
  VocCodec codec;
  double rate_hz;
  int channels;
  VocLayout::Form form;
  double written_rate_hz;
  uint16_t version;
};

const LayoutCase kLayouts[] = {
    // 1,000,000 / (256 - 131) is exactly 8000.
    {"U8At8000", VocCodec::Pcm8, 8000, 1, VocLayout::Form::Sound, 8000, 0x010A},
    // 11,111.1 Hz is 0.0001% from 11,111: type 1.
    {"Adpcm4At11111", VocCodec::Adpcm4, 11111, 1, VocLayout::Form::Sound, 1e6 / 90, 0x010A},
    // The nearest time constants give 21,739 and 22,222 Hz, 0.8% away: the rate in hertz.
    {"U8At22050", VocCodec::Pcm8, 22050, 1, VocLayout::Form::NewSound, 22050, 0x0114},
    // 11,025 Hz: the nearest time constant, 165, gives 10,989 Hz, 0.33% off.
    {"Adpcm2At11025", VocCodec::Adpcm2, 11025, 1, VocLayout::Form::NewSound, 11025, 0x0114},
    {"StereoU8At22050", VocCodec::Pcm8, 22050, 2, VocLayout::Form::ExtendedSound,
     256e6 / (2 * (65536 - 59731)), 0x010A},
    // Below 3,906 Hz no time constant exists.
    {"U8At3000", VocCodec::Pcm8, 3000, 1, VocLayout::Form::NewSound, 3000, 0x0114},
    {"S16At8000", VocCodec::Pcm16, 8000, 1, VocLayout::Form::NewSound, 8000, 0x0114},
    {"StereoALaw", VocCodec::ALaw, 8000, 2, VocLayout::Form::NewSound, 8000, 0x0114},
    {"MuLaw", VocCodec::MuLaw, 44100, 1, VocLayout::Form::NewSound, 44100, 0x0114},
};

class Layout : public testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, TakesTheBlockFormThatHoldsTheRate) {
  const LayoutCase& c = GetParam();
  std::string error;
  const auto layout = ChooseVocLayout(c.codec, c.rate_hz, c.channels, error);
  ASSERT_TRUE(layout) << error;
  EXPECT_EQ(layout->form, c.form);
  EXPECT_NEAR(layout->rate_hz, c.written_rate_hz, 0.01);
  EXPECT_LE(std::abs(layout->rate_hz - c.rate_hz), 0.003 * c.rate_hz);
  EXPECT_EQ(layout->Version(), c.version);

  // The blocks say the same rate as the layout, read back by the driver's own block reader.
  const std::vector<uint8_t> file =
      AssembleVocFile(*layout, std::vector<uint8_t>(10, 128), std::nullopt);
  EXPECT_EQ(file[22] | file[23] << 8, c.version);
  // The header repeats the version as a check word, 0x1233 less the version: 0x1129 for 1.10 and
  // 0x111F for 1.20.
  EXPECT_EQ(file[24] | file[25] << 8, (0x1233 - c.version) & 0xFFFF);
  const auto data = std::span(file).subspan(26);
  // Block positions count from the end of the 26-byte header, so 0 is the first block.
  const VocBlock first = ReadVocBlock(data, 0);
  switch (c.form) {
    case VocLayout::Form::Sound:
      EXPECT_EQ(first.type, 1);
      EXPECT_DOUBLE_EQ(VocTimeConstantRate(first.time_constant), layout->rate_hz);
      EXPECT_EQ(VocPackCodec(first.pack), c.codec);
      break;
    case VocLayout::Form::ExtendedSound:
      EXPECT_EQ(first.type, 8);
      EXPECT_EQ(first.mode, 1);
      // The extended time constant counts both channels: 59731 gives 256,000,000 / (2 x 5,805),
      // about 22,050 Hz. Leaving out the channel count would double the rate.
      EXPECT_DOUBLE_EQ(VocExtendedRate(first.extended_time_constant, 2), layout->rate_hz);
      // A type 8 block holds only the format; the sound itself must follow in a type 1 block.
      EXPECT_EQ(ReadVocBlock(data, first.body_end).type, 1);
      break;
    case VocLayout::Form::NewSound:
      EXPECT_EQ(first.type, 9);
      EXPECT_EQ(first.rate_hz, c.written_rate_hz);
      EXPECT_EQ(first.channels, c.channels);
      EXPECT_EQ(VocFormatCodec(first.format), c.codec);
      break;
  }
  EXPECT_EQ(file.back(), 0);
}

// These cases run under the name Forms/Layout, apart from the plain Layout tests below.
INSTANTIATE_TEST_SUITE_P(Forms, Layout, testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Layout, RefusesWhatTheFormatCannotHold) {
  std::string error;
  for (const VocCodec codec : {VocCodec::Adpcm4, VocCodec::Adpcm26, VocCodec::Adpcm2}) {
    EXPECT_FALSE(ChooseVocLayout(codec, 8000, 2, error));
    EXPECT_EQ(error, "ADPCM holds one channel only: add --mono, or choose another codec");
  }
  EXPECT_FALSE(ChooseVocLayout(VocCodec::Pcm8, 8000, 3, error));
  EXPECT_EQ(error, "a voice file holds one or two channels, not 3");
  EXPECT_FALSE(ChooseVocLayout(VocCodec::Pcm8, 0, 1, error));
}

// A block holds at most 2^24 - 1 bytes after its head, fields included: a whole number of
// frames, the first in the sound block, the rest in type 2 blocks.
TEST(Layout, BlocksHoldWhatTheirLengthCounts) {
  struct Limit {
    VocCodec codec;
    double rate_hz;
    int channels;
    std::size_t first, more;
  };
  // Type 1 spends 2 bytes on fields and type 9 spends 12, so the first block has 0xFFFFFD or
  // 0xFFFFF3 bytes left, cut down to whole frames. For 16-bit stereo, four bytes a frame, 0xFFFFF3
  // becomes 0xFFFFF0. Type 2 has no fields, so only the frame size lowers its limit.
  const Limit kLimits[] = {
      {VocCodec::Pcm8, 8000, 1, 0xFFFFFD, 0xFFFFFF},
      {VocCodec::Pcm8, 22050, 2, 0xFFFFFC, 0xFFFFFE},
      {VocCodec::Pcm16, 22050, 2, 0xFFFFF0, 0xFFFFFC},
      {VocCodec::Pcm16, 22050, 1, 0xFFFFF2, 0xFFFFFE},
      {VocCodec::Adpcm4, 8000, 1, 0xFFFFFD, 0xFFFFFF},
      {VocCodec::Adpcm26, 22050, 1, 0xFFFFF3, 0xFFFFFF},
      {VocCodec::ALaw, 22050, 2, 0xFFFFF2, 0xFFFFFE},
  };
  for (const Limit& limit : kLimits) {
    std::string error;
    const auto layout = ChooseVocLayout(limit.codec, limit.rate_hz, limit.channels, error);
    EXPECT_EQ(layout->first_block_bytes, limit.first) << static_cast<int>(limit.codec);
    EXPECT_EQ(layout->more_block_bytes, limit.more) << static_cast<int>(limit.codec);
  }
}

TEST(Layout, ALongSoundGoesOnInTypeTwoBlocks) {
  std::string error;
  const auto layout = ChooseVocLayout(VocCodec::Pcm16, 8000, 2, error, 100);
  // The last argument above limits a block's body to 100 bytes. The type 9 fields take 12, leaving
  // 88, which is 22 whole frames; the other 212 bytes go into type 2 blocks as 100, 100 and 12.
  EXPECT_EQ(VocBlockSizes(*layout, 300), (std::vector<std::size_t>{88, 100, 100, 12}));
  std::vector<uint8_t> sound(300);
  for (std::size_t i = 0; i < sound.size(); ++i) sound[i] = static_cast<uint8_t>(i);
  const std::vector<uint8_t> file = AssembleVocFile(*layout, sound, std::nullopt);
  const auto data = std::span(file).subspan(26);
  std::vector<uint8_t> types, joined;
  // Walks the file as a reader does, each block starting where the last one's body ends. The only
  // way out is the end block, type 0.
  for (std::size_t at = 0;;) {
    const VocBlock block = ReadVocBlock(data, at);
    types.push_back(block.type);
    if (block.type == 0) break;
    // `sound_begin` lies past the block's own fields, so the joined bytes are sound alone and can
    // be compared with the input.
    joined.insert(joined.end(), data.begin() + block.sound_begin, data.begin() + block.body_end);
    at = block.body_end;
  }
  EXPECT_EQ(types, (std::vector<uint8_t>{9, 2, 2, 2, 0}));
  EXPECT_EQ(joined, sound);
}

TEST(Layout, TextBlockComesFirst) {
  std::string error;
  const auto layout = ChooseVocLayout(VocCodec::Pcm8, 8000, 1, error);
  const std::vector<uint8_t> file =
      AssembleVocFile(*layout, std::vector<uint8_t>{1, 2, 3}, "tone.wav");
  const VocBlock text = ReadVocBlock(std::span(file).subspan(26), 0);
  EXPECT_EQ(text.type, 5);
  const auto body = text.Body(std::span(file).subspan(26));
  // The body includes the closing zero. The length 9 is given because a string built from the
  // literal alone would stop before it.
  EXPECT_EQ(std::string(body.begin(), body.end()), std::string("tone.wav\0", 9));
}

}  // namespace
