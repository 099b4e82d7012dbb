/*
 * Changes the rate of a whole interleaved sound in one libsoxr call, and the channel count frame
 * by frame; both divide by the channel count they are given, so it must be at least 1.
 */
#include "converter/Resample.h"

#include <soxr.h>

#include <cmath>

std::optional<std::vector<float>> ResampleSound(std::span<const float> samples, int channels,
                                                double from_hz, double to_hz, std::string& error) {
  const std::size_t frames_in = samples.size() / static_cast<std::size_t>(channels);
  // Half frames round up: 1001 frames from 22050 to 11025 Hz come to 500.5 and make 501. A very
  // short sound can come to 0.
  const auto frames_out = static_cast<std::size_t>(std::llround(frames_in * to_hz / from_hz));
  std::vector<float> out(frames_out * static_cast<std::size_t>(channels));
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
  std::size_t done = 0;
  const soxr_error_t failure =
      soxr_oneshot(from_hz, to_hz, static_cast<unsigned>(channels), samples.data(), frames_in,
                   nullptr, out.data(), frames_out, &done, &io, &quality, nullptr);
  if (failure != nullptr) {
    error = std::string("resampling failed: ") + failure;
    return std::nullopt;
  }
  // Drops the frames that soxr did not fill, which would otherwise play as zeros at the end.
  out.resize(done * static_cast<std::size_t>(channels));
  return out;
}

std::vector<float> MixChannels(std::span<const float> samples, int from, int to) {
  if (from == to) return {samples.begin(), samples.end()};
  const std::size_t frames = samples.size() / static_cast<std::size_t>(from);
  std::vector<float> out;
  out.reserve(frames * static_cast<std::size_t>(to));
  for (std::size_t frame = 0; frame < frames; ++frame) {
    const float* first = samples.data() + frame * static_cast<std::size_t>(from);
    if (to == 1) {
      float sum = 0;
      for (int channel = 0; channel < from; ++channel) sum += first[channel];
      out.push_back(sum / static_cast<float>(from));
    } else {
      out.push_back(first[0]);
      // For a mono source the index is 1 % 1 = 0, so the right side repeats the left sample.
      out.push_back(first[1 % from]);
    }
  }
  return out;
}
