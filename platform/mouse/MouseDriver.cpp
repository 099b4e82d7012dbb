// The mouse driver: a virtual pointer in driver units that the host's reports move, buttons with
// press counts, and the quick clicks that the host's batched reports would otherwise hide.
#include "platform/mouse/MouseDriver.h"

#include <algorithm>

#include "platform/machine/MachineParts.h"
#include "platform/machine/MachineState.h"
#include "platform/mouse/MouseEvents.h"

namespace {

struct MouseState {
  int x = 320;  // driver units, 8 per text cell
  int y = 100;
  bool down[3] = {false, false, false};  // left, right, middle (driver button numbers)
  uint16_t presses[3] = {0, 0, 0};
  // A press the program has not yet read as "down": its release waits for that read.
  bool unseen_press[3] = {false, false, false};
  bool release_waiting[3] = {false, false, false};
  // The pointer moved since the program last read it, and a press that came after that
  // movement: the press shows only from the read after the one that sees the movement.
  bool moved_since_read = false;
  bool press_behind_move[3] = {false, false, false};
  bool have_host_point = false;  // where the host's pointer is, in driver units
  DriverPoint host_point;
};

MouseState mouse_state;

constexpr int kMouseMaxX = 639;
constexpr int kMouseMaxY = 199;

uint16_t ButtonBits(const MouseState& mouse) {
  return static_cast<uint16_t>((mouse.down[0] ? 1 : 0) | (mouse.down[1] ? 2 : 0) |
                               (mouse.down[2] ? 4 : 0));
}

// The terminal's reports come in batches, so a quick click can be pressed and released before
// the program polls again; on a PC the polling loop always saw the button down. A press the
// program has not read yet holds its release back until one read of the buttons has seen it.
//
// A batch can also hold a movement and the press that followed it, and a press report can
// carry a pointer cell the terminal never reported a movement to (the pointer came back into
// the window elsewhere, or the terminal reports movement only with buttons). On a PC the
// program would have seen the movement on one read and the button on a later one; seeing both
// on one read, a program that lets movement win (the picker's key reader does) would lose the
// click. So a press that comes after unread movement is held back until the movement is read.
void ReleaseSeenPresses(MouseState& mouse) {
  for (int button = 0; button < 3; ++button) {
    if (mouse.press_behind_move[button]) {
      mouse.press_behind_move[button] = false;
      mouse.down[button] = mouse.unseen_press[button] = true;
      continue;
    }
    mouse.unseen_press[button] = false;
    if (mouse.release_waiting[button]) mouse.down[button] = mouse.release_waiting[button] = false;
  }
  mouse.moved_since_read = false;
}

void MovePointer(MouseState& mouse, int x, int y) {
  x = std::clamp(x, 0, kMouseMaxX);
  y = std::clamp(y, 0, kMouseMaxY);
  if (x != mouse.x || y != mouse.y) mouse.moved_since_read = true;
  mouse.x = x;
  mouse.y = y;
}

void PressButton(MouseState& mouse, int button) {
  if (!mouse.down[button] || mouse.release_waiting[button]) ++mouse.presses[button];
  mouse.release_waiting[button] = false;
  if (mouse.moved_since_read) {
    mouse.press_behind_move[button] = true;
  } else {
    mouse.down[button] = true;
    mouse.unseen_press[button] = true;
  }
}

void ReleaseButton(MouseState& mouse, int button) {
  if (mouse.unseen_press[button] || mouse.press_behind_move[button]) {
    mouse.release_waiting[button] = true;
  } else {
    mouse.down[button] = false;
  }
}

// A terminal tells the pointer's cell, which moves the driver's pointer 8 units a cell; the
// window tells the units themselves.
DriverPoint HostPoint(const MouseReport& report) {
  if (report.units) return *report.units;
  return DriverPoint{report.column * 8, report.row * 8};
}

void ResetMouse(Registers& regs) {
  MouseState& mouse = mouse_state;
  const bool keep_point = mouse.have_host_point;
  const DriverPoint point = mouse.host_point;
  mouse = MouseState{};
  mouse.have_host_point = keep_point;
  mouse.host_point = point;
  regs.ax = 0xFFFF;
  regs.bx = 2;
}

}  // namespace

void MouseInterrupt(Registers& regs) {
  if (!Config().mouse) return;  // no driver: the call changes nothing
  MouseState& mouse = mouse_state;
  switch (regs.ax) {
    case 0:
      ResetMouse(regs);
      break;
    case 3:
      regs.bx = ButtonBits(mouse);
      ReleaseSeenPresses(mouse);
      regs.cx = static_cast<uint16_t>(mouse.x);
      regs.dx = static_cast<uint16_t>(mouse.y);
      break;
    case 4:
      // The program put the pointer there: whatever moved it before is no longer to be seen.
      mouse.x = std::clamp<int>(static_cast<int16_t>(regs.cx), 0, kMouseMaxX);
      mouse.y = std::clamp<int>(static_cast<int16_t>(regs.dx), 0, kMouseMaxY);
      mouse.moved_since_read = false;
      break;
    case 5: {
      uint16_t button = regs.bx;
      regs.ax = ButtonBits(mouse);
      if (button > 2) {
        regs.bx = 0;
        break;
      }
      regs.bx = mouse.presses[button];
      mouse.presses[button] = 0;
      regs.cx = static_cast<uint16_t>(mouse.x);
      regs.dx = static_cast<uint16_t>(mouse.y);
      break;
    }
    default:
      break;
  }
}

void MouseFromHost(const MouseReport& report) {
  MouseState& mouse = mouse_state;
  // The host tells where its pointer is; the driver's own pointer moves by as much, so a
  // position set by the program is kept and only the movement made since counts.
  const DriverPoint point = HostPoint(report);
  if (mouse.have_host_point) {
    MovePointer(mouse, mouse.x + point.x - mouse.host_point.x,
                mouse.y + point.y - mouse.host_point.y);
  }
  mouse.have_host_point = true;
  mouse.host_point = point;

  // The driver's button numbers: 0 left, 1 right, 2 middle.
  int button = report.button == 0 ? 0 : report.button == 2 ? 1 : 2;
  switch (report.kind) {
    case MouseReport::Kind::Press:
      PressButton(mouse, button);
      break;
    case MouseReport::Kind::Release:
      ReleaseButton(mouse, button);
      break;
    case MouseReport::Kind::WheelUp:
      // A PC mouse has no wheel: a notch moves the pointer three rows, as a flick would.
      MovePointer(mouse, mouse.x, mouse.y - 24);
      break;
    case MouseReport::Kind::WheelDown:
      MovePointer(mouse, mouse.x, mouse.y + 24);
      break;
    case MouseReport::Kind::Motion:
      break;
  }
}

void StartMouse() { mouse_state = MouseState{}; }
void StopMouse() { mouse_state = MouseState{}; }
