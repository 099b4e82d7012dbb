// A fault found by fuzz/voc_fuzz.cpp: when a block at a rate well above the output's is
// followed by a slower block, the stream starts the slower block late and the frames at its
// start are never heard. The resampler carries its position into the next block in frames of
// the block before (here up to 15.6 frames of the 62,500 Hz block) but reads it as frames of the
// new one (15.6 frames of the 4,000 Hz block, 3.9 ms).
#include <gtest/gtest.h>

#include <vector>

#include "platform/sound/VocStream.h"
#include "support/VocWriter.h"

namespace {

TEST(RateChangeSkipsFrames, AFastBlockBeforeASlowOneKeepsEveryFrameOfTheSlowOne) {
  Bytes data = SoundBlock(240, 0, Bytes(100, 128));     // 100 frames at 62,500 Hz: 1.6 ms
  const Bytes slow = SoundBlock(6, 0, Bytes(40, 200));  // 40 frames at 4,000 Hz: 10 ms
  data.insert(data.end(), slow.begin(), slow.end());
  data.push_back(0);

  VocStream stream;
  StartVocStream(stream, data, VocFormat{4000, 1});
  std::vector<int16_t> out(1000);
  const std::size_t frames = RenderVocStream(stream, out, nullptr, nullptr);

  // 11.6 ms at 4,000 Hz: 46.4 frames; a frame either way where the rate changes.
  EXPECT_GE(frames, 45u) << "frames of the 4,000 Hz block were skipped";
  EXPECT_LE(frames, 48u);
}

}  // namespace
