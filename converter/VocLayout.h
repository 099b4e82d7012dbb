// How a sound is laid out as a Creative Voice file: the block form its codec, rate and channels
// need, and the file's bytes around the encoded sound (the header with its version, an optional
// text, the sound block, as many type 2 blocks after it as the sound needs, the end block). A
// type 2 block goes on with the sound, and with an ADPCM decoder's state, where the block before
// it stopped: SoX and the card alike play the blocks as one sound. Pure code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/sound/VocCodecs.h"

// A block's body is counted in 24 bits.
inline constexpr std::size_t kVocMaxBody = 0xFFFFFF;
// A time constant (types 1 and 8) is taken when its rate is this close to the one wanted;
// else the block says the rate in hertz (type 9).
inline constexpr double kVocRateTolerance = 0.003;

struct VocLayout {
  enum class Form : uint8_t {
    Sound,          // type 1 with its time constant: mono 8-bit PCM and ADPCM
    ExtendedSound,  // type 8 then type 1: stereo 8-bit PCM
    NewSound,       // type 9: every codec, the rate in hertz
  };
  Form form = Form::Sound;
  VocCodec codec = VocCodec::Pcm8;
  uint8_t channels = 1;
  double rate_hz = 0;                   // per channel, as the blocks say it
  uint8_t time_constant = 0;            // Sound, and the type 1 of ExtendedSound
  uint16_t extended_time_constant = 0;  // ExtendedSound
  uint32_t rate_field = 0;              // NewSound
  // The most bytes of sound the first block holds, and each type 2 block after it: whole
  // frames, and for ADPCM the first holds the reference byte too.
  std::size_t first_block_bytes = 0;
  std::size_t more_block_bytes = 0;

  uint16_t Version() const { return form == Form::NewSound ? 0x0114 : 0x010A; }
};

// The layout for `codec` at `rate_hz` with `channels` (1 or 2); none with the reason when the
// format cannot hold it (stereo ADPCM, a rate of no block form). `max_body` is the largest
// block body to write: the format's, unless a test wants small blocks.
std::optional<VocLayout> ChooseVocLayout(VocCodec codec, double rate_hz, int channels,
                                         std::string& error, std::size_t max_body = kVocMaxBody);

// How many bytes of `sound_bytes` each block holds, in file order.
std::vector<std::size_t> VocBlockSizes(const VocLayout& layout, std::size_t sound_bytes);

// The whole file: the header, a text block when `text` is given, the sound (the encoded bytes of
// the whole of it) in a sound block (with the type 8 block before it for ExtendedSound) and type 2
// blocks, and the end block.
std::vector<uint8_t> AssembleVocFile(const VocLayout& layout, std::span<const uint8_t> sound,
                                     const std::optional<std::string>& text);

// "u8", "adpcm4", ... as --codec takes them; none for a name of no codec written.
std::optional<VocCodec> VocCodecByName(std::string_view name);
