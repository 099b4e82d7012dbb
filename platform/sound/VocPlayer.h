// The block interpreter of voice data: the blocks of a Creative Voice file as stored after its
// 26-byte header, decoded into 16-bit samples at each block's own rate. Pure code over a plain
// state record; it never reads a byte outside the span it was given, whatever the lengths say.
//
// The data may be all in memory, or a window of a stream read as it plays: `data` then holds
// the bytes from `data_start` on, and while `data_open` more follows its end. When the next byte
// needed lies outside the window, DecodeVoc returns a chunk that `needs_data`, with the bytes it
// wants in `wanted_from`/`wanted_to`; the caller moves the window and calls again. Offsets are
// always those of the whole data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/sound/VocBlocks.h"
#include "platform/sound/VocCodecs.h"

// One piece of decoded sound: all its frames share one rate and channel count.
struct VocChunk {
  std::size_t frames = 0;  // interleaved in the caller's buffer
  VocFormat format;
  uint16_t marker = 0;      // a non-zero marker block reached after these frames
  bool ended = false;       // nothing follows: an end block, the end of the data, or damage
  bool needs_data = false;  // stopped before bytes that are not in the window yet
};

struct VocPlayer {
  std::span<const uint8_t> data;
  std::size_t data_start = 0;  // the offset of data[0] in the whole data
  bool data_open = false;      // more data follows data's end
  // What a chunk that needs data wants in the window: bytes [wanted_from, wanted_to).
  std::size_t wanted_from = 0;
  std::size_t wanted_to = 0;
  std::size_t next_block = 0;  // offset of the next block's type byte
  uint8_t block_type = 0;      // of the block entered last: the one playing while a run lasts

  // The block being decoded: bytes [run_pos, run_end) of sound, or silence_left silent frames.
  enum class Run : uint8_t { None, Sound, Silence } run = Run::None;
  std::size_t run_pos = 0;
  std::size_t run_end = 0;
  uint32_t silence_left = 0;
  VocFormat silence_format;
  bool reference_pending = false;  // an ADPCM block's first byte is its reference sample

  // The sound that a type 2 block continues.
  bool have_sound = false;
  VocCodec codec = VocCodec::Pcm8;
  VocFormat sound_format;
  AdpcmState adpcm;
  CtAdpcmState ct_adpcm;
  int16_t leftover[4] = {};  // samples of a byte that did not fit into the caller's buffer
  uint8_t leftover_count = 0;
  uint8_t leftover_next = 0;

  // A type 8 block's format, for the type 1 block right after it.
  bool extended_pending = false;
  VocFormat extended_format;
  uint8_t extended_pack = 0;

  bool repeat_active = false;
  bool repeat_endless = false;
  uint16_t repeat_passes_left = 0;
  uint32_t repeat_pass = 0;         // of the running repeat, from 1
  std::size_t repeat_start = 0;     // offset of the first block of the repeated part
  uint64_t repeat_pass_frames = 0;  // frames the current pass has made so far
  bool break_pending = false;       // applies to the next repeat that starts
  bool break_asked = false;         // once asked, no endless repeat may start

  bool ended = false;
};

void StartVocPlayer(VocPlayer& player, std::span<const uint8_t> data);

// Decodes up to out.size() samples (whole frames) into `out`. A chunk with no frames is
// returned only with a marker or at the end.
VocChunk DecodeVoc(VocPlayer& player, std::span<int16_t> out);

// As DecodeVoc, but moves past the rest of the current block's sound or silence without
// decoding a sample (no sound byte is read), for finding how long data plays: the chunk's
// frames are those DecodeVoc would have made.
VocChunk SkipVoc(VocPlayer& player);

// The lowest offset the player may read from now on: where it stands, or the start of a repeat
// that will go back there.
std::size_t VocLowestNeeded(const VocPlayer& player);

// Ends the running repeat at the end of its current pass, or the next one that starts; an
// endless repeat that starts after that plays once, so that no data plays without end.
void BreakVocRepeat(VocPlayer& player);

// From now on an endless repeat that starts plays once, as after a break, while counted
// repeats play in full: for outputs that cannot wait for a break, such as a file being written.
void PlayEndlessVocRepeatsOnce(VocPlayer& player);

// The format of the first sound in the data (a sound block, else a silence block), found
// without decoding; none when the data holds neither.
std::optional<VocFormat> FirstVocFormat(std::span<const uint8_t> data);
// The same from where `player` (a copy) stands, as far as its window goes.
std::optional<VocFormat> FirstVocFormat(VocPlayer player);

// The format a play of the data opens its output with: the first sound's, else 22,050 Hz mono,
// as data with no sound at all still needs some pace. The voice card's and the command-line
// player's plays both start so.
VocFormat VocPlayFormat(std::span<const uint8_t> data);
VocFormat VocPlayFormat(const VocPlayer& player);
