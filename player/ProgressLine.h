// The one line that shows how a command-line play is going: which file, time played against
// the whole, the block playing with its rate and codec, and the pass of a repeat. Pure.
#pragma once

#include <cstddef>
#include <string>

#include "platform/sound/VocPlayer.h"
#include "player/VocTime.h"

struct PlayProgress {
  std::string name;        // the file as the user named it, made visible
  std::size_t number = 1;  // of the file, from 1
  std::size_t count = 1;   // of the files to play
  double played_seconds = 0;
  VocTime total;     // not known: a stream, whose length is not read ahead
  VocPlayer player;  // the interpreter as it stood at the last frames handed out
  bool paused = false;
};

// "m:ss.d", or "h:mm:ss.d" from an hour on.
std::string PlayTimeText(double seconds);

// The line, at most `columns` - 1 characters wide: the file's name is shortened (its start
// left out) before anything else is lost, and what still does not fit is cut at the end.
std::string ProgressText(const PlayProgress& progress, int columns);
