/*
 * Checks the values the picker's options have after a start and after SetPickerDefaults. The
 * options are globals; the tests start machines with different displays, or overwrite the options,
 * and read them back. CurrentColours gathers the seven colours so that they compare as one value.
 */
#include "PickerFixture.h"

namespace {

struct Colours {
  uint8_t frame_fg, frame_bg, list_fg, list_bg, dir_fg, bar_fg, bar_bg;
  friend bool operator==(const Colours&, const Colours&) = default;
};

Colours CurrentColours() {
  return {PickFrameFg, PickFrameBg, PickListFg, PickListBg, PickDirFg, PickBarFg, PickBarBg};
}

using PickerOptions = PickerTest;

TEST_F(PickerOptions, DefaultsFollowTheDisplay) {
  StartMachine("", Adapter::Vga);
  EXPECT_EQ(CurrentColours(), (Colours{7, 1, 15, 0, 14, 0, 3}));
  // The second start must replace the colours the first one set, since both write the same
  // globals.
  StartMachine("", Adapter::Mono);
  EXPECT_EQ(CurrentColours(), (Colours{15, 0, 15, 0, 7, 0, 7}));
  EXPECT_EQ(PickLeft, 0);
  EXPECT_EQ(PickTop, 0);
  EXPECT_EQ(PickRows, 0);
  EXPECT_EQ(PickAttr, 0x31);
  EXPECT_EQ(PickFrame, 1);
  EXPECT_TRUE(PickDetailed);
  EXPECT_EQ(PickColumns, 5);
  EXPECT_FALSE(PickHeader);
  EXPECT_TRUE(PickRestore);
  EXPECT_TRUE(PickToggle);
  EXPECT_EQ(PickOrder, 1);
  EXPECT_TRUE(PickShowDirs);
  EXPECT_FALSE(PickSelectDirs);
}

TEST_F(PickerOptions, SetPickerDefaultsGivesEveryOptionBack) {
  StartMachine();
  // 9 is the default of none of these, and each switch below gets the opposite of its default, so
  // an option that is not set back shows up.
  PickLeft = PickTop = PickRows = 9;
  PickAttr = PickFrame = PickFrameFg = PickFrameBg = PickListBg = PickListFg = 9;
  PickDirFg = PickBarFg = PickBarBg = PickColumns = PickOrder = 9;
  PickDetailed = PickRestore = PickToggle = PickShowDirs = false;
  PickHeader = PickSelectDirs = true;
  SetPickerDefaults();
  EXPECT_EQ(CurrentColours(), (Colours{7, 1, 15, 0, 14, 0, 3}));
  // The values are unsigned, so the sum is 0 only if each of the three is.
  EXPECT_EQ(PickLeft + PickTop + PickRows, 0);
  EXPECT_EQ(PickAttr, 0x31);
  EXPECT_EQ(PickFrame, 1);
  EXPECT_EQ(PickColumns, 5);
  EXPECT_EQ(PickOrder, 1);
  EXPECT_TRUE(PickDetailed && PickRestore && PickToggle && PickShowDirs);
  EXPECT_FALSE(PickHeader || PickSelectDirs);
}

TEST_F(PickerOptions, MouseSensitivityIsThreeWithOrWithoutAMouse) {
  StartMachine("", Adapter::Vga, /*mouse=*/true);
  EXPECT_EQ(MouseSensitivity, 3);
  // Cleared so that the second check cannot pass on the value left by the first start.
  MouseSensitivity = 0;
  StartMachine("", Adapter::Vga, /*mouse=*/false);
  EXPECT_EQ(MouseSensitivity, 3);
}

}  // namespace
