#include "platform/sound/VocStream.h"

#include <algorithm>
#include <cmath>

namespace {

// Frame `index` of the chunk (index -1 being the frame before it) in the output's channels.
void ChunkFrame(const VocStream& stream, std::ptrdiff_t index, int16_t frame[2]) {
  const VocResampler& resampler = stream.resampler;
  if (index < 0) {
    frame[0] = resampler.last_frame[0];
    frame[1] = resampler.last_frame[1];
    return;
  }
  const uint8_t in_channels = stream.chunk.format.channels;
  FrameInChannels(stream.chunk_samples.data() + index * in_channels, in_channels,
                  resampler.out_channels, frame);
}

// Rounds half away from zero, as lround does, without a call per sample: the fraction left by
// truncation is exact for values of this size.
int16_t Interpolate(int16_t from, int16_t to, double fraction) {
  const double value = from + (to - from) * fraction;
  auto whole = static_cast<int32_t>(value);
  const double rest = value - whole;
  if (rest >= 0.5) ++whole;
  if (rest <= -0.5) --whole;
  return static_cast<int16_t>(whole);
}

void WriteFrame(const VocResampler& resampler, const int16_t frame[2], int16_t* out) {
  out[0] = frame[0];
  if (resampler.out_channels == 2) out[1] = frame[1];
}

// At the chunk's own rate and a whole position every output frame is an input frame: they are
// copied, with the same frames and the same hand-over to the next chunk as ResampleChunk.
bool CopiesChunk(const VocStream& stream) {
  const VocResampler& resampler = stream.resampler;
  return stream.chunk.format.rate_hz == resampler.out_rate_hz && resampler.position >= -1 &&
         resampler.position == std::floor(resampler.position);
}

std::size_t CopyChunk(VocStream& stream, std::span<int16_t> out) {
  VocResampler& resampler = stream.resampler;
  const auto in_frames = static_cast<std::ptrdiff_t>(stream.chunk.frames);
  auto position = static_cast<std::ptrdiff_t>(resampler.position);
  const std::size_t out_frames = out.size() / resampler.out_channels;
  const auto count =
      static_cast<std::size_t>(std::max<std::ptrdiff_t>(in_frames - 1 - position, 0));
  const std::size_t copied = std::min(out_frames, count);
  std::size_t written = 0;
  if (position < 0 && copied > 0) {  // the frame before the chunk
    WriteFrame(resampler, resampler.last_frame, out.data());
    ++position;
    ++written;
  }
  const uint8_t in_channels = stream.chunk.format.channels;
  const int16_t* in = stream.chunk_samples.data() + position * in_channels;
  int16_t* to = out.data() + written * resampler.out_channels;
  const std::size_t rest = copied - written;
  if (in_channels == resampler.out_channels) {
    std::copy_n(in, rest * in_channels, to);
  } else {
    for (std::size_t i = 0; i < rest; ++i) {
      int16_t frame[2];
      ChunkFrame(stream, position + static_cast<std::ptrdiff_t>(i), frame);
      WriteFrame(resampler, frame, to + i * resampler.out_channels);
    }
  }
  resampler.position += static_cast<double>(copied);
  if (copied < out_frames && resampler.position >= static_cast<double>(in_frames - 1)) {
    ChunkFrame(stream, in_frames - 1, resampler.last_frame);
    resampler.position -= static_cast<double>(in_frames);
    stream.chunk_waiting = false;
  }
  return copied;
}

// Resamples from the waiting chunk until `out` is full or the chunk is used up. The output
// frame at position p lies between input frames floor(p) and floor(p) + 1; once that second
// frame is past the chunk, the chunk's last frame becomes frame -1 of the next one.
std::size_t ResampleChunk(VocStream& stream, std::span<int16_t> out) {
  if (CopiesChunk(stream)) return CopyChunk(stream, out);
  VocResampler& resampler = stream.resampler;
  const double step = stream.chunk.format.rate_hz / resampler.out_rate_hz;
  const auto in_frames = static_cast<double>(stream.chunk.frames);
  const std::size_t out_frames = out.size() / resampler.out_channels;
  std::size_t written = 0;
  while (written < out_frames) {
    if (resampler.position >= in_frames - 1) {
      ChunkFrame(stream, static_cast<std::ptrdiff_t>(stream.chunk.frames) - 1,
                 resampler.last_frame);
      resampler.position -= in_frames;
      stream.chunk_waiting = false;
      break;
    }
    const double whole = std::floor(resampler.position);
    int16_t from[2] = {}, to[2] = {}, mixed[2] = {};
    ChunkFrame(stream, static_cast<std::ptrdiff_t>(whole), from);
    ChunkFrame(stream, static_cast<std::ptrdiff_t>(whole) + 1, to);
    const double fraction = resampler.position - whole;
    mixed[0] = Interpolate(from[0], to[0], fraction);
    mixed[1] = Interpolate(from[1], to[1], fraction);
    WriteFrame(resampler, mixed, out.data() + written * resampler.out_channels);
    resampler.position += step;
    ++written;
  }
  return written;
}

// After the last chunk: the frames that fall between its last input frame and the end.
std::size_t RenderTail(VocStream& stream, std::span<int16_t> out) {
  VocResampler& resampler = stream.resampler;
  const double step = stream.chunk.format.rate_hz / resampler.out_rate_hz;
  const std::size_t out_frames = out.size() / resampler.out_channels;
  std::size_t written = 0;
  while (written < out_frames && resampler.position < 0) {
    WriteFrame(resampler, resampler.last_frame, out.data() + written * resampler.out_channels);
    resampler.position += step;
    ++written;
  }
  if (resampler.position >= 0) stream.finished = true;
  return written;
}

// Past the end of a chunk the position counts, from the chunk's last frame (frame -1 of the
// next), frames of the chunk's rate; the next chunk counts its own. After a block at R Hz the
// overshoot is up to R / output rate frames, which at a very high R would skip a good part of
// the next block if it were taken as frames of that block.
void TakeChunkRate(VocResampler& resampler, double rate_hz) {
  if (resampler.position_rate_hz > 0 && resampler.position_rate_hz != rate_hz) {
    resampler.position = -1 + (resampler.position + 1) * rate_hz / resampler.position_rate_hz;
  }
  resampler.position_rate_hz = rate_hz;
}

// The waiting chunk through the card's output stage.
std::size_t RenderChunkThroughCard(VocStream& stream, std::span<int16_t> out) {
  const uint8_t in_channels = stream.chunk.format.channels;
  const auto in = std::span<const int16_t>(stream.chunk_samples)
                      .subspan(stream.chunk_taken * in_channels,
                               (stream.chunk.frames - stream.chunk_taken) * in_channels);
  const CardProgress progress =
      RenderCard(stream.card, in, in_channels, stream.chunk.format.rate_hz, out);
  stream.chunk_taken += progress.taken;
  if (stream.chunk_taken == stream.chunk.frames) stream.chunk_waiting = false;
  return progress.written;
}

std::size_t RenderCardTail(VocStream& stream, std::span<int16_t> out) {
  const std::size_t written = FinishCard(stream.card, out);
  if (written < out.size() / stream.resampler.out_channels) stream.finished = true;
  return written;
}

}  // namespace

void StartVocStream(VocStream& stream, std::span<const uint8_t> data, VocFormat output,
                    CardModel card) {
  StartVocPlayer(stream.player, data);
  stream.resampler = VocResampler{};
  stream.resampler.out_channels = output.channels == 1 ? 1 : 2;
  stream.resampler.out_rate_hz = output.rate_hz;
  StartCardOutput(stream.card, card, output.rate_hz, stream.resampler.out_channels);
  stream.chunk = VocChunk{};
  stream.chunk_waiting = false;
  stream.chunk_taken = 0;
  stream.finished = false;
}

std::size_t RenderVocStream(VocStream& stream, std::span<int16_t> out, VocMarkerSink sink,
                            void* sink_context) {
  const std::size_t channels = stream.resampler.out_channels;
  const bool clean = stream.card.model == CardModel::Clean;
  std::size_t written = 0;
  while (!stream.finished && written * channels < out.size()) {
    const auto rest = out.subspan(written * channels);
    if (stream.chunk_waiting) {
      written += clean ? ResampleChunk(stream, rest) : RenderChunkThroughCard(stream, rest);
      continue;
    }
    if (stream.player.ended) {
      written += clean ? RenderTail(stream, rest) : RenderCardTail(stream, rest);
      continue;
    }
    const VocFormat previous = stream.chunk.format;
    stream.chunk = DecodeVoc(stream.player, stream.chunk_samples);
    if (stream.chunk.needs_data) {  // the caller brings the data in and renders on
      stream.chunk.format = previous;
      break;
    }
    if (stream.chunk.marker != 0 && sink != nullptr) sink(sink_context, stream.chunk.marker);
    if (stream.chunk.frames > 0) {
      TakeChunkRate(stream.resampler, stream.chunk.format.rate_hz);
      stream.chunk_waiting = true;
      stream.chunk_taken = 0;
    } else {
      stream.chunk.format = previous;  // the tail keeps the pace of the sound before it
    }
  }
  return written;
}

void BreakVocStream(VocStream& stream) { BreakVocRepeat(stream.player); }

double VocStreamWaitingSeconds(const VocStream& stream) {
  if (!stream.chunk_waiting) return 0;
  const double left = stream.card.model == CardModel::Clean
                          ? static_cast<double>(stream.chunk.frames) - stream.resampler.position
                          : static_cast<double>(stream.chunk.frames - stream.chunk_taken);
  return left / stream.chunk.format.rate_hz;
}
