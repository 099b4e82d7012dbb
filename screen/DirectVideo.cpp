/*
 * Text reaches the screen by turning a column and row into a segment and offset, then storing
 * words or single bytes cell by cell from there. Detection picks the segment and decides whether
 * the stores must wait for a retrace, and the writers read both from module state, so InitScreen
 * or DetectDisplay has to come first. On a snow-prone adapter each store has its own wait, because
 * one retrace is only trusted to cover one access.
 */
#include "screen/DirectVideo.h"

#include "platform/bios/Bios.h"
#include "platform/bios/Registers.h"
#include "screen/Retrace.h"

uint16_t ScreenSeg = kColourSegment;
uint16_t OutputSeg = kColourSegment;
uint16_t OutputOfs = 0;
bool SnowCheck = false;
int32_t ExplodePace = 200;

namespace {

constexpr uint8_t kMonoTextMode = 7;
constexpr uint16_t kRowBytes = 160;
constexpr uint16_t kCellBytes = 2;

void StoreCell(CellPointer cell, uint8_t character, uint8_t attr) {
  // The character takes the low byte and so the lower address: 'A' with attribute 1Fh becomes
  // 1F41h.
  const uint16_t pair = static_cast<uint16_t>(character | (attr << 8));
  if (!SnowCheck) {
    PokeWord(cell.segment, cell.offset, pair);
    return;
  }
  DisableInterrupts();
  WaitForRetrace();
  PokeWord(cell.segment, cell.offset, pair);
  EnableInterrupts();
}

void StoreByte(uint16_t segment, uint16_t offset, uint8_t value) {
  if (!SnowCheck) {
    PokeByte(segment, offset, value);
    return;
  }
  DisableInterrupts();
  WaitForRetrace();
  PokeByte(segment, offset, value);
  EnableInterrupts();
}

CellPointer NextCell(CellPointer cell) {
  return {cell.segment, static_cast<uint16_t>(cell.offset + kCellBytes)};
}

}  // namespace

void InitScreen() {
  DetectDisplay();
  ExplodePace = 200;
}

void DetectDisplay() {
  if (GetVideoMode() == kMonoTextMode) {
    ScreenSeg = kMonoSegment;
    SnowCheck = false;
  } else {
    ScreenSeg = kColourSegment;
    SnowCheck = !HasEgaOrBetter();
  }
  // Detection also sends output back to the visible page, dropping an OutputSeg or OutputOfs set
  // earlier.
  OutputSeg = ScreenSeg;
  OutputOfs = 0;
}

uint8_t GetVideoMode() {
  Registers regs;
  regs.SetAH(0x0F);
  VideoInterrupt(regs);
  return regs.AL();
}

bool HasEgaOrBetter() {
  // Each probe relies on a BIOS without the function handing the registers back unchanged.
  Registers state_size;
  state_size.ax = 0x1C00;
  state_size.cx = 0x0007;
  VideoInterrupt(state_size);
  if (state_size.AL() == 0x1C) return true;

  Registers video_access;
  video_access.ax = 0x1200;
  video_access.SetBL(0x32);
  VideoInterrupt(video_access);
  if (video_access.AL() == 0x12) return true;

  Registers ega_info;
  ega_info.SetAH(0x12);
  ega_info.SetBL(0x10);
  // FFFFh is a marker: an EGA BIOS overwrites CX with its feature bits and switch settings, so an
  // unchanged value means there is no EGA.
  ega_info.cx = 0xFFFF;
  VideoInterrupt(ega_info);
  return ega_info.cx != 0xFFFF;
}

uint8_t ComposeAttr(uint8_t foreground, uint8_t background) {
  // White on blue, 15 and 1, gives 1Fh; the cast drops background bits above the fourth.
  return static_cast<uint8_t>(foreground | (background << 4));
}

CellPointer CellAddress(uint8_t column, uint8_t row) {
  // Both coordinates count from 1: with OutputOfs 0, column 1 of row 2 is offset 160, and column
  // 80 of row 25 is 3840 + 158 = 3998.
  const uint16_t offset =
      static_cast<uint16_t>(OutputOfs + (row - 1) * kRowBytes + (column - 1) * kCellBytes);
  return {OutputSeg, offset};
}

void WriteStr(uint8_t column, uint8_t row, uint8_t attr, std::string_view text) {
  CellPointer cell = CellAddress(column, row);
  for (const char character : text) {
    StoreCell(cell, static_cast<uint8_t>(character), attr);
    cell = NextCell(cell);
  }
}

void WriteChars(uint8_t column, uint8_t row, std::string_view text) {
  CellPointer cell = CellAddress(column, row);
  for (const char character : text) {
    // Only the character byte is stored, so each cell keeps the colours it had.
    StoreByte(cell.segment, cell.offset, static_cast<uint8_t>(character));
    cell = NextCell(cell);
  }
}

void WriteAttrs(uint8_t column, uint8_t row, uint8_t attr, uint16_t count) {
  CellPointer cell = CellAddress(column, row);
  for (uint16_t i = 0; i < count; ++i) {
    // The attribute is the second byte of its cell, hence the offset plus 1.
    StoreByte(cell.segment, static_cast<uint16_t>(cell.offset + 1), attr);
    cell = NextCell(cell);
  }
}

void WriteText(uint8_t column, uint8_t row, uint8_t foreground, uint8_t background,
               std::string_view text) {
  const CountedString<80> line = text;
  WriteStr(column, row, ComposeAttr(foreground, background), line);
}

CountedString<80> CharRun(uint8_t count, char character) {
  // A count that does not fit the 80-character result gives one character, not 80: callers
  // pass widths computed in 16 bits, so a width of -1 arrives as 255.
  const std::size_t length = count > 80 ? 1 : count;
  return std::string(length, character);
}
