// One block of voice data read without decoding a sample: its type, its length, the fields at
// the start of its body, and where its sound starts. Pure code, shared by the block interpreter
// and the listing of a file's blocks; it never reads a byte outside the span it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/sound/VocCodecs.h"

struct VocFormat {
  double rate_hz = 0;  // per channel
  uint8_t channels = 1;
};

struct VocBlock {
  uint8_t type = 0;
  // The data ends inside the block's 4-byte head: nothing else of it is known. Never set for
  // an end block (type 0), which has no length.
  bool head_cut = false;
  uint32_t length = 0;         // of the body, as the head says
  std::size_t body_begin = 0;  // offset of the body's first byte
  std::size_t body_end = 0;    // the end of what of the body lies inside the data
  // The body is long enough for its type's fields; always so for a type that has none.
  bool fields_whole = false;
  std::size_t sound_begin = 0;  // types 1, 2 and 9: where the sound follows the fields

  // The fields, by type (0 where the type has none, or when they are not whole):
  uint8_t time_constant = 0;            // 1 and 3
  uint8_t pack = 0;                     // 1 and 8
  uint32_t silent_frames = 0;           // 3: the stored period plus one
  uint16_t marker = 0;                  // 4
  uint16_t repeat_count = 0;            // 6: the passes after the first; 0xFFFF is without end
  uint16_t extended_time_constant = 0;  // 8
  uint8_t mode = 0;                     // 8: 0 mono, 1 stereo
  uint32_t rate_hz = 0;                 // 9: per channel
  uint8_t channels = 0;                 // 9
  uint16_t format = 0;                  // 9: the codec's number

  // The length runs past the end of the data.
  bool Cut() const { return body_end - body_begin < length; }
  std::span<const uint8_t> Body(std::span<const uint8_t> data) const {
    return data.subspan(body_begin, body_end - body_begin);
  }
};

// The block whose type byte is at `at`. At or past the end of the data it is an end block: the
// data ends there.
VocBlock ReadVocBlock(std::span<const uint8_t> data, std::size_t at);

// The little-endian value of `count` bytes (1 to 4) at `at`, which must lie inside `bytes`.
uint32_t ReadVocLittleEndian(std::span<const uint8_t> bytes, std::size_t at, int count);

// The rate of a type 1 or type 3 block's time constant.
double VocTimeConstantRate(uint8_t time_constant);
// The per-channel rate of a type 8 block's time constant.
double VocExtendedRate(uint16_t time_constant, uint8_t channels);

// The codec of a pack value (types 1 and 8) or of a format value (type 9); none for a value
// that names no codec.
std::optional<VocCodec> VocPackCodec(uint8_t pack);
std::optional<VocCodec> VocFormatCodec(uint16_t format);
