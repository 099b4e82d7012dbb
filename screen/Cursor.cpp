/*
 * Cursor calls load the request into a register set and raise the video interrupt, and the
 * position calls first ask which page is active so that they act on the page being shown. The cell
 * copies bypass the BIOS and move one 16-bit word per cell between display memory and a byte
 * buffer. NormalCursor depends on ScreenSeg, and the copies on SnowCheck, so display detection has
 * to run before them.
 */
#include "screen/Cursor.h"

#include "platform/bios/Bios.h"
#include "platform/bios/Registers.h"
#include "platform/runtime/Console.h"
#include "screen/Retrace.h"

uint8_t ScreenRows = 25;
uint8_t ShadowAttr = 8;

namespace {

uint8_t ActivePage() {
  Registers regs;
  regs.SetAH(0x0F);
  VideoInterrupt(regs);
  return regs.BH();
}

uint16_t CellOffset(CellPointer base, uint16_t index) {
  // The cast keeps the offset in 16 bits, so an index past the segment's end wraps to its start:
  // base offset FFFEh with index 1 gives 0.
  return static_cast<uint16_t>(base.offset + index * 2);
}

uint16_t ReadCell(CellPointer base, uint16_t index) {
  return PeekWord(base.segment, CellOffset(base, index));
}

void WriteCell(CellPointer base, uint16_t index, uint16_t cell) {
  PokeWord(base.segment, CellOffset(base, index), cell);
}

void StoreInMemory(uint8_t* destination, uint16_t index, uint16_t cell) {
  destination[index * 2] = static_cast<uint8_t>(cell);
  destination[index * 2 + 1] = static_cast<uint8_t>(cell >> 8);
}

uint16_t FetchFromMemory(const uint8_t* source, uint16_t index) {
  return static_cast<uint16_t>(source[index * 2] | (source[index * 2 + 1] << 8));
}

}  // namespace

void InitCursor() {
  ScreenRows = static_cast<uint8_t>(ConsoleWindowBottom() + 1);
  ShadowAttr = 8;
}

void GetCursor(uint8_t& column, uint8_t& row, uint8_t& start_line, uint8_t& end_line) {
  Registers regs;
  regs.SetAH(0x03);
  regs.SetBH(ActivePage());
  VideoInterrupt(regs);
  column = static_cast<uint8_t>(regs.DL() + 1);
  row = static_cast<uint8_t>(regs.DH() + 1);
  start_line = regs.CH() & 0x0F;
  end_line = regs.CL() & 0x0F;
}

void SetCursorPos(uint8_t column, uint8_t row) {
  Registers regs;
  regs.SetAH(0x02);
  regs.SetBH(ActivePage());
  // The BIOS counts rows and columns from 0 and callers count from 1, so row 0 would wrap to 255
  // here.
  regs.SetDH(static_cast<uint8_t>(row - 1));
  regs.SetDL(static_cast<uint8_t>(column - 1));
  VideoInterrupt(regs);
}

void GotoCell(uint8_t column, uint8_t row) { GotoXY(column, row); }

void SetCursorShape(uint8_t start_line, uint8_t end_line) {
  Registers regs;
  regs.SetAH(0x01);
  regs.SetCH(start_line);
  regs.SetCL(end_line);
  VideoInterrupt(regs);
}

void NormalCursor() {
  if (ScreenSeg == kMonoSegment) {
    SetCursorShape(12, 13);
  } else {
    SetCursorShape(6, 7);
  }
}

void HideCursor() { SetCursorShape(kHiddenCursorStart, kHiddenCursorEnd); }

void CopyFromScreen(CellPointer source, uint8_t* destination, uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) {
    if (!SnowCheck) {
      StoreInMemory(destination, i, ReadCell(source, i));
      continue;
    }
    // Interrupts stay off from before the wait until after the access; a handler running in
    // between could use up the short retrace.
    DisableInterrupts();
    WaitForRetrace();
    const uint16_t cell = ReadCell(source, i);
    EnableInterrupts();
    StoreInMemory(destination, i, cell);
  }
}

void CopyToScreen(const uint8_t* source, CellPointer destination, uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) {
    const uint16_t cell = FetchFromMemory(source, i);
    if (!SnowCheck) {
      WriteCell(destination, i, cell);
      continue;
    }
    DisableInterrupts();
    WaitForRetrace();
    WriteCell(destination, i, cell);
    EnableInterrupts();
  }
}
