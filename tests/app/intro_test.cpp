// The intro: the screen it leaves (cell by cell, as its layout table gives it), the sounds it
// plays in order, and what it does without a working driver.
#include "app/Intro.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "ShellFixture.h"
#include "app/Quendrel.h"
#include "app/Scroller.h"
#include "picker/PickerOptions.h"
#include "screen/Cursor.h"
#include "screen/DirectVideo.h"
#include "screen/Input.h"
#include "voice/Voice.h"
#include "voice/VoiceFile.h"

namespace shell_test {
namespace {

constexpr uint8_t kFullBlock = 219;

// Sets up the modules in order and then plays the intro. InitPicker comes after InitInput because
// both set MouseSensitivity and the later value has to stand.
void StartAndRunIntro() {
  InitScreen();
  InitInput();
  InitCursor();
  InitPicker();
  InitVoice();
  RunIntro();
}

struct Cell {
  uint8_t character;
  uint8_t attr;
};

Cell At(const TestMachine& machine, int column, int row) {
  return {machine.CharAt(column, row), machine.AttrAt(column, row)};
}

// What the layout says each cell of rows 2-21 holds; nullopt-like {0, 0} where the banner's
// own letter shapes decide the character.
Cell Expected(int column, int row, bool& banner_cell) {
  banner_cell = false;
  // The picture's outer frame spans columns 10-20 and rows 9-12: corners 218, 191, 192 and 217,
  // with 196 along the edges and 179 down the sides, in light grey on blue (17h).
  if (row == 9 || row == 12) {
    if (column == 10) return {static_cast<uint8_t>(row == 9 ? 218 : 192), 0x17};
    if (column == 20) return {static_cast<uint8_t>(row == 9 ? 191 : 217), 0x17};
    if (column > 10 && column < 20) return {196, 0x17};
  }
  if ((row == 10 || row == 11) && (column == 10 || column == 20)) return {179, 0x17};
  if ((row == 10 || row == 11) && column >= 11 && column <= 19) return {kFullBlock, 0x18};
  // The order of these three tests matters, because the last one covers columns 5-25 of both rows.
  // The two narrower cases must return first; in row 14 that leaves only columns 16-20 to the last
  // test.
  if (row == 14 && column >= 5 && column <= 15) return {179, 0x07};
  if ((row == 13 || row == 14) && column >= 21 && column <= 25) return {kFullBlock, 0x08};
  if ((row == 13 || row == 14) && column >= 5 && column <= 25) return {kFullBlock, 0x17};
  if (row >= 3 && row <= 7 && column >= 13 && column <= 68) {
    banner_cell = true;  // a letter cell, or past the end of the row's text
    return {0, 0x14};
  }
  // What remains is plain panel. The banner rows keep the banner's red on blue (14h) in columns
  // 1-12, in front of the letters, and other cells are white on blue (1Fh).
  return {' ', static_cast<uint8_t>(row >= 3 && row <= 7 && column <= 12 ? 0x14 : 0x1F)};
}

TEST(Intro, DrawsThePanelNameBannerAndPicture) {
  TestDrive drive;
  TestMachine machine(drive.Config());
  machine.Run(StartAndRunIntro);

  std::string row2 = machine.RowText(2);
  // RowText is indexed from 0 while screen columns count from 1, so index 20 is column 21.
  EXPECT_EQ(row2.find_first_not_of(' '), 20u) << "the first letter stands in column 21";
  EXPECT_EQ(row2[20], 'Q');
  int banner_blocks = 0;
  for (int row = 2; row <= 21; ++row) {
    for (int column = 1; column <= 80; ++column) {
      bool banner_cell = false;
      Cell want = Expected(column, row, banner_cell);
      Cell got = At(machine, column, row);
      // Row 2 holds the name, which Expected knows nothing about, so only its colour is compared
      // here.
      if (row == 2) {
        EXPECT_EQ(got.attr, 0x1F) << "row 2 column " << column;
        continue;
      }
      if (banner_cell) {
        bool letter = got.character == kFullBlock && got.attr == 0x14;
        // A blank may carry either colour: 14h where the banner's text wrote a space, 1Fh where
        // the row's text had already ended and the panel shows.
        bool blank = got.character == ' ' && (got.attr == 0x14 || got.attr == 0x1F);
        EXPECT_TRUE(letter || blank) << "banner cell " << column << "," << row;
        banner_blocks += letter;
      } else {
        EXPECT_EQ(got.attr, want.attr) << "column " << column << " row " << row;
        EXPECT_EQ(got.character, want.character) << "column " << column << " row " << row;
      }
    }
  }
  // The loop accepts a blank in any banner cell, so without this count an intro that drew no
  // banner at all would pass.
  EXPECT_GT(banner_blocks, 100) << "the banner spells the name in full blocks";
  for (int row : {1, 22, 23, 24, 25}) {
    EXPECT_EQ(machine.RowText(row), std::string(80, ' ')) << "row " << row << " left clear";
    EXPECT_EQ(machine.AttrAt(1, row), 0x00) << "cleared black on black";
  }
}

TEST(Intro, LeavesTheStateTheCommandLoopStartsFrom) {
  TestDrive drive;
  TestMachine machine(drive.Config());
  machine.Run(StartAndRunIntro);
  std::ifstream in(std::string(QUENDREL_SOURCE_DIR) + "/data/Quendrel.Voc", std::ios::binary);
  std::vector<uint8_t> intro{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Comparing an empty range succeeds at once, so a data file that could not be opened must stop
  // the test here.
  ASSERT_FALSE(intro.empty());
  // Only the file's own length is compared; what the buffer holds beyond it is left open.
  EXPECT_TRUE(std::equal(intro.begin(), intro.end(), VoiceBuffer.begin()))
      << "the buffer holds Quendrel.Voc";
  EXPECT_EQ(DisplayName.View(), "Quendrel Ver 1.0");
  EXPECT_TRUE(PickedPath.Empty());
  EXPECT_EQ(SlotIndex, 0);
  EXPECT_EQ(ScrollColumn, 0);
  EXPECT_EQ(IdleThreshold, 10);
  for (const auto& text : SlotTexts) {
    // The scroller moves a message one column right per tick, and the leading blank wipes the
    // character left behind at the old position.
    EXPECT_EQ(text[0], ' ') << text.View();
    // A text of 58 characters still fits whole when it starts in column 23, since 23 + 57 = 80.
    EXPECT_LE(text.Length(), 58u) << text.View();
  }
  uint8_t column, row, start, end;
  GetCursor(column, row, start, end);
  // A start line after the end line hides the cursor, and 14 survives the four-bit mask in
  // GetCursor.
  EXPECT_EQ(start, 14) << "the cursor is hidden";
  EXPECT_EQ(end, 0);
}

TEST(Intro, PlaysQuendrelThenBy) {
  TestDrive drive;
  MachineConfig config = drive.Config();
  std::string wav = (drive.Root() / "intro.wav").string();
  config.audio = "wav:" + wav;
  TestMachine machine(config);
  TestRun run = machine.Run(StartAndRunIntro);
  ASSERT_EQ(run.exit_code, 0);
  // The error_code overload does not throw for a missing file but returns the largest value, which
  // the length comparison below then rejects.
  auto size_of = [](const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::file_size(path, error);
  };
  auto voc_samples = [](const char* name) {
    // Takes off the 26-byte file header, the 6 bytes ahead of the samples in their block and the
    // one-byte end block, leaving one byte per 8-bit sample.
    return std::filesystem::file_size(std::string(QUENDREL_SOURCE_DIR) + "/data/" + name) - 26 - 6 -
           1;
  };
  // 16-bit samples at the files' own rate, after the 44-byte WAV header.
  uint64_t first = size_of(wav);
  uint64_t second = size_of(drive.Root() / "intro-2.wav");
  ASSERT_GT(first, 44u);
  ASSERT_GT(second, 44u);
  // Halving the WAV data size gives its sample count, which may differ from the voice file's by up
  // to 64 samples.
  EXPECT_NEAR(static_cast<double>(first - 44) / 2, static_cast<double>(voc_samples("Quendrel.Voc")),
              64);
  EXPECT_NEAR(static_cast<double>(second - 44) / 2, static_cast<double>(voc_samples("By.Voc")), 64);
  EXPECT_FALSE(std::filesystem::exists(drive.Root() / "intro-3.wav"))
      << "the third load is not played";
}

TEST(Intro, WithoutAWorkingDriverEndsRightAfterTheThirdLoad) {
  TestDrive drive;
  MachineConfig config = drive.Config();
  config.audio = "sdl";
  // The variable has to be in place before the program opens its audio, and it is removed after
  // the run so that later tests in this process do not inherit it.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  TestMachine machine(config);
  TestRun run = machine.Run(StartAndRunIntro);
  unsetenv("SDL_AUDIODRIVER");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_FALSE(DriverReady);
  EXPECT_LT(run.elapsed_ms, 1000u) << "only the panel's pauses take time";
}

TEST(Intro, KeysTypedDuringTheIntroWaitForTheCommandLoop) {
  TestDrive drive;
  TestMachine machine(drive.Config());
  ScriptedInput plus = Key('+');
  ScriptedInput escape = Key(27);
  // Scripted keys normally wait until the program is idle. These are tied to a fixed time instead,
  // so they arrive while the intro is still busy.
  plus.when_idle = escape.when_idle = false;
  plus.at_ms = escape.at_ms = 100;  // while the panel bursts open
  machine.Script({plus, escape});
  // QuendrelMain is run directly because the script already ends with Escape; RunShell would
  // replace the script with its own.
  TestRun run = machine.Run(QuendrelMain);
  EXPECT_EQ(run.exit_code, 0) << "Escape ended the command loop";
  std::ifstream in(std::string(QUENDREL_SOURCE_DIR) + "/data/Quendrel.Voc", std::ios::binary);
  std::vector<uint8_t> intro{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Byte 30 is the sound block's time constant, after the 26-byte header and 4 bytes of block
  // head. The + key raises it by one in the buffer, while the file read here keeps the original
  // value to compare with.
  EXPECT_EQ(VoiceBuffer[30], intro.at(30) + 1) << "the + typed during the intro was handled";
}

}  // namespace
}  // namespace shell_test
