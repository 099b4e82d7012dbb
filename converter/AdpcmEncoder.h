// The Creative 8-bit ADPCM codecs encoded by searching the codes: each code is chosen looking
// ahead over the samples after it, so that the sound the card's decoder makes of the data is as
// close as it can be to the input. Pure code on the decoder's own tables
// (platform/sound/VocCodecs), so that what is searched is exactly what every decoder plays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/sound/VocCodecs.h"

// How hard the encoder searches: a trellis that keeps the `paths` cheapest decoder states
// after each code and decides a code only `look_ahead` codes later. One path with no look-ahead
// is the greedy encoder, which takes each code that is closest on its own. On speech, 64 paths
// gain 0.1 to 0.7 dB over 32 at twice the time, and more paths gain under 0.25 dB
// (bench/voc_encode.cpp).
struct AdpcmSearch {
  int paths = 64;
  std::size_t look_ahead = 64;
};

inline constexpr AdpcmSearch kGreedyAdpcm{1, 0};

// The samples one byte of `codec` holds: 2, 3 or 4.
int AdpcmCodesPerByte(VocCodec codec);

// The data of one sound block: `target` (one channel, in 8-bit units: 0 to 255 with 128 the
// middle; values between steps are welcome) as the reference byte, which is its first sample,
// then the codes for the others, packed. The last byte is filled with codes that hold the last
// sample, so the block decodes to 1 + a whole number of bytes' samples. No code ever needs the
// decoder's clamp to 0..255, so decoders that clamp differently still agree. `target` must not be
// empty.
std::vector<uint8_t> EncodeAdpcm(VocCodec codec, std::span<const float> target,
                                 const AdpcmSearch& search = {});

// How many samples data of `bytes` bytes (reference byte included) decodes to.
std::size_t AdpcmSamplesInBytes(VocCodec codec, std::size_t bytes);
// How many bytes `samples` samples need.
std::size_t AdpcmBytesForSamples(VocCodec codec, std::size_t samples);
