// The whole real path: the driver plays through SDL's pulseaudio backend into a null sink of a
// PulseAudio server of the test's own, and the sink's recording is what was heard. The server
// is also stopped, killed and started again under a play, as a user's sound server may be.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "AudioTestSupport.h"
#include "PulseServer.h"
#include "platform/host/audio/AudioOutput.h"

namespace {

constexpr int kRecordRateHz = 48000;
constexpr int kLoud = 8000;
constexpr double kToneHz = 1000;
constexpr uint8_t k11kHz = 166;  // time constant: 1,000,000 / (256 - 166) = 11,111 Hz
constexpr double kRateHz = 1e6 / (256 - 166);

struct LoudPart {
  std::size_t first = 0;
  std::size_t last = 0;
  bool found = false;
  double Seconds() const { return static_cast<double>(last - first) / kRecordRateHz; }
};

LoudPart FindLoudPart(const std::vector<int16_t>& samples, std::size_t from = 0) {
  LoudPart part;
  for (std::size_t i = from; i < samples.size(); ++i) {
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

Bytes ToneFile(double seconds) {
  return VocFile(
      {SoundBlock(k11kHz, 0,
                  SineU8(static_cast<std::size_t>(seconds * kRateHz), kToneHz / kRateHz, 110)),
       EndBlock()});
}

std::span<const uint8_t> VoiceData(const Bytes& file) { return std::span(file).subspan(26); }

bool AnyLineHas(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

std::string AllLines(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

class RealAudio : public testing::Test {
 protected:
  void SetUp() override {
    if (!pulse_.Running()) GTEST_SKIP() << "no PulseAudio server: " << pulse_.Problem();
    ASSERT_TRUE(pulse_.StartRecording(kRecordRateHz)) << "parec did not record the monitor";
  }

  MachineConfig SdlConfig() const {
    MachineConfig config = TestMachine::DefaultConfig();
    config.audio = "sdl";
    return config;
  }

  // The recording runs a little behind the sink: waits until it holds a tone after `from`
  // and some of the silence after that.
  LoudPart HeardSince(std::size_t from, std::vector<int16_t>* recording = nullptr) {
    std::vector<int16_t> heard;
    LoudPart loud;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    do {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      heard = pulse_.Recording();
      loud = FindLoudPart(heard, from);
    } while ((!loud.found || heard.size() < loud.last + kRecordRateHz / 10) &&
             std::chrono::steady_clock::now() < deadline);
    if (recording != nullptr) *recording = std::move(heard);
    return loud;
  }

  PulseServer pulse_;
  ScopedEnvironment environment_{{"SDL_AUDIODRIVER", "pulseaudio"}};
};

TEST_F(RealAudio, SinkHearsTheToneAtItsLengthAndPitch) {
  const Bytes file = ToneFile(1);
  {
    DriverSession session(SdlConfig(), /*real_time=*/true);
    ASSERT_EQ(session.init_result, 0) << AllLines(session.DeferredLines());
    session.Start(VoiceData(file));
    ASSERT_TRUE(session.WaitUntilSilent(5000)) << "the play did not end";
  }
  std::vector<int16_t> heard;
  const LoudPart loud = HeardSince(0, &heard);
  ASSERT_TRUE(loud.found) << "nothing was heard at the sink";
  EXPECT_NEAR(loud.Seconds(), 1.0, 0.02) << "the tone lasted " << loud.Seconds() << " s";
  EXPECT_NEAR(PitchHz(heard, loud), kToneHz, kToneHz * 0.01);
}

// The device is opened for each play, so nothing queued ahead holds its first sample back: a
// device left open between plays had up to two periods of silence in front of it (28-75 ms).
// The recording lags the sink by its own latency (10 ms), which counts here against the play.
TEST_F(RealAudio, EachPlayStartsAtOnceAfterASilence) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer slows every thread several times: the start's timing means nothing";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  GTEST_SKIP() << "a sanitizer slows every thread several times: the start's timing means nothing";
#endif
#endif
  const Bytes file = ToneFile(0.2);
  DriverSession session(SdlConfig(), /*real_time=*/true);
  ASSERT_EQ(session.init_result, 0) << AllLines(session.DeferredLines());
  std::vector<double> start_ms;
  for (int play = 0; play < 5; ++play) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::size_t recorded = pulse_.Recording().size();
    session.Start(VoiceData(file));
    ASSERT_TRUE(session.WaitUntilSilent(5000)) << "play " << play << " did not end";
    const LoudPart loud = HeardSince(recorded);
    ASSERT_TRUE(loud.found) << "play " << play << " was not heard";
    start_ms.push_back(1000.0 * static_cast<double>(loud.first - recorded) / kRecordRateHz);
  }
  std::sort(start_ms.begin(), start_ms.end());
  EXPECT_LT(start_ms[2], 30) << "median start-output to first sample at the sink, in ms";
}

TEST_F(RealAudio, DevicesAreTheServersSinksAndANameNoneHasIsTold) {
  std::string error;
  const std::vector<std::string> devices = ListAudioDevices(error);
  EXPECT_EQ(devices, std::vector<std::string>{"Null Output"}) << error;

  MachineConfig config = SdlConfig();
  config.audio_device = "Null Output";
  const Bytes file = ToneFile(0.3);
  {
    DriverSession named(config, /*real_time=*/true);
    ASSERT_EQ(named.init_result, 0) << AllLines(named.DeferredLines());
    named.Start(VoiceData(file));
    ASSERT_TRUE(named.WaitUntilSilent(5000));
  }
  EXPECT_TRUE(HeardSince(0).found) << "the named device did not play";

  config.audio_device = "No Such Device";
  DriverSession missing(config, /*real_time=*/true);
  EXPECT_EQ(missing.init_result, 1);
  EXPECT_TRUE(AnyLineHas(missing.DeferredLines(),
                         "quendrel: no sound: no audio device named \"No Such Device\" opens; "
                         "tried pulseaudio"))
      << AllLines(missing.DeferredLines());
}

// SIGSTOP: the device stops asking for frames. The play ends, the loss is told, a play while
// the server is still stopped ends at once, and once it runs again so do plays.
TEST_F(RealAudio, ServerStoppedDuringAPlayEndsItAndLaterPlaysWork) {
  const Bytes long_tone = ToneFile(3), short_tone = ToneFile(0.4);
  DriverSession session(SdlConfig(), /*real_time=*/true);
  ASSERT_EQ(session.init_result, 0) << AllLines(session.DeferredLines());
  session.Start(VoiceData(long_tone));
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  pulse_.Freeze();
  EXPECT_TRUE(session.WaitUntilSilent(1500)) << "the play did not end with the server stopped";
  EXPECT_EQ(session.ProgramReadsStatus(), 0);
  EXPECT_TRUE(AnyLineHas(session.DeferredLines(), "the audio device stopped taking sound"))
      << AllLines(session.DeferredLines());

  session.Start(VoiceData(short_tone));
  EXPECT_TRUE(session.WaitUntilSilent(1500)) << "a play with the server stopped did not end";
  EXPECT_EQ(session.ProgramReadsStatus(), 0);

  pulse_.Thaw();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::size_t recorded = pulse_.Recording().size();
  session.Start(VoiceData(short_tone));
  ASSERT_TRUE(session.WaitUntilSilent(5000)) << "the play after the server ran again did not end";
  const LoudPart loud = HeardSince(recorded);
  ASSERT_TRUE(loud.found) << "nothing was heard once the server ran again";
  EXPECT_NEAR(loud.Seconds(), 0.4, 0.02);
}

// SIGKILL: SDL sees the connection go. The play ends at once, and the next play opens the
// device of the server started in its place.
TEST_F(RealAudio, ServerKilledDuringAPlayEndsItAndThePlayAfterItsRestartWorks) {
  const Bytes long_tone = ToneFile(3), short_tone = ToneFile(0.4);
  DriverSession session(SdlConfig(), /*real_time=*/true);
  ASSERT_EQ(session.init_result, 0) << AllLines(session.DeferredLines());
  session.Start(VoiceData(long_tone));
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  pulse_.Kill();
  EXPECT_TRUE(session.WaitUntilSilent(500)) << "the play did not end with the server gone";
  EXPECT_EQ(session.ProgramReadsStatus(), 0);
  EXPECT_TRUE(AnyLineHas(session.DeferredLines(), "the audio device was lost during a play"))
      << AllLines(session.DeferredLines());

  ASSERT_TRUE(pulse_.Restart()) << pulse_.Problem();
  ASSERT_TRUE(pulse_.StartRecording(kRecordRateHz));
  session.Start(VoiceData(short_tone));
  ASSERT_TRUE(session.WaitUntilSilent(5000)) << "the play after the restart did not end";
  EXPECT_EQ(session.ProgramReadsStatus(), 0);
  const LoudPart loud = HeardSince(0);
  ASSERT_TRUE(loud.found) << "nothing was heard from the restarted server";
  EXPECT_NEAR(loud.Seconds(), 0.4, 0.02);
}

// A server started afresh between two plays is a new connection with a new list of devices:
// the device named in the configuration is found again, and nothing is told.
TEST_F(RealAudio, ServerRestartedBetweenPlaysIsNotNoticed) {
  const Bytes tone = ToneFile(0.4);
  MachineConfig config = SdlConfig();
  config.audio_device = "Null Output";
  DriverSession session(config, /*real_time=*/true);
  ASSERT_EQ(session.init_result, 0) << AllLines(session.DeferredLines());
  session.Start(VoiceData(tone));
  ASSERT_TRUE(session.WaitUntilSilent(5000));
  EXPECT_EQ(session.ProgramReadsStatus(), 0);

  pulse_.Kill();
  ASSERT_TRUE(pulse_.Restart()) << pulse_.Problem();
  ASSERT_TRUE(pulse_.StartRecording(kRecordRateHz));
  session.Start(VoiceData(tone));
  ASSERT_TRUE(session.WaitUntilSilent(5000));
  EXPECT_EQ(session.ProgramReadsStatus(), 0);
  const LoudPart loud = HeardSince(0);
  ASSERT_TRUE(loud.found) << "nothing was heard from the restarted server: "
                          << AllLines(session.DeferredLines());
  EXPECT_NEAR(loud.Seconds(), 0.4, 0.02);
  EXPECT_EQ(session.DeferredLines(), std::vector<std::string>{});
}

}  // namespace
