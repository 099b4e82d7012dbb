// The player's own gain, applied by every output to what it pulls.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

// Scales towards 0, so that no sample grows past the full scale it had; a percentage outside
// 0-100 is taken as the nearer of the two.
inline void ApplyVolume(std::span<int16_t> samples, int percent) {
  percent = std::clamp(percent, 0, 100);
  if (percent == 100) return;
  for (int16_t& sample : samples) sample = static_cast<int16_t>(sample * percent / 100);
}
