// Voice files from the command line, without the full screen: played one after the other
// through the voice card's own block interpreter and the host's audio outputs, with a
// progress line; converted to WAV files instead with --audio wav:PATH; or listed block by
// block with --info.
#pragma once

#include <string>
#include <vector>

#include "platform/host/Clock.h"
#include "platform/host/LinePort.h"
#include "platform/host/audio/AudioOutput.h"
#include "platform/sound/CardModel.h"

// Returns 0 when every file played (or was skipped with a key), 1 when one or more could not
// be played, each with its reason on standard error. Ctrl-C and the ending signals stop at
// once: the terminal is given back and the process ends by the signal. The progress line,
// the keys and the signals come through `terminal`; the play keeps time by `clock`. The files
// sound through `card`'s output stage.
int PlayVoiceFiles(const std::vector<std::string>& files, const AudioChoice& audio, CardModel card,
                   LinePort& terminal, RealClock& clock);

// Returns 0 when every file was listed and is whole, 1 otherwise.
int ListVoiceFiles(const std::vector<std::string>& files);
