#include "platform/sound/VocPlayer.h"

#include <algorithm>

namespace {

constexpr std::size_t kBlockHeadBytes = 4;  // type, then a 24-bit length

uint32_t ReadLittleEndian(std::span<const uint8_t> bytes, std::size_t at, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes[at + i];
  return value;
}

double TimeConstantRate(uint8_t time_constant) { return 1e6 / (256 - time_constant); }

std::optional<VocCodec> PackCodec(uint8_t pack) {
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

std::optional<VocCodec> FormatCodec(uint16_t format) {
  switch (format) {
    case 0x0000:
      return VocCodec::Pcm8;
    case 0x0001:
      return VocCodec::Adpcm4;
    case 0x0002:
      return VocCodec::Adpcm26;
    case 0x0003:
      return VocCodec::Adpcm2;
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

void EndOutput(VocPlayer& player) {
  player.ended = true;
  player.run = VocPlayer::Run::None;
}

// The bytes of one block's body that lie inside the data.
struct BlockBody {
  std::size_t begin;
  std::size_t end;
  std::size_t size() const { return end - begin; }
};

void StartSound(VocPlayer& player, VocCodec codec, VocFormat format, BlockBody samples) {
  const bool compressed = IsAdpcm8(codec) || codec == VocCodec::CtAdpcm16;
  if (format.channels < 1 || format.channels > 2 || (compressed && format.channels != 1)) {
    EndOutput(player);
    return;
  }
  player.have_sound = true;
  player.codec = codec;
  player.sound_format = format;
  player.adpcm = AdpcmState{};
  player.ct_adpcm = CtAdpcmState{};
  player.leftover_count = player.leftover_next = 0;
  player.reference_pending = IsAdpcm8(codec);
  player.run = VocPlayer::Run::Sound;
  player.run_pos = samples.begin;
  player.run_end = samples.end;
}

void EnterSoundBlock(VocPlayer& player, BlockBody body, bool extended) {
  if (body.size() < 2) return;
  const uint8_t time_constant = player.data[body.begin];
  uint8_t pack = player.data[body.begin + 1];
  VocFormat format{TimeConstantRate(time_constant), 1};
  if (extended) {
    format = player.extended_format;
    pack = player.extended_pack;
  }
  const auto codec = PackCodec(pack);
  if (!codec) return EndOutput(player);
  StartSound(player, *codec, format, {body.begin + 2, body.end});
}

void EnterContinuation(VocPlayer& player, BlockBody body) {
  if (!player.have_sound) return;  // nothing to continue: no rate, no codec
  player.run = VocPlayer::Run::Sound;
  player.run_pos = body.begin;
  player.run_end = body.end;
  player.reference_pending = false;
}

void EnterSilence(VocPlayer& player, BlockBody body) {
  if (body.size() < 3) return;
  player.silence_left = ReadLittleEndian(player.data, body.begin, 2) + 1;
  player.silence_format = {TimeConstantRate(player.data[body.begin + 2]), 1};
  player.run = VocPlayer::Run::Silence;
}

void EnterExtended(VocPlayer& player, BlockBody body) {
  if (body.size() < 4) return;
  const uint32_t time_constant = ReadLittleEndian(player.data, body.begin, 2);
  const uint8_t mode = player.data[body.begin + 3];
  if (mode > 1) return;  // neither mono nor stereo: the type 1 block keeps its own format
  const uint8_t channels = mode + 1;
  player.extended_pending = true;
  player.extended_pack = player.data[body.begin + 2];
  player.extended_format = {256e6 / (channels * (65536.0 - time_constant)), channels};
}

void EnterNewSoundBlock(VocPlayer& player, BlockBody body) {
  if (body.size() < 12) return;
  const uint32_t rate_hz = ReadLittleEndian(player.data, body.begin, 4);
  const uint8_t channels = player.data[body.begin + 5];
  const auto codec =
      FormatCodec(static_cast<uint16_t>(ReadLittleEndian(player.data, body.begin + 6, 2)));
  if (rate_hz == 0 || !codec) return EndOutput(player);
  StartSound(player, *codec, {static_cast<double>(rate_hz), channels}, {body.begin + 12, body.end});
}

void StartRepeat(VocPlayer& player, BlockBody body) {
  if (body.size() < 2) return;
  const uint16_t count = static_cast<uint16_t>(ReadLittleEndian(player.data, body.begin, 2));
  player.repeat_active = true;
  player.repeat_endless = count == 0xFFFF;
  player.repeat_passes_left = count;
  player.repeat_pass = 1;
  player.repeat_start = player.next_block;
  player.repeat_pass_frames = 0;
  if (player.break_pending || (player.break_asked && player.repeat_endless)) {
    player.break_pending = false;
    player.repeat_endless = false;
    player.repeat_passes_left = 0;
  }
}

// A pass that made no sound at all ends its repeat: repeating it could only spin forever
// (0xFFFF) or waste time, and changes nothing that is heard.
void EndRepeatPass(VocPlayer& player) {
  if (!player.repeat_active) return;
  const bool more = player.repeat_endless || player.repeat_passes_left > 0;
  if (!more || player.repeat_pass_frames == 0) {
    player.repeat_active = false;
    return;
  }
  if (!player.repeat_endless) --player.repeat_passes_left;
  player.next_block = player.repeat_start;
  player.repeat_pass_frames = 0;
  ++player.repeat_pass;
}

// Acts on the block at next_block and moves past it; returns the value of a marker block.
uint16_t EnterNextBlock(VocPlayer& player) {
  const auto data = player.data;
  const std::size_t at = player.next_block;
  const bool extended = player.extended_pending;
  player.extended_pending = false;
  if (at >= data.size() || data[at] == 0 || data.size() - at < kBlockHeadBytes) {
    EndOutput(player);
    return 0;
  }
  const uint32_t length = ReadLittleEndian(data, at + 1, 3);
  const std::size_t begin = at + kBlockHeadBytes;
  const std::size_t inside = std::min<std::size_t>(length, data.size() - begin);
  const BlockBody body{begin, begin + inside};
  player.block_type = data[at];
  // A block that runs past the end of the data is played as far as it goes, then output ends.
  const bool cut = inside < length;
  player.next_block = cut ? data.size() : body.end;
  switch (data[at]) {
    case 1:
      EnterSoundBlock(player, body, extended);
      break;
    case 2:
      EnterContinuation(player, body);
      break;
    case 3:
      EnterSilence(player, body);
      break;
    case 4:
      if (body.size() >= 2) return static_cast<uint16_t>(ReadLittleEndian(data, body.begin, 2));
      break;
    case 6:
      StartRepeat(player, body);
      break;
    case 7:
      // A cut repeat end has nothing to play: output ends there instead of going round again.
      if (cut)
        EndOutput(player);
      else
        EndRepeatPass(player);
      break;
    case 8:
      EnterExtended(player, body);
      break;
    case 9:
      EnterNewSoundBlock(player, body);
      break;
    default:
      break;  // text, and types we do not know: skipped by their length
  }
  return 0;
}

int16_t DecodeByteSample(VocCodec codec, uint8_t byte) {
  switch (codec) {
    case VocCodec::ALaw:
      return ALawToLinear(byte);
    case VocCodec::MuLaw:
      return MuLawToLinear(byte);
    default:
      return Pcm8ToLinear(byte);
  }
}

std::size_t DecodeLinear(VocPlayer& player, std::span<int16_t> out) {
  const std::size_t sample_bytes = player.codec == VocCodec::Pcm16 ? 2 : 1;
  const std::size_t frame_bytes = sample_bytes * player.sound_format.channels;
  const std::size_t frames = std::min(out.size() / player.sound_format.channels,
                                      (player.run_end - player.run_pos) / frame_bytes);
  const std::size_t samples = frames * player.sound_format.channels;
  const uint8_t* bytes = player.data.data() + player.run_pos;
  for (std::size_t i = 0; i < samples; ++i) {
    out[i] = sample_bytes == 2 ? static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8))
                               : DecodeByteSample(player.codec, bytes[i]);
  }
  player.run_pos += frames * frame_bytes;
  return frames;
}

// Decodes the next byte of a compressed run into the leftover samples; false at the run's end.
bool RefillCompressed(VocPlayer& player) {
  if (player.run_pos == player.run_end) return false;
  const uint8_t byte = player.data[player.run_pos++];
  player.leftover_next = 0;
  if (player.reference_pending) {
    player.reference_pending = false;
    player.adpcm = {byte, 0};
    player.leftover[0] = Pcm8ToLinear(byte);
    player.leftover_count = 1;
  } else if (player.codec == VocCodec::CtAdpcm16) {
    DecodeCtAdpcmByte(byte, player.ct_adpcm, player.leftover);
    player.leftover_count = 2;
  } else {
    uint8_t samples[4];
    player.leftover_count =
        static_cast<uint8_t>(DecodeAdpcmByte(player.codec, byte, player.adpcm, samples));
    for (int i = 0; i < player.leftover_count; ++i) player.leftover[i] = Pcm8ToLinear(samples[i]);
  }
  return true;
}

std::size_t DecodeCompressed(VocPlayer& player, std::span<int16_t> out) {
  std::size_t frames = 0;
  while (frames < out.size()) {
    if (player.leftover_next == player.leftover_count && !RefillCompressed(player)) break;
    out[frames++] = player.leftover[player.leftover_next++];
  }
  return frames;
}

std::size_t DecodeSound(VocPlayer& player, std::span<int16_t> out) {
  const bool compressed = IsAdpcm8(player.codec) || player.codec == VocCodec::CtAdpcm16;
  return compressed ? DecodeCompressed(player, out) : DecodeLinear(player, out);
}

std::size_t DecodeSilence(VocPlayer& player, std::span<int16_t> out) {
  const std::size_t frames = std::min<std::size_t>(player.silence_left, out.size());
  std::fill_n(out.begin(), frames, int16_t{0});
  player.silence_left -= static_cast<uint32_t>(frames);
  if (player.silence_left == 0) player.run = VocPlayer::Run::None;
  return frames;
}

}  // namespace

void StartVocPlayer(VocPlayer& player, std::span<const uint8_t> data) {
  player = VocPlayer{};
  player.data = data;
}

VocChunk DecodeVoc(VocPlayer& player, std::span<int16_t> out) {
  VocChunk chunk;
  while (!player.ended) {
    if (player.run == VocPlayer::Run::Sound) {
      chunk.frames = DecodeSound(player, out);
      chunk.format = player.sound_format;
      if (chunk.frames == 0) player.run = VocPlayer::Run::None;
    } else if (player.run == VocPlayer::Run::Silence) {
      chunk.frames = DecodeSilence(player, out);
      chunk.format = player.silence_format;
    } else {
      chunk.marker = EnterNextBlock(player);
      if (chunk.marker != 0) return chunk;
    }
    if (chunk.frames > 0) {
      player.repeat_pass_frames += chunk.frames;
      return chunk;
    }
  }
  chunk.ended = true;
  return chunk;
}

void BreakVocRepeat(VocPlayer& player) {
  player.break_asked = true;
  if (player.repeat_active) {
    player.repeat_endless = false;
    player.repeat_passes_left = 0;
  } else {
    player.break_pending = true;
  }
}

void PlayEndlessVocRepeatsOnce(VocPlayer& player) { player.break_asked = true; }

std::optional<VocFormat> FirstVocFormat(std::span<const uint8_t> data) {
  VocPlayer player;
  StartVocPlayer(player, data);
  std::optional<VocFormat> silence;
  while (!player.ended) {
    player.run = VocPlayer::Run::None;  // skip the block's content
    EnterNextBlock(player);
    if (player.run == VocPlayer::Run::Sound && player.run_pos < player.run_end) {
      return player.sound_format;
    }
    if (player.run == VocPlayer::Run::Silence && !silence) silence = player.silence_format;
  }
  return silence;
}
