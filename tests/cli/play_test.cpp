// quendrel FILE.VOC... without a terminal: the sound it makes (written with --audio wav:)
// against what the full-screen program makes of the same files, and the exit codes and
// reasons.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>

#include "cli/CliRun.h"
#include "platform/sound/VocPlayer.h"
#include "platform/sound/VocStream.h"
#include "support/VocWriter.h"
#include "support/WavReading.h"
#include "terminal/PtyTerminal.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Covers the start-up and the intro, which come before the first prompt.
constexpr milliseconds kIntroPatience{20000};

// A file that cannot be opened gives empty bytes, not an error, so callers have to check for
// emptiness themselves.
Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Good sound, a block of a kind the card skips, then a sound block whose pack byte is no codec:
// output ends there, in the full-screen program as on the command line.
Bytes DamagedFile() {
  Bytes tone;
  // A sawtooth of 40 steps, from 128 - 60 = 68 up to 128 + 117 - 60 = 185, so it stays within a
  // byte and a shift of even one sample shows up in the comparison.
  for (int i = 0; i < 6000; ++i) tone.push_back(static_cast<uint8_t>(128 + (i % 40) * 3 - 60));
  // The last tone is good sound placed after the bad block: if either program went on past the
  // damage, its output would be longer.
  return VocFile({SoundBlock(131, 0, tone), Block(0x33, Bytes(10, 1)),
                  SoundBlock(131, 0x47, Bytes(3000, 90)), SoundBlock(131, 0, tone), EndBlock()},
                 0x010A);
}

// Where the first repeat of `file` starts and how long a pass of it is, in frames, and how
// many passes it makes: the full-screen program asks for the break as it starts a play, so it
// plays one pass where the command line plays them all.
struct RepeatShape {
  std::size_t before = 0;
  std::size_t pass = 0;
  std::size_t passes = 0;
};

RepeatShape ShapeOfRepeat(const Bytes& file) {
  VocPlayer player;
  // The first 26 bytes are the voice file's header; the player is given the blocks that follow it.
  StartVocPlayer(player, std::span(file).subspan(26));
  RepeatShape shape;
  // Room for two samples only, so the player moves in tiny steps and its repeat state can be
  // looked at between them.
  int16_t frame[2];
  while (!player.ended) {
    const std::size_t frames = DecodeVoc(player, frame).frames;
    if (!player.repeat_active) {
      shape.before += frames;
    } else if (player.repeat_pass == 1) {
      shape.pass += frames;
      // The pass under way is not among those left, so it is added: with 2 left during pass 1 the
      // repeat makes 3. The loop runs until the player ends, so the file must not repeat without
      // end.
      shape.passes = player.repeat_passes_left + 1u;
    }
  }
  return shape;
}

// Plays each of `names` on drive `drive` in the full-screen program, in listing order, with
// the plays written as WAV files beside them.
void PlayInFullScreen(const fs::path& drive, const std::vector<std::string>& names) {
  // A failed ASSERT leaves only this function, not the test that called it, and needs the function
  // to return void.
  PtyOptions options;
  options.working_directory = drive.string();
  auto pty = PtyTerminal::Start(
      QUENDREL_BINARY, {"--audio", "wav:" + (drive / "fs.wav").string(), "--drive", drive.string()},
      options);
  ASSERT_TRUE(pty);
  ASSERT_TRUE(pty->WaitForText(25, "Select-TAB  Play-ENTER", kIntroPatience));
  for (std::size_t i = 0; i < names.size(); ++i) {
    pty->PressKey(VTERM_KEY_TAB);
    ASSERT_TRUE(pty->WaitFor([](const VtermScreen& s) {
      return s.RowText(5).find("C:\\*.voc") != std::string::npos;
    })) << "the picker";
    // The picker opens with its first entry selected, so entry i is i presses down. This works
    // only if `names` has the picker's own order and holds every file it lists.
    for (std::size_t down = 0; down < i; ++down) pty->PressKey(VTERM_KEY_DOWN);
    pty->PressKey(VTERM_KEY_ENTER);
    // The space after the name keeps a longer name with the same beginning from matching.
    ASSERT_TRUE(pty->WaitFor([&](const VtermScreen& s) {
      return s.RowText(1).starts_with("C:\\" + names[i] + " ");
    })) << names[i]
        << " picked: " << pty->Screen().RowText(1);
    pty->PressKey(VTERM_KEY_ENTER);
    // Playing has to be seen before Not Playing is waited for: the row still says Not Playing when
    // Enter is pressed, and the second wait would be over at once. Both texts fill the same 11
    // columns, hence the padding.
    ASSERT_TRUE(pty->WaitFor(
        [](const VtermScreen& s) { return s.RowText(1).substr(68, 11) == "Playing    "; }));
    ASSERT_TRUE(pty->WaitFor(
        [](const VtermScreen& s) { return s.RowText(1).substr(68, 11) == "Not Playing"; }));
  }
  pty->Type("\x03");
  // The WAV files are read by the caller, so the program must have ended first.
  ASSERT_TRUE(pty->WaitForEnd());
}

TEST(CommandLinePlay, WritesWhatTheFullScreenProgramPlaysSampleForSample) {
  TestDrive drive{"cli"};
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(QUENDREL_SOURCE_DIR "/samples")) {
    if (entry.path().extension() == ".VOC") {
      fs::copy_file(entry.path(), drive.Root() / entry.path().filename());
      names.push_back(entry.path().filename().string());
    }
  }
  Write(drive.Root() / "DAMAGED.VOC", DamagedFile());
  names.push_back("DAMAGED.VOC");
  std::sort(names.begin(), names.end());  // as the picker lists them
  ASSERT_GE(names.size(), 6u);

  PlayInFullScreen(drive.Root(), names);
  std::vector<std::string> arguments = {"--audio", "wav:" + (drive.Root() / "cli.wav").string()};
  arguments.insert(arguments.end(), names.begin(), names.end());
  const CliResult cli = RunCli(arguments, drive.Root());
  EXPECT_EQ(cli.exit_code, 1) << "the damaged file did not all play";
  EXPECT_EQ(cli.err,
            "quendrel: DAMAGED.VOC: damaged: block 3 at byte 6046: pack 71 is no codec; output "
            "ends there\n");
  EXPECT_EQ(cli.out, "") << "no progress line without a terminal";

  for (std::size_t i = 0; i < names.size(); ++i) {
    // The intro's two sounds were the full-screen program's first plays.
    const Wav full_screen = ReadWav(drive.Root() / ("fs-" + std::to_string(i + 3) + ".wav"));
    // Each file's WAV is named after it.
    const Wav command_line =
        ReadWav(drive.Root() / ("cli-" + fs::path(names[i]).stem().string() + ".wav"));
    ASSERT_FALSE(full_screen.samples.empty()) << names[i];
    EXPECT_EQ(command_line.rate_hz, full_screen.rate_hz) << names[i];
    EXPECT_EQ(command_line.channels, full_screen.channels) << names[i];
    std::vector<int16_t> expected = full_screen.samples;
    const RepeatShape repeat = ShapeOfRepeat(ReadBytes(drive.Root() / names[i]));
    if (repeat.passes > 1) {
      const std::size_t at = repeat.before * full_screen.channels;
      const std::vector<int16_t> pass(expected.begin() + at,
                                      expected.begin() + at + repeat.pass * full_screen.channels);
      for (std::size_t more = 1; more < repeat.passes; ++more) {
        expected.insert(expected.begin() + at, pass.begin(), pass.end());
      }
    }
    ASSERT_EQ(command_line.samples.size(), expected.size()) << names[i];
    const auto differ =
        std::mismatch(expected.begin(), expected.end(), command_line.samples.begin());
    EXPECT_TRUE(differ.first == expected.end())
        << names[i] << ": sample " << (differ.first - expected.begin()) << " differs";
  }
  // The repeat's passes were all there: the sample with one did repeat.
  EXPECT_GT(ShapeOfRepeat(ReadBytes(drive.Root() / "LOOPTONE.VOC")).passes, 1u);
}

TEST(CommandLinePlay, ReportsEachFileThatDidNotPlayAndNothingForTheOthers) {
  TestDrive dir{"cli"};
  const Bytes good = VocFile({SoundBlock(6, 0, Bytes(400, 128)), EndBlock()});  // 4,000 Hz, 0.1 s
  Write(dir.Root() / "ONE.VOC", good);
  Write(dir.Root() / "TWO.VOC", good);
  Write(dir.Root() / "NOTES.TXT", Bytes(100, 'x'));
  const std::string signature = "Creative Voice File\x1A";
  Write(dir.Root() / "SIGNATURE.VOC", Bytes(signature.begin(), signature.end()));
  fs::create_directory(dir.Root() / "OUT");
  const std::string unwritable = (dir.Root() / "none" / "x.wav").string();
  const std::string fifo = (dir.Root() / "FIFO").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int exit_code;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"good files", {"--audio", "null", "ONE.VOC", "TWO.VOC"}, 0, ""},
      {"bad among good",
       {"--audio", "null", "ONE.VOC", "NOTES.TXT", "MISSING.VOC", "TWO.VOC"},
       1,
       "quendrel: NOTES.TXT: not a voice file (it does not begin with \"Creative Voice File\")\n"
       "quendrel: MISSING.VOC: no such file\n"},
      {"a WAV file that cannot be made",
       {"--audio", "wav:" + unwritable, "ONE.VOC"},
       1,
       "quendrel: ONE.VOC: cannot write " + unwritable + ": No such file or directory\n"},
      {"a usage error",
       {"--volume", "loud", "ONE.VOC"},
       2,
       "quendrel: --volume takes a whole number of percent from 0 to 100, not \"loud\"\n"
       "Try quendrel --help for the options.\n"},
      {"several files named beside what is no file",
       {"--audio", "wav:" + fifo, "ONE.VOC", "TWO.VOC"},
       1,
       "quendrel: cannot write " + fifo + ": it is not a regular file\n"},
      {"a directory among files",
       {"--audio", "null", "ONE.VOC", "OUT", "TWO.VOC"},
       1,
       "quendrel: OUT: a directory, not a voice file\n"},
      {"a file that ends inside its header",
       {"--audio", "null", "SIGNATURE.VOC", "ONE.VOC"},
       1,
       "quendrel: SIGNATURE.VOC: damaged: it ends after 20 bytes, inside its 26-byte header\n"},
  };
  for (const Case& c : cases) {
    const CliResult run = RunCli(c.arguments, dir.Root());
    EXPECT_EQ(run.exit_code, c.exit_code) << c.name;
    EXPECT_EQ(run.err, c.err) << c.name;
    EXPECT_EQ(run.out, "") << c.name;
  }
}

// With a card, a conversion is a recording of that card: at 48 kHz, the voice card's own
// output stage sample for sample.
TEST(CommandLinePlay, ConvertsThroughTheCardGiven) {
  TestDrive dir{"cli"};
  const Bytes file = VocFile({SoundBlock(131, 0, SineU8(4000, 0.125)), EndBlock()});  // 8 kHz
  Write(dir.Root() / "TONE.VOC", file);
  const CliResult run =
      RunCli({"--card", "sbpro", "--audio", "wav:out.wav", "TONE.VOC"}, dir.Root());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const Wav wav = ReadWav(dir.Root() / "out.wav");
  EXPECT_EQ(wav.rate_hz, 48000u);
  ASSERT_EQ(wav.channels, 1u);
  VocStream stream;
  StartVocStream(stream, std::span(file).subspan(26), VocFormat{48000, 1}, CardModel::SbPro);
  std::vector<int16_t> expected(48000);
  expected.resize(RenderVocStream(stream, expected, nullptr, nullptr));
  EXPECT_EQ(wav.samples, expected);
}

TEST(CommandLinePlay, ConvertsAnEndlessRepeatOnceAndAtOnce) {
  TestDrive dir{"cli"};
  constexpr std::size_t kLoopFrames = 80000;  // 20 s at 4,000 Hz: more than the program's buffer
  Write(dir.Root() / "LOOP.VOC",
        VocFile({SoundBlock(6, 0, Bytes(400, 200)), RepeatBlock(0xFFFF),
                 SoundBlock(6, 0, Bytes(kLoopFrames, 100)), RepeatEndBlock(),
                 SoundBlock(6, 0, Bytes(400, 200)), EndBlock()}));
  // A steady clock, since a change of the system time must not affect the measurement.
  const auto start = std::chrono::steady_clock::now();
  const CliResult run = RunCli({"--audio", "wav:out.wav", "LOOP.VOC"}, dir.Root());
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10))
      << "converted as fast as it goes, not in the 20 s it lasts";
  const Wav wav = ReadWav(dir.Root() / "out.wav");
  EXPECT_EQ(wav.rate_hz, 4000u);
  // 400 frames before the repeat, 80,000 in its one pass and 400 after it make 80,800.
  ASSERT_EQ(wav.samples.size(), kLoopFrames + 800) << "the endless pass written once";
  // The samples on both sides of each join are checked. An 8-bit 200 becomes (200 - 128) * 256 =
  // 18432 and a 100 becomes -7168, so a join that is off by one frame gives the wrong value.
  EXPECT_EQ(wav.samples[399], (200 - 128) * 256);
  EXPECT_EQ(wav.samples[400], (100 - 128) * 256);
  EXPECT_EQ(wav.samples[kLoopFrames + 400], (200 - 128) * 256);
}

}  // namespace
