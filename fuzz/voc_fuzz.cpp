// The block interpreter and the stream over it, fed arbitrary voice data: no read outside the
// data (ASan), no undefined behaviour (UBSan), no hang, and no endless repeat once the break
// was asked for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/sound/VocStream.h"

namespace {

constexpr std::size_t kFramesBeforeBreak = 100'000;
constexpr std::size_t kFramesAfterBreak = 500'000;

void CheckPlayer(std::span<const uint8_t> data) {
  VocPlayer player;
  StartVocPlayer(player, data);
  static int16_t samples[2048];
  std::size_t frames = 0;
  bool broken = false;
  while (!player.ended && frames < kFramesBeforeBreak + kFramesAfterBreak) {
    if (!broken && frames >= kFramesBeforeBreak) {
      BreakVocRepeat(player);
      broken = true;
    }
    const VocChunk chunk = DecodeVoc(player, samples);
    frames += chunk.frames;
    if (broken && player.repeat_active && player.repeat_endless) std::abort();
    if (chunk.frames == 0 && chunk.marker == 0 && !chunk.ended) std::abort();
  }
}

void CheckStream(std::span<const uint8_t> data, VocFormat output, bool break_first) {
  static VocStream stream;
  StartVocStream(stream, data, output);
  if (break_first) BreakVocStream(stream);
  static int16_t samples[1000];  // not a multiple of every chunk size on purpose
  std::size_t frames = 0;
  while (frames < kFramesBeforeBreak) {
    const std::size_t got = RenderVocStream(stream, samples, nullptr, nullptr);
    frames += got;
    if (got < std::size(samples) / output.channels) break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, std::size_t size) {
  if (size < 1) return 0;
  const uint8_t choice = bytes[0];
  const std::span<const uint8_t> data(bytes + 1, size - 1);
  static constexpr double kRates[] = {4000, 11025, 22050, 44100, 48000, 96000, 10000, 62500};
  const VocFormat output{kRates[choice & 7], static_cast<uint8_t>(choice & 8 ? 2 : 1)};
  CheckPlayer(data);
  CheckStream(data, output, (choice & 16) != 0);
  (void)FirstVocFormat(data);
  return 0;
}
