// The driver calls as the program makes them, played by the machine's own driver on the
// virtual clock with no sound device.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "VoiceFixtures.h"
#include "platform/machine/Machine.h"
#include "platform/testing/TestMachine.h"
#include "voice/Voice.h"
#include "voice/VoiceDriver.h"
#include "voice/VoiceFile.h"

namespace {

constexpr uint64_t kGiveUpMs = 20000;

// Plays what VoiceBuffer holds and returns the virtual milliseconds until VoiceStatus fell to 0.
uint64_t PlayMs(const TestMachine& machine, bool break_loop) {
  const uint64_t start_ms = machine.NowMs();
  DriverStartOutput(VoiceData());
  EXPECT_NE(VoiceStatus.Peek(), 0) << "the status word is not set when output starts";
  if (break_loop) DriverBreakLoop(0);
  while (VoiceStatus != 0 && machine.NowMs() - start_ms < kGiveUpMs) {
  }
  EXPECT_EQ(VoiceStatus.Peek(), 0) << "the play did not end";
  return machine.NowMs() - start_ms;
}

class VoiceDriverTest : public testing::Test {
 protected:
  VoiceDriverTest() {
    drive_.Write("LOOPTONE.VOC",
                 ReadHostFile(std::string(QUENDREL_SOURCE_DIR) + "/samples/LOOPTONE.VOC"));
  }
  TestDrive drive_;
};

// LOOPTONE.VOC: a 0.15 s beep and 0.1 s of silence, then a repeat of another such pair that
// plays six times.
TEST_F(VoiceDriverTest, BreakLoopEndsTheRepeatAfterItsCurrentPass) {
  TestMachine machine(drive_.Config());
  const TestRun run = machine.Run([&] {
    InitVoice();
    ASSERT_TRUE(DriverReady);
    LoadFileToBuffer("LOOPTONE.VOC", 0, 0, VoiceBuffer);

    const uint64_t whole_ms = PlayMs(machine, false);
    EXPECT_GE(whole_ms, 1740u);
    EXPECT_LE(whole_ms, 1950u);

    const uint64_t broken_ms = PlayMs(machine, true);
    EXPECT_GE(broken_ms, 490u);
    EXPECT_LE(broken_ms, 700u);
  });
  EXPECT_EQ(run.exit_code, 0) << run.console;
}

TEST_F(VoiceDriverTest, IntroSoundsPlayForTheirLength) {
  TestMachine machine(drive_.Config());
  const TestRun run = machine.Run([&] {
    InitVoice();
    for (const char* name : {"Quendrel.Voc", "By.Voc"}) {
      LoadFileToBuffer(name, 0, 0, VoiceBuffer);
      const Bytes file = ReadHostFile(std::string(QUENDREL_SOURCE_DIR) + "/data/" + name);
      // One type 1 block at 8000 Hz: the samples are the file less its 33 bytes of heads and end.
      const uint64_t expected_ms = (file.size() - 33) / 8;
      const uint64_t played_ms = PlayMs(machine, true);
      EXPECT_GE(played_ms, expected_ms) << name;
      EXPECT_LE(played_ms, expected_ms + 150) << name;
    }
  });
  EXPECT_EQ(run.exit_code, 0) << run.console;
}

TEST_F(VoiceDriverTest, DriverThatFailsToStartLeavesTheProgramRunningSilently) {
  MachineConfig config = drive_.Config();
  config.audio = "wav:" + (drive_.Root() / "no-such-dir" / "play.wav").string();
  TestMachine machine(config);

  const TestRun run = machine.Run([&] {
    InitVoice();
    EXPECT_FALSE(DriverReady);
    EXPECT_EQ(VoiceStatus.Peek(), 0);
    LoadFileToBuffer("LOOPTONE.VOC", 0, 0, VoiceBuffer);
    DriverStartOutput(VoiceData());
    EXPECT_EQ(VoiceStatus.Peek(), 0) << "a wait for the end of this play would never end";
  });
  EXPECT_EQ(run.exit_code, 0) << run.console;
  EXPECT_EQ(run.console, "") << "a driver that does not start is not reported";
}

}  // namespace
