// quendrel --to-voc: what the binary says when it writes a voice file, when the sound clipped,
// and when it cannot write one.
#include <gtest/gtest.h>

#include <cstdlib>

#include "cli/CliRun.h"

namespace {

// Makes `name` in `dir` with SoX: `effects` after "sox -n -r RATE -c CHANNELS -b 16 name".
void MakeSound(const TestDrive& dir, const std::string& name, int rate, int channels,
               const std::string& effects) {
  // "-n" gives SoX no input file, so the effects must make the sound, beginning with "synth".
  // SoX's own messages are dropped; the command is shown on failure instead.
  const std::string command = "cd '" + dir.Root().string() + "' && sox -n -r " +
                              std::to_string(rate) + " -c " + std::to_string(channels) +
                              " -b 16 '" + name + "' " + effects + " 2>/dev/null";
  // A failed ASSERT returns from this helper alone, which is why it returns void; the calling test
  // goes on with the failure recorded.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The figures follow from 0.5 s at 8000 Hz, 4000 frames. The first data byte holds one sample and
// each later byte two, so 1 + 2000 bytes decode to 4001. Two bytes of rate and codec make the
// block 2003; with 26 of header, 4 of block head and 1 of end the file is 2034. The time constant
// is 256 - 1,000,000 / 8000 = 131.
TEST(ToVoc, VerboseListsWhatWasWrittenAndItsSignalToNoise) {
  TestDrive dir{"cli"};
  MakeSound(dir, "in.wav", 22050, 2, "synth 0.5 sine 440 sine 660 gain -3");
  const CliResult run = RunCli(
      {"--to-voc", "OUT.VOC", "--codec", "adpcm4", "--rate", "8000", "--mono", "-v", "in.wav"},
      dir.Root());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> lines = Lines(run.out);
  // This is an ASSERT because the lines are indexed up to 7 below.
  ASSERT_EQ(lines.size(), 8u) << run.out;
  EXPECT_EQ(lines[0], "OUT.VOC: Creative Voice File version 1.10, 2034 bytes");
  EXPECT_EQ(
      lines[2],
      "        26  1 sound              2003  8000 Hz (time constant 131), 4-bit ADPCM, mono");
  EXPECT_EQ(lines[4], "  playing time: 0.500 s");
  EXPECT_EQ(lines[5],
            "  from WAV (Microsoft) Signed 16 bit PCM, 22050 Hz, stereo; mixed to mono; resampled "
            "to 8000 Hz");
  EXPECT_EQ(lines[6], "  4000 frames encoded in 1 block; the file plays 4001");
  EXPECT_TRUE(lines[7].starts_with("  signal-to-noise ratio ")) << lines[7];
  // Offset 23 is the space that ends the prefix, which atof skips. Text that is no number gives 0
  // and fails the lower bound.
  const double snr = std::atof(lines[7].substr(23).c_str());
  EXPECT_GT(snr, 15);
  EXPECT_LT(snr, 40);
  EXPECT_TRUE(lines[7].ends_with(" dB")) << lines[7];
}

TEST(ToVoc, WritesSilentlyAndTellsOfClipping) {
  TestDrive dir{"cli"};
  MakeSound(dir, "quiet.wav", 8000, 1, "synth 0.2 sine 440 gain -6");
  const CliResult quiet = RunCli({"--to-voc", "q.voc", "quiet.wav"}, dir.Root());
  EXPECT_EQ(quiet.exit_code, 0) << quiet.err;
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "");
  EXPECT_TRUE(dir.Exists("q.voc"));

  // Resampled to 5 kHz, a full-scale square overshoots full scale at every edge.
  MakeSound(dir, "loud.wav", 8000, 1, "synth 0.2 square 440 norm");
  // Clipping is a warning only: the message goes to standard error, yet the exit code is 0 and the
  // file is written.
  const CliResult loud = RunCli({"--to-voc", "l.voc", "--rate", "5000", "loud.wav"}, dir.Root());
  EXPECT_EQ(loud.exit_code, 0) << loud.err;
  EXPECT_TRUE(loud.err.starts_with("quendrel: loud.wav: ")) << loud.err;
  EXPECT_NE(loud.err.find(" samples beyond full scale clipped (peak +"), std::string::npos)
      << loud.err;
  EXPECT_TRUE(dir.Exists("l.voc"));
}

TEST(ToVoc, WhatCannotBeWrittenEndsWithOne) {
  TestDrive dir{"cli"};
  MakeSound(dir, "stereo.wav", 8000, 2, "synth 0.1 sine 440");
  dir.WriteText("notes.txt", "not a sound");
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  // In order: a codec that cannot hold the input's channels, a missing input, an input that is not
  // sound, and an output directory that does not exist. The missing name carries an escape
  // character, which must come out as "?" so that a file name cannot send commands to the
  // terminal.
  const std::vector<Case> cases = {
      {{"--to-voc", "o.voc", "--codec", "adpcm2", "stereo.wav"},
       "quendrel: stereo.wav: ADPCM holds one channel only: add --mono, or choose another codec\n"},
      {{"--to-voc", "o.voc", "missing\x1b[2J.wav"}, "quendrel: missing?[2J.wav: no such file\n"},
      {{"--to-voc", "o.voc", "notes.txt"}, "quendrel: notes.txt: Format not recognised.\n"},
      {{"--to-voc", "no/such/dir/o.voc", "stereo.wav"},
       "quendrel: cannot write no/such/dir/o.voc: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    const CliResult run = RunCli(c.arguments, dir.Root());
    EXPECT_EQ(run.exit_code, 1) << c.arguments.back();
    EXPECT_EQ(run.err, c.err);
    // A failed run must not leave its output behind, not even an empty file.
    EXPECT_FALSE(dir.Exists("o.voc"));
  }
  // An unknown codec is a mistake in the command line itself, told apart from the failures above
  // by exit code 2.
  const CliResult usage = RunCli({"--to-voc", "o.voc", "--codec", "mp3", "stereo.wav"}, dir.Root());
  EXPECT_EQ(usage.exit_code, 2);
}

}  // namespace
