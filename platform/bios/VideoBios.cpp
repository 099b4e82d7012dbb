/*
 * Serves interrupt 10h by choosing on AH and answering in the same registers. The cursor functions
 * work on the shared display state, and those that write it mark it changed so that a new frame is
 * due. The probe functions depend on the configured adapter: one that lacks a function leaves the
 * registers as they came, which tells the caller it is absent.
 */
#include "platform/bios/Bios.h"
#include "platform/bios/Display.h"
#include "platform/machine/MachineState.h"

namespace {

constexpr uint8_t kTextModeColour = 3;
constexpr uint8_t kTextModeMono = 7;

bool IsMono() { return Config().adapter == Adapter::Mono; }
bool AnswersVgaProbes() { return Config().adapter == Adapter::Vga; }
// A VGA answers here too, because it keeps the EGA's functions.
bool AnswersEgaProbe() {
  Adapter adapter = Config().adapter;
  return adapter == Adapter::Vga || adapter == Adapter::Ega;
}

void SetCursorShapeRegisters(const Registers& regs) {
  DisplayState& display = Display();
  // Both bytes are stored unmasked, so ReadCursor returns exactly what was set.
  display.cursor_start = regs.CH();
  display.cursor_end = regs.CL();
  display.changed = true;
}

void SetCursorPosition(const Registers& regs) {
  // Only page 0 exists; positions are kept as given, as the BIOS does.
  if (regs.BH() != 0) return;
  DisplayState& display = Display();
  display.cursor_row = regs.DH();
  display.cursor_column = regs.DL();
  display.changed = true;
}

void ReadCursor(Registers& regs) {
  const DisplayState& display = Display();
  regs.SetDH(display.cursor_row);
  regs.SetDL(display.cursor_column);
  regs.SetCH(display.cursor_start);
  regs.SetCL(display.cursor_end);
}

void AlternateSelect(Registers& regs) {
  if (regs.BL() == 0x10 && AnswersEgaProbe()) {
    regs.SetBH(IsMono() ? 1 : 0);  // colour mode
    regs.SetBL(3);                 // 256 KB of display memory
    regs.cx = 0x0009;              // feature bits 0, switches 9
  } else if (regs.BL() == 0x32 && AnswersVgaProbes()) {
    // AL = 12h is the BIOS's sign that the function is supported.
    regs.SetAL(0x12);
  }
}

void VideoStateBufferSize(Registers& regs) {
  if (regs.AL() == 0x00 && AnswersVgaProbes()) {
    regs.SetAL(0x1C);
    // 0Dh blocks are 13 * 64 = 832 bytes.
    regs.bx = 0x000D;  // 64-byte blocks needed for the state asked
  }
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
      // Overwriting AH is harmless here, as the switch has already read it.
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
