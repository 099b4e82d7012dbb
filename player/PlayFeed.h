// What the audio output pulls during a command-line play: the files of a run one after the
// other, each through its own block interpreter and resampler, the next one joined to the end
// of the one before without a gap; the pause and break that the keys ask for; and a snapshot of
// where the play stands for the progress line. PullFrames runs on the output's thread; the rest
// on the launcher's, which also reads the files ahead of the play (Refill), so that the output's
// thread never waits for a disk or a pipe.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/host/audio/AudioOutput.h"
#include "platform/sound/CardModel.h"
#include "platform/sound/VocStream.h"
#include "player/VoiceFiles.h"

class LinePort;

// Where the play stands: the file (its number in the run, from 1), its output frames handed
// out (pauses not counted), and the interpreter at the last moment it was playing a block, for
// the progress line.
struct PlaySnapshot {
  std::size_t number = 0;
  uint64_t frames = 0;
  VocPlayer player;
  unsigned breaks = 0;  // breaks that have taken effect in this file
  // Where the play stood as the last break took effect, from which the time left is known
  // again: the frames handed out, the interpreter, and its decoded sound still waiting in the
  // resampler.
  uint64_t break_frames = 0;
  VocPlayer break_player;
  double break_waiting_seconds = 0;
};

// A file whose play is over: rendered whole, skipped, or stopped by what could not be read.
struct FinishedFile {
  std::size_t number = 0;
  std::string problem;  // "" when nothing went wrong
};

class PlayFeed final : public AudioSource {
 public:
  // Every file sounds through `card`'s output stage.
  PlayFeed(LinePort& terminal, CardModel card) : terminal_(terminal), card_(card) {}

  // Makes ready to play `input` (file `number` of the run) at the output's `format`, ending
  // whatever played; an endless repeat plays once when `endless_once`.
  void Start(std::unique_ptr<VoiceInput> input, std::size_t number, AudioFormat format,
             bool endless_once);
  // Sets `input` to follow the file that plays now, resampled to the play's format whatever its
  // own; false when one waits already.
  bool Queue(std::unique_ptr<VoiceInput> input, std::size_t number);
  bool HasQueued();
  // While more files may be queued, a play whose file has ended with none queued yet goes on
  // in silence for the launcher's thread to queue the next, rather than end the stream.
  void ExpectMore(bool more) { expect_more_ = more; }
  AudioFormat Format() const { return format_; }

  // Reads ahead for the files that play and wait; waits up to `wait_micros` for a stream.
  void Refill(uint64_t wait_micros);
  // True while a file read from a stream plays or waits: its bytes are not announced.
  bool ReadsStream();

  std::size_t PullFrames(std::span<int16_t> samples) override;
  void PlayHeard() override;

  // A pause that the output holds (AudioOutput::Pause) is only shown; otherwise the feed gives
  // silence for as long.
  void SetPaused(bool paused, bool held_by_output) {
    paused_ = paused;
    silent_ = paused && !held_by_output;
  }
  bool Paused() const { return paused_; }
  // Ends the running repeat after its current pass (the next one, when none runs).
  void AskBreak() { break_asked_ = true; }
  // Ends the file that plays now; the one queued follows at once. False when none is queued:
  // the play has nothing more, and the output is best stopped.
  bool SkipFile();
  bool Heard() const { return heard_; }
  PlaySnapshot Snapshot();
  std::vector<FinishedFile> TakeFinished();
  // What is left of file `number` from where `player` stood in it, read from the file; not
  // known for a stream, or a file that no longer plays.
  VocTime TimeLeft(const VocPlayer& player, std::size_t number);
  // Output frames that had no sound in time because a file's bytes had not been read yet.
  uint64_t StarvedFrames() const { return starved_frames_; }

 private:
  struct Track {
    std::unique_ptr<VoiceInput> input;
    std::size_t number = 0;
    VocStream stream;
    bool playing = false;  // started, and not over
    bool reading = false;  // the launcher's thread reads into the window's free end
  };

  void StartTrack(Track& track, std::unique_ptr<VoiceInput> input, std::size_t number);
  void Finish(Track& track, std::string problem);
  void SwitchTrack();
  void RefillTrack(Track& track, uint64_t wait_micros);
  std::size_t RenderFrom(Track& track, std::span<int16_t> samples);
  void AskRefillWhenLow(const Track& track);
  Track& Current() { return tracks_[current_]; }
  Track& Other() { return tracks_[1 - current_]; }

  LinePort& terminal_;
  const CardModel card_;
  AudioFormat format_;
  bool endless_once_ = false;
  std::mutex mutex_;  // the tracks, the snapshot and the finished files
  std::array<Track, 2> tracks_;
  std::size_t current_ = 0;
  std::vector<FinishedFile> finished_;
  PlaySnapshot snapshot_;
  std::atomic<bool> paused_{false};
  std::atomic<bool> silent_{false};
  std::atomic<bool> break_asked_{false};
  std::atomic<bool> heard_{false};
  std::atomic<bool> refill_asked_{false};
  std::atomic<bool> expect_more_{false};
  std::atomic<uint64_t> starved_frames_{0};
};
