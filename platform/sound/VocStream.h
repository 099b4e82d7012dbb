// Voice data as a stream of frames at one output rate and channel count: the block interpreter
// followed by a resampler that carries its phase across blocks, so that every block plays at its
// own rate whatever the output's. At equal rates it hands the decoded samples through unchanged.
// With a card model the card's own output stage takes the resampler's place (CardModel.h).
// Pure code; the record holds its own buffers, so rendering never allocates.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/sound/CardModel.h"
#include "platform/sound/VocPlayer.h"

// Linear interpolation between neighbouring input frames, converted to the output's channels.
struct VocResampler {
  uint8_t out_channels = 2;
  double out_rate_hz = 48000;
  double position = 0;  // of the next output frame, in input frames of the current chunk
  // The rate of the frames `position` counts: a chunk at another rate converts it first.
  double position_rate_hz = 0;
  int16_t last_frame[2] = {};  // the frame before the current chunk, in output channels
};

struct VocStream {
  VocPlayer player;
  VocResampler resampler;  // its channels and rate are the output's, whatever the card
  CardOutput card;
  static constexpr std::size_t kChunkFrames = 1024;
  std::array<int16_t, 2 * kChunkFrames> chunk_samples{};
  VocChunk chunk;  // the decoded frames waiting in chunk_samples
  bool chunk_waiting = false;
  std::size_t chunk_taken = 0;  // frames of the waiting chunk that the card has taken
  bool finished = false;        // every frame has been rendered
};

void StartVocStream(VocStream& stream, std::span<const uint8_t> data, VocFormat output,
                    CardModel card = CardModel::Clean);

using VocMarkerSink = void (*)(void* context, uint16_t value);

// Renders up to out.size() / channels frames into `out`; fewer means the sound has ended, or,
// when stream.player.data_open or its window has moved (see VocPlayer.h), that the interpreter
// needs data it does not have: stream.chunk.needs_data. Markers are handed to `sink` as they
// are reached.
std::size_t RenderVocStream(VocStream& stream, std::span<int16_t> out, VocMarkerSink sink,
                            void* sink_context);

void BreakVocStream(VocStream& stream);

// How long the decoded sound still waiting in the stream plays, in seconds.
double VocStreamWaitingSeconds(const VocStream& stream);
