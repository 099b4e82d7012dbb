#include "player/VocTime.h"

namespace {

// Keeps the seconds of a repeat's passes, so that from its third pass on the rest is counted
// at once: every pass after the first is made of the same blocks in the same state.
struct RepeatPasses {
  uint32_t pass = 0;
  double pass_started_at = 0;

  // Called before a chunk's frames are counted.
  void See(VocPlayer& player, VocTime& time) {
    if (!player.repeat_active || player.repeat_pass == pass) return;
    pass = player.repeat_pass;
    if (pass == 3 && !player.repeat_endless) {
      time.seconds += (time.seconds - pass_started_at) * player.repeat_passes_left;
      player.repeat_passes_left = 0;
    }
    pass_started_at = time.seconds;
  }
};

}  // namespace

VocTime VocTimeLeft(VocPlayer player, const VocWindowLoader& load) {
  VocTime time;
  RepeatPasses repeat;
  while (!player.ended) {
    const VocChunk chunk = SkipVoc(player);
    if (chunk.needs_data) {
      if (load && load(player)) continue;
      time.known = false;
      break;
    }
    repeat.See(player, time);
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
