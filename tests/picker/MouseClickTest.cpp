// Mouse clicks in the picker as a terminal delivers them: quick ones, ones whose report carries
// a pointer cell the terminal never reported a movement to, and ones that come in one batch with
// the movement before them. No click may be lost to the movement that came with it.
#include <string>
#include <vector>

#include "PickerFixture.h"
#include "picker/PickFile.h"

namespace {

struct Pick {
  uint16_t code = 0xFFFF;
  std::string path;
  int exit_code = -1;
};

ScriptedInput At(uint64_t ms, ScriptedInput input, bool when_idle = true) {
  input.at_ms = ms;
  input.when_idle = when_idle;
  return input;
}

class MouseClicks : public PickerTest {
 protected:
  // C:\ holds SUB\, A.VOC and B.VOC: the list is SUB, A.VOC, B.VOC, the bar on SUB.
  void SetUp() override {
    File("A.VOC");
    File("B.VOC");
    File("SUB/C.VOC");
    StartMachine();
  }

  // One opening of the picker with `script`, its times counted from now. The machine (and its
  // mouse driver) goes on from one opening to the next, as in the program.
  Pick Open(std::vector<ScriptedInput> script) {
    const uint64_t now = Machine().NowMs();
    for (ScriptedInput& input : script) input.at_ms += now;
    Machine().Script(std::move(script));
    Pick pick;
    const TestRun run = Machine().Run([&] { pick.path = PickFile("*.voc", pick.code).Str(); });
    pick.exit_code = run.exit_code;
    return pick;
  }
};

TEST_F(MouseClicks, ARightClickClosesALaterOpeningAfterThePointerMovedInAnEarlierOne) {
  for (const bool reset_between : {false, true}) {
    for (const uint64_t hold_ms : {20, 100, 150, 300}) {
      StartMachine();
      // The first opening: the pointer moves two rows up (one step up, at the top: nothing),
      // then Escape.
      Pick first = Open({MouseMove(40, 13), MouseMove(40, 11), Key(27)});
      ASSERT_EQ(first.code, PickResult::kClosed);
      if (reset_between) InitInput();  // the driver's reset keeps the terminal's pointer cell
      // The second: a click at a cell the terminal reported no movement to.
      Pick second =
          Open({At(500, MousePress(2, 40, 17)), At(500 + hold_ms, MouseRelease(2, 40, 17))});
      EXPECT_EQ(second.exit_code, 0) << "held " << hold_ms << " ms, reset " << reset_between;
      EXPECT_EQ(second.code, PickResult::kClosed)
          << "held " << hold_ms << " ms, reset " << reset_between;
    }
  }
}

// The movement shows first, then the click: the bar moves one step down, to A.VOC, and the
// left button picks it.
TEST_F(MouseClicks, AMovementAndAClickInOneBatchBothCount) {
  const Pick pick =
      Open({MouseMove(40, 13), At(300, MouseMove(40, 16), false),
            At(300, MousePress(0, 40, 16), false), At(300, MouseRelease(0, 40, 16), false)});
  EXPECT_EQ(pick.exit_code, 0);
  EXPECT_EQ(pick.code, PickResult::kChosen);
  EXPECT_EQ(pick.path, "C:\\A.VOC");
}

// The same with the movement carried by the press report alone.
TEST_F(MouseClicks, APressReportThatMovesThePointerMovesTheBarFirst) {
  const Pick pick =
      Open({MouseMove(40, 13), At(300, MousePress(0, 40, 16)), At(350, MouseRelease(0, 40, 16))});
  EXPECT_EQ(pick.exit_code, 0);
  EXPECT_EQ(pick.code, PickResult::kChosen);
  EXPECT_EQ(pick.path, "C:\\A.VOC");
}

// A click where the pointer already is still acts at once on the entry under the bar.
TEST_F(MouseClicks, AClickWithoutMovementPicksTheEntryUnderTheBar) {
  constexpr uint8_t kScanDown = 80;
  const Pick pick = Open({MouseMove(40, 13), ExtendedKey(kScanDown), At(300, MousePress(0, 40, 13)),
                          At(320, MouseRelease(0, 40, 13))});
  EXPECT_EQ(pick.code, PickResult::kChosen);
  EXPECT_EQ(pick.path, "C:\\A.VOC");
}

}  // namespace
