// The whole real path: the driver plays through SDL's pulseaudio backend into a null sink of a
// PulseAudio server of the test's own, and the sink's recording is what was heard.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "AudioTestSupport.h"
#include "PulseServer.h"

namespace {

constexpr int kRecordRateHz = 48000;
constexpr int kLoud = 8000;

struct LoudPart {
  std::size_t first = 0;
  std::size_t last = 0;
  bool found = false;
};

LoudPart FindLoudPart(const std::vector<int16_t>& samples) {
  LoudPart part;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (std::abs(samples[i]) < kLoud) continue;
    if (!part.found) part.first = i;
    part.found = true;
    part.last = i;
  }
  return part;
}

// Frequency from the zero crossings between the first and last loud sample.
double PitchHz(const std::vector<int16_t>& samples, const LoudPart& part) {
  std::size_t first_crossing = 0, last_crossing = 0;
  int crossings = 0;
  for (std::size_t i = part.first + 1; i <= part.last; ++i) {
    if ((samples[i - 1] < 0) == (samples[i] < 0)) continue;
    if (crossings == 0) first_crossing = i;
    last_crossing = i;
    ++crossings;
  }
  const double seconds = static_cast<double>(last_crossing - first_crossing) / kRecordRateHz;
  return (crossings - 1) / 2.0 / seconds;
}

TEST(RealAudio, PulseSinkHearsTheToneAtItsLengthAndPitch) {
  PulseServer pulse;
  if (!pulse.Running())
    GTEST_SKIP() << "no PulseAudio server could be started: " << pulse.Problem();
  ASSERT_TRUE(pulse.StartRecording(kRecordRateHz)) << "parec did not record the sink's monitor";
  setenv("SDL_AUDIODRIVER", "pulseaudio", 1);

  // One second of 1 kHz at 11,111 Hz (time constant 166).
  const double tone_hz = 1000, rate_hz = 1e6 / (256 - 166);
  const Bytes file = VocFile(
      {SoundBlock(166, 0, SineU8(static_cast<std::size_t>(rate_hz), tone_hz / rate_hz, 110)),
       EndBlock()});
  {
    DriverSession session("sdl", /*real_time=*/true);
    unsetenv("SDL_AUDIODRIVER");
    ASSERT_EQ(session.init_result, 0)
        << (session.DeferredLines().empty() ? "" : session.DeferredLines()[0]);
    session.Start(std::span(file).subspan(26));
    ASSERT_TRUE(session.WaitUntilSilent(5000)) << "the play did not end";
  }
  // The recording runs a little behind the sink: wait until it holds the tone and some of the
  // silence after it.
  std::vector<int16_t> heard;
  LoudPart loud;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    heard = pulse.Recording();
    loud = FindLoudPart(heard);
  } while ((!loud.found || heard.size() < loud.last + kRecordRateHz / 10) &&
           std::chrono::steady_clock::now() < deadline);
  pulse.StopRecording();
  ASSERT_TRUE(loud.found) << "nothing was heard at the sink";
  const double seconds = static_cast<double>(loud.last - loud.first) / kRecordRateHz;
  EXPECT_NEAR(seconds, 1.0, 0.02) << "the tone lasted " << seconds << " s";
  EXPECT_NEAR(PitchHz(heard, loud), tone_hz, tone_hz * 0.01);
}

}  // namespace
