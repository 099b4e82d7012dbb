#include "player/PlayFeed.h"

#include <algorithm>
#include <utility>

#include "platform/host/LinePort.h"

void PlayFeed::StartTrack(Track& track, std::unique_ptr<VoiceInput> input, std::size_t number) {
  track.input = std::move(input);
  track.number = number;
  StartVocStream(track.stream, {}, {format_.rate_hz, format_.channels}, card_);
  track.input->SetWindowOf(track.stream.player);
  if (endless_once_) PlayEndlessVocRepeatsOnce(track.stream.player);
  track.playing = true;
}

void PlayFeed::Start(std::unique_ptr<VoiceInput> input, std::size_t number, AudioFormat format,
                     bool endless_once) {
  std::lock_guard lock(mutex_);
  for (Track& track : tracks_) {
    if (track.playing) Finish(track, "");
    track.input.reset();
  }
  format_ = format;
  endless_once_ = endless_once;
  current_ = 0;
  StartTrack(Current(), std::move(input), number);
  paused_ = false;
  silent_ = false;
  break_asked_ = false;
  heard_ = false;
  snapshot_ = PlaySnapshot{};
  snapshot_.number = number;
  snapshot_.player = Current().stream.player;
}

bool PlayFeed::Queue(std::unique_ptr<VoiceInput> input, std::size_t number) {
  std::lock_guard lock(mutex_);
  Track& other = Other();
  if (other.playing) return false;
  StartTrack(other, std::move(input), number);
  return true;
}

bool PlayFeed::HasQueued() {
  std::lock_guard lock(mutex_);
  return Other().playing;
}

bool PlayFeed::ReadsStream() {
  std::lock_guard lock(mutex_);
  return std::any_of(tracks_.begin(), tracks_.end(), [](const Track& track) {
    return track.playing && !track.input->Seekable() && !track.input->Ended();
  });
}

// Call with the lock held.
void PlayFeed::Finish(Track& track, std::string problem) {
  track.playing = false;
  finished_.push_back({track.number, std::move(problem)});
}

void PlayFeed::RefillTrack(Track& track, uint64_t wait_micros) {
  WindowPlan plan;
  VoiceInput* input = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (!track.playing) return;
    input = track.input.get();
    plan = input->Plan(track.stream.player);
    std::string error = plan.error;
    if (error.empty() && plan.move) input->MoveTo(plan.move_to, error);
    if (!error.empty()) {
      Finish(track, error);
      terminal_.Wake();
      return;
    }
    input->SetWindowOf(track.stream.player);
    track.reading = true;
  }
  // Read without the lock, into memory that is not part of the window yet; only this thread
  // replaces a track's input, and the output's thread leaves the window alone meanwhile.
  std::string error;
  const WindowRead read = input->ReadAhead(plan.until, wait_micros, error);
  std::lock_guard lock(mutex_);
  track.reading = false;
  input->Publish(read);
  if (track.playing && track.input.get() == input) {
    input->SetWindowOf(track.stream.player);
    if (!error.empty()) Finish(track, error);
  }
}

void PlayFeed::Refill(uint64_t wait_micros) {
  refill_asked_ = false;
  for (Track& track : tracks_) RefillTrack(track, wait_micros);
}

// Wakes the launcher's thread when the play is near the end of what has been read.
void PlayFeed::AskRefillWhenLow(const Track& track) {
  const VoiceInput& input = *track.input;
  if (input.Ended() || refill_asked_) return;
  const std::size_t reading = VocReadOffset(track.stream.player);
  if (reading + VoiceInput::kAheadBytes / 2 < input.WindowEnd()) return;
  refill_asked_ = true;
  terminal_.Wake();
}

// Call with the lock held: the frames of `track`, up to samples' size; fewer at its end.
std::size_t PlayFeed::RenderFrom(Track& track, std::span<int16_t> samples) {
  const std::size_t channels = format_.channels;
  std::size_t frames = RenderVocStream(track.stream, samples, nullptr, nullptr);
  // A jump back to the start of a repeat too long to keep: a seekable file is read here, at
  // once, rather than leave a gap (from the page cache, as a rule: it was read a moment ago).
  if (frames < samples.size() / channels && track.stream.chunk.needs_data &&
      track.input->Seekable() && !track.reading) {
    std::string error;
    if (track.input->Fill(track.stream.player, 0, error)) {
      frames += RenderVocStream(track.stream, samples.subspan(frames * channels), nullptr, nullptr);
    }
  }
  if (frames < samples.size() / channels && track.stream.chunk.needs_data) {
    // Not read in time: silence now, the sound when its bytes are in.
    std::fill(samples.begin() + static_cast<std::ptrdiff_t>(frames * channels), samples.end(),
              int16_t{0});
    starved_frames_ += samples.size() / channels - frames;
    AskRefillWhenLow(track);
    terminal_.Wake();
    return samples.size() / channels;
  }
  AskRefillWhenLow(track);
  return frames;
}

std::size_t PlayFeed::PullFrames(std::span<int16_t> samples) {
  const std::size_t channels = format_.channels;
  if (silent_) {
    std::fill(samples.begin(), samples.end(), int16_t{0});
    return samples.size() / channels;
  }
  std::lock_guard lock(mutex_);
  const bool breaking = break_asked_.exchange(false);
  if (breaking && Current().playing) BreakVocStream(Current().stream);
  std::size_t written = 0;
  while (written * channels < samples.size()) {
    if (!Current().playing) {
      if (Other().playing) {
        SwitchTrack();
        continue;
      }
      if (!expect_more_) break;
      std::fill(samples.begin() + static_cast<std::ptrdiff_t>(written * channels), samples.end(),
                int16_t{0});
      starved_frames_ += samples.size() / channels - written;
      written = samples.size() / channels;
      break;
    }
    Track& track = Current();
    const std::size_t wanted = samples.size() / channels - written;
    const std::size_t got = RenderFrom(track, samples.subspan(written * channels));
    written += got;
    snapshot_.frames += got;
    // Between two blocks the interpreter plays nothing for no time at all: the line keeps
    // showing the block before.
    const VocPlayer& player = track.stream.player;
    if (player.run != VocPlayer::Run::None || player.ended) snapshot_.player = player;
    if (got == wanted) break;
    Finish(track, "");
    terminal_.Wake();
  }
  if (breaking) {
    const VocStream& stream = Current().stream;
    ++snapshot_.breaks;
    snapshot_.break_frames = snapshot_.frames;
    snapshot_.break_player = stream.player;
    snapshot_.break_waiting_seconds = VocStreamWaitingSeconds(stream);
  }
  return written;
}

bool PlayFeed::SkipFile() {
  std::lock_guard lock(mutex_);
  if (Current().playing) Finish(Current(), "");
  if (!Other().playing) return false;
  SwitchTrack();
  return true;
}

// Call with the lock held: the queued file plays from now on.
void PlayFeed::SwitchTrack() {
  current_ = 1 - current_;
  snapshot_ = PlaySnapshot{};
  snapshot_.number = Current().number;
  snapshot_.player = Current().stream.player;
}

void PlayFeed::PlayHeard() {
  heard_ = true;
  terminal_.Wake();
}

PlaySnapshot PlayFeed::Snapshot() {
  std::lock_guard lock(mutex_);
  return snapshot_;
}

std::vector<FinishedFile> PlayFeed::TakeFinished() {
  std::lock_guard lock(mutex_);
  return std::exchange(finished_, {});
}

VocTime PlayFeed::TimeLeft(const VocPlayer& player, std::size_t number) {
  VoiceInput* input = nullptr;
  {
    std::lock_guard lock(mutex_);
    for (Track& track : tracks_) {
      if (track.number == number && track.input) input = track.input.get();
    }
  }
  // Only this thread replaces a track's input, and its walks read the file at offsets of
  // their own: the output's thread reads the window alone.
  if (input == nullptr || !input->Seekable()) return VocTime{0, false, false};
  return input->TimeLeft(player);
}
