// The outputs without a device: frames are taken at the play's rate against the clock, as a
// device would take them, so that a play lasts as long as it would be heard. On the real clock
// a pacing thread takes them; on a virtual clock the clock's listener does, synchronously.
//
// Like a device, the pacing thread never catches up more than a moment of sound at once: a
// process that was stopped, or starved of CPU, resumes the play where it was, later, instead of
// rendering everything that fell due meanwhile with the lock held.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/host/audio/AudioOutput.h"
#include "platform/host/audio/AudioThreads.h"
#include "platform/host/audio/AudioVolume.h"
#include "platform/host/audio/AudioWavFile.h"

namespace {

constexpr uint64_t kTickMicros = 5000;
// Frames are handed over this far ahead of the clock, as into a device's buffer.
constexpr uint64_t kAheadMicros = 10000;
constexpr std::size_t kScratchFrames = 1024;
constexpr uint64_t kMaxLagMicros = 100'000;

struct PacedPlay {
  std::mutex mutex;
  std::condition_variable changed;
  AudioSource* source = nullptr;
  AudioFormat format;
  uint64_t start_micros = 0;
  uint64_t frames_pulled = 0;
  bool source_ended = false;
  uint64_t end_micros = 0;  // when the last frame pulled has been heard
  bool quit = false;

  int volume_percent = 100;
  std::string wav_path;  // empty: nothing is written
  int plays = 0;
  WavFile wav;
  std::string problem;
  std::array<int16_t, 2 * kScratchFrames> scratch{};

  uint64_t FramesBy(uint64_t micros) const {
    const uint64_t elapsed = micros > start_micros ? micros - start_micros : 0;
    return static_cast<uint64_t>(static_cast<double>(elapsed) * format.rate_hz / 1e6);
  }

  void PullUntil(uint64_t due_frames) {
    while (!source_ended && frames_pulled < due_frames) {
      const std::size_t wanted = std::min<uint64_t>(due_frames - frames_pulled, kScratchFrames);
      const std::span<int16_t> samples(scratch.data(), wanted * format.channels);
      const std::size_t got = source->PullFrames(samples);
      ApplyVolume(samples.first(got * format.channels), volume_percent);
      wav.Append(samples.first(got * format.channels));
      frames_pulled += got;
      if (got < wanted) {
        source_ended = true;
        end_micros = start_micros + MicrosOf(frames_pulled);
      }
    }
  }

  void CloseWav() {
    const std::string error = wav.Close();
    if (!error.empty() && problem.empty()) problem = error;
  }

  uint64_t MicrosOf(uint64_t frames) const {
    return static_cast<uint64_t>(std::ceil(static_cast<double>(frames) * 1e6 / format.rate_hz));
  }

  // The play is moved later so that no more than `max_lag_micros` of it falls due at once.
  void LagAtMost(uint64_t now_micros, uint64_t max_lag_micros) {
    if (now_micros < start_micros + MicrosOf(frames_pulled) + max_lag_micros) return;
    start_micros = now_micros - MicrosOf(frames_pulled);
  }

  // Call with the mutex held. A `max_lag_micros` of 0 pulls whatever fell due: a virtual clock
  // jumps, and the sound must keep up with it.
  void Advance(uint64_t now_micros, uint64_t ahead_micros, uint64_t max_lag_micros) {
    if (source == nullptr) return;
    if (max_lag_micros > 0 && !source_ended) LagAtMost(now_micros, max_lag_micros);
    PullUntil(FramesBy(now_micros + ahead_micros));
    if (source_ended && now_micros >= end_micros) {
      CloseWav();
      std::exchange(source, nullptr)->PlayHeard();
    }
  }
};

class PacedAudioOutput final : public AudioOutput {
 public:
  PacedAudioOutput(Clock& clock, std::string wav_path, int volume_percent)
      : clock_(clock), play_(std::make_shared<PacedPlay>()) {
    play_->wav_path = std::move(wav_path);
    play_->volume_percent = volume_percent;
    if (clock.IsVirtual()) {
      std::weak_ptr<PacedPlay> weak = play_;
      static_cast<VirtualClock&>(clock).AddListener([weak](uint64_t, uint64_t to_micros) {
        if (auto play = weak.lock()) {
          std::lock_guard lock(play->mutex);
          play->Advance(to_micros, 0, 0);
        }
      });
    } else {
      AsyncSignalsBlocked blocked;
      pacer_ = std::thread([this] { Pace(); });
    }
  }

  ~PacedAudioOutput() override {
    {
      std::lock_guard lock(play_->mutex);
      play_->quit = true;
    }
    play_->changed.notify_all();
    if (pacer_.joinable()) pacer_.join();
    Stop();
  }

  AudioFormat FormatFor(AudioFormat play) const override { return ClampedOutputFormat(play); }

  void Play(AudioSource& source, AudioFormat format) override {
    {
      std::lock_guard lock(play_->mutex);
      StopLocked();
      PacedPlay& play = *play_;
      play.source = &source;
      play.format = format;
      play.start_micros = clock_.NowMicros();
      play.frames_pulled = 0;
      play.source_ended = false;
      if (!play.wav_path.empty()) {
        std::string error;
        if (!play.wav.Open(NumberedWavPath(play.wav_path, ++play.plays), format, error) &&
            play.problem.empty()) {
          play.problem = error;
        }
      }
    }
    play_->changed.notify_all();
  }

  void Stop() override {
    std::lock_guard lock(play_->mutex);
    StopLocked();
  }

  // Nothing is queued ahead of the clock: a pause is silence from the source.
  bool Pause(bool /*paused*/) override { return false; }
  void Flush(const std::function<void()>& change) override {
    std::lock_guard lock(play_->mutex);
    change();
  }

  std::string TakeProblem() override {
    std::lock_guard lock(play_->mutex);
    return std::exchange(play_->problem, {});
  }

 private:
  void StopLocked() {
    if (play_->source == nullptr) return;
    play_->CloseWav();
    play_->source = nullptr;
  }

  void Pace() {
    PacedPlay& play = *play_;
    std::unique_lock lock(play.mutex);
    while (!play.quit) {
      if (play.source == nullptr) {
        play.changed.wait(lock);
        continue;
      }
      const uint64_t now = clock_.NowMicros();
      play.Advance(now, kAheadMicros, kMaxLagMicros);
      if (play.source == nullptr) continue;
      const uint64_t next = play.source_ended ? play.end_micros : now + kTickMicros;
      play.changed.wait_for(lock, std::chrono::microseconds(next > now ? next - now : 0));
    }
  }

  Clock& clock_;
  std::shared_ptr<PacedPlay> play_;
  std::thread pacer_;
};

}  // namespace

std::unique_ptr<AudioOutput> OpenPacedAudioOutput(Clock& clock, std::string wav_path,
                                                  int volume_percent) {
  return std::make_unique<PacedAudioOutput>(clock, std::move(wav_path), volume_percent);
}
