// A sound file read whole into linear samples: a Creative Voice file through the voice
// driver's own block interpreter (platform/sound/VocPlayer), which decodes every codec and block
// type, and every other format through libsndfile (WAV, AIFF, FLAC, Ogg, ...).
#pragma once

#include <optional>
#include <string>
#include <vector>

// A stretch of sound at one rate and channel count.
struct SoundPiece {
  double rate_hz = 0;
  int channels = 0;
  std::vector<float> samples;  // interleaved, full scale at -1 and +1
  // The bits of precision its samples came with: 8, 16, or 32 for more (24-bit, float, lossy
  // formats). A codec that keeps no fewer bits stores them without dither.
  int precision_bits = 32;

  std::size_t Frames() const { return channels == 0 ? 0 : samples.size() / channels; }
};

struct SoundInput {
  std::string format;  // "Creative Voice File", "WAV (Microsoft) 16-bit PCM", ...
  // One piece, or for a voice file whose blocks change rate or channels, one for each stretch.
  std::vector<SoundPiece> pieces;
};

// The sound of the file at `path`, or none with a one-line reason.
std::optional<SoundInput> ReadSoundInput(const std::string& path, std::string& error);
