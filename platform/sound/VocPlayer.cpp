#include "platform/sound/VocPlayer.h"

#include <algorithm>

namespace {

// A block's head and the longest fields of any type (type 9's twelve bytes).
constexpr std::size_t kBlockPrefixBytes = 16;

std::size_t DataEnd(const VocPlayer& player) { return player.data_start + player.data.size(); }

const uint8_t* DataAt(const VocPlayer& player, std::size_t at) {
  return player.data.data() + (at - player.data_start);
}

// True when bytes [from, to) are not in the window and may yet come into it: the player waits
// for them. Past the end of data that is closed there is nothing to wait for.
bool MustWait(VocPlayer& player, std::size_t from, std::size_t to) {
  if (from >= player.data_start && (to <= DataEnd(player) || !player.data_open)) return false;
  player.wanted_from = from;
  player.wanted_to = to;
  return true;
}

bool Waiting(const VocPlayer& player) { return player.wanted_to != 0; }

// The block at `at`, in offsets of the whole data. While the data is open, a block reaching past
// the window is taken at the length its head says: whether it is cut is known when the data
// ends, where its sound stops.
VocBlock BlockAt(const VocPlayer& player, std::size_t at) {
  VocBlock block = ReadVocBlock(player.data, at - player.data_start);
  if (block.type == 0 || block.head_cut) return block;
  block.body_begin += player.data_start;
  block.sound_begin += player.data_start;
  block.body_end =
      player.data_open ? block.body_begin + block.length : block.body_end + player.data_start;
  return block;
}

void EndOutput(VocPlayer& player) {
  player.ended = true;
  player.run = VocPlayer::Run::None;
}

void StartSound(VocPlayer& player, VocCodec codec, VocFormat format, const VocBlock& block) {
  const bool compressed = IsAdpcm(codec);
  // A type 9 block's channel byte can hold any value; 0 would divide by zero in DecodeLinear, and
  // compressed codes are decoded as one channel.
  if (format.channels < 1 || format.channels > 2 || (compressed && format.channels != 1)) {
    EndOutput(player);
    return;
  }
  player.have_sound = true;
  player.codec = codec;
  player.sound_format = format;
  // A new sound starts its decoder afresh and drops undelivered samples; a type 2 block skips all
  // this so that its codes carry on from the last ones.
  player.adpcm = AdpcmState{};
  player.ct_adpcm = CtAdpcmState{};
  player.leftover_count = player.leftover_next = 0;
  // Only the 8-bit ADPCM codecs open with a raw sample; CtAdpcm16 starts from its default
  // predictor and step.
  player.reference_pending = IsAdpcm8(codec);
  player.run = VocPlayer::Run::Sound;
  player.run_pos = block.sound_begin;
  player.run_end = block.body_end;
}

void EnterSoundBlock(VocPlayer& player, const VocBlock& block, bool extended) {
  if (!block.fields_whole) return;
  VocFormat format{VocTimeConstantRate(block.time_constant), 1};
  uint8_t pack = block.pack;
  if (extended) {
    format = player.extended_format;
    pack = player.extended_pack;
  }
  const auto codec = VocPackCodec(pack);
  if (!codec) return EndOutput(player);
  StartSound(player, *codec, format, block);
}

void EnterContinuation(VocPlayer& player, const VocBlock& block) {
  if (!player.have_sound) return;  // nothing to continue: no rate, no codec
  player.run = VocPlayer::Run::Sound;
  player.run_pos = block.sound_begin;
  player.run_end = block.body_end;
  // Still set if the sound block before held no bytes; a continuation's first byte is taken as
  // codes.
  player.reference_pending = false;
}

void EnterSilence(VocPlayer& player, const VocBlock& block) {
  if (!block.fields_whole) return;
  // The codec and its state stay untouched, so a type 2 block after the silence still continues
  // the earlier sound.
  player.silence_left = block.silent_frames;
  player.silence_format = {VocTimeConstantRate(block.time_constant), 1};
  player.run = VocPlayer::Run::Silence;
}

void EnterExtended(VocPlayer& player, const VocBlock& block) {
  if (!block.fields_whole) return;
  if (block.mode > 1) return;  // neither mono nor stereo: the type 1 block keeps its own format
  const uint8_t channels = block.mode + 1;
  player.extended_pending = true;
  player.extended_pack = block.pack;
  player.extended_format = {VocExtendedRate(block.extended_time_constant, channels), channels};
}

void EnterNewSoundBlock(VocPlayer& player, const VocBlock& block) {
  if (!block.fields_whole) return;
  const auto codec = VocFormatCodec(block.format);
  // A rate of 0 would give the resampler a step of 0, and its position would never advance.
  if (block.rate_hz == 0 || !codec) return EndOutput(player);
  StartSound(player, *codec, {static_cast<double>(block.rate_hz), block.channels}, block);
}

void StartRepeat(VocPlayer& player, const VocBlock& block) {
  if (!block.fields_whole) return;
  player.repeat_active = true;
  player.repeat_endless = block.repeat_count == 0xFFFF;
  // Counts the passes still to come: a count of 2 plays three times, as EndRepeatPass takes it to
  // 1, then 0, then stops.
  player.repeat_passes_left = block.repeat_count;
  player.repeat_pass = 1;
  // EnterNextBlock has already moved next_block past this block, so each further pass begins at
  // the block after it.
  player.repeat_start = player.next_block;
  player.repeat_pass_frames = 0;
  // A pending break is spent on this repeat, counted or endless, while break_asked lasts and cuts
  // only endless ones. Either way one pass is played.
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
  const std::size_t at = player.next_block;
  if (MustWait(player, at, at + kBlockPrefixBytes)) return 0;
  const VocBlock block = BlockAt(player, at);
  // Whether a repeat end is cut decides what follows it.
  if (block.type == 7 && MustWait(player, at, block.body_end)) return 0;
  const bool extended = player.extended_pending;
  player.extended_pending = false;
  if (block.type == 0 || block.head_cut) {
    EndOutput(player);
    return 0;
  }
  player.block_type = block.type;
  // A block that runs past the end of the data is played as far as it goes, then output ends.
  player.next_block = block.Cut() ? DataEnd(player) : block.body_end;
  switch (block.type) {
    case 1:
      EnterSoundBlock(player, block, extended);
      break;
    case 2:
      EnterContinuation(player, block);
      break;
    case 3:
      EnterSilence(player, block);
      break;
    case 4:
      if (block.fields_whole) return block.marker;
      break;
    case 6:
      StartRepeat(player, block);
      break;
    case 7:
      // A cut repeat end has nothing to play: output ends there instead of going round again.
      if (block.Cut())
        EndOutput(player);
      else
        EndRepeatPass(player);
      break;
    case 8:
      EnterExtended(player, block);
      break;
    case 9:
      EnterNewSoundBlock(player, block);
      break;
    default:
      break;  // text, and types we do not know: skipped by their length
  }
  return 0;
}

// The end of the current run's bytes that are in the window.
std::size_t RunEndInData(const VocPlayer& player) {
  return std::min(player.run_end, std::max(DataEnd(player), player.run_pos));
}

template <typename Decode>
void DecodeBytes(const uint8_t* bytes, std::size_t count, int16_t* out, Decode decode) {
  for (std::size_t i = 0; i < count; ++i) out[i] = decode(bytes[i]);
}

std::size_t DecodeLinear(VocPlayer& player, std::span<int16_t> out) {
  const std::size_t sample_bytes = player.codec == VocCodec::Pcm16 ? 2 : 1;
  const std::size_t frame_bytes = sample_bytes * player.sound_format.channels;
  const std::size_t out_frames = out.size() / player.sound_format.channels;
  // A chunk is as long whatever part of the data is in memory, so that the resampler after the
  // interpreter sees the same chunks, and rounds the same way, as with all the data there.
  const std::size_t whole_frames = (player.run_end - player.run_pos) / frame_bytes;
  const std::size_t chunk_end = player.run_pos + std::min(out_frames, whole_frames) * frame_bytes;
  if (MustWait(player, player.run_pos, chunk_end)) return 0;
  const std::size_t frames =
      std::min(out_frames, (RunEndInData(player) - player.run_pos) / frame_bytes);
  if (frames == 0) return 0;
  const std::size_t samples = frames * player.sound_format.channels;
  const uint8_t* bytes = DataAt(player, player.run_pos);
  switch (player.codec) {
    case VocCodec::Pcm16:
      for (std::size_t i = 0; i < samples; ++i) {
        out[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
      }
      break;
    case VocCodec::ALaw:
      DecodeBytes(bytes, samples, out.data(), ALawToLinear);
      break;
    case VocCodec::MuLaw:
      DecodeBytes(bytes, samples, out.data(), MuLawToLinear);
      break;
    default:
      DecodeBytes(bytes, samples, out.data(), Pcm8ToLinear);
      break;
  }
  player.run_pos += frames * frame_bytes;
  return frames;
}

// Decodes the next byte of a compressed run into the leftover samples; false at the run's end.
bool RefillCompressed(VocPlayer& player) {
  if (player.run_pos >= player.run_end) return false;
  if (MustWait(player, player.run_pos, player.run_pos + 1)) return false;
  if (player.run_pos >= DataEnd(player)) return false;
  const uint8_t byte = *DataAt(player, player.run_pos++);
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
  // Each byte makes at least one sample: a chunk needs no more bytes than it has samples.
  const std::size_t bytes = std::min(player.run_end - player.run_pos, out.size());
  if (MustWait(player, player.run_pos, player.run_pos + bytes)) return 0;
  std::size_t frames = 0;
  while (frames < out.size()) {
    if (player.leftover_next == player.leftover_count && !RefillCompressed(player)) break;
    out[frames++] = player.leftover[player.leftover_next++];
  }
  return frames;
}

std::size_t DecodeSound(VocPlayer& player, std::span<int16_t> out) {
  const bool compressed = IsAdpcm(player.codec);
  return compressed ? DecodeCompressed(player, out) : DecodeLinear(player, out);
}

std::size_t DecodeSilence(VocPlayer& player, std::span<int16_t> out) {
  const std::size_t frames = std::min<std::size_t>(player.silence_left, out.size());
  std::fill_n(out.begin(), frames, int16_t{0});
  player.silence_left -= static_cast<uint32_t>(frames);
  if (player.silence_left == 0) player.run = VocPlayer::Run::None;
  return frames;
}

// Samples a compressed byte makes, after an 8-bit codec's reference byte.
std::size_t SamplesPerByte(VocCodec codec) {
  switch (codec) {
    case VocCodec::Adpcm4:
    case VocCodec::CtAdpcm16:
      return 2;
    case VocCodec::Adpcm26:
      return 3;
    default:
      return 4;
  }
}

// The frames of the sound run's bytes in the window, as DecodeSound would make them; moves past
// them.
std::size_t SkipSound(VocPlayer& player) {
  std::size_t bytes = RunEndInData(player) - player.run_pos;
  if (!IsAdpcm(player.codec)) {
    const std::size_t sample_bytes = player.codec == VocCodec::Pcm16 ? 2 : 1;
    const std::size_t frame_bytes = sample_bytes * player.sound_format.channels;
    const std::size_t frames = bytes / frame_bytes;
    player.run_pos += frames * frame_bytes;
    if (frames == 0 && player.run_end - player.run_pos >= frame_bytes) {
      MustWait(player, player.run_pos, player.run_pos + frame_bytes);
    }
    return frames;
  }
  if (bytes == 0 && player.run_pos < player.run_end) {
    MustWait(player, player.run_pos, player.run_pos + 1);
  }
  player.run_pos += bytes;
  std::size_t frames = player.leftover_count - player.leftover_next;
  player.leftover_next = player.leftover_count;
  if (player.reference_pending && bytes > 0) {
    player.reference_pending = false;
    ++frames;
    --bytes;
  }
  return frames + bytes * SamplesPerByte(player.codec);
}

// DecodeVoc's and SkipVoc's walk: `sound` makes the frames of a sound run, 0 at its end.
template <typename Sound>
VocChunk NextVocChunk(VocPlayer& player, std::span<int16_t> out, bool skipping, Sound sound) {
  VocChunk chunk;
  player.wanted_from = player.wanted_to = 0;
  while (!player.ended) {
    if (player.run == VocPlayer::Run::Sound) {
      chunk.frames = sound(player);
      chunk.format = player.sound_format;
      if (chunk.frames == 0 && Waiting(player)) {
        chunk.needs_data = true;
        return chunk;
      }
      if (chunk.frames == 0) player.run = VocPlayer::Run::None;
    } else if (player.run == VocPlayer::Run::Silence) {
      chunk.frames = skipping ? player.silence_left : DecodeSilence(player, out);
      if (skipping) {
        player.silence_left = 0;
        player.run = VocPlayer::Run::None;
      }
      chunk.format = player.silence_format;
    } else {
      chunk.marker = EnterNextBlock(player);
      if (Waiting(player)) {
        chunk.needs_data = true;
        return chunk;
      }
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

}  // namespace

void StartVocPlayer(VocPlayer& player, std::span<const uint8_t> data) {
  player = VocPlayer{};
  player.data = data;
}

VocChunk DecodeVoc(VocPlayer& player, std::span<int16_t> out) {
  return NextVocChunk(player, out, false, [out](VocPlayer& p) { return DecodeSound(p, out); });
}

VocChunk SkipVoc(VocPlayer& player) { return NextVocChunk(player, {}, true, SkipSound); }

std::size_t VocLowestNeeded(const VocPlayer& player) {
  std::size_t lowest = player.run == VocPlayer::Run::Sound ? player.run_pos : player.next_block;
  const bool goes_back =
      player.repeat_active && (player.repeat_endless || player.repeat_passes_left > 0);
  if (goes_back) lowest = std::min(lowest, player.repeat_start);
  return lowest;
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

// A repeat already running is not affected, since break_asked is read only in StartRepeat.
// StartVocPlayer clears it, so call this afterwards.
void PlayEndlessVocRepeatsOnce(VocPlayer& player) { player.break_asked = true; }

std::optional<VocFormat> FirstVocFormat(std::span<const uint8_t> data) {
  VocPlayer player;
  StartVocPlayer(player, data);
  return FirstVocFormat(player);
}

std::optional<VocFormat> FirstVocFormat(VocPlayer player) {
  std::optional<VocFormat> silence;
  if (player.run == VocPlayer::Run::Sound && player.run_pos < player.run_end) {
    return player.sound_format;
  }
  while (!player.ended) {
    player.run = VocPlayer::Run::None;  // skip the block's content
    player.wanted_from = player.wanted_to = 0;
    EnterNextBlock(player);
    if (Waiting(player)) break;
    if (player.run == VocPlayer::Run::Sound && player.run_pos < player.run_end) {
      return player.sound_format;
    }
    if (player.run == VocPlayer::Run::Silence && !silence) silence = player.silence_format;
  }
  return silence;
}

namespace {
constexpr VocFormat kNoSoundFormat{22050, 1};
}

VocFormat VocPlayFormat(std::span<const uint8_t> data) {
  return FirstVocFormat(data).value_or(kNoSoundFormat);
}

VocFormat VocPlayFormat(const VocPlayer& player) {
  return FirstVocFormat(player).value_or(kNoSoundFormat);
}
