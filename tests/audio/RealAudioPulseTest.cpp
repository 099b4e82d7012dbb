// The player's PulseAudio output against a server of the test's own with a null sink, whose
// recording is what was heard: a play heard whole, a pause that corks and a skip that flushes a
// quarter of a second of buffer and are still heard at once, nothing lost or repeated, and a
// server that goes away or stops during a play.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include "AudioTestSupport.h"
#include "PulseServer.h"
#include "platform/host/audio/AudioOutput.h"

namespace {

using std::chrono::milliseconds;

constexpr int kRecordRateHz = 48000;
constexpr double kPlayRateHz = 22050;
constexpr double kToneHz = 1000;
constexpr int kLoud = 8000;
// Quiet shorter than this is a sine's own zero crossing at the recording's rate.
constexpr std::size_t kGapSamples = kRecordRateHz / 1000;

// A tone of `frames` at kPlayRateHz, mono, pulled as an output pulls it. `Cut` ends it where
// it stands, as a skip to nothing more does.
class ToneSource final : public AudioSource {
 public:
  explicit ToneSource(std::size_t frames) : frames_(frames) {}

  std::size_t PullFrames(std::span<int16_t> samples) override {
    const std::lock_guard lock(mutex_);
    std::size_t given = 0;
    for (; given < samples.size() && next_ < frames_; ++given, ++next_) {
      samples[given] = static_cast<int16_t>(
          20000 * std::sin(2 * M_PI * kToneHz * static_cast<double>(next_) / kPlayRateHz));
    }
    return given;
  }
  void PlayHeard() override { heard_ = true; }

  void Cut() {
    const std::lock_guard lock(mutex_);
    frames_ = next_;
  }
  bool Heard() const { return heard_; }
  bool WaitUntilHeard(milliseconds patience) const {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!heard_ && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(milliseconds(5));
    }
    return heard_;
  }

 private:
  std::mutex mutex_;
  std::size_t frames_;
  std::size_t next_ = 0;
  std::atomic<bool> heard_{false};
};

// What the recording holds of a tone: from its first loud sample to its last, and the quiet
// stretches inside.
struct Heard {
  bool found = false;
  std::size_t first = 0, last = 0;
  std::vector<std::pair<std::size_t, std::size_t>> gaps;  // [from, to) in recorded samples
  double Seconds(std::size_t samples) const { return static_cast<double>(samples) / kRecordRateHz; }
  double Span() const { return Seconds(last - first); }
  double Sounding() const {
    std::size_t quiet = 0;
    for (const auto& [from, to] : gaps) quiet += to - from;
    return Seconds(last - first - quiet);
  }
};

Heard Analyse(const std::vector<int16_t>& recording, std::size_t from) {
  Heard heard;
  std::size_t quiet_from = 0;
  for (std::size_t i = from; i < recording.size(); ++i) {
    if (std::abs(recording[i]) < kLoud) continue;
    if (heard.found && i - quiet_from > kGapSamples) heard.gaps.emplace_back(quiet_from, i);
    if (!heard.found) heard.first = i;
    heard.found = true;
    heard.last = i;
    quiet_from = i + 1;
  }
  return heard;
}

class RealAudioPulse : public testing::Test {
 protected:
  void SetUp() override {
    if (!pulse_.Running()) GTEST_SKIP() << "no PulseAudio server: " << pulse_.Problem();
    ASSERT_TRUE(pulse_.StartRecording(kRecordRateHz)) << "parec did not record the monitor";
    std::string error;
    output_ = OpenPulseAudioOutput(AudioChoice{}, error);
    ASSERT_NE(output_, nullptr) << error;
  }

  void Play(ToneSource& tone) { output_->Play(tone, {kPlayRateHz, 1}); }

  // The recording runs a little behind the sink: waits for some silence after the tone.
  Heard HeardSince(std::size_t from) {
    std::this_thread::sleep_for(milliseconds(200));
    return Analyse(pulse_.Recording(), from);
  }

  PulseServer pulse_;
  std::unique_ptr<AudioOutput> output_;
};

TEST_F(RealAudioPulse, APlayIsHeardWholeWithoutAGapAndThenTold) {
  ToneSource tone(static_cast<std::size_t>(1.5 * kPlayRateHz));
  Play(tone);
  ASSERT_TRUE(tone.WaitUntilHeard(milliseconds(5000))) << "the play was never told heard";
  const Heard heard = HeardSince(0);
  ASSERT_TRUE(heard.found) << "nothing was heard at the sink";
  // Within two of the recorder's 10 ms periods: under TSan it once came one period short.
  EXPECT_NEAR(heard.Span(), 1.5, 0.02);
  EXPECT_TRUE(heard.gaps.empty()) << "a gap at " << heard.Seconds(heard.gaps[0].first) << " s";
  EXPECT_EQ(output_->TakeProblem(), "");
}

// The buffer is a quarter of a second: a pause that waited behind it, or dropped it, would show
// in where the silence starts or in the tone's length.
TEST_F(RealAudioPulse, PauseIsHeardAtOnceAndResumesWithNothingLostOrRepeated) {
  ToneSource tone(static_cast<std::size_t>(1.0 * kPlayRateHz));
  Play(tone);
  std::this_thread::sleep_for(milliseconds(500));
  ASSERT_TRUE(output_->Pause(true)) << "the output does not hold a pause";
  const std::size_t paused_at = pulse_.Recording().size();
  std::this_thread::sleep_for(milliseconds(600));
  EXPECT_FALSE(tone.Heard()) << "a paused play was told heard";
  output_->Pause(false);
  ASSERT_TRUE(tone.WaitUntilHeard(milliseconds(5000)));
  const Heard heard = HeardSince(0);
  ASSERT_TRUE(heard.found);
  ASSERT_EQ(heard.gaps.size(), 1u) << "the pause is not one silence in the tone";
  const auto [from, to] = heard.gaps[0];
  EXPECT_LT(heard.Seconds(from > paused_at ? from - paused_at : 0), 0.15)
      << "the pause was heard late";
  EXPECT_NEAR(heard.Seconds(to - from), 0.6, 0.15);
  EXPECT_NEAR(heard.Sounding(), 1.0, 0.02) << "sound lost or repeated across the pause";
}

TEST_F(RealAudioPulse, FlushDropsWhatIsQueuedAndStopSilencesAtOnce) {
  ToneSource skipped(static_cast<std::size_t>(3 * kPlayRateHz));
  Play(skipped);
  std::this_thread::sleep_for(milliseconds(500));
  std::size_t asked_at = pulse_.Recording().size();
  output_->Flush([&] { skipped.Cut(); });
  ASSERT_TRUE(skipped.WaitUntilHeard(milliseconds(1000))) << "the skipped play did not end";
  Heard heard = HeardSince(0);
  ASSERT_TRUE(heard.found);
  EXPECT_LT(heard.Seconds(heard.last > asked_at ? heard.last - asked_at : 0), 0.15)
      << "the skip was heard after the queued sound";

  ToneSource stopped(static_cast<std::size_t>(3 * kPlayRateHz));
  const std::size_t second = pulse_.Recording().size();
  Play(stopped);
  std::this_thread::sleep_for(milliseconds(500));
  asked_at = pulse_.Recording().size();
  output_->Stop();
  heard = HeardSince(second);
  ASSERT_TRUE(heard.found);
  EXPECT_LT(heard.Seconds(heard.last > asked_at ? heard.last - asked_at : 0), 0.15)
      << "the stop was heard after the queued sound";
  EXPECT_FALSE(stopped.Heard()) << "a stopped play is told nothing";
}

TEST_F(RealAudioPulse, ServerKilledOrStoppedDuringAPlayIsToldAndTheNextPlayWorks) {
  ToneSource killed(static_cast<std::size_t>(3 * kPlayRateHz));
  Play(killed);
  std::this_thread::sleep_for(milliseconds(400));
  pulse_.Kill();
  EXPECT_TRUE(killed.WaitUntilHeard(milliseconds(1000))) << "the play did not end";
  EXPECT_NE(output_->TakeProblem().find("the sound server was lost during a play"),
            std::string::npos);

  ASSERT_TRUE(pulse_.Restart()) << pulse_.Problem();
  ASSERT_TRUE(pulse_.StartRecording(kRecordRateHz));
  ToneSource frozen(static_cast<std::size_t>(5 * kPlayRateHz));
  Play(frozen);
  std::this_thread::sleep_for(milliseconds(400));
  pulse_.Freeze();
  EXPECT_TRUE(frozen.WaitUntilHeard(milliseconds(4000))) << "the play on a stopped server went on";
  pulse_.Thaw();
  EXPECT_NE(output_->TakeProblem().find("the sound server stopped taking sound"),
            std::string::npos);
  // The server, running again, reads the end of the lost stream and the recorder catches up.
  std::this_thread::sleep_for(milliseconds(500));

  ToneSource after(static_cast<std::size_t>(0.4 * kPlayRateHz));
  const std::size_t recorded = pulse_.Recording().size();
  Play(after);
  ASSERT_TRUE(after.WaitUntilHeard(milliseconds(5000)));
  // The recorder of a server that was stopped may still be a period behind (a slow build, TSan).
  EXPECT_NEAR(HeardSince(recorded).Span(), 0.4, 0.025);
  EXPECT_EQ(output_->TakeProblem(), "");
}

// The command-line player's default output on this server: two files in one run heard as one
// tone of their length together.
TEST_F(RealAudioPulse, PlayerRunOfTwoFilesIsHeardWholeAcrossTheJoin) {
  const TestDrive drive("pulse-player");
  const auto tone = [](double seconds) {
    constexpr uint8_t k11kHz = 166;
    const double rate = 1e6 / (256 - 166);
    return VocFile(
        {SoundBlock(k11kHz, 0,
                    SineU8(static_cast<std::size_t>(seconds * rate), kToneHz / rate, 110)),
         EndBlock()});
  };
  WriteFile(drive.Root() / "A.VOC", tone(1.0));
  WriteFile(drive.Root() / "B.VOC", tone(0.5));
  const ScopedEnvironment environment{{"SDL_AUDIODRIVER", ""}};
  ASSERT_TRUE(RunCommand(std::string(QUENDREL_BINARY) + " -q " + (drive.Root() / "A.VOC").string() +
                         " " + (drive.Root() / "B.VOC").string() + " </dev/null"));
  const Heard heard = HeardSince(0);
  ASSERT_TRUE(heard.found) << "the player was not heard";
  EXPECT_NEAR(heard.Span(), 1.5, 0.02);
  EXPECT_TRUE(heard.gaps.empty()) << "a gap at " << heard.Seconds(heard.gaps[0].first) << " s";
}

}  // namespace
