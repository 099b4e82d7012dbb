/*
 * Checks the helpers that take paths apart and join them, and SplitMask, which turns the caller's
 * mask into a directory and a pattern. The helpers are called directly. SplitMask runs on a
 * machine started in C:\VOICES, because a mask with a bare drive takes that drive's current
 * directory.
 */
#include <string>

#include "PickerFixture.h"
#include "picker/PickFile.h"
#include "platform/dos/Dos.h"

namespace {

TEST(PathHelpers, Backslashes) {
  // Adding twice gives one backslash, and the empty path becomes "\".
  EXPECT_EQ(AddBackslash("C:\\VOICES").Str(), "C:\\VOICES\\");
  EXPECT_EQ(AddBackslash("C:\\VOICES\\").Str(), "C:\\VOICES\\");
  EXPECT_EQ(AddBackslash("").Str(), "\\");
  EXPECT_EQ(StripBackslash("C:\\VOICES\\").Str(), "C:\\VOICES");
  EXPECT_EQ(StripBackslash("C:\\VOICES").Str(), "C:\\VOICES");
  EXPECT_EQ(StripBackslash("").Str(), "");
}

// The last directory is cut off and the backslash before it stays, so the result can be joined to
// a name at once.
TEST(PathHelpers, ParentDir) {
  EXPECT_EQ(ParentDir("C:\\VOICES\\OLD\\").Str(), "C:\\VOICES\\");
  EXPECT_EQ(ParentDir("C:\\VOICES\\").Str(), "C:\\");
  EXPECT_EQ(ParentDir("SUB\\").Str(), "")
      << "the parent of a relative directory is the current one";
}

// "C:" without its backslash means the current directory of the drive, not its root.
TEST(PathHelpers, ChosenDirectoryKeepsTheBackslashOfARoot) {
  EXPECT_EQ(ChosenDirPath("C:\\VOICES\\SUB\\").Str(), "C:\\VOICES\\SUB");
  EXPECT_EQ(ChosenDirPath("C:\\").Str(), "C:\\");
  EXPECT_EQ(ChosenDirPath("\\").Str(), "\\");
}

TEST(PathHelpers, JoinDir) {
  PickerState state;
  state.Dir = "C:\\VOICES\\";
  EXPECT_EQ(JoinDir(state, "SUB").Str(), "C:\\VOICES\\SUB\\");
}

class SplittingMasks : public PickerTest {
 protected:
  void SetUp() override {
    Drive().MakeDir("VOICES");
    StartMachine("VOICES");
  }
  // StartDir has no backslash at its end; SplitMask adds it when it falls back to that directory.
  PickerState Split(const std::string& mask) {
    PickerState state;
    state.Mask = mask;
    state.StartDir = "C:\\VOICES";
    SplitMask(state);
    return state;
  }
};

TEST_F(SplittingMasks, DirectoryAndPattern) {
  struct Case {
    std::string mask, dir, pattern;
  };
  // The directory reaches to the last backslash, and an empty pattern becomes "*.*". Patterns are
  // cut to 12 characters, 8 + dot + 3. In "AB:*.VOC" the colon is not the second character, so it
  // marks no drive and the whole mask is the pattern.
  const Case cases[] = {
      {"*.voc", "C:\\VOICES\\", "*.voc"},
      {"C:\\VOICES\\", "C:\\VOICES\\", "*.*"},
      {"C:\\VOICES\\*.VOC", "C:\\VOICES\\", "*.VOC"},
      {"A:*.voc", "A:\\", "*.voc"},  // a drive DOS cannot name gives its root
      {"c:*.voc", "C:\\VOICES\\", "*.voc"},
      {"SUB\\*.voc", "SUB\\", "*.voc"},
      {"\\", "\\", "*.*"},
      {"C:\\X\\ABCDEFGHIJKLMNOP", "C:\\X\\", "ABCDEFGHIJKL"},
      {"AB:*.VOC", "", "AB:*.VOC"},
  };
  for (const Case& c : cases) {
    const PickerState state = Split(c.mask);
    EXPECT_EQ(state.Dir.Str(), c.dir) << c.mask;
    EXPECT_EQ(state.Pattern.Str(), c.pattern) << c.mask;
  }
}

TEST_F(SplittingMasks, DriveFailureFallsBackToTheStartDirectory) {
  // A failed open with checking off leaves its error waiting. The same mask gives "A:\" in the
  // table above; here the pending error makes the drive query fail, and the start directory is
  // used.
  Machine().Run([] {
    IoCheckingOff off;
    DosFile missing;
    AssignFile(missing, "NOSUCH.VOC");
    ResetFile(missing);  // leaves error 2 pending
  });
  const PickerState state = Split("A:*.voc");
  EXPECT_EQ(state.Dir.Str(), "C:\\VOICES\\");
  EXPECT_EQ(state.Pattern.Str(), "*.voc");
}

}  // namespace
