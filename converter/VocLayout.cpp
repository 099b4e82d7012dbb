/*
 * Picks the block form that can state a sound's codec, rate and channels, then writes the file's
 * bytes around sound that is already encoded. ChooseVocLayout tries the time-constant forms first
 * and falls back to type 9, filling a VocLayout with the rate the blocks will state and how much
 * sound each block takes. AssembleVocFile works from that layout alone, cutting the sound where
 * VocBlockSizes says, so the layout must be chosen first.
 */
#include "converter/VocLayout.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

// Both counts must match the field bytes PutSoundBlock writes, since SetBlockBytes reserves this
// room in the first block's body.
constexpr std::size_t kSoundFields = 2;      // type 1: time constant, pack
constexpr std::size_t kNewSoundFields = 12;  // type 9: rate, bits, channels, format, reserved

uint8_t PackOf(VocCodec codec) {
  switch (codec) {
    case VocCodec::Adpcm4:
      return 1;
    case VocCodec::Adpcm26:
      return 2;
    case VocCodec::Adpcm2:
      return 3;
    default:
      return 0;
  }
}

// Type 9's format codes 0 to 3 equal the pack codes of types 1 and 8, so 8-bit PCM and ADPCM share
// PackOf.
uint16_t FormatOf(VocCodec codec) {
  switch (codec) {
    case VocCodec::Pcm16:
      return 0x0004;
    case VocCodec::ALaw:
      return 0x0006;
    case VocCodec::MuLaw:
      return 0x0007;
    default:
      return PackOf(codec);
  }
}

uint8_t BitsOf(VocCodec codec) {
  switch (codec) {
    case VocCodec::Adpcm4:
      return 4;
    case VocCodec::Adpcm26:
      return 3;
    case VocCodec::Adpcm2:
      return 2;
    case VocCodec::Pcm16:
      return 16;
    default:
      return 8;
  }
}

bool CloseEnough(double got, double wanted) {
  return std::abs(got - wanted) <= kVocRateTolerance * wanted;
}

// The time constant of type 1 nearest `rate_hz` (the rate of all channels together).
std::optional<uint8_t> TimeConstantFor(double rate_hz) {
  // The constant encodes a period in microseconds: 8000 Hz lasts 125, giving 131. Rates above 2
  // MHz round to 256 and are refused, which also keeps the callers' 256 - constant from being
  // zero.
  const long constant = std::lround(256.0 - 1e6 / rate_hz);
  if (constant < 0 || constant > 255) return std::nullopt;
  return static_cast<uint8_t>(constant);
}

// The same idea in 16 bits and 1/256 microsecond steps, over all channels: 44100 Hz stereo gives
// 256e6 / 88200 = 2902.49, so the constant is 62634.
std::optional<uint16_t> ExtendedTimeConstantFor(double rate_hz, int channels) {
  const long constant = std::lround(65536.0 - 256e6 / (channels * rate_hz));
  if (constant < 0 || constant > 65535) return std::nullopt;
  return static_cast<uint16_t>(constant);
}

// `bytes` made a whole number of frames.
std::size_t WholeFrames(const VocLayout& layout, std::size_t bytes) {
  if (IsAdpcm8(layout.codec)) return bytes;
  const std::size_t frame = (layout.codec == VocCodec::Pcm16 ? 2u : 1u) * layout.channels;
  // Integer division drops the partial frame: 16777203 bytes of 16-bit stereo become 16777200.
  return bytes / frame * frame;
}

// The fields share the first body with the sound, while type 2 blocks have none. max_body must
// hold the fields and at least one frame: the subtraction is unsigned, and VocBlockSizes advances
// by these sizes.
void SetBlockBytes(VocLayout& layout, std::size_t fields, std::size_t max_body) {
  layout.first_block_bytes = WholeFrames(layout, max_body - fields);
  layout.more_block_bytes = WholeFrames(layout, max_body);
}

bool TrySound(VocLayout& layout, std::size_t max_body) {
  if (layout.channels != 1 || !(layout.codec == VocCodec::Pcm8 || IsAdpcm8(layout.codec))) {
    return false;
  }
  const auto constant = TimeConstantFor(layout.rate_hz);
  // 11025 Hz gives constant 165, which plays at 10989 Hz; that is 36 Hz off where 33 are allowed,
  // so type 9 takes it.
  if (!constant || !CloseEnough(1e6 / (256 - *constant), layout.rate_hz)) return false;
  layout.form = VocLayout::Form::Sound;
  layout.time_constant = *constant;
  layout.rate_hz = 1e6 / (256 - *constant);
  SetBlockBytes(layout, kSoundFields, max_body);
  return true;
}

bool TryExtendedSound(VocLayout& layout, std::size_t max_body) {
  if (layout.channels != 2 || layout.codec != VocCodec::Pcm8) return false;
  const auto constant = ExtendedTimeConstantFor(layout.rate_hz, 2);
  if (!constant) return false;
  const double rate = 256e6 / (2 * (65536.0 - *constant));
  if (!CloseEnough(rate, layout.rate_hz)) return false;
  layout.form = VocLayout::Form::ExtendedSound;
  layout.extended_time_constant = *constant;
  // Readers that know no type 8 find the pair's rate in the type 1 block itself.
  layout.time_constant = TimeConstantFor(2 * layout.rate_hz).value_or(255);
  // Replaced only now, so the type 1 constant above comes from the rate asked for, not the rounded
  // one.
  layout.rate_hz = rate;
  SetBlockBytes(layout, kSoundFields, max_body);
  return true;
}

void UseNewSound(VocLayout& layout, std::size_t max_body) {
  layout.form = VocLayout::Form::NewSound;
  layout.rate_field = static_cast<uint32_t>(std::lround(layout.rate_hz));
  // Type 9 holds whole hertz, so the layout's rate follows the rounded field.
  layout.rate_hz = layout.rate_field;
  SetBlockBytes(layout, kNewSoundFields, max_body);
}

void PutLittleEndian(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutBlock(std::vector<uint8_t>& out, uint8_t type, std::span<const uint8_t> fields,
              std::span<const uint8_t> sound) {
  out.push_back(type);
  // The 24-bit length counts fields and sound together, but not the type byte or itself.
  PutLittleEndian(out, static_cast<uint32_t>(fields.size() + sound.size()), 3);
  out.insert(out.end(), fields.begin(), fields.end());
  out.insert(out.end(), sound.begin(), sound.end());
}

void PutHeader(std::vector<uint8_t>& out, uint16_t version) {
  constexpr std::string_view kMagic = "Creative Voice File\x1A";
  out.insert(out.end(), kMagic.begin(), kMagic.end());
  // The header's own size, where the first block starts: 20 bytes of magic and three 2-byte
  // numbers.
  PutLittleEndian(out, 26, 2);
  PutLittleEndian(out, version, 2);
  // The version's check value: 0x010A gives 0x1129, and 0x0114 gives 0x111F.
  PutLittleEndian(out, (0x1233 - version) & 0xFFFF, 2);
}

void PutSoundBlock(std::vector<uint8_t>& out, const VocLayout& layout,
                   std::span<const uint8_t> sound) {
  std::vector<uint8_t> fields;
  switch (layout.form) {
    case VocLayout::Form::ExtendedSound:
      PutLittleEndian(fields, layout.extended_time_constant, 2);
      fields.push_back(PackOf(layout.codec));
      fields.push_back(1);  // stereo
      PutBlock(out, 8, fields, {});
      // Type 8 carries no sound; the type 1 block that follows does, and must start with empty
      // fields.
      fields.clear();
      [[fallthrough]];
    case VocLayout::Form::Sound:
      fields.push_back(layout.time_constant);
      fields.push_back(PackOf(layout.codec));
      PutBlock(out, 1, fields, sound);
      break;
    case VocLayout::Form::NewSound:
      PutLittleEndian(fields, layout.rate_field, 4);
      fields.push_back(BitsOf(layout.codec));
      fields.push_back(layout.channels);
      PutLittleEndian(fields, FormatOf(layout.codec), 2);
      PutLittleEndian(fields, 0, 4);
      PutBlock(out, 9, fields, sound);
      break;
  }
}

}  // namespace

std::optional<VocLayout> ChooseVocLayout(VocCodec codec, double rate_hz, int channels,
                                         std::string& error, std::size_t max_body) {
  if (channels < 1 || channels > 2) {
    error = "a voice file holds one or two channels, not " + std::to_string(channels);
    return std::nullopt;
  }
  if (channels == 2 && IsAdpcm(codec)) {
    error = "ADPCM holds one channel only: add --mono, or choose another codec";
    return std::nullopt;
  }
  // Negating the whole range test makes a NaN rate fail too.
  if (!(rate_hz >= 1 && rate_hz <= 0xFFFFFFFFu)) {
    error = "a voice file cannot hold a rate of " + std::to_string(rate_hz) + " Hz";
    return std::nullopt;
  }
  VocLayout layout;
  layout.codec = codec;
  layout.channels = static_cast<uint8_t>(channels);
  layout.rate_hz = rate_hz;
  // A form that does not fit returns before changing the layout, so the next one starts from the
  // values asked for.
  if (!TrySound(layout, max_body) && !TryExtendedSound(layout, max_body)) {
    UseNewSound(layout, max_body);
  }
  return layout;
}

std::vector<std::size_t> VocBlockSizes(const VocLayout& layout, std::size_t sound_bytes) {
  // The first size is there even for an empty sound, so the file still gets its sound block. With
  // limits of 98 and 100, 250 bytes split into 98, 100 and 52.
  std::vector<std::size_t> sizes{std::min(sound_bytes, layout.first_block_bytes)};
  for (std::size_t at = sizes[0]; at < sound_bytes; at += sizes.back()) {
    sizes.push_back(std::min(sound_bytes - at, layout.more_block_bytes));
  }
  return sizes;
}

std::vector<uint8_t> AssembleVocFile(const VocLayout& layout, std::span<const uint8_t> sound,
                                     const std::optional<std::string>& text) {
  std::vector<uint8_t> out;
  PutHeader(out, layout.Version());
  if (text) {
    std::vector<uint8_t> body(text->begin(), text->end());
    // The text ends with a zero byte, which the block's length includes.
    body.push_back(0);
    PutBlock(out, 5, body, {});
  }
  std::size_t at = 0;
  for (const std::size_t size : VocBlockSizes(layout, sound.size())) {
    if (at == 0) {
      PutSoundBlock(out, layout, sound.first(size));
    } else {
      PutBlock(out, 2, {}, sound.subspan(at, size));
    }
    at += size;
  }
  // The end block is a lone type byte 0, with no length after it.
  out.push_back(0);
  return out;
}

std::optional<VocCodec> VocCodecByName(std::string_view name) {
  struct Named {
    std::string_view name;
    VocCodec codec;
  };
  static constexpr Named kNames[] = {
      {"u8", VocCodec::Pcm8},       {"adpcm4", VocCodec::Adpcm4}, {"adpcm3", VocCodec::Adpcm26},
      {"adpcm2", VocCodec::Adpcm2}, {"s16", VocCodec::Pcm16},     {"alaw", VocCodec::ALaw},
      {"mulaw", VocCodec::MuLaw},
  };
  // Names must match exactly, case included.
  for (const Named& named : kNames) {
    if (named.name == name) return named.codec;
  }
  return std::nullopt;
}
