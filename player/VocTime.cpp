#include "player/VocTime.h"

#include <array>

VocTime VocTimeLeft(VocPlayer player) {
  std::array<int16_t, 4096> scratch{};
  VocTime time;
  while (!player.ended) {
    const VocChunk chunk = DecodeVoc(player, scratch);
    if (chunk.frames > 0) time.seconds += static_cast<double>(chunk.frames) / chunk.format.rate_hz;
    // A pass of an endless repeat that made sound is followed by another just like it.
    if (player.repeat_active && player.repeat_endless && player.repeat_pass > 1) {
      time.endless = true;
      break;
    }
  }
  return time;
}

VocTime VocDataTime(std::span<const uint8_t> data) {
  VocPlayer player;
  StartVocPlayer(player, data);
  return VocTimeLeft(player);
}
