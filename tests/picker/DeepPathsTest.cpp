// Directories so deep that a path to them, or to a file in them, would not fit the picker's
// 80-character paths: such an entry is neither opened nor chosen, so the listing, with its
// ".." to go back, stays; and a start in such a directory lists the deepest one above it that
// fits.
#include <string>
#include <vector>

#include "PickerFixture.h"
#include "picker/PickFile.h"

namespace {

constexpr uint8_t kScanUp = 72;
constexpr uint8_t kScanDown = 80;

// Eight levels of DIRECTRY below the root: "C:\" and eight times "DIRECTRY\", 75 characters.
const std::string kLevels = [] {
  std::string path;
  for (int level = 0; level < 8; ++level) path += "DIRECTRY/";
  return path;
}();
const std::string kDeepDir = [] {
  std::string dir = "C:\\";
  for (int level = 0; level < 8; ++level) dir += "DIRECTRY\\";
  return dir;
}();

struct Pick {
  uint16_t code = 0xFFFF;
  std::string path;
  int exit_code = -1;
};

std::vector<ScriptedInput> Keys(std::initializer_list<int> keys) {
  std::vector<ScriptedInput> script;
  for (int key : keys) script.push_back(key > 255 ? ExtendedKey(key - 256) : Key(char(key)));
  return script;
}
constexpr int Up = 256 + kScanUp;
constexpr int Down = 256 + kScanDown;
constexpr int Enter = 13;

class DeepPaths : public PickerTest {
 protected:
  // The deepest level that fits holds, listed in this order: "..", D (77 characters with its
  // "\"), DIRECTRY (84: too long), A.VOC (80) and LONGNAME.VOC (87: too long).
  void SetUp() override {
    ASSERT_EQ(kDeepDir.size(), 75u);
    File(kLevels + "D/Y.VOC");
    File(kLevels + "DIRECTRY/X.VOC");
    File(kLevels + "A.VOC");
    File(kLevels + "LONGNAME.VOC");
  }

  Pick Run(const std::vector<ScriptedInput>& script) {
    Machine().Script(script);
    Pick pick;
    const TestRun run = Machine().Run([&] { pick.path = PickFile("*.voc", pick.code).Str(); });
    pick.exit_code = run.exit_code;
    return pick;
  }
};

TEST_F(DeepPaths, ADirectoryTooDeepToFitIsNotOpenedAndDotDotLeadsBack) {
  StartMachine(kLevels);
  // Enter on DIRECTRY twice changes nothing; up to "..", one level up, and down again to its
  // DIRECTRY, which is the deepest level; there A.VOC.
  const Pick pick =
      Run(Keys({Down, Down, Enter, Enter, Up, Up, Enter, Down, Enter, Down, Down, Down, Enter}));
  EXPECT_EQ(pick.exit_code, 0);
  EXPECT_EQ(pick.code, PickResult::kChosen);
  EXPECT_EQ(pick.path, kDeepDir + "A.VOC");
  EXPECT_EQ(pick.path.size(), 80u);
}

TEST_F(DeepPaths, AFileWhosePathWouldNotFitIsNotChosen) {
  StartMachine(kLevels);
  const Pick pick = Run(Keys({Down, Down, Down, Down, Enter, Up, Enter}));
  EXPECT_EQ(pick.code, PickResult::kChosen);
  EXPECT_EQ(pick.path, kDeepDir + "A.VOC") << "LONGNAME.VOC would have been cut";
}

TEST_F(DeepPaths, AStartTooDeepListsTheDeepestDirectoryAboveItThatFits) {
  StartMachine(kLevels + "DIRECTRY");
  const Pick pick = Run(Keys({Down, Down, Down, Enter}));
  EXPECT_EQ(pick.code, PickResult::kChosen);
  EXPECT_EQ(pick.path, kDeepDir + "A.VOC");
}

}  // namespace
