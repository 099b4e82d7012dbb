#include "player/PlayFeed.h"

#include <algorithm>

#include "platform/host/LinePort.h"

void PlayFeed::Start(std::span<const uint8_t> data, AudioFormat format, CardModel card,
                     bool endless_once) {
  StartVocStream(stream_, data, {format.rate_hz, format.channels}, card);
  if (endless_once) PlayEndlessVocRepeatsOnce(stream_.player);
  paused_ = false;
  break_asked_ = false;
  heard_ = false;
  std::lock_guard lock(snapshot_mutex_);
  snapshot_ = PlaySnapshot{};
  snapshot_.player = stream_.player;
}

std::size_t PlayFeed::PullFrames(std::span<int16_t> samples) {
  if (paused_) {
    std::fill(samples.begin(), samples.end(), int16_t{0});
    return samples.size() / stream_.resampler.out_channels;
  }
  const bool breaking = break_asked_.exchange(false);
  if (breaking) BreakVocStream(stream_);
  const std::size_t frames = RenderVocStream(stream_, samples, nullptr, nullptr);
  std::lock_guard lock(snapshot_mutex_);
  snapshot_.frames += frames;
  // Between two blocks the interpreter plays nothing for no time at all: the line keeps
  // showing the block before.
  if (stream_.player.run != VocPlayer::Run::None || stream_.player.ended) {
    snapshot_.player = stream_.player;
  }
  if (breaking) {
    ++snapshot_.breaks;
    snapshot_.break_frames = snapshot_.frames;
    snapshot_.break_player = stream_.player;
    snapshot_.break_waiting_seconds = VocStreamWaitingSeconds(stream_);
  }
  return frames;
}

void PlayFeed::PlayHeard() {
  heard_ = true;
  terminal_.Wake();
}

PlaySnapshot PlayFeed::Snapshot() {
  std::lock_guard lock(snapshot_mutex_);
  return snapshot_;
}
