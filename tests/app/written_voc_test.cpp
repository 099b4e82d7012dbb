// A voice file written by quendrel --to-voc is one the full-screen program loads and plays: under
// its 35,000-byte buffer, and heard sample for sample as the driver decodes it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "ShellFixture.h"
#include "platform/sound/VocPlayer.h"
#include "support/TestDrive.h"

namespace shell_test {
namespace {

std::vector<int16_t> DecodedByDriver(const Bytes& file) {
  VocPlayer player;
  StartVocPlayer(player, std::span(file).subspan(26));
  std::vector<int16_t> samples, buffer(4096);
  for (;;) {
    const VocChunk chunk = DecodeVoc(player, buffer);
    samples.insert(samples.end(), buffer.begin(), buffer.begin() + chunk.frames);
    if (chunk.ended) return samples;
  }
}

TEST(WrittenVoiceFile, LoadsAndPlaysInTheFullScreenProgram) {
  TestDrive sources{"sources"};
  const std::string make_input = "sox -n -r 22050 -c 2 -b 16 '" +
                                 (sources.Root() / "in.wav").string() +
                                 "' synth 2.5 sine 440 sine 660 2>/dev/null";
  ASSERT_EQ(std::system(make_input.c_str()), 0);
  TestDrive drive;
  const fs::path voc = drive.Root() / "TONES.VOC";
  const std::string convert = std::string(QUENDREL_BINARY) + " --to-voc '" + voc.string() +
                              "' --codec adpcm4 --rate 11111 --mono '" +
                              (sources.Root() / "in.wav").string() + "'";
  ASSERT_EQ(std::system(convert.c_str()), 0);
  const Bytes file = ReadHostFile(voc);
  ASSERT_LT(file.size(), 35000u);
  ASSERT_GT(file.size(), 13000u);  // 2.5 s at 11,111 Hz, two samples a byte

  MachineConfig config = drive.Config();
  const fs::path heard = drive.Root() / "heard.wav";
  config.audio = "wav:" + heard.string();
  TestMachine machine(config);
  const TestRun run = RunShell(machine, {Key(9), Key(13), Key(13)}, /*quit=*/false);
  ASSERT_TRUE(run.ran_out_of_input) << "the program ended with " << run.exit_code;
  EXPECT_EQ(Row(run, 1).substr(0, 12), "C:\\TONES.VOC");
  EXPECT_EQ(Row(run, 1).substr(68, 11), "Not Playing");

  // The two intro sounds are heard first; the third play is the file, at its own rate.
  const Bytes wav = ReadHostFile(drive.Root() / "heard-3.wav");
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(wav[24] | wav[25] << 8, 11111);
  std::vector<int16_t> played;
  for (std::size_t i = 44; i + 1 < wav.size(); i += 2) {
    played.push_back(static_cast<int16_t>(wav[i] | wav[i + 1] << 8));
  }
  EXPECT_EQ(played, DecodedByDriver(file));
}

}  // namespace
}  // namespace shell_test
