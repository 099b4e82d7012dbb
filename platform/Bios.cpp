#include "platform/Bios.h"

#include <algorithm>

#include "platform/internal/MachineState.h"

namespace {

constexpr uint32_t kMouseVectorOffset = 0x33 * 4;
// Where the emulated mouse driver's interrupt handler "lives"; only its being non-zero matters.
constexpr uint16_t kMouseHandlerOffset = 0x0010;
constexpr uint16_t kMouseHandlerSegment = 0xC800;

constexpr uint8_t kTextModeColour = 3;
constexpr uint8_t kTextModeMono = 7;

bool IsMono() { return TheMachine().config.adapter == Adapter::Mono; }
bool AnswersVgaProbes() { return TheMachine().config.adapter == Adapter::Vga; }
bool AnswersEgaProbe() {
  Adapter adapter = TheMachine().config.adapter;
  return adapter == Adapter::Vga || adapter == Adapter::Ega;
}

uint32_t Linear(uint16_t segment, uint16_t offset) {
  return (static_cast<uint32_t>(segment) << 4) + offset;
}

// The page index of a linear address, or -1 outside the display page.
long PageIndex(uint32_t linear) {
  uint32_t base = static_cast<uint32_t>(DisplaySegment()) << 4;
  if (linear < base || linear >= base + kPageBytes) return -1;
  return static_cast<long>(linear - base);
}

uint8_t VectorTableByte(uint32_t linear) {
  if (!TheMachine().config.mouse) return 0;
  if (linear < kMouseVectorOffset || linear >= kMouseVectorOffset + 4) return 0;
  uint32_t vector = (static_cast<uint32_t>(kMouseHandlerSegment) << 16) | kMouseHandlerOffset;
  return static_cast<uint8_t>(vector >> (8 * (linear - kMouseVectorOffset)));
}

void SetCursorShapeRegisters(const Registers& regs) {
  VideoState& video = TheMachine().video;
  video.cursor_start = regs.CH();
  video.cursor_end = regs.CL();
  video.changed = true;
}

void SetCursorPosition(const Registers& regs) {
  // Only page 0 exists; positions are kept as given, as the BIOS does.
  if (regs.BH() != 0) return;
  VideoState& video = TheMachine().video;
  video.cursor_row = regs.DH();
  video.cursor_column = regs.DL();
  video.changed = true;
}

void ReadCursor(Registers& regs) {
  const VideoState& video = TheMachine().video;
  regs.SetDH(video.cursor_row);
  regs.SetDL(video.cursor_column);
  regs.SetCH(video.cursor_start);
  regs.SetCL(video.cursor_end);
}

void AlternateSelect(Registers& regs) {
  if (regs.BL() == 0x10 && AnswersEgaProbe()) {
    regs.SetBH(IsMono() ? 1 : 0);  // colour mode
    regs.SetBL(3);                 // 256 KB of display memory
    regs.cx = 0x0009;              // feature bits 0, switches 9
  } else if (regs.BL() == 0x32 && AnswersVgaProbes()) {
    regs.SetAL(0x12);
  }
}

void VideoStateBufferSize(Registers& regs) {
  if (regs.AL() == 0x00 && AnswersVgaProbes()) {
    regs.SetAL(0x1C);
    regs.bx = 0x000D;  // 64-byte blocks needed for the state asked
  }
}

// --- mouse driver -----------------------------------------------------------------------------

constexpr int kMouseMaxX = 639;
constexpr int kMouseMaxY = 199;

uint16_t ButtonBits(const MouseState& mouse) {
  return static_cast<uint16_t>((mouse.down[0] ? 1 : 0) | (mouse.down[1] ? 2 : 0) |
                               (mouse.down[2] ? 4 : 0));
}

// The terminal's reports come in batches, so a quick click can be pressed and released before
// the program polls again; on a PC the polling loop always saw the button down. A press the
// program has not read yet holds its release back until one read of the buttons has seen it.
void ReleaseSeenPresses(MouseState& mouse) {
  for (int button = 0; button < 3; ++button) {
    mouse.unseen_press[button] = false;
    if (mouse.release_waiting[button]) mouse.down[button] = mouse.release_waiting[button] = false;
  }
}

void ResetMouse(Registers& regs) {
  MouseState& mouse = TheMachine().mouse;
  bool keep_cell = mouse.have_terminal_cell;
  int column = mouse.terminal_column;
  int row = mouse.terminal_row;
  mouse = MouseState{};
  mouse.have_terminal_cell = keep_cell;
  mouse.terminal_column = column;
  mouse.terminal_row = row;
  regs.ax = 0xFFFF;
  regs.bx = 2;
}

}  // namespace

void VideoInterrupt(Registers& regs) {
  switch (regs.AH()) {
    case 0x01:
      SetCursorShapeRegisters(regs);
      break;
    case 0x02:
      SetCursorPosition(regs);
      break;
    case 0x03:
      ReadCursor(regs);
      break;
    case 0x0F:
      regs.SetAL(IsMono() ? kTextModeMono : kTextModeColour);
      regs.SetAH(kColumns);
      regs.SetBH(0);
      break;
    case 0x12:
      AlternateSelect(regs);
      break;
    case 0x1C:
      VideoStateBufferSize(regs);
      break;
    default:
      break;  // a function this BIOS lacks returns the registers unchanged
  }
}

void MouseInterrupt(Registers& regs) {
  if (!TheMachine().config.mouse) return;  // no driver: the call changes nothing
  MouseState& mouse = TheMachine().mouse;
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
      mouse.x = std::clamp<int>(static_cast<int16_t>(regs.cx), 0, kMouseMaxX);
      mouse.y = std::clamp<int>(static_cast<int16_t>(regs.dx), 0, kMouseMaxY);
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
  MouseState& mouse = TheMachine().mouse;
  // The terminal tells where its pointer is; the driver's own pointer moves by as much, so a
  // position set by the program is kept and only the movement made since counts.
  if (mouse.have_terminal_cell) {
    mouse.x = std::clamp(mouse.x + (report.column - mouse.terminal_column) * 8, 0, kMouseMaxX);
    mouse.y = std::clamp(mouse.y + (report.row - mouse.terminal_row) * 8, 0, kMouseMaxY);
  }
  mouse.have_terminal_cell = true;
  mouse.terminal_column = report.column;
  mouse.terminal_row = report.row;

  // The driver's button numbers: 0 left, 1 right, 2 middle.
  int button = report.button == 0 ? 0 : report.button == 2 ? 1 : 2;
  switch (report.kind) {
    case MouseReport::Kind::Press:
      if (!mouse.down[button] || mouse.release_waiting[button]) ++mouse.presses[button];
      mouse.down[button] = true;
      mouse.unseen_press[button] = true;
      mouse.release_waiting[button] = false;
      break;
    case MouseReport::Kind::Release:
      if (mouse.unseen_press[button]) {
        mouse.release_waiting[button] = true;
      } else {
        mouse.down[button] = false;
      }
      break;
    case MouseReport::Kind::WheelUp:
      // A PC mouse has no wheel: a notch moves the pointer three rows, as a flick would.
      mouse.y = std::clamp(mouse.y - 24, 0, kMouseMaxY);
      break;
    case MouseReport::Kind::WheelDown:
      mouse.y = std::clamp(mouse.y + 24, 0, kMouseMaxY);
      break;
    case MouseReport::Kind::Motion:
      break;
  }
}

uint8_t PeekByte(uint16_t segment, uint16_t offset) {
  uint32_t linear = Linear(segment, offset);
  long index = PageIndex(linear);
  if (index >= 0) return TheMachine().video.page[static_cast<std::size_t>(index)];
  return VectorTableByte(linear);
}

uint16_t PeekWord(uint16_t segment, uint16_t offset) {
  return static_cast<uint16_t>(PeekByte(segment, offset) |
                               (PeekByte(segment, static_cast<uint16_t>(offset + 1)) << 8));
}

void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
  long index = PageIndex(Linear(segment, offset));
  if (index < 0) return;
  VideoState& video = TheMachine().video;
  uint8_t& cell = video.page[static_cast<std::size_t>(index)];
  if (cell == value) return;
  cell = value;
  video.changed = true;
}

void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
  PokeByte(segment, offset, static_cast<uint8_t>(value));
  PokeByte(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

uint8_t PortIn(uint16_t port) {
  if (port != kStatusPort) return 0xFF;
  VideoState& video = TheMachine().video;
  ++video.status_reads;
  if (!video.scripted_status.empty()) {
    uint8_t answer = video.scripted_status.front();
    video.scripted_status.pop_front();
    return answer;
  }
  // A display that draws: mostly scanning, now and then a horizontal retrace (bit 0), and once
  // per frame a vertical retrace (bits 3 and 0).
  uint32_t phase = video.status_reads % 64;
  if (phase == 0) return 0x09;
  return (phase % 4 == 0) ? 0x01 : 0x00;
}

void ScriptStatusPort(std::vector<uint8_t> answers) {
  VideoState& video = TheMachine().video;
  video.scripted_status.assign(answers.begin(), answers.end());
}

uint32_t StatusPortReads() { return TheMachine().video.status_reads; }

void DisableInterrupts() { TheMachine().video.interrupts_enabled = false; }
void EnableInterrupts() { TheMachine().video.interrupts_enabled = true; }
bool InterruptsEnabled() { return TheMachine().video.interrupts_enabled; }
