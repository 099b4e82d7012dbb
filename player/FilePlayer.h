// Voice files from the command line, without the full screen: played one after the other
// through the voice card's own block interpreter and the host's audio outputs, with a
// progress line; converted to WAV files instead with --audio wav:PATH; or listed block by
// block with --info. Files are read as they play, so that memory stays small whatever their
// size; "-" is standard input.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/Clock.h"
#include "platform/host/LinePort.h"
#include "platform/host/audio/AudioOutput.h"
#include "platform/sound/CardModel.h"

struct PlayChoice {
  AudioChoice audio;
  bool quiet = false;                 // no progress line
  CardModel card = CardModel::Clean;  // the output stage the files sound through
};

// Returns 0 when every file played (or was skipped with a key), 1 when one or more could not
// be played, each with its reason on standard error. Ctrl-C and the ending signals stop at
// once: the terminal is given back and the process ends by the signal. The progress line,
// the keys and the signals come through `terminal`; the play keeps time by `clock`.
//
// The files play as one stream on the output, each joined to the one before without a gap,
// whatever its format: the stream runs at the highest rate and the most channels of the files
// that can be looked at before it starts (standard input cannot), and a file of another format
// is resampled to it. A conversion writes one WAV file a file: the one named for a single file,
// DIR/NAME.wav for each with --audio wav:DIR/ (or a directory), and PATH-NAME.wav beside PATH
// for several files otherwise, NAME being the file's name without its extension ("stdin" for
// standard input), a number added where two would meet.
int PlayVoiceFiles(const std::vector<std::string>& files, const PlayChoice& choice,
                   LinePort& terminal, RealClock& clock);

// Opens the output a play runs on; null with `error` saying why when it cannot.
using AudioOutputOpener = std::function<std::unique_ptr<AudioOutput>(std::string& error)>;
// The same with the output that `open_output` gives instead of the one `choice` names, for a
// play (a conversion writes its WAV files itself).
int PlayVoiceFiles(const std::vector<std::string>& files, const PlayChoice& choice,
                   LinePort& terminal, RealClock& clock, const AudioOutputOpener& open_output);

// Returns 0 when every file was listed and is whole, 1 otherwise.
int ListVoiceFiles(const std::vector<std::string>& files);

// The WAV file each of `files` is converted to with --audio wav:`target`; `is_directory` tells
// whether a path names a directory.
std::vector<std::string> WavPathsFor(const std::vector<std::string>& files,
                                     const std::string& target, bool target_is_directory);
