// Sample-rate conversion and channel mixing of interleaved float samples. The rate goes through
// libsoxr's very-high-quality filter (linear phase, 175 dB stop band): the encoders after it
// see a sound whose only added error is theirs.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

// `samples` of `channels` at `from_hz` made at `to_hz`: as many frames as the same time takes.
std::optional<std::vector<float>> ResampleSound(std::span<const float> samples, int channels,
                                                double from_hz, double to_hz, std::string& error);

// The frames of `samples` with `from` channels made into `to`: the mean of all channels for
// mono (`to` 1), or for stereo (`to` 2, `from` 1 or 2) a mono sound on both sides.
std::vector<float> MixChannels(std::span<const float> samples, int from, int to);
