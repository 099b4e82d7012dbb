// A Creative Voice file read for people: its header checked, and its blocks listed in file
// order with what each holds, up to the block where the voice driver's output would end. Pure
// code over the file's bytes; it never reads outside them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sound/VocCodecs.h"

// "8-bit PCM", "4-bit ADPCM", "A-law", ...
std::string_view VocCodecName(VocCodec codec);

struct VocHeader {
  std::size_t first_block = 26;  // offset of the first block in the file
  uint16_t version = 0;
  bool check_word_right = true;
};

// The header of `file`, or none with the reason it is not a voice file ("it does not begin
// with ...", "the first block at byte N lies outside the file"). `file` may be the file's
// first bytes only (at least its 26-byte header, where it has them) and `file_size` its size.
std::optional<VocHeader> ReadVocHeader(std::span<const uint8_t> file, std::size_t file_size,
                                       std::string& reason);
std::optional<VocHeader> ReadVocHeader(std::span<const uint8_t> file, std::string& reason);

struct VocBlockLine {
  std::size_t offset = 0;  // of the type byte, in the file
  uint8_t type = 0;
  std::optional<uint32_t> length;  // as the block head says; none for type 0 or a cut head
  std::string content;             // rate, codec, channels, count, marker or text, in words
};

struct VocListing {
  std::vector<VocBlockLine> blocks;
  // Why output ends before an end block, with the block's place ("block 3 at byte 52 runs
  // 1200 bytes past the end of the file"); "" when the data is whole.
  std::string damage;
  std::string ending;  // how the data ends, when not with an end block at the file's end
};

// Reads up to `count` bytes of the file at `at`; fewer at its end, none when they cannot be read.
using VocFileReader = std::function<std::span<const uint8_t>(std::size_t at, std::size_t count)>;

// The listing, from each block's head and fields alone (and a text block's first bytes), so
// that it costs one read per block whatever the file's size.
VocListing ListVocBlocks(const VocFileReader& read, std::size_t file_size, const VocHeader& header);
VocListing ListVocBlocks(std::span<const uint8_t> file, const VocHeader& header);

// The --info text of one file: a heading, a line per block and the playing time. `name` is
// shown as given: make it visible first.
std::string FormatVocListing(const std::string& name, std::size_t file_size,
                             const VocHeader& header, const VocListing& listing,
                             const std::string& total_time);
