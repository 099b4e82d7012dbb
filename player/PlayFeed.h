// What the audio output pulls during a command-line play: the block interpreter and the
// resampler, the pause and break that the keys ask for, and a snapshot of where the play
// stands for the progress line. PullFrames runs on the output's thread; everything else on the
// launcher's.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>

#include "platform/host/audio/AudioOutput.h"
#include "platform/sound/VocStream.h"

class LinePort;

// Where the play stands: the output frames handed out (pauses not counted), and the
// interpreter at the last moment it was playing a block, for the progress line.
struct PlaySnapshot {
  uint64_t frames = 0;
  VocPlayer player;
  unsigned breaks = 0;  // breaks that have taken effect
  // Where the play stood as the last break took effect, from which the time left is known
  // again: the frames handed out, the interpreter, and its decoded sound still waiting in the
  // resampler.
  uint64_t break_frames = 0;
  VocPlayer break_player;
  double break_waiting_seconds = 0;
};

class PlayFeed final : public AudioSource {
 public:
  explicit PlayFeed(LinePort& terminal) : terminal_(terminal) {}

  // Makes ready to play `data` at the output's `format` through `card`; an endless repeat plays
  // once when `endless_once` (for a WAV file, which cannot wait for B).
  void Start(std::span<const uint8_t> data, AudioFormat format, CardModel card, bool endless_once);

  std::size_t PullFrames(std::span<int16_t> samples) override;
  void PlayHeard() override;

  void SetPaused(bool paused) { paused_ = paused; }
  bool Paused() const { return paused_; }
  // Ends the running repeat after its current pass (the next one, when none runs).
  void AskBreak() { break_asked_ = true; }
  bool Heard() const { return heard_; }
  PlaySnapshot Snapshot();

 private:
  LinePort& terminal_;
  VocStream stream_;
  std::atomic<bool> paused_{false};
  std::atomic<bool> break_asked_{false};
  std::atomic<bool> heard_{false};
  std::mutex snapshot_mutex_;
  PlaySnapshot snapshot_;
};
