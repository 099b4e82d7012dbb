// How long voice data plays, found by the block interpreter itself, so that repeats, silence,
// rate changes and damage count exactly as they will be heard. No sample is decoded: the walk
// counts each block's frames from its length, and a repeat's passes after the second are
// counted as that pass times their number, so that the time is found in one walk over the
// blocks whatever the counts say.
#pragma once

#include <functional>
#include <span>

#include "platform/sound/VocPlayer.h"

struct VocTime {
  double seconds = 0;
  bool endless = false;  // a repeat without end has begun its second pass: no total exists
  bool known = true;     // false: the data the walk needed could not be read
};

// Puts into `player`'s window (data, data_start, data_open) the bytes it wants
// (wanted_from/wanted_to); false when they cannot be read.
using VocWindowLoader = std::function<bool(VocPlayer& player)>;

// What is left to play from where `player` (a copy) stands, as it stands: a break already asked
// for counts. `load` brings in what lies outside its window; without it the window is all there is.
VocTime VocTimeLeft(VocPlayer player, const VocWindowLoader& load = {});

// The whole of `data` (the blocks after the file header).
VocTime VocDataTime(std::span<const uint8_t> data);
