// quendrel --info: each file's blocks in words, and the reason for each file that is not a
// whole voice file.
#include <gtest/gtest.h>

#include <fstream>

#include "cli/CliRun.h"
#include "support/VocWriter.h"

namespace {

// Binary mode keeps the bytes as they are. The stream is a temporary that closes at the end of the
// statement, so the file is complete before the program is started on it.
void Write(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

Bytes Filled(std::size_t count, uint8_t value = 128) { return Bytes(count, value); }

// Every block type, every codec, a rate change, and a text with a control character in it.
Bytes EveryBlockType() {
  // The arguments fix the numbers in the expected listing. The stored silence period and repeat
  // count are one less than what they stand for: 1999 gives 2000 samples, 2 gives three passes. An
  // ADPCM sound starts with one plain sample, then each byte holds 2, 3 or 4: 1 + 100 x 2 = 201, 1
  // + 99 x 3 = 298, 1 + 99 x 4 = 397. The extended constant is 65536 - 5804 = 59732; 256000000 /
  // 5804 / 2 gives back 22053.8 Hz, which replaces the constant 0 of the sound block after it.
  return VocFile({
      SoundBlock(156, 0, Filled(1000)),  // 10,000 Hz, 0.1 s
      MoreSoundBlock(Filled(500)),       // 0.05 s
      SilenceBlock(1999, 206),           // 2,000 samples at 20,000 Hz: 0.1 s
      MarkerBlock(7),
      TextBlock("tab\there"),
      RepeatBlock(2),                   // three passes
      SoundBlock(131, 1, Filled(101)),  // 4-bit ADPCM: 201 samples at 8,000 Hz
      SoundBlock(131, 2, Filled(100)),  // 2.6-bit: 298 samples
      SoundBlock(131, 3, Filled(100)),  // 2-bit: 397 samples
      RepeatEndBlock(),
      ExtendedBlock(65536 - 256000000 / (2 * 22050), 0, 1),  // stereo, 22,053.8 Hz
      SoundBlock(0, 0, Filled(4410)),                        // 2,205 frames: 0.1 s
      NewSoundBlock(44100, 16, 2, 0x0004, Filled(17640)),    // 4,410 frames: 0.1 s
      NewSoundBlock(8000, 8, 1, 0x0006, Filled(800)),        // A-law, 0.1 s
      NewSoundBlock(8000, 8, 1, 0x0007, Filled(800)),        // mu-law, 0.1 s
      NewSoundBlock(16000, 4, 1, 0x0200, Filled(400)),       // 800 samples: 0.05 s
      Block(0x2A, Filled(3)),
      EndBlock(),
  });
}

TEST(Info, ListsEveryBlockTypeAndThePlayingTime) {
  TestDrive dir{"cli"};
  // The listing's byte column follows from the sizes: the header takes 26 bytes, and a block takes
  // a 4-byte head and its body. The first sound has 2 bytes of fields and 1000 of sound, so the
  // next block lies at 26 + 4 + 1002 = 1032. The end block is a single byte, so the file is 26026
  // + 1 = 26027 bytes long.
  Write(dir.Root() / "ALL.VOC", EveryBlockType());
  const CliResult run = RunCli({"--info", "ALL.VOC"}, dir.Root());
  // The block of unknown type 42 is skipped and does not count as damage, so the code stays 0. The
  // text's tab is shown as "?", and its length of 9 counts a closing zero byte.
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // 0.1 + 0.05 + 0.1 + 3 x (201 + 298 + 397) / 8000 + 0.1 + 0.1 + 0.1 + 0.1 + 0.05 = 1.036
  EXPECT_EQ(
      run.out,
      "ALL.VOC: Creative Voice File version 1.20, 26027 bytes\n"
      "      byte  block              length  content\n"
      "        26  1 sound              1002  10000 Hz (time constant 156), 8-bit PCM, mono\n"
      "      1032  2 more sound          500  continues 10000 Hz (time constant 156), 8-bit PCM\n"
      "      1536  3 silence               3  0.100 s: 2000 samples at 20000 Hz (time constant "
      "206)\n"
      "      1543  4 marker                2  marker 7\n"
      "      1549  5 text                  9  \"tab?here\"\n"
      "      1562  6 repeat start          2  the blocks up to the repeat end play 3 times\n"
      "      1568  1 sound               103  8000 Hz (time constant 131), 4-bit ADPCM, mono\n"
      "      1675  1 sound               102  8000 Hz (time constant 131), 2.6-bit ADPCM, mono\n"
      "      1781  1 sound               102  8000 Hz (time constant 131), 2-bit ADPCM, mono\n"
      "      1887  7 repeat end            0\n"
      "      1891  8 extended              4  22053.8 Hz (time constant 59732), 8-bit PCM, stereo, "
      "for the sound block after it\n"
      "      1899  1 sound              4412  22053.8 Hz (time constant 59732) from the extended "
      "block, 8-bit PCM, stereo\n"
      "      6315  9 sound (new)       17652  44100 Hz, 16-bit PCM, stereo\n"
      "     23971  9 sound (new)         812  8000 Hz, A-law, mono\n"
      "     24787  9 sound (new)         812  8000 Hz, mu-law, mono\n"
      "     25603  9 sound (new)         412  16000 Hz, Creative 16-bit ADPCM, mono\n"
      "     26019  42 unknown              3  unknown to the card: skipped\n"
      "     26026  0 end\n"
      "  playing time: 1.036 s\n");
}

TEST(Info, TellsAnEndlessRepeatAndWhereDamageEndsOutput) {
  struct Case {
    const char* name;
    Bytes file;
    std::string listing_end;  // the last lines of the listing
    std::string reason;       // on standard error; "" for a whole file
  };
  Bytes cut = VocFile({SoundBlock(156, 0, Filled(1000)), EndBlock()});
  // The whole file is 26 + 4 + 1002 + 1 = 1033 bytes. Dropping 301 takes the end block and 300
  // bytes of sound, which leaves 700 samples, or 0.070 s at 10,000 Hz.
  cut.resize(cut.size() - 301);
  Bytes head_cut = VocFile({SoundBlock(156, 0, Filled(100))});
  // The first block ends at 26 + 4 + 102 = 132. After it come a type byte and only one of the
  // three length bytes, so the listing can name the type but no length.
  head_cut.insert(head_cut.end(), {1, 0x10});
  // The playing time counts what lies before the damage, hence 0.010 s for HEAD.VOC and PACK.VOC
  // from the 100 samples of their first block. A missing end block is no damage: NOEND.VOC gets a
  // note in its listing, but no reason and exit code 0.
  const std::vector<Case> cases = {
      {"ENDLESS.VOC",
       VocFile(
           {RepeatBlock(0xFFFF), SoundBlock(156, 0, Filled(100)), RepeatEndBlock(), EndBlock()}),
       "        26  6 repeat start          2  the blocks up to the repeat end play without end\n"
       "        32  1 sound               102  10000 Hz (time constant 156), 8-bit PCM, mono\n"
       "       138  7 repeat end            0\n"
       "       142  0 end\n"
       "  playing time: endless (a repeat without end)\n",
       ""},
      {"CUT.VOC", cut,
       "        26  1 sound              1002  10000 Hz (time constant 156), 8-bit PCM, mono\n"
       "  damaged: block 1 at byte 26 runs 300 bytes past the end of the file; output ends there\n"
       "  playing time: 0.070 s\n",
       "damaged: block 1 at byte 26 runs 300 bytes past the end of the file; output ends there"},
      {"HEAD.VOC", head_cut,
       "       132  1 sound\n"
       "  damaged: block 2 at byte 132 is cut off inside its head; output ends there\n"
       "  playing time: 0.010 s\n",
       "damaged: block 2 at byte 132 is cut off inside its head; output ends there"},
      {"PACK.VOC",
       VocFile({SoundBlock(156, 0, Filled(100)), SoundBlock(156, 7, Filled(100)), EndBlock()}),
       "       132  1 sound               102  10000 Hz (time constant 156), pack 7\n"
       "  damaged: block 2 at byte 132: pack 7 is no codec; output ends there\n"
       "  playing time: 0.010 s\n",
       "damaged: block 2 at byte 132: pack 7 is no codec; output ends there"},
      {"RATE0.VOC", VocFile({NewSoundBlock(0, 8, 1, 0, Filled(10)), EndBlock()}),
       "        26  9 sound (new)          22  rate 0 Hz, format 0x0000\n"
       "  damaged: block 1 at byte 26: a rate of 0 Hz; output ends there\n"
       "  playing time: 0.000 s\n",
       "damaged: block 1 at byte 26: a rate of 0 Hz; output ends there"},
      {"ADPCMST.VOC", VocFile({NewSoundBlock(8000, 4, 2, 0x0001, Filled(10)), EndBlock()}),
       "        26  9 sound (new)          22  8000 Hz, 4-bit ADPCM, stereo\n"
       "  damaged: block 1 at byte 26: stereo ADPCM; output ends there\n"
       "  playing time: 0.000 s\n",
       "damaged: block 1 at byte 26: stereo ADPCM; output ends there"},
      {"NOEND.VOC", VocFile({SoundBlock(156, 0, Filled(100))}),
       "        26  1 sound               102  10000 Hz (time constant 156), 8-bit PCM, mono\n"
       "  the data ends at byte 132 without an end block\n"
       "  playing time: 0.010 s\n",
       ""},
  };
  TestDrive dir{"cli"};
  for (const Case& c : cases) {
    Write(dir.Root() / c.name, c.file);
    const CliResult run = RunCli({"--info", c.name}, dir.Root());
    // Only the end of the listing is compared, as the test above holds the title and column lines.
    // A damaged file is still listed, and its reason appears there as well as on standard error.
    EXPECT_TRUE(run.out.ends_with(c.listing_end)) << c.name << ":\n" << run.out;
    EXPECT_EQ(run.err,
              c.reason.empty() ? "" : "quendrel: " + std::string(c.name) + ": " + c.reason + "\n")
        << c.name;
    EXPECT_EQ(run.exit_code, c.reason.empty() ? 0 : 1) << c.name;
  }
}

TEST(Info, GivesOneLineForEachFileThatIsNoVoiceFile) {
  TestDrive dir{"cli"};
  Write(dir.Root() / "GOOD.VOC", VocFile({SoundBlock(156, 0, Filled(100)), EndBlock()}));
  Write(dir.Root() / "TEXT.VOC", Bytes{'h', 'e', 'l', 'l', 'o'});
  Bytes inside = VocFile({EndBlock()});
  // Byte 20 is the low byte of the header's offset to the first block. The file is 26 bytes of
  // header and one of end block, so 12 falls inside the header and 200 past the end at 27.
  inside[20] = 12;
  Bytes past = VocFile({EndBlock()});
  past[20] = 200;
  Write(dir.Root() / "INSIDE.VOC", inside);
  Write(dir.Root() / "PAST.VOC", past);
  std::filesystem::create_directory(dir.Root() / "SUB.VOC");
  // The errors are expected in the order of these arguments. SUB.VOC is an empty directory, so the
  // path below it names nothing and is reported like MISSING.VOC.
  const CliResult run = RunCli(
      {"--info", "GOOD.VOC", "TEXT.VOC", "MISSING.VOC", "INSIDE.VOC", "PAST.VOC", "SUB.VOC/X"},
      dir.Root());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(
      run.err,
      "quendrel: TEXT.VOC: not a voice file (it does not begin with \"Creative Voice File\")\n"
      "quendrel: MISSING.VOC: no such file\n"
      "quendrel: INSIDE.VOC: damaged: its header puts the first block at byte 12, inside the "
      "header\n"
      "quendrel: PAST.VOC: damaged: its header puts the first block at byte 200, past its end "
      "(27)\n"
      "quendrel: SUB.VOC/X: no such file\n");
  EXPECT_TRUE(run.out.starts_with("GOOD.VOC: Creative Voice File")) << run.out;
  // Title, column heads, the sound, the end block and the playing time make five lines; anything
  // printed here for a bad file would raise the count.
  EXPECT_EQ(Lines(run.out).size(), 5u) << "the good file's listing only:\n" << run.out;
}

}  // namespace
