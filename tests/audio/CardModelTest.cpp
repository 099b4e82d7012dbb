// The card models' output stage, measured as a spectrum analyser would: tones through the voice
// stream, their levels and their images read with a windowed single-bin DFT, against the
// analytic model of each card (a zero-order hold at the voice's rate, then a second-order
// Butterworth low-pass; or the SB 16's brick wall; or clean's linear interpolation).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "audio/AudioTestSupport.h"
#include "platform/sound/CardModel.h"
#include "platform/sound/VocStream.h"
#include "support/VocWriter.h"

namespace {

constexpr double kAmplitude = 12000;

// A sine of `tone_hz` at `rate_hz` for `seconds`, as 16-bit samples, starting at `phase`.
Bytes Pcm16Sine(double rate_hz, double tone_hz, double seconds, double phase = 0) {
  Bytes out;
  const auto samples = static_cast<std::size_t>(std::lround(rate_hz * seconds));
  for (std::size_t i = 0; i < samples; ++i) {
    const double value = kAmplitude * std::sin(phase + 2 * M_PI * tone_hz * i / rate_hz);
    PutLe(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(value))), 2);
  }
  return out;
}

Bytes ToneBlock(double rate_hz, double tone_hz, double seconds, double phase = 0) {
  return NewSoundBlock(static_cast<uint32_t>(rate_hz), 16, 1, 0x0004,
                       Pcm16Sine(rate_hz, tone_hz, seconds, phase));
}

std::vector<int16_t> Render(const Bytes& data, CardModel model, double out_rate_hz,
                            uint8_t out_channels = 1) {
  VocStream stream;
  StartVocStream(stream, data, VocFormat{out_rate_hz, out_channels}, model);
  std::vector<int16_t> out;
  std::vector<int16_t> piece(999 * out_channels);  // not a divisor of the stream's chunks
  while (true) {
    const std::size_t frames = RenderVocStream(stream, piece, nullptr, nullptr);
    out.insert(out.end(), piece.begin(), piece.begin() + frames * out_channels);
    if (frames * out_channels < piece.size()) return out;
  }
}

// The level of `hz` in samples [from, from + count) of one channel, in dB against the test
// tone's amplitude (Hann window, one bin).
double LevelDb(const std::vector<int16_t>& out, double rate_hz, double hz, std::size_t from,
               std::size_t count, uint8_t channels = 1, uint8_t channel = 0) {
  std::complex<double> sum;
  double window_sum = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double window = 0.5 - 0.5 * std::cos(2 * M_PI * i / count);
    const double phase = -2 * M_PI * hz * i / rate_hz;
    sum += window * out.at((from + i) * channels + channel) * std::polar(1.0, phase);
    window_sum += window;
  }
  return 20 * std::log10(2 * std::abs(sum) / window_sum / kAmplitude);
}

double Sinc(double x) { return x == 0 ? 1 : std::sin(M_PI * x) / (M_PI * x); }
double Db(double gain) { return 20 * std::log10(gain); }

// What the analytic model says a component of the voice's sound at `hz` comes out at.
double ModelGainDb(CardModel model, double voice_rate_hz, double hz) {
  if (model == CardModel::Clean) return Db(Sinc(hz / voice_rate_hz) * Sinc(hz / voice_rate_hz));
  const double corner = CardLowPassHz(model);
  const double butterworth = 1 / std::sqrt(1 + std::pow(hz / corner, 4));
  return Db(std::abs(Sinc(hz / voice_rate_hz)) * butterworth);
}

struct ToneCase {
  std::string name;
  CardModel model;
  double voice_rate_hz;
  double tone_hz;
  double probe_hz;  // the tone itself, or one of its images
  double tolerance_db;
};

class CardResponse : public testing::TestWithParam<std::tuple<ToneCase, double>> {};

TEST_P(CardResponse, MeetsTheAnalyticModel) {
  const auto& [tone, out_rate_hz] = GetParam();
  const Bytes data = Concat({ToneBlock(tone.voice_rate_hz, tone.tone_hz, 1.0), EndBlock()});
  const std::vector<int16_t> out = Render(data, tone.model, out_rate_hz);
  const auto skip = static_cast<std::size_t>(out_rate_hz / 10);  // the filter settles
  const double level = LevelDb(out, out_rate_hz, tone.probe_hz, skip, out.size() - 2 * skip);
  const double expected = ModelGainDb(tone.model, tone.voice_rate_hz, tone.probe_hz);
  EXPECT_NEAR(level, expected, tone.tolerance_db)
      << tone.name << " at " << out_rate_hz << " Hz: " << tone.probe_hz << " Hz came out at "
      << level << " dB, the model says " << expected << " dB";
}

INSTANTIATE_TEST_SUITE_P(
    ImagesAndCutOffs, CardResponse,
    testing::Combine(testing::Values(ToneCase{"sb1 image", CardModel::Sb1, 8000, 1000, 7000, 3},
                                     ToneCase{"sb2 image", CardModel::Sb2, 8000, 1000, 7000, 3},
                                     ToneCase{"sbpro image", CardModel::SbPro, 8000, 1000, 7000, 3},
                                     ToneCase{"clean image", CardModel::Clean, 8000, 1000, 7000, 3},
                                     ToneCase{"sb1 tone", CardModel::Sb1, 8000, 1000, 1000, 0.5},
                                     ToneCase{"sbpro cut", CardModel::SbPro, 22222, 3000, 3000, 1},
                                     ToneCase{"sb2 cut", CardModel::Sb2, 22222, 6000, 6000, 1}),
                     testing::Values(48000.0, 44100.0)));

// The SB 16 passes the band below half the voice's rate whole and nothing above it.
TEST(CardModel, TheSb16IsABrickWallAtHalfTheVoiceRate) {
  for (const double out_rate_hz : {48000.0, 44100.0}) {
    const Bytes data = Concat({ToneBlock(8000, 1000, 1.0), ToneBlock(8000, 3400, 1.0), EndBlock()});
    const std::vector<int16_t> out = Render(data, CardModel::Sb16, out_rate_hz);
    const auto second = static_cast<std::size_t>(out_rate_hz);
    const std::size_t from = second / 10, count = second * 8 / 10;
    EXPECT_NEAR(LevelDb(out, out_rate_hz, 1000, from, count), 0, 0.2) << out_rate_hz;
    EXPECT_LT(LevelDb(out, out_rate_hz, 7000, from, count), -70) << out_rate_hz;
    EXPECT_NEAR(LevelDb(out, out_rate_hz, 3400, second + from, count), 0, 0.5) << out_rate_hz;
    EXPECT_LT(LevelDb(out, out_rate_hz, 4600, second + from, count), -60) << out_rate_hz;
  }
}

// A voice faster than the output: the wall stands at half the output's rate, so that nothing
// above it folds back into the band.
TEST(CardModel, TheSb16WallFollowsASlowerOutput) {
  const Bytes data =
      Concat({ToneBlock(48000, 1000, 0.5), ToneBlock(48000, 23000, 0.5), EndBlock()});
  const std::vector<int16_t> out = Render(data, CardModel::Sb16, 44100);
  const std::size_t half = 22050, from = 2205, count = 17640;
  EXPECT_NEAR(LevelDb(out, 44100, 1000, from, count), 0, 0.2);
  EXPECT_LT(LevelDb(out, 44100, 44100 - 23000, half + from, count), -60) << "23 kHz folded back";
}

// The hold follows the voice's clock exactly: no model gains or loses time, whatever the rate,
// the DAC's own and faster ones included.
TEST(CardModel, EveryModelKeepsTheVoiceLength) {
  for (const CardModel model :
       {CardModel::Sb1, CardModel::Sb2, CardModel::SbPro, CardModel::Sb16, CardModel::Clean}) {
    for (const double rate_hz : {4000.0, 8000.0, 11111.0, 22222.0, 45454.0, 62500.0}) {
      const Bytes data = Concat({ToneBlock(rate_hz, 440, 2.0), EndBlock()});
      const std::vector<int16_t> out = Render(data, model, 48000);
      EXPECT_NEAR(static_cast<double>(out.size()), 96000, 2)
          << CardModelName(model) << " at " << rate_hz << " Hz";
    }
  }
}

// A tone that goes on across a change of rate comes out without a click: no step at the
// change is larger than the tone's own steps. (Clean's linear resampler takes the gap between
// the two blocks' samples at the new rate's period, 35 us short here, a step of its own.)
TEST(CardModel, ARateChangeKeepsTheFilterGoing) {
  const double first_seconds = 0.25;
  const double phase = 2 * M_PI * 500 * first_seconds;
  const Bytes data = Concat({ToneBlock(8000, 500, first_seconds),
                             ToneBlock(11111, 500, first_seconds, phase), EndBlock()});
  for (const CardModel model :
       {CardModel::Sb1, CardModel::Sb2, CardModel::SbPro, CardModel::Sb16}) {
    const std::vector<int16_t> out = Render(data, model, 48000);
    auto largest_step = [&](std::size_t from, std::size_t to) {
      int largest = 0;
      for (std::size_t i = from; i < to; ++i)
        largest = std::max(largest, std::abs(out[i] - out[i - 1]));
      return largest;
    };
    const auto change = static_cast<std::size_t>(48000 * first_seconds);
    const int steady = largest_step(change / 2, change - 480);
    const int at_change = largest_step(change - 480, change + 480);
    EXPECT_LE(at_change, steady * 11 / 10 + 16)
        << CardModelName(model) << ": a step of " << at_change << " at the change, " << steady
        << " before it";
  }
}

// A filter ringing into silence is flushed to zero rather than left to decay into denormals,
// which cost many times the arithmetic of normal numbers on most CPUs.
TEST(CardModel, SilenceLeavesTheFilterAtZero) {
  const Bytes data = Concat({ToneBlock(8000, 1000, 0.1), SilenceBlock(30000, 131), EndBlock()});
  for (const CardModel model : {CardModel::Sb1, CardModel::Sb2, CardModel::SbPro}) {
    VocStream stream;
    StartVocStream(stream, data, VocFormat{48000, 2}, model);
    std::vector<int16_t> out(2 * 48000);
    ASSERT_EQ(RenderVocStream(stream, out, nullptr, nullptr), 48000u);
    for (const double state : {stream.card.low_pass.z1[0], stream.card.low_pass.z2[0],
                               stream.card.low_pass.z1[1], stream.card.low_pass.z2[1]}) {
      EXPECT_EQ(state, 0.0) << CardModelName(model);
    }
  }
}

// Clean is no card: at the voice's own rate the decoded samples come through untouched, where
// every model changes them.
TEST(CardModel, CleanHandsTheDecodedSamplesThrough) {
  const Bytes samples = RandomBytes(20000, 7);
  const Bytes data = Concat({SoundBlock(131, 0, samples), EndBlock()});
  const std::vector<int16_t> clean = Render(data, CardModel::Clean, 8000);
  ASSERT_EQ(clean.size(), samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    ASSERT_EQ(clean[i], (samples[i] - 128) * 256) << "sample " << i;
  }
  EXPECT_NE(Render(data, CardModel::Sb2, 8000), clean);
}

// Stereo voices keep their channels apart through the card.
TEST(CardModel, StereoChannelsStayApart) {
  Bytes samples;
  const Bytes left = Pcm16Sine(22050, 1000, 0.5);
  for (std::size_t i = 0; i + 1 < left.size(); i += 2) {
    samples.insert(samples.end(), {left[i], left[i + 1], 0, 0});
  }
  const Bytes data = Concat({NewSoundBlock(22050, 16, 2, 0x0004, samples), EndBlock()});
  for (const CardModel model : {CardModel::SbPro, CardModel::Sb16}) {
    const std::vector<int16_t> out = Render(data, model, 48000, 2);
    EXPECT_GT(LevelDb(out, 48000, 1000, 4800, 14400, 2, 0), -3) << CardModelName(model);
    EXPECT_LT(LevelDb(out, 48000, 1000, 4800, 14400, 2, 1), -90) << CardModelName(model);
  }
}

// The voice card plays through the machine's card, and a WAV file of it is a recording of the
// card at a rate that holds its images, not the voice's own.
TEST(CardModel, TheVoiceCardRecordsItsModelAt48kHz) {
  const TestDrive dir("card");
  const Bytes data = Concat({ToneBlock(8000, 1000, 0.5), EndBlock()});
  MachineConfig config = TestMachine::DefaultConfig();
  config.audio = "wav:" + (dir.Root() / "heard.wav").string();
  config.card = CardModel::Sb1;
  {
    DriverSession session(config, false);
    ASSERT_EQ(session.init_result, 0);
    const GuardedBytes guarded(data);
    session.Start(guarded.span());
    ASSERT_TRUE(session.WaitUntilSilent(60'000));
  }
  const Wav heard = ReadWav(dir.Root() / "heard.wav");
  EXPECT_EQ(heard.rate_hz, 48000u);
  EXPECT_EQ(heard.samples, Render(data, CardModel::Sb1, 48000, heard.channels));
}

TEST(CardModel, NamesRoundTrip) {
  for (const std::string name : {"clean", "sb1", "sb2", "sbpro", "sb16"}) {
    const auto model = CardModelNamed(name);
    ASSERT_TRUE(model.has_value()) << name;
    EXPECT_EQ(CardModelName(*model), name);
  }
  EXPECT_FALSE(CardModelNamed("sb32").has_value());
  EXPECT_EQ(CardPlayRate(CardModel::Clean, 8000), 8000);
  EXPECT_EQ(CardPlayRate(CardModel::Sb1, 8000), 48000);
}

}  // namespace
