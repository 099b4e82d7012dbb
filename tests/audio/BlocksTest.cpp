// Files of our own for what the common tools do not write or get wrong: silence, markers,
// repeats, rate changes, stereo; each played through the driver and heard through its WAV
// output.
#include <gtest/gtest.h>

#include "AudioTestSupport.h"

namespace {

constexpr uint8_t k10kHz = 156;  // time constant: 1,000,000 / (256 - 156)
constexpr uint8_t k20kHz = 206;

std::vector<int16_t> Heard(const Bytes& samples) {
  std::vector<int16_t> out;
  for (uint8_t s : samples) out.push_back(static_cast<int16_t>((s - 128) * 256));
  return out;
}

std::vector<int16_t> Join(std::initializer_list<std::vector<int16_t>> parts) {
  std::vector<int16_t> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

std::vector<int16_t> Zeros(std::size_t count) { return std::vector<int16_t>(count, 0); }

const Bytes kA = SineU8(100, 0.05);
const Bytes kB = SineU8(80, 0.11, 60);
const Bytes kC = SineU8(60, 0.02, 120);

struct BlocksCase {
  const char* name;
  Bytes file;
  std::vector<int16_t> heard;
  // The driver is asked to break the loop right after it starts, as the Enter command does.
  bool break_at_start = false;
};

void PrintTo(const BlocksCase& c, std::ostream* out) { *out << c.name; }

const BlocksCase kCases[] = {
    {"SilenceAtItsOwnRateBetweenSounds",
     VocFile({SoundBlock(k10kHz, 0, kA), SilenceBlock(49, k10kHz), MoreSoundBlock(kB), EndBlock()}),
     Join({Heard(kA), Zeros(50), Heard(kB)})},
    {"SilenceAtAnotherRateIsResampled",
     VocFile({SoundBlock(k10kHz, 0, kA), SilenceBlock(99, k20kHz), MoreSoundBlock(kB), EndBlock()}),
     Join({Heard(kA), Zeros(50), Heard(kB)})},
    {"TextAndUnknownBlocksAreSkipped",
     VocFile({TextBlock("made by hand"), SoundBlock(k10kHz, 0, kA), Block(0x42, {1, 2, 3, 4, 5}),
              MoreSoundBlock(kB), EndBlock()}),
     Join({Heard(kA), Heard(kB)})},
    {"CountedRepeatPlaysCountPlusOneTimes",
     VocFile({SoundBlock(k10kHz, 0, kA), RepeatBlock(2), MoreSoundBlock(kB), RepeatEndBlock(),
              MoreSoundBlock(kC), EndBlock()}),
     Join({Heard(kA), Heard(kB), Heard(kB), Heard(kB), Heard(kC)})},
    {"BreakBeforeTheRepeatStartsPlaysItOnce",
     VocFile({SoundBlock(k10kHz, 0, kA), RepeatBlock(2), MoreSoundBlock(kB), RepeatEndBlock(),
              MoreSoundBlock(kC), EndBlock()}),
     Join({Heard(kA), Heard(kB), Heard(kC)}), true},
    {"EndlessRepeatEndsAfterTheBreak",
     VocFile({RepeatBlock(0xFFFF), SoundBlock(k10kHz, 0, kA), RepeatEndBlock(),
              SoundBlock(k10kHz, 0, kC), EndBlock()}),
     Join({Heard(kA), Heard(kC)}), true},
    {"NoEndlessRepeatAfterTheBreak",
     VocFile({RepeatBlock(0xFFFF), SoundBlock(k10kHz, 0, kA), RepeatEndBlock(), RepeatBlock(0xFFFF),
              MoreSoundBlock(kB), RepeatEndBlock(), RepeatBlock(1), MoreSoundBlock(kC),
              RepeatEndBlock(), EndBlock()}),
     Join({Heard(kA), Heard(kB), Heard(kC), Heard(kC)}), true},
    {"RepeatOfFFFEIsCountedNotEndless",
     VocFile({RepeatBlock(0xFFFF), SoundBlock(k10kHz, 0, kA), RepeatEndBlock(), RepeatBlock(0xFFFE),
              MoreSoundBlock({200}), RepeatEndBlock(), EndBlock()}),
     Join({Heard(kA), Heard(Bytes(0xFFFF, 200))}), true},
    {"InnerRepeatReplacesTheOuterOne",
     VocFile({RepeatBlock(1), SoundBlock(k10kHz, 0, kA), RepeatBlock(1), MoreSoundBlock(kB),
              RepeatEndBlock(), MoreSoundBlock(kC), RepeatEndBlock(), EndBlock()}),
     Join({Heard(kA), Heard(kB), Heard(kB), Heard(kC)})},
    {"RepeatEndWithoutStartIsSkipped",
     VocFile({SoundBlock(k10kHz, 0, kA), RepeatEndBlock(), MoreSoundBlock(kB), EndBlock()}),
     Join({Heard(kA), Heard(kB)})},
    {"RepeatWithoutEndPlaysOnce", VocFile({RepeatBlock(3), SoundBlock(k10kHz, 0, kA), EndBlock()}),
     Heard(kA)},
    {"EndlessRepeatOfNothingDoesNotHang",
     VocFile({RepeatBlock(0xFFFF), MarkerBlock(5), RepeatEndBlock(), SoundBlock(k10kHz, 0, kA),
              EndBlock()}),
     Heard(kA)},
    {"MarkersAddNoSound",
     VocFile({SoundBlock(k10kHz, 0, kA), MarkerBlock(0x1234), MoreSoundBlock(kB), MarkerBlock(0),
              MoreSoundBlock(kC), EndBlock()}),
     Join({Heard(kA), Heard(kB), Heard(kC)})},
    {"ExtendedBlockOverridesTheSoundBlocksFormat",
     // Its own pack (3) of the type 1 block would be 2-bit ADPCM: the type 8 block says PCM.
     VocFile({ExtendedBlock(65536 - 25600, 0, 0), SoundBlock(k20kHz, 3, kA), EndBlock()}),
     Heard(kA)},
};

class Blocks : public testing::TestWithParam<BlocksCase> {};

TEST_P(Blocks, PlayAsTheirBlocksSay) {
  const BlocksCase& c = GetParam();
  TestDrive dir{"audio"};
  DriverSession session("wav:" + (dir.Root() / "heard.wav").string());
  const GuardedBytes data(Bytes(c.file.begin() + 26, c.file.end()));
  session.Start(data.span());
  if (c.break_at_start) session.Call(12, 0);
  ASSERT_TRUE(session.WaitUntilSilent(10'000)) << "the play did not end";
  session.machine.reset();
  const Wav wav = ReadWav(dir.Root() / "heard.wav");
  EXPECT_EQ(wav.rate_hz, 10000u);
  EXPECT_EQ(wav.channels, 1u);
  EXPECT_EQ(wav.samples, c.heard);
}

INSTANTIATE_TEST_SUITE_P(Files, Blocks, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Blocks, RateChangeIsResampledToTheFirstSoundsRate) {
  const Bytes fast = SineU8(400, 0.01);
  TestDrive dir{"audio"};
  const Wav wav =
      PlayToWav(VocFile({SoundBlock(k10kHz, 0, kA), SoundBlock(k20kHz, 0, fast), EndBlock()}),
                dir.Root() / "heard.wav");
  // At half the rate every second sample of the 20 kHz block is heard; the phase carried over
  // from the first block lands on the odd ones.
  std::vector<int16_t> expected = Heard(kA);
  for (std::size_t i = 1; i < fast.size(); i += 2) expected.push_back(Heard({fast[i]})[0]);
  EXPECT_EQ(wav.rate_hz, 10000u);
  EXPECT_EQ(wav.samples, expected);
}

// A type 9 block may say any rate up to 4.29 GHz: no output renders faster than 192 kHz, and
// the block after a very fast one is heard from its first sample, the resampler's step past the
// fast block being time, not frames of the block after it.
TEST(Blocks, BlockAfterAGigahertzBlockIsHeardWhole) {
  const Bytes slow = SineU8(10000, 0.001);
  TestDrive dir{"audio"};
  const Wav wav = PlayToWav(VocFile({NewSoundBlock(1'000'000'000, 8, 1, 0, SineU8(3000, 0.01)),
                                     NewSoundBlock(192000, 8, 1, 0, slow), EndBlock()}),
                            dir.Root() / "heard.wav");
  EXPECT_EQ(wav.rate_hz, 192000u);
  EXPECT_GE(wav.samples.size(), slow.size()) << "the start of the second block was lost";
  EXPECT_LE(wav.samples.size(), slow.size() + 2);
}

TEST(Blocks, StereoBlocksKeepTheirChannels) {
  const Bytes left = SineU8(200, 0.01), right = SineU8(200, 0.03, 50);
  Bytes interleaved;
  for (std::size_t i = 0; i < left.size(); ++i) {
    interleaved.push_back(left[i]);
    interleaved.push_back(right[i]);
  }
  // 256,000,000 / (2 x (65536 - 53926)) = 11,025 Hz per channel.
  const Bytes type8 = VocFile({ExtendedBlock(53926, 0, 1), SoundBlock(0, 0, interleaved),
                               SoundBlock(165, 0, left), EndBlock()});
  TestDrive dir{"audio"};
  const Wav wav = PlayToWav(type8, dir.Root() / "heard.wav");
  EXPECT_EQ(wav.rate_hz, 11025u);
  ASSERT_EQ(wav.channels, 2u);
  const std::vector<int16_t> stereo = Heard(interleaved);
  ASSERT_GE(wav.samples.size(), stereo.size());
  EXPECT_EQ(std::vector<int16_t>(wav.samples.begin(), wav.samples.begin() + stereo.size()), stereo);
  // The mono block after it is heard on both channels, once the frame that blends into it
  // from the last stereo frame has passed.
  ASSERT_GT(wav.samples.size(), stereo.size() + 2 * 100);
  for (std::size_t i = stereo.size() + 2; i + 1 < wav.samples.size(); i += 2) {
    ASSERT_EQ(wav.samples[i], wav.samples[i + 1]) << "frame " << i / 2;
  }
}

TEST(Blocks, EndlessRepeatPlaysWholePassesUntilTheBreak) {
  TestDrive dir{"audio"};
  const Bytes file = VocFile({RepeatBlock(0xFFFF), SoundBlock(k10kHz, 0, kA), RepeatEndBlock(),
                              SoundBlock(k10kHz, 0, kC), EndBlock()});
  DriverSession session("wav:" + (dir.Root() / "heard.wav").string());
  session.Start(std::span(file).subspan(26));
  EXPECT_FALSE(session.WaitUntilSilent(95)) << "an endless repeat ended by itself";
  session.Call(12, 0);
  ASSERT_TRUE(session.WaitUntilSilent(1000)) << "the break did not end the repeat";
  session.machine.reset();
  const Wav wav = ReadWav(dir.Root() / "heard.wav");
  ASSERT_EQ((wav.samples.size() - kC.size()) % kA.size(), 0u) << "a pass was cut short";
  EXPECT_GE((wav.samples.size() - kC.size()) / kA.size(), 9u);
}

TEST(Blocks, MarkersReachTheStatusWord) {
  const Bytes file = VocFile({SoundBlock(k10kHz, 0, kA), MarkerBlock(0x1234), MoreSoundBlock(kA),
                              MarkerBlock(0), MoreSoundBlock(kA), EndBlock()});
  DriverSession session("null");
  session.Start(std::span(file).subspan(26));
  std::vector<uint16_t> seen;
  ASSERT_TRUE(session.WaitUntilSilent(1000, &seen));
  // Marker 0 is not written: the word keeps the last marker until the play ends.
  EXPECT_EQ(seen, (std::vector<uint16_t>{0xFFFF, 0x1234, 0}));
}

}  // namespace
