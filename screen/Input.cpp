#include "screen/Input.h"

#include "platform/bios/Bios.h"
#include "platform/bios/Registers.h"
#include "platform/mouse/MouseDriver.h"
#include "platform/runtime/Console.h"

namespace {

void DoNothing() {}
void LeaveCodeAlone(KeyCode&) {}

constexpr uint16_t kMouseVectorSegment = 0x0000;
constexpr uint16_t kMouseVectorOffsetWord = 0x00CC;  // interrupt 33h's vector, offset part
constexpr uint16_t kButtonPauseMs = 200;

// A button press is reported once per pause: the press count is drained so that a press seen
// during the pause does not come back as a second event. A held button comes back on the next
// call, because the button state is read anew.
KeyCode TakeButtonPress(KeyCode code, uint16_t button) {
  Delay(kButtonPauseMs);
  while (MousePressedSince(button)) {
  }
  return code;
}

// One look at the mouse; a move beyond the dead zone wins over a button seen in the same pass.
bool PollMouse(KeyCode& code) {
  uint8_t buttons = 0;
  uint16_t column = 0;
  uint16_t row = 0;
  ReadMouse(buttons, column, row);
  bool ready = false;
  if (const auto button = MouseButtonCode(buttons)) {
    code = TakeButtonPress(*button, *button == KeyMouseLeftButton ? 0 : 1);
    ready = true;
  }
  const auto move =
      MouseMoveCode(static_cast<int16_t>(column), static_cast<int16_t>(row), MouseSensitivity);
  if (move) {
    code = *move;
    ready = true;
  }
  return ready;
}

// Extended keys the program has no code for are swallowed, and the next key is read; the
// mouse and the idle hook wait meanwhile.
KeyCode ReadKeyboardCode() {
  for (;;) {
    const auto first = static_cast<uint8_t>(ReadKey());
    KeyClickSound();
    if (first != 0) return first;
    const auto scan = static_cast<uint8_t>(ReadKey());
    if (const auto code = ExtendedKeyCode(scan)) return *code;
  }
}

}  // namespace

bool MousePresent = false;
int16_t MouseSensitivity = 3;
bool KeyClick = false;
IdleRoutine IdleHook = DoNothing;
KeyFilterRoutine AfterKeyHook = LeaveCodeAlone;

void InitInput() {
  MousePresent = DetectMouse();
  if (MousePresent) MouseSensitivity = 1;
  IdleHook = DoNothing;
  AfterKeyHook = LeaveCodeAlone;
  KeyClick = false;
}

bool DetectMouse() {
  // Calling interrupt 33h through an empty vector would jump to address 0.
  if (PeekWord(kMouseVectorSegment, kMouseVectorOffsetWord) == 0) return false;
  Registers regs;
  regs.ax = 0;
  MouseInterrupt(regs);
  return regs.ax != 0;
}

void ReadMouse(uint8_t& buttons, uint16_t& column, uint16_t& row) {
  Registers regs;
  regs.ax = 3;
  MouseInterrupt(regs);
  column = regs.cx >> 3;
  row = regs.dx >> 3;
  buttons = static_cast<uint8_t>(regs.bx & 0x03);
}

void SetMousePos(uint16_t column, uint16_t row) {
  Registers regs;
  regs.ax = 4;
  regs.cx = static_cast<uint16_t>(column * 8 - 1);
  regs.dx = static_cast<uint16_t>(row * 8 - 1);
  MouseInterrupt(regs);
}

bool MousePressedSince(uint16_t button) {
  Registers regs;
  regs.ax = 5;
  regs.bx = button;
  MouseInterrupt(regs);
  return regs.bx > 0;
}

void KeyClickSound() {
  if (!KeyClick) return;
  Sound(1000);
  Sound(50);
  Delay(5);
  NoSound();
}

KeyCode ReadKeyCode() {
  KeyCode code = 0;
  bool code_ready = false;
  if (MousePresent) {
    SetMousePos(static_cast<uint16_t>(kMouseHomeColumn), static_cast<uint16_t>(kMouseHomeRow));
  }
  // KeyPressed lets the machine run for about a millisecond, so this loop does not spin.
  bool done = false;
  while (!done) {
    IdleHook();
    if (MousePresent && PollMouse(code)) code_ready = true;
    done = KeyPressed() || code_ready;
  }
  // A key typed while the mouse moved stays in the buffer for the next call.
  if (!code_ready) code = ReadKeyboardCode();
  AfterKeyHook(code);
  return code;
}
