// The whole program on a test machine: the main screen, the rate keys, pick and load, play,
// save, and every way the program ends.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "ShellFixture.h"

namespace shell_test {
namespace {

constexpr const char* kTitle = "Quendrel Ver 1.0";
constexpr char kTab = 9;
constexpr char kEnter = 13;
constexpr char kEscape = 27;
constexpr uint8_t kDeleteScan = 83;

// Offset 30 is the 26-byte file header plus the 4-byte block head (type and three length bytes),
// so it holds the first sound block's rate byte. A missing or short file makes at() throw, which
// fails the test instead of comparing against garbage.
uint8_t IntroRateByte() {
  std::ifstream in(std::string(QUENDREL_SOURCE_DIR) + "/data/Quendrel.Voc", std::ios::binary);
  std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return static_cast<uint8_t>(bytes.at(30));
}

// The speed shown is the rate byte times 100, so 101 gives "Speed 10100".
std::string StatusLine(const std::string& name, int rate_byte) {
  return name + "     Speed " + std::to_string(rate_byte * 100);
}

// Runs the program to the point where it waits for more input, then reads the main screen.
TestRun RunAndStay(TestDrive& drive, std::vector<ScriptedInput> inputs) {
  TestMachine machine(drive.Config());
  TestRun run = RunShell(machine, std::move(inputs), /*quit=*/false);
  // This has to be an EXPECT: gtest's ASSERT macros return without a value, which a function
  // returning a TestRun cannot do. The caller's own checks therefore still run after a failure
  // here.
  EXPECT_TRUE(run.ran_out_of_input) << "the program ended early with " << run.exit_code;
  return run;
}

// Tab, then Enter on the first entry of the picker: the only file of a fresh drive.
std::vector<ScriptedInput> PickFirst() { return {Key(kTab), Key(kEnter)}; }

std::vector<ScriptedInput> Then(std::vector<ScriptedInput> a, const std::vector<ScriptedInput>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(MainScreen, ShowsTheTitleUntilTheFirstKeyThenTheStatusLine) {
  TestDrive drive;
  // With no input at all the run stops at the first wait for a key, while the title is still up.
  TestRun before = RunAndStay(drive, {});
  EXPECT_EQ(Trim(Row(before, 1)), kTitle);
  EXPECT_EQ(Trim(Row(before, 24)), "Sound Blaster Mode");
  // A row takes 160 bytes, 80 cells of character and colour, so this is the colour byte of the
  // first cell in row 24.
  EXPECT_EQ(before.page[23 * 160 + 1], 0x04) << "red on black";
  EXPECT_EQ(Trim(Row(before, 25)),
            "Select-TAB  Play-ENTER  Save-S    Speed +/-          Quit-ESCAPE");

  // This is a second run on a new machine, not a continuation of the first, so "x" is again the
  // first key.
  TestRun after = RunAndStay(drive, Type("x"));
  EXPECT_EQ(Trim(Row(after, 1)), StatusLine(kTitle, IntroRateByte()));
  EXPECT_EQ(after.page[1], 0x0F) << "white on black";
}

TEST(MainScreen, PlusAndMinusChangeTheRateWithinItsLimits) {
  struct Case {
    const char* name;
    uint8_t file_rate;
    std::string keys;
    int shown;
  };
  // The first case goes 100, 101, 102, 101, and "=" leaves it at 101.
  const Case cases[] = {
      {"plus plus minus equals", 100, "++-=", 101}, {"44 is raised to 45", 44, "=", 45},
      {"241 is lowered to 240", 241, "=", 240},     {"minus stops at 45", 45, "--", 45},
      {"plus stops at 240", 240, "++", 240},        {"equals changes nothing", 150, "==", 150},
  };
  for (const Case& c : cases) {
    TestDrive drive;
    drive.Write("ONE.VOC", VoiceFile(c.file_rate));
    TestRun run = RunAndStay(drive, Then(PickFirst(), Type(c.keys)));
    EXPECT_EQ(Trim(Row(run, 1)), StatusLine("C:\\ONE.VOC", c.shown)) << c.name;
  }
}

TEST(Save, WritesThePickedFileWithOnlyTheRateByteChanged) {
  TestDrive drive;
  // The second argument is the size of the whole file, headers included, not the number of
  // samples.
  std::vector<uint8_t> original = VoiceFile(100, 3000);
  drive.Write("ONE.VOC", original);
  // Two pluses take 100 to 102, "s" opens the prompt, and "\r" is the Enter that ends the name.
  RunAndStay(drive, Then(PickFirst(), Type("++sCOPY\r")));
  std::vector<uint8_t> saved = drive.Read("COPY.voc");
  // The sizes must match before the loop, which indexes both vectors by the saved file's length.
  ASSERT_EQ(saved.size(), original.size());
  for (std::size_t i = 0; i < saved.size(); ++i) {
    if (i != 30) {
      ASSERT_EQ(saved[i], original[i]) << "byte " << i;
    }
  }
  EXPECT_EQ(saved[30], 102);
}

TEST(Save, ClampedRateReachesTheSavedFile) {
  TestDrive drive;
  drive.Write("LOW.VOC", VoiceFile(44));
  // The capital S opens the prompt and "OUT" is the name. No rate key is pressed, so the clamp
  // from 44 to 45 does not depend on one.
  RunAndStay(drive, Then(PickFirst(), Type("SOUT\r")));
  EXPECT_EQ(drive.Read("OUT.voc").at(30), 45);
}

TEST(Save, NamesGetVocOnlyWithoutAFullStop) {
  struct Case {
    std::string typed;
    std::string file;  // where it lands on the host, relative to the drive root
    std::string shown;
  };
  // A full stop anywhere in the typed text counts. In "..\OUT" only the directory part has one,
  // yet nothing is added, and the file lands as OUT in the drive root, one level above sub.
  const Case cases[] = {
      {"TEST", "sub/TEST.voc", "TEST.voc"},
      {"TEST.BIN", "sub/TEST.BIN", "TEST.BIN"},
      {"..\\OUT", "OUT", "..\\OUT"},
  };
  for (const Case& c : cases) {
    TestDrive drive;
    // This file gives the drive a sub directory for the program to start in.
    drive.Write("sub/KEEP.TXT", {1});
    TestMachine machine(drive.Config("sub"));
    TestRun run = RunShell(machine, Type("s" + c.typed + "\r"), /*quit=*/false);
    EXPECT_TRUE(drive.Exists(c.file)) << "typed '" << c.typed << "'";
    EXPECT_EQ(Trim(Row(run, 1)), StatusLine(c.shown, IntroRateByte()))
        << "the typed name stays in the status line";
    EXPECT_EQ(Trim(Row(run, 23)), "") << "the prompt is wiped";
  }
}

TEST(Save, EmptyNameBecomesDotVocWhichDosCannotCreate) {
  TestDrive drive;
  // The program ends by itself here, so RunAndStay, which expects it to be still waiting, does not
  // fit.
  TestMachine machine(drive.Config());
  TestRun run = RunShell(machine, Type("s\r"), /*quit=*/false);
  EXPECT_NE(run.console.find("Runtime error "), std::string::npos) << run.console;
  EXPECT_NE(run.exit_code, 0);
  EXPECT_TRUE(std::filesystem::is_empty(drive.Root())) << "nothing was written";
}

TEST(Save, BeforeAnyPickWritesTheIntroSound) {
  TestDrive drive;
  RunAndStay(drive, Type("SINTRO\r"));
  std::ifstream in(std::string(QUENDREL_SOURCE_DIR) + "/data/Quendrel.Voc", std::ios::binary);
  std::vector<uint8_t> intro{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(drive.Read("INTRO.voc"), intro);
}

TEST(Save, DeleteKeyOpensThePromptThroughItsScanCode) {
  TestDrive drive;
  // Delete has no character of its own and arrives as scan code 83, the same number as the
  // character 'S'.
  std::vector<ScriptedInput> keys = {ExtendedKey(kDeleteScan)};
  keys = Then(keys, Type("DEL\r"));
  RunAndStay(drive, keys);
  EXPECT_TRUE(drive.Exists("DEL.voc"));
}

TEST(PickAndLoad, SizeLimitIs35000Bytes) {
  TestDrive drive;
  drive.Write("EXACT.VOC", VoiceFile(120, 35000));
  TestRun fits = RunAndStay(drive, Then(PickFirst(), Type("SCOPY\r")));
  // The saved copy's size shows that all 35000 bytes were loaded, not merely that the file was
  // accepted.
  EXPECT_EQ(drive.Read("COPY.voc").size(), 35000u);

  // A new drive is needed because the first one now holds EXACT.VOC and COPY.voc, and PickFirst
  // relies on the wanted file being the only one.
  TestDrive big_drive;
  big_drive.Write("BIG.VOC", VoiceFile(120, 35001));
  TestMachine machine(big_drive.Config());
  TestRun big = RunShell(machine, PickFirst(), /*quit=*/false);
  EXPECT_EQ(big.exit_code, 1);
  EXPECT_EQ(Trim(Row(big, 1)), "File Too Big!");
}

TEST(PickAndLoad, ReadOnlyFileIsARuntimeError5) {
  // The DOS layer enforces the read-only attribute itself, so this holds for root too.
  TestDrive drive;
  drive.Write("RO.VOC", VoiceFile(100));
  std::filesystem::path file = drive.Root() / "RO.VOC";
  // Only the owner's write bit goes; the read bits stay, so the host would still let the file be
  // read.
  std::filesystem::permissions(file, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  TestMachine machine(drive.Config());
  TestRun run = RunShell(machine, PickFirst(), /*quit=*/false);
  // The same number is expected twice, as the exit code and in the console message.
  EXPECT_EQ(run.exit_code, 5);
  EXPECT_NE(run.console.find("Runtime error 5 at "), std::string::npos) << run.console;
}

TEST(PickAndLoad, CancelledPickLoadsNothing) {
  TestDrive drive;
  drive.Write("ONE.VOC", VoiceFile(100));
  // Escape inside the picker must close only the picker, or RunAndStay would report an early end.
  // The "=" that follows is a key that leaves the rate alone, so the status line must still show
  // the intro's name and rate.
  TestRun run = RunAndStay(drive, {Key(kTab), Key(kEscape), Key('=')});
  EXPECT_EQ(Trim(Row(run, 1)), StatusLine(kTitle, IntroRateByte()));
}

TEST(Play, RunsToTheEndAndKeepsKeysTypedMeanwhile) {
  TestDrive drive;
  // 8000 samples at time constant 131 (8 kHz): one second of sound.
  drive.Write("ONE.VOC", VoiceFile(131, 8000 + 33));
  TestRun after_play = RunAndStay(drive, Then(PickFirst(), {Key(kEnter)}));
  // The play state sits at column 68, counted from 0. The whole row is not compared because the
  // file name and speed come before it.
  EXPECT_EQ(Row(after_play, 1).substr(68, 11), "Not Playing");

  TestMachine quiet(drive.Config());
  // This is the baseline: the same pick without a play, ended by RunShell's own quit. Both runs
  // include the time of the credits, so the difference between them is the play.
  uint64_t without_play = RunShell(quiet, PickFirst()).elapsed_ms;
  TestMachine playing(drive.Config());
  ScriptedInput escape = Key(kEscape);
  escape.when_idle = false;  // arrives with the Enter, so it waits while the sound plays
  // The list carries its own Escape, so RunShell must not add a quit. If that Escape were lost
  // during the play, the program would not reach exit code 0.
  TestRun run = RunShell(playing, Then(PickFirst(), {Key(kEnter), escape}), /*quit=*/false);
  EXPECT_EQ(run.exit_code, 0);
  // The rate is 1,000,000 / (256 - 131) = 8000 Hz, so 8000 samples last 1000 ms.
  EXPECT_GE(run.elapsed_ms, without_play + 1000) << "Escape did not cut the play short";
}

TEST(Quit, ShowsTheCreditsForFiveSecondsAndEndsWithZero) {
  TestDrive drive;
  TestMachine machine(drive.Config());
  TestRun run = RunShell(machine, {});
  EXPECT_EQ(run.exit_code, 0);
  // The credits write the version without a space, so kTitle cannot be used here.
  EXPECT_EQ(Trim(Row(run, 1)), "Quendrel Ver1.0");
  EXPECT_EQ(Trim(Row(run, 3)), "") << "the credit's empty line";
  EXPECT_NE(Trim(Row(run, 2)), "");
  EXPECT_EQ(run.page[1], 0x07) << "light grey on black";
  // The time covers the whole run, so the five seconds of credits are only a lower bound.
  EXPECT_GE(run.elapsed_ms, 5000u);
}

}  // namespace
}  // namespace shell_test
