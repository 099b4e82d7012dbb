// A fault found by fuzz/voc_fuzz.cpp: the outputs without a device (null and wav:) play at the
// rate of the data's first sound, whatever it is. A type 9 block may give any rate up to
// 4,294,967,295 Hz; a file whose first sound claims 50 MHz makes a play of 10 ms render half a
// million frames (with --audio null on the real clock, a core busy for the whole play; with
// wav:, a file of 1 MB for every 10 ms). Every output should bound the rate to what it can
// take; 192 kHz is taken here as the most any output needs (the fastest time constant gives
// 62,500 Hz).
#include <gtest/gtest.h>

#include "AudioTestSupport.h"

namespace {

TEST(UnboundedPlayRate, APlayIsNeverRenderedFasterThanAnOutputCanTake) {
  TestDrive dir{"audio"};
  Bytes file = VocHeader(0x0114);
  const Bytes first = NewSoundBlock(50'000'000, 8, 1, 0x0000, Bytes(4, 128));  // 80 ns
  const Bytes rest = SoundBlock(131, 0, Bytes(80, 200));                       // 10 ms at 8 kHz
  file.insert(file.end(), first.begin(), first.end());
  file.insert(file.end(), rest.begin(), rest.end());
  file.push_back(0);

  const Wav heard = PlayToWav(file, dir.Root() / "heard.wav");

  EXPECT_LE(heard.rate_hz, 192'000u);
  EXPECT_LE(heard.samples.size(), 2'000u)
      << "10 ms written as " << heard.samples.size() << " frames at " << heard.rate_hz << " Hz";
}

}  // namespace
