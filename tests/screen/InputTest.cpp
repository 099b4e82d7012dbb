/*
 * Checks how keys, mouse moves and mouse buttons become one stream of key codes. The mapping
 * functions are tested first on plain values, then ReadKeyCode is run against scripted input. Most
 * scripts end in a plain 'k', so that input which gives no code still lets the call return and
 * shows up as 'k'. The settings and hooks are globals that InitInput or a test changes, so tests
 * set them after the machine has started.
 */
#include <optional>
#include <vector>

#include "ScreenFixture.h"
#include "platform/machine/MachineState.h"
#include "screen/KeyMap.h"

namespace {

// The key-code table of the extended keys: scan codes first..last give first_code onward.
struct ScanRow {
  int first, last;
  int first_code;
};
// Scan codes in none of the rows have no key code. The rows are not in code order: 128 to 131 go
// back to 134, and 133 to 140 run from 139, so 137 gives 143, the code that 15 already has.
const ScanRow kMappedRows[] = {
    {15, 15, 143},   {16, 25, 144},   {30, 38, 158},   {44, 50, 172},   {59, 68, 187},
    {71, 73, 199},   {75, 75, 203},   {77, 77, 205},   {79, 83, 207},   {84, 93, 212},
    {94, 103, 222},  {104, 113, 232}, {114, 119, 242}, {120, 127, 248}, {128, 131, 134},
    {132, 132, 138}, {133, 140, 139},
};

// Finds the row holding the scan code and counts on from its first code: 72 lies in 71..73, so it
// gives 199 + 72 - 71 = 200. Returns nothing for a key that is dropped.
std::optional<KeyCode> ExpectedCode(int scan) {
  for (const ScanRow& row : kMappedRows) {
    if (scan >= row.first && scan <= row.last) {
      return static_cast<KeyCode>(row.first_code + scan - row.first);
    }
  }
  return std::nullopt;
}

TEST(KeyMap, EveryScanCode) {
  // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop.
  for (int scan = 0; scan <= 255; ++scan) {
    EXPECT_EQ(ExtendedKeyCode(static_cast<uint8_t>(scan)), ExpectedCode(scan)) << "scan " << scan;
  }
}

TEST(KeyMap, NamedCodes) {
  struct Case {
    uint8_t scan;
    KeyCode code;
  };
  const Case cases[] = {
      {15, KeyShiftTab},   {59, KeyF1},       {68, KeyF10},       {71, KeyHome},
      {72, KeyUp},         {73, KeyPgUp},     {75, KeyLeft},      {77, KeyRight},
      {79, KeyEnd},        {80, KeyDown},     {81, KeyPgDn},      {82, KeyIns},
      {83, KeyDel},        {117, KeyCtrlEnd}, {118, KeyCtrlPgDn}, {119, KeyCtrlHome},
      {132, KeyCtrlPgUp},  {133, KeyF11},     {134, KeyF12},      {115, KeyCtrlLeft},
      {116, KeyCtrlRight}, {137, 143}};  // Ctrl-F11 shares Shift-Tab's code
  for (const Case& c : cases) EXPECT_EQ(ExtendedKeyCode(c.scan), c.code) << int(c.scan);
}

TEST(MouseDecisions, DeadZoneAroundTheStartCell) {
  struct Case {
    int16_t column, row;
    std::optional<KeyCode> code;
  };
  // The start cell is column 39, row 12, counted from 0. At sensitivity 3, columns 37 to 43 and
  // rows 12 to 14 give no code. The zone is lopsided: one row up is enough, but it takes three
  // down. When both directions leave it, the row wins, so 44, 15 is down and not right.
  const Case cases[] = {
      {39, 12, std::nullopt}, {39, 11, KeyMouseUp},   {39, 14, std::nullopt},
      {39, 15, KeyMouseDown}, {43, 12, std::nullopt}, {44, 12, KeyMouseRight},
      {37, 12, std::nullopt}, {36, 12, KeyMouseLeft}, {44, 15, KeyMouseDown},
      {36, 11, KeyMouseUp},   {0, 0, KeyMouseUp},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MouseMoveCode(c.column, c.row, 3), c.code) << c.column << "," << c.row;
  }
  // A lower sensitivity narrows the zone: column 42 already counts as right, where 43 did not at
  // 3.
  EXPECT_EQ(MouseMoveCode(42, 12, 1), KeyMouseRight);
  EXPECT_EQ(MouseButtonCode(0), std::nullopt);
  EXPECT_EQ(MouseButtonCode(1), KeyMouseLeftButton);
  EXPECT_EQ(MouseButtonCode(2), KeyMouseRightButton);
  // Bit 0 is the left button and bit 1 the right. Both together are 3, which gives no code.
  EXPECT_EQ(MouseButtonCode(3), std::nullopt);
}

// --- ReadKeyCode on the machine ------------------------------------------------------------

class ReadingKeys : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // This has to follow the base set-up, because detecting a mouse sets the value to 1.
    MouseSensitivity = 3;  // as the picker's initialiser leaves it
  }

  // Runs `count` ReadKeyCode calls over the script and returns the codes.
  std::vector<KeyCode> ReadCodes(std::vector<ScriptedInput> script, int count) {
    Machine().Script(std::move(script));
    std::vector<KeyCode> codes;
    // The calls go through Run so that one still waiting when the input is used up ends with a
    // non-zero exit code instead of hanging the test.
    const TestRun run = Machine().Run([&] {
      for (int i = 0; i < count; ++i) codes.push_back(ReadKeyCode());
    });
    EXPECT_EQ(run.exit_code, 0) << "the script ran out";
    return codes;
  }

  // The terminal's first report only tells the driver where the terminal pointer is; moves
  // are counted from there.
  static ScriptedInput At(uint64_t ms, ScriptedInput input) {
    input.at_ms = ms;
    return input;
  }

  // The first report is the reference and the second the actual move, so the pointer travels by
  // exactly the given cells.
  static std::vector<ScriptedInput> MoveBy(int columns, int rows) {
    return {MouseMove(40, 13), MouseMove(40 + columns, 13 + rows)};
  }
};

TEST_F(ReadingKeys, CharactersComeUnchanged) {
  EXPECT_EQ(ReadCodes({Key('\r'), Key(27), Key('a'), Key('\xE1')}, 4),
            (std::vector<KeyCode>{13, 27, 'a', 0xE1}));
}

TEST_F(ReadingKeys, ExtendedKeysThroughTheKeyboard) {
  std::vector<ScriptedInput> script;
  std::vector<KeyCode> expected;
  for (int scan = 0; scan <= 255; ++scan) {
    script.push_back(ExtendedKey(static_cast<uint8_t>(scan)));
    const std::optional<KeyCode> code = ExpectedCode(scan);
    // With a 'k' behind each dropped key, every scan code accounts for exactly one returned code,
    // and 256 calls use up the script.
    if (!code) script.push_back(Key('k'));  // a dropped key: the call reads the next one
    expected.push_back(code.value_or('k'));
  }
  EXPECT_EQ(ReadCodes(script, 256), expected);
}

TEST_F(ReadingKeys, MouseMovesBeyondTheDeadZone) {
  struct Case {
    int columns, rows;
    std::optional<KeyCode> code;
  };
  const Case cases[] = {
      {0, -1, KeyMouseUp},   {0, 2, std::nullopt},  {0, 3, KeyMouseDown},
      {4, 0, std::nullopt},  {5, 0, KeyMouseRight}, {-2, 0, std::nullopt},
      {-3, 0, KeyMouseLeft}, {5, 3, KeyMouseDown},  {-3, -1, KeyMouseUp},
  };
  for (const Case& c : cases) {
    // A new machine for each case keeps the pointer position of one move from adding to the next.
    // Starting it resets the sensitivity, so that is set again as well.
    StartMachine(ConfigFor(Adapter::Vga));
    MouseSensitivity = 3;
    std::vector<ScriptedInput> script = MoveBy(c.columns, c.rows);
    script.push_back(Key('k'));
    const std::vector<KeyCode> codes = ReadCodes(script, 1);
    // The limits match those of MouseMoveCode: five columns right is 39 + 5 = 44, the first column
    // that counts, and four is still inside.
    EXPECT_EQ(codes.at(0), c.code.value_or('k')) << c.columns << "," << c.rows;
  }
}

TEST_F(ReadingKeys, ButtonsPauseAndDrainTheirPresses) {
  const uint64_t start = Machine().NowMs();
  // Each button goes up during its pause, as a click does.
  const auto codes =
      ReadCodes({MouseMove(40, 13), MousePress(0, 40, 13), At(100, MouseRelease(0, 40, 13)),
                 At(1000, MousePress(2, 40, 13)), At(1100, MouseRelease(2, 40, 13))},
                2);
  EXPECT_EQ(codes, (std::vector<KeyCode>{KeyMouseLeftButton, KeyMouseRightButton}));
  // Each button costs a pause of at least 200 ms, so two cost 400.
  EXPECT_GE(Machine().NowMs() - start, 400u);
  Machine().Run([] {
    // The script numbers the right button 2 and the driver numbers it 1. Neither may have a press
    // left over, or one click could be taken for another.
    EXPECT_FALSE(MousePressedSince(0));
    EXPECT_FALSE(MousePressedSince(1));
  });
}

TEST_F(ReadingKeys, HeldButtonRepeatsAfterEachPause) {
  // The script holds no release, so the button is still down when each call looks again.
  Machine().Script({MouseMove(40, 13), MousePress(0, 40, 13)});
  std::vector<uint64_t> times;
  Machine().Run([&] {
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(ReadKeyCode(), KeyMouseLeftButton);
      times.push_back(Machine().NowMs());
    }
  });
  ASSERT_EQ(times.size(), 3u);
  // The code comes back after the pause, so the gaps between returns measure it. The first return
  // has nothing to be measured against.
  EXPECT_GE(times[1] - times[0], 200u);
  EXPECT_GE(times[2] - times[1], 200u);
}

TEST_F(ReadingKeys, BothButtonsTogetherGiveNoCode) {
  ScriptedInput right = MousePress(2, 40, 13);
  // In a batch of its own the left button would be seen alone first and give its code. Together
  // they read as 3, so the call goes on to the key.
  right.when_idle = false;  // arrives with the left one
  EXPECT_EQ(ReadCodes({MouseMove(40, 13), MousePress(0, 40, 13), right, Key('k')}, 1),
            (std::vector<KeyCode>{'k'}));
}

TEST_F(ReadingKeys, MoveSeenWithAPressWins) {
  const uint64_t start = Machine().NowMs();
  // The button goes down and the pointer is dragged three rows down before the program looks:
  // the same pass sees the button and the move.
  ScriptedInput drag = MouseMove(40, 16);
  drag.when_idle = false;  // arrives with the press
  // Three rows down is just enough to leave the dead zone, so the move's code replaces that of the
  // button.
  EXPECT_EQ(ReadCodes({MouseMove(40, 13), MousePress(0, 40, 13), drag}, 1),
            (std::vector<KeyCode>{KeyMouseDown}));
  EXPECT_GE(Machine().NowMs() - start, 200u) << "the button's pause still happens";
  // The press is used up even though its code was not returned, so it cannot come back later as a
  // click.
  Machine().Run([] { EXPECT_FALSE(MousePressedSince(0)); });
}

TEST_F(ReadingKeys, MouseCodeFirstThenTheKeyTypedMeanwhile) {
  std::vector<ScriptedInput> script = MoveBy(0, -1);
  script.push_back(Key('k'));
  // The mouse is looked at before the keyboard, and the key is not lost: it waits for the second
  // call.
  EXPECT_EQ(ReadCodes(script, 2), (std::vector<KeyCode>{KeyMouseUp, 'k'}));
}

TEST_F(ReadingKeys, WithoutAMouseOnlyTheKeyboardCounts) {
  StartMachine(ConfigFor(Adapter::Vga, /*mouse=*/false));
  EXPECT_FALSE(MousePresent);
  std::vector<ScriptedInput> script = MoveBy(0, -5);
  script.push_back(MousePress(0, 40, 8));
  script.push_back(Key('k'));
  // The move and the press would both have given codes with a driver present. Without one they are
  // passed over.
  EXPECT_EQ(ReadCodes(script, 1), (std::vector<KeyCode>{'k'}));
}

TEST_F(ReadingKeys, MouseDetectionSetsItsSensitivity) {
  EXPECT_TRUE(MousePresent);
  MouseSensitivity = 7;
  InitInput();
  // InitInput sets 1 when it finds a mouse and leaves the value alone when it does not, as the
  // second half shows.
  EXPECT_EQ(MouseSensitivity, 1);
  StartMachine(ConfigFor(Adapter::Vga, /*mouse=*/false));
  MouseSensitivity = 7;
  InitInput();
  EXPECT_EQ(MouseSensitivity, 7);
}

TEST_F(ReadingKeys, KeyClickSoundsOncePerKey) {
  // Returns the machine time one extended key takes. Both runs start afresh and read the same key,
  // so their difference is the click alone.
  auto time_for_one_key = [&](bool click) {
    StartMachine(ConfigFor(Adapter::Vga));
    KeyClick = click;
    const uint64_t start = Machine().NowMs();
    ReadCodes({ExtendedKey(72)}, 1);
    return Machine().NowMs() - start;
  };
  const uint64_t quiet = time_for_one_key(false);
  const uint64_t clicked = time_for_one_key(true);
  EXPECT_EQ(clicked - quiet, 5u) << "one 5 ms click for an extended key, not two";
  EXPECT_EQ(Machine().SpeakerHertz(), 0) << "the speaker is stopped after the click";
  // KeyClick is a global, so it is switched off again for later tests.
  KeyClick = false;
}

// The hooks are plain functions without a context, so the count lives outside the test and is
// cleared at its start.
int idle_calls = 0;
void CountIdle() { ++idle_calls; }
// Changes the code in place, which shows that the hook can replace what ReadKeyCode returns.
void TurnAIntoB(KeyCode& code) {
  if (code == 'a') code = 'b';
}

TEST_F(ReadingKeys, HooksAreCalled) {
  idle_calls = 0;
  IdleHook = CountIdle;
  AfterKeyHook = TurnAIntoB;
  ScriptedInput late = Key('a');
  // The key is due only at 50 ms, which leaves the first call waiting long enough to run the idle
  // hook many times.
  late.at_ms = 50;
  EXPECT_EQ(ReadCodes({late, Key('c')}, 2), (std::vector<KeyCode>{'b', 'c'}));
  EXPECT_GT(idle_calls, 5);
  // Takes both hooks out again: 'a' now comes through unchanged, and later tests are not affected.
  InitInput();
  EXPECT_EQ(ReadCodes({Key('a')}, 1), (std::vector<KeyCode>{'a'})) << "InitInput resets hooks";
}

}  // namespace
