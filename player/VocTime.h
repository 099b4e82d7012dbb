// How long voice data plays, found by the block interpreter itself, so that repeats, silence,
// rate changes and damage count exactly as they will be heard. Pure.
#pragma once

#include <span>

#include "platform/sound/VocPlayer.h"

struct VocTime {
  double seconds = 0;
  bool endless = false;  // a repeat without end has begun its second pass: no total exists
};

// What is left to play from where `player` (a copy) stands, as it stands: a break already asked
// for counts.
VocTime VocTimeLeft(VocPlayer player);

// The whole of `data` (the blocks after the file header).
VocTime VocDataTime(std::span<const uint8_t> data);
