// For the benchmarks of the driver alone (its interpreter and output inside this process): a
// sound source over the interpreter that notes when it is pulled and heard, and a tone file. The
// PulseAudio server and its recording are in pulse_server.h.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/audio/AudioOutput.h"
#include "platform/sound/VocStream.h"
#include "pulse_server.h"
#include "support/VocWriter.h"

namespace bench_audio {

// A play pulled by an output, with the moments that the benchmarks measure.
struct TimedSource final : AudioSource {
  VocStream stream;
  std::atomic<bool> first_pulled{false};
  std::atomic<bool> heard{false};
  Steady::time_point first_pull_at;
  Steady::time_point heard_at;

  std::size_t PullFrames(std::span<int16_t> samples) override {
    const std::size_t frames = RenderVocStream(stream, samples, nullptr, nullptr);
    if (frames > 0 && !first_pulled.load()) {
      first_pull_at = Steady::now();
      first_pulled.store(true);
    }
    return frames;
  }
  void PlayHeard() override {
    heard_at = Steady::now();
    heard.store(true);
    heard.notify_all();
  }
};

// 8-bit mono at 1,000,000 / (256 - time_constant) Hz: a sine, whole file with its header.
inline Bytes ToneFile(double seconds, double tone_hz, uint8_t time_constant) {
  const double rate = 1e6 / (256 - time_constant);
  Bytes samples(static_cast<std::size_t>(seconds * rate));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] =
        static_cast<uint8_t>(std::lround(128 + 100 * std::sin(2 * M_PI * tone_hz * i / rate)));
  }
  return VocFile({SoundBlock(time_constant, 0, samples), EndBlock()}, 0x010A);
}

}  // namespace bench_audio
