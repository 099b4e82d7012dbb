// The emulated PC: video BIOS answers per adapter, display memory by segment, the mouse
// driver's virtual pointer, the heap arena and the launcher's options.
#include <gtest/gtest.h>

#include "platform/bios/Bios.h"
#include "platform/mouse/MouseDriver.h"
#include "platform/mouse/MouseEvents.h"
#include "platform/runtime/Console.h"
#include "platform/runtime/Heap.h"
#include "platform/testing/TestMachine.h"

namespace {

MachineConfig WithAdapter(Adapter adapter) {
  MachineConfig config = TestMachine::DefaultConfig();
  config.adapter = adapter;
  return config;
}

// The current video mode and whether each of three BIOS calls was answered. A probe is true when
// the call changed a register in the way that marks the function as present.
struct ProbeAnswers {
  uint8_t mode;
  bool probe1, probe2, probe3;
};

// Asks one adapter four questions through the video interrupt. The machine is not named again
// after it is built, but it has to stay alive while the calls run. The registers are cleared
// between calls so that one answer cannot pass for the next.
ProbeAnswers AskAdapter(Adapter adapter) {
  TestMachine machine(WithAdapter(adapter));
  ProbeAnswers answers{};
  Registers regs;
  regs.SetAH(0x0F);
  VideoInterrupt(regs);
  answers.mode = regs.AL();
  regs = {};
  regs.ax = 0x1C00;
  regs.cx = 0x0007;
  VideoInterrupt(regs);
  // AL went in as 0, so 0x1C can only have been put there by the BIOS. The next probe works the
  // same way with 0x12.
  answers.probe1 = regs.AL() == 0x1C;
  regs = {};
  regs.ax = 0x1200;
  regs.SetBL(0x32);
  VideoInterrupt(regs);
  answers.probe2 = regs.AL() == 0x12;
  regs = {};
  regs.SetAH(0x12);
  regs.SetBL(0x10);
  // CX starts as 0xFFFF, a value the answer would replace. If it is still there afterwards, nobody
  // answered.
  regs.cx = 0xFFFF;
  VideoInterrupt(regs);
  answers.probe3 = regs.cx != 0xFFFF;
  return answers;
}

TEST(VideoBios, AnswersAsEachAdapterWould) {
  struct Case {
    Adapter adapter;
    ProbeAnswers expected;
  };
  for (const Case& c :
       {Case{Adapter::Vga, {3, true, true, true}}, Case{Adapter::Ega, {3, false, false, true}},
        Case{Adapter::Cga, {3, false, false, false}},
        Case{Adapter::Mono, {7, false, false, false}}}) {
    ProbeAnswers got = AskAdapter(c.adapter);
    EXPECT_EQ(got.mode, c.expected.mode);
    EXPECT_EQ(got.probe1, c.expected.probe1);
    EXPECT_EQ(got.probe2, c.expected.probe2);
    EXPECT_EQ(got.probe3, c.expected.probe3);
  }
}

TEST(VideoBios, KeepsCursorShapeBitsAsSet) {
  TestMachine machine;
  Registers regs;
  regs.SetAH(0x01);
  regs.cx = 0x2000;  // the cursor-off bit
  VideoInterrupt(regs);
  regs = {};
  regs.SetAH(0x03);
  VideoInterrupt(regs);
  // The word 0x2000 comes back split into CH 0x20 and CL 0x00, so the BIOS keeps the shape
  // unmasked even when it means no visible cursor.
  EXPECT_EQ(regs.CH(), 0x20);
  EXPECT_EQ(regs.CL(), 0x00);
}

TEST(DisplayMemory, MapsThePageAtTheAdaptersSegmentOnly) {
  TestMachine colour;
  // The low byte goes first in memory: 0x41 is the character 'A' and 0x1F its attribute.
  PokeWord(0xB800, 0, 0x1F41);
  EXPECT_EQ(colour.CharAt(1, 1), 'A');
  EXPECT_EQ(colour.AttrAt(1, 1), 0x1F);
  // 0xB000 * 16 + 0x8000 and 0xB800 * 16 both give 0xB8000.
  EXPECT_EQ(PeekWord(0xB000, 0x8000), 0x1F41) << "the same linear address";
  // The page is 80 * 25 cells of two bytes, so 3999 is the last valid offset.
  PokeByte(0xB800, 4000, 'X');  // just past the page: dropped
  EXPECT_EQ(PeekByte(0xB800, 4000), 0);
  PokeByte(0xB000, 0, 'M');
  EXPECT_EQ(colour.CharAt(1, 1), 'A') << "no monochrome page on a colour adapter";
}

TEST(DisplayMemory, MouseVectorIsSetOnlyWithADriver) {
  {
    TestMachine with_mouse;
    // 0xCC is 0x33 * 4, the place of the mouse interrupt's vector in the table at segment 0. The
    // inner block ends this machine before the next one is built.
    EXPECT_NE(PeekWord(0, 0xCC), 0);
  }
  MachineConfig config = TestMachine::DefaultConfig();
  config.mouse = false;
  TestMachine without(config);
  EXPECT_EQ(PeekWord(0, 0xCC), 0);
}

// Issues one mouse driver call and returns the registers as the driver left them. Arguments not
// given go in as 0.
Registers Mouse(uint16_t function, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  Registers regs;
  regs.ax = function;
  regs.bx = bx;
  regs.cx = cx;
  regs.dx = dx;
  MouseInterrupt(regs);
  return regs;
}

TEST(MouseDriver, TerminalMotionMovesThePointerSetByTheProgram) {
  TestMachine machine;
  EXPECT_EQ(Mouse(0).ax, 0xFFFF);
  // This first report tells the driver where the terminal pointer is. Later reports count as
  // motion from there.
  machine.Script({MouseMove(10, 10)});
  Delay(1);
  Mouse(4, 0, 319, 103);
  machine.Script({MouseMove(10, 9), MouseMove(12, 9)});
  Delay(1);
  Delay(1);
  Registers position = Mouse(3);
  // The set position is not a multiple of 8 and must not be snapped to one: two columns right add
  // 2 * 8 and one row up takes off 8.
  EXPECT_EQ(position.cx, 319 + 16);
  EXPECT_EQ(position.dx, 103 - 8);
}

// A window knows the pointer to the unit: the driver follows it unit by unit, so a program's
// cell (position div 8) changes where a PC mouse would change it.
TEST(MouseDriver, WindowMotionMovesThePointerUnitByUnit) {
  TestMachine machine;
  Mouse(0);
  auto window_motion = [](int x, int y) {
    MouseReport report;
    report.units = DriverPoint{x, y};
    MouseFromHost(report);
  };
  window_motion(200, 100);
  Mouse(4, 0, 319, 103);
  window_motion(201, 100);
  Registers position = Mouse(3);
  // 319 div 8 is 39 and 320 div 8 is 40, so a single unit is enough to change the cell.
  EXPECT_EQ(position.cx, 320) << "one unit right: column 40 where the set position was 39";
  EXPECT_EQ(position.dx, 103);
  window_motion(195, 92);
  window_motion(9000, -50);  // dragged far past the window's edges
  position = Mouse(3);
  // The pointer is held inside 0..639 across and stops at 0 at the top, however far the host's
  // pointer goes.
  EXPECT_EQ(position.cx, 639);
  EXPECT_EQ(position.dx, 0);
}

TEST(MouseDriver, CountsPressesUntilAsked) {
  TestMachine machine;
  Mouse(0);
  machine.Script({MousePress(0, 5, 5), MouseRelease(0, 5, 5), MousePress(0, 5, 5)});
  for (int i = 0; i < 3; ++i) Delay(1);
  // Function 3 gives the buttons as they are now, function 5 the presses since it was last asked.
  // Press, release, press leaves the button down with a count of 2.
  EXPECT_EQ(Mouse(3).bx, 1) << "left held down";
  EXPECT_EQ(Mouse(5, 0).bx, 2);
  EXPECT_EQ(Mouse(5, 0).bx, 0) << "the count restarts";
  EXPECT_EQ(Mouse(5, 1).bx, 0) << "the right button was not pressed";
}

TEST(MouseDriver, AQuickClickIsSeenDownOnce) {
  TestMachine machine;
  Mouse(0);
  ScriptedInput press = MousePress(0, 5, 5);
  ScriptedInput release = MouseRelease(0, 5, 5);
  press.when_idle = release.when_idle = false;  // both in one batch, as a tap arrives
  machine.Script({press, release});
  Delay(1);
  EXPECT_EQ(Mouse(3).bx, 1) << "the press is seen although the release came with it";
  EXPECT_EQ(Mouse(3).bx, 0) << "then the release";
  EXPECT_EQ(Mouse(5, 0).bx, 1);
}

TEST(Heap, AllocatesFirstFitAndMergesFreedBlocks) {
  TestMachine machine;
  EXPECT_EQ(MaxAvail(), static_cast<int32_t>(kHeapSize));
  void* a = GetMem(30);
  void* b = GetMem(4000);
  void* c = GetMem(8);
  ASSERT_TRUE(a && b && c);
  // The request for 30 bytes takes 32, while 4000 and 8 are taken as they are, which fits rounding
  // up to a multiple of 8.
  EXPECT_EQ(MemAvail(), static_cast<int32_t>(kHeapSize - 32 - 4000 - 8));
  FreeMem(b, 4000);
  // The largest block is still the tail behind c, because the freed 4000 bytes are cut off from it
  // by c.
  EXPECT_EQ(MaxAvail(), static_cast<int32_t>(kHeapSize - 32 - 4000 - 8));
  void* d = GetMem(16);
  EXPECT_EQ(d, static_cast<char*>(a) + 32) << "first fit reuses the hole";
  FreeMem(d, 16);
  FreeMem(a, 30);
  // Freeing c last joins the space before it to the tail, which leaves one block of the full size.
  FreeMem(c, 8);
  EXPECT_EQ(MaxAvail(), static_cast<int32_t>(kHeapSize)) << "neighbours merge again";
  EXPECT_EQ(GetMem(kHeapSize + 1), nullptr);
}

}  // namespace
