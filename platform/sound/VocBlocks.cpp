/*
 * Reads one voice block's head and fixed fields, and turns raw rate and codec numbers into hertz
 * and codecs. Bounds are settled in order: the head must be whole, the body is clipped to the
 * data, and fields are read only when the clipped body holds them. No state is kept between calls.
 */
#include "platform/sound/VocBlocks.h"

#include <algorithm>

namespace {

constexpr std::size_t kBlockHeadBytes = 4;  // type, then a 24-bit length

// How many bytes of fields open the body of a block of `type`.
std::size_t FieldBytes(uint8_t type) {
  // These sizes must cover the indexes ReadFields uses for the same type, as it checks none
  // itself. Type 9 reads only bytes 0 to 7, yet its sound starts after 12.
  switch (type) {
    case 1:
    case 4:
    case 6:
      return 2;
    case 3:
      return 3;
    case 8:
      return 4;
    case 9:
      return 12;
    default:
      return 0;
  }
}

void ReadFields(std::span<const uint8_t> body, VocBlock& block) {
  switch (block.type) {
    case 1:
      block.time_constant = body[0];
      block.pack = body[1];
      break;
    case 3:
      block.silent_frames = ReadVocLittleEndian(body, 0, 2) + 1;
      block.time_constant = body[2];
      break;
    case 4:
      block.marker = static_cast<uint16_t>(ReadVocLittleEndian(body, 0, 2));
      break;
    case 6:
      block.repeat_count = static_cast<uint16_t>(ReadVocLittleEndian(body, 0, 2));
      break;
    case 8:
      block.extended_time_constant = static_cast<uint16_t>(ReadVocLittleEndian(body, 0, 2));
      block.pack = body[2];
      block.mode = body[3];
      break;
    case 9:
      block.rate_hz = ReadVocLittleEndian(body, 0, 4);
      block.channels = body[5];
      block.format = static_cast<uint16_t>(ReadVocLittleEndian(body, 6, 2));
      break;
    default:
      break;
  }
}

}  // namespace

VocBlock ReadVocBlock(std::span<const uint8_t> data, std::size_t at) {
  VocBlock block;
  if (at >= data.size()) return block;
  block.type = data[at];
  if (block.type == 0) return block;
  if (data.size() - at < kBlockHeadBytes) {
    block.head_cut = true;
    return block;
  }
  block.length = ReadVocLittleEndian(data, at + 1, 3);
  block.body_begin = at + kBlockHeadBytes;
  // The head check above keeps the subtraction from wrapping. With 10 bytes of data, `at` 0 and a
  // length of 20, the body runs from 4 to 10 and Cut() holds.
  block.body_end =
      block.body_begin + std::min<std::size_t>(block.length, data.size() - block.body_begin);
  const std::size_t fields = FieldBytes(block.type);
  block.fields_whole = block.body_end - block.body_begin >= fields;
  // Lies past body_end when the fields are not whole, so check fields_whole before using it.
  block.sound_begin = block.body_begin + fields;
  if (block.fields_whole) ReadFields(block.Body(data), block);
  return block;
}

uint32_t ReadVocLittleEndian(std::span<const uint8_t> bytes, std::size_t at, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[at + i];
  return value;
}

// The divisor runs from 256 down to 1, never 0: a constant of 131 gives 1e6 / 125 = 8000 Hz.
double VocTimeConstantRate(uint8_t time_constant) { return 1e6 / (256 - time_constant); }

// The channel count is part of the divisor: a constant of 49536 gives 16000 Hz for one channel,
// 8000 Hz for each of two.
double VocExtendedRate(uint16_t time_constant, uint8_t channels) {
  return 256e6 / (channels * (65536.0 - time_constant));
}

std::optional<VocCodec> VocPackCodec(uint8_t pack) {
  switch (pack) {
    case 0:
      return VocCodec::Pcm8;
    case 1:
      return VocCodec::Adpcm4;
    case 2:
      return VocCodec::Adpcm26;
    case 3:
      return VocCodec::Adpcm2;
    default:
      return std::nullopt;
  }
}

std::optional<VocCodec> VocFormatCodec(uint16_t format) {
  switch (format) {
    case 0x0000:
    case 0x0001:
    case 0x0002:
    case 0x0003:
      return VocPackCodec(static_cast<uint8_t>(format));
    case 0x0004:
      return VocCodec::Pcm16;
    case 0x0006:
      return VocCodec::ALaw;
    case 0x0007:
      return VocCodec::MuLaw;
    case 0x0200:
      return VocCodec::CtAdpcm16;
    default:
      return std::nullopt;
  }
}
