/*
 * Checks a voice file's header, walks its blocks into a VocListing and formats that as text.
 * ReadVocHeader has to succeed first, as its first_block is where ListVocBlocks starts. There a
 * BlockWalk takes one Step after another: each adds a line for its block, which Content puts into
 * words unless it is an end block or its head is cut, and returns the next offset, until `stopped`
 * is set or the file's size is reached. The walk carries the last sound's format and a pending
 * type 8 block from step to step, so blocks have to be visited in file order.
 */
#include "player/VocListing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string_view>
#include <utility>

#include "platform/host/VisibleText.h"
#include "platform/sound/VocBlocks.h"

namespace {

constexpr std::string_view kSignature = "Creative Voice File\x1A";
constexpr std::size_t kHeaderBytes = 26;
constexpr std::size_t kTextShown = 60;
constexpr std::size_t kBlockPrefixBytes = 16;  // a head and the longest fields (type 9's)

// The buffer cuts a result at 127 characters, so names and block contents of open length are
// joined on outside it.
std::string Printed(const char* format, auto... values) {
  char text[128];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

std::string RateText(double rate_hz) {
  const bool whole = std::abs(rate_hz - std::round(rate_hz)) < 0.05;
  return whole ? Printed("%.0f Hz", rate_hz) : Printed("%.1f Hz", rate_hz);
}

std::string TimeConstantRate(uint32_t time_constant, double rate_hz) {
  return RateText(rate_hz) + Printed(" (time constant %u)", time_constant);
}

std::string_view ChannelsName(uint32_t channels) { return channels == 2 ? "stereo" : "mono"; }

std::string_view TypeName(uint8_t type) {
  static constexpr std::string_view kNames[] = {
      "end",  "sound",        "more sound", "silence",  "marker",
      "text", "repeat start", "repeat end", "extended", "sound (new)"};
  return type < std::size(kNames) ? kNames[type] : "unknown";
}

// The text of a type 5 block as it can be shown on one line.
std::string ShownText(std::span<const uint8_t> body) {
  std::string text;
  for (const uint8_t byte : body) {
    if (byte == 0) break;
    text += static_cast<char>(byte);
  }
  // The caller passes up to 61 bytes, one more than is shown: a 61st byte before any zero means
  // that the text goes on and earns the "...".
  const bool longer = text.size() > kTextShown;
  text = VisibleText(text.substr(0, kTextShown));
  return "\"" + text + (longer ? "..." : "") + "\"";
}

// Walks the blocks as the voice driver does, remembering what a type 2 block continues and
// what a type 8 block hands to the sound block after it.
struct BlockWalk {
  BlockWalk(const VocFileReader& read, std::size_t file_size) : read(read), file_size(file_size) {}

  const VocFileReader& read;
  std::size_t file_size;
  VocListing listing;
  bool have_sound = false;
  std::string sound;  // the rate and codec a type 2 block continues
  // Set by a type 8 block and taken back by the very next Step whatever its type, so a marker
  // between the two makes the sound block use its own fields.
  bool extended_pending = false;
  bool extended_now = false;  // the block being described comes right after a type 8
  std::string extended_format;
  uint8_t extended_pack = 0;
  uint32_t extended_channels = 1;
  bool stopped = false;

  std::string Place() const {
    // Counts from 1 and needs the block to be in the list already, which Step sees to before
    // describing it.
    return Printed("block %zu at byte %zu", listing.blocks.size(), listing.blocks.back().offset);
  }

  // Output ends at this block: `why` says what in it the card cannot play.
  std::string EndsOutput(const std::string& content, const std::string& why) {
    listing.damage = Place() + ": " + why + "; output ends there";
    stopped = true;
    return content;
  }

  std::string StartSound(const std::string& rate, std::optional<VocCodec> codec, uint32_t channels,
                         const std::string& codec_number) {
    // The checks run from codec to channels, and only a sound that passes them all is remembered
    // for a type 2 block to continue. Content is returned even on a refusal, so that the block's
    // line still shows what its fields say.
    if (!codec) return EndsOutput(rate + ", " + codec_number, codec_number + " is no codec");
    const std::string named = rate + ", " + std::string(VocCodecName(*codec));
    const std::string content = named + ", " + std::string(ChannelsName(channels));
    if (channels < 1 || channels > 2) {
      return EndsOutput(content, Printed("%u channels", channels));
    }
    if (IsAdpcm(*codec) && channels != 1) return EndsOutput(content, "stereo ADPCM");
    have_sound = true;
    sound = named;
    return content;
  }

  std::string SoundBlock(const VocBlock& block) {
    if (!block.fields_whole) return "too short for a rate and a codec: skipped";
    // The extended block's rate, pack and channels replace the sound block's own, which are not
    // looked at.
    if (extended_now) {
      const uint8_t pack = extended_pack;
      return StartSound(extended_format + " from the extended block", VocPackCodec(pack),
                        extended_channels, Printed("pack %u", pack));
    }
    const uint8_t time_constant = block.time_constant;
    return StartSound(TimeConstantRate(time_constant, VocTimeConstantRate(time_constant)),
                      VocPackCodec(block.pack), 1, Printed("pack %u", block.pack));
  }

  std::string NewSoundBlock(const VocBlock& block) {
    if (!block.fields_whole) return "too short for its format: skipped";
    const std::string codec_number = Printed("format 0x%04X", block.format);
    // Refused here because StartSound does not check the rate. A type 8 block before this one has
    // no effect, as its values are used by SoundBlock alone.
    if (block.rate_hz == 0) return EndsOutput("rate 0 Hz, " + codec_number, "a rate of 0 Hz");
    return StartSound(RateText(block.rate_hz), VocFormatCodec(block.format), block.channels,
                      codec_number);
  }

  std::string ExtendedBlock(const VocBlock& block) {
    if (!block.fields_whole) return "too short for its format: skipped";
    const uint8_t pack = block.pack;
    // Returning before extended_pending is set leaves the next sound block with its own rate and
    // pack.
    if (block.mode > 1) return Printed("mode %u is neither mono nor stereo: ignored", block.mode);
    extended_pending = true;
    extended_pack = pack;
    // Mode 0 is one channel and mode 1 two. This is set before the rate is worked out, as that
    // depends on the channels.
    extended_channels = block.mode + 1u;
    const uint16_t time_constant = block.extended_time_constant;
    extended_format = TimeConstantRate(
        time_constant, VocExtendedRate(time_constant, static_cast<uint8_t>(extended_channels)));
    const auto codec = VocPackCodec(pack);
    return extended_format + ", " +
           (codec ? std::string(VocCodecName(*codec)) : Printed("pack %u (no codec)", pack)) +
           ", " + std::string(ChannelsName(extended_channels)) + ", for the sound block after it";
  }

  std::string Content(const VocBlock& block) {
    switch (block.type) {
      case 1:
        return SoundBlock(block);
      case 2:
        return have_sound ? "continues " + sound : "nothing before it to continue: skipped";
      case 3: {
        if (!block.fields_whole) return "too short for a length and a rate: skipped";
        const uint32_t samples = block.silent_frames;
        const double rate_hz = VocTimeConstantRate(block.time_constant);
        return Printed("%.3f s: %u samples at ", samples / rate_hz, samples) +
               TimeConstantRate(block.time_constant, rate_hz);
      }
      case 4:
        if (!block.fields_whole) return "too short for a value: skipped";
        return Printed("marker %u", block.marker) +
               (block.marker == 0 ? " (0 is not reported)" : "");
      case 5:
        return ShownText(
            read(block.body_begin, std::min(block.body_end - block.body_begin, kTextShown + 1)));
      case 6: {
        if (!block.fields_whole) return "too short for a count: skipped";
        const uint32_t count = block.repeat_count;
        // Tested first because this value is a sign, not a number; other counts are the passes
        // after the first, so 2 plays three times and 0 once.
        if (count == 0xFFFF) return "the blocks up to the repeat end play without end";
        return Printed("the blocks up to the repeat end play %u time%s", count + 1,
                       count == 0 ? "" : "s");
      }
      case 7:
        return "";
      case 8:
        return ExtendedBlock(block);
      case 9:
        return NewSoundBlock(block);
      default:
        return "unknown to the card: skipped";
    }
  }

  // Lists the block at `at`; returns the offset of the next one.
  // The block at `at`, read from no more than its head and fields, in offsets of the file.
  VocBlock BlockAt(std::size_t at) const {
    // Parsed as if the block began at 0, so its positions count from the prefix until `at` turns
    // them into offsets of the file. An end block or a cut head is returned before that, and its
    // positions are not to be used.
    VocBlock block = ReadVocBlock(read(at, kBlockPrefixBytes), 0);
    if (block.type == 0 || block.head_cut) return block;
    block.body_begin += at;
    block.sound_begin += at;
    // The length is held to what the file has: a body at byte 30 with length 1000 in a file of 430
    // bytes ends at 430, and Step's count of bytes past the end comes to 600.
    block.body_end =
        block.body_begin + std::min<std::size_t>(block.length, file_size - block.body_begin);
    return block;
  }

  std::size_t Step(std::size_t at) {
    const VocBlock block = BlockAt(at);
    // Taken before Content runs, because a type 8 block sets extended_pending anew for the block
    // after itself.
    extended_now = std::exchange(extended_pending, false);
    // Added before it is described, as Place reads the last entry of the list.
    listing.blocks.push_back({at, block.type, std::nullopt, ""});
    if (block.type == 0) {
      stopped = true;
      // ListVocBlocks steps only to offsets below file_size, so this cannot wrap: an end block at
      // byte 99 of a 110-byte file leaves 10 bytes.
      const std::size_t after = file_size - at - 1;
      if (after > 0)
        listing.ending = Printed("%zu bytes after the end block are not played", after);
      return at;
    }
    if (block.head_cut) {
      listing.damage = Place() + " is cut off inside its head; output ends there";
      stopped = true;
      return at;
    }
    listing.blocks.back().length = block.length;
    listing.blocks.back().content = Content(block);
    // When Content has already stopped the walk, its reason stands and is not replaced by the cut.
    if (!stopped && block.Cut()) {
      const std::size_t inside = block.body_end - block.body_begin;
      listing.damage =
          Place() + Printed(" runs %zu bytes past the end of the file; output ends there",
                            block.length - inside);
      stopped = true;
    }
    return block.body_end;
  }
};

}  // namespace

std::string_view VocCodecName(VocCodec codec) {
  switch (codec) {
    case VocCodec::Pcm8:
      return "8-bit PCM";
    case VocCodec::Adpcm4:
      return "4-bit ADPCM";
    case VocCodec::Adpcm26:
      return "2.6-bit ADPCM";
    case VocCodec::Adpcm2:
      return "2-bit ADPCM";
    case VocCodec::Pcm16:
      return "16-bit PCM";
    case VocCodec::ALaw:
      return "A-law";
    case VocCodec::MuLaw:
      return "mu-law";
    case VocCodec::CtAdpcm16:
      return "Creative 16-bit ADPCM";
  }
  return "";
}

std::optional<VocHeader> ReadVocHeader(std::span<const uint8_t> file, std::size_t file_size,
                                       std::string& reason) {
  // Compares as much as there is, so the first 8 bytes of a true voice file pass here and are
  // called damaged below; without its own test, an empty file would pass too.
  const std::size_t compared = std::min(file.size(), kSignature.size());
  if (file.empty() || !std::equal(file.begin(), file.begin() + compared, kSignature.begin())) {
    reason = "not a voice file (it does not begin with \"Creative Voice File\")";
    return std::nullopt;
  }
  if (file.size() < kHeaderBytes) {
    reason = Printed("damaged: it ends after %zu bytes, inside its 26-byte header", file.size());
    return std::nullopt;
  }
  VocHeader header;
  header.first_block = ReadVocLittleEndian(file, 20, 2);
  header.version = static_cast<uint16_t>(ReadVocLittleEndian(file, 22, 2));
  // The check word is the version's complement plus 0x1234, cut to 16 bits: version 0x010A needs
  // 0x1129. A wrong one is noted, not refused.
  header.check_word_right =
      ReadVocLittleEndian(file, 24, 2) == ((0x1233u - header.version) & 0xFFFF);
  if (header.first_block < kHeaderBytes) {
    reason = Printed("damaged: its header puts the first block at byte %zu, inside the header",
                     header.first_block);
    return std::nullopt;
  }
  // A first block exactly at the file's end is accepted: the listing then has no blocks and says
  // that the end block is missing.
  if (header.first_block > file_size) {
    reason = Printed("damaged: its header puts the first block at byte %zu, past its end (%zu)",
                     header.first_block, file_size);
    return std::nullopt;
  }
  return header;
}

std::optional<VocHeader> ReadVocHeader(std::span<const uint8_t> file, std::string& reason) {
  return ReadVocHeader(file, file.size(), reason);
}

VocListing ListVocBlocks(const VocFileReader& read, std::size_t file_size,
                         const VocHeader& header) {
  BlockWalk walk(read, file_size);
  std::size_t at = header.first_block;
  while (!walk.stopped && at < file_size) at = walk.Step(at);
  if (!walk.stopped) {
    walk.listing.ending = Printed("the data ends at byte %zu without an end block", at);
  }
  return walk.listing;
}

VocListing ListVocBlocks(std::span<const uint8_t> file, const VocHeader& header) {
  const VocFileReader read = [file](std::size_t at, std::size_t count) {
    // An offset at or past the end gives an empty span, since subspan must not start beyond the
    // end.
    return at >= file.size() ? std::span<const uint8_t>()
                             : file.subspan(at, std::min(count, file.size() - at));
  };
  return ListVocBlocks(read, file.size(), header);
}

std::string FormatVocListing(const std::string& name, std::size_t file_size,
                             const VocHeader& header, const VocListing& listing,
                             const std::string& total_time) {
  // The high byte is the major version and the low byte the minor: 0x010A prints as 1.10.
  std::string text = name + Printed(": Creative Voice File version %u.%02u, %zu bytes",
                                    header.version >> 8, header.version & 0xFF, file_size);
  if (header.first_block != kHeaderBytes) {
    text += Printed(", blocks from byte %zu", header.first_block);
  }
  if (!header.check_word_right) text += ", check word wrong";
  text += "\n      byte  block              length  content\n";
  for (const VocBlockLine& block : listing.blocks) {
    const std::string kind = Printed("%u ", block.type) + std::string(TypeName(block.type));
    const std::string length = block.length ? Printed("%u", *block.length) : "";
    text += Printed("%10zu  %-16s %8s", block.offset, kind.c_str(), length.c_str());
    if (block.content.empty()) text.erase(text.find_last_not_of(' ') + 1);
    if (!block.content.empty()) text += "  " + block.content;
    text += "\n";
  }
  if (!listing.damage.empty()) text += "  damaged: " + listing.damage + "\n";
  if (!listing.ending.empty()) text += "  " + listing.ending + "\n";
  return text + "  playing time: " + total_time + "\n";
}
