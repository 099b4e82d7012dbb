// Memory by segment and offset: the display page and the interrupt vector table, nothing else.
#include "platform/bios/Bios.h"
#include "platform/bios/Display.h"
#include "platform/machine/MachineState.h"

namespace {

constexpr uint32_t kMouseVectorOffset = 0x33 * 4;
// Where the emulated mouse driver's interrupt handler "lives"; only its being non-zero matters.
constexpr uint16_t kMouseHandlerOffset = 0x0010;
constexpr uint16_t kMouseHandlerSegment = 0xC800;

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
  if (!Config().mouse) return 0;
  if (linear < kMouseVectorOffset || linear >= kMouseVectorOffset + 4) return 0;
  uint32_t vector = (static_cast<uint32_t>(kMouseHandlerSegment) << 16) | kMouseHandlerOffset;
  return static_cast<uint8_t>(vector >> (8 * (linear - kMouseVectorOffset)));
}

}  // namespace

uint8_t PeekByte(uint16_t segment, uint16_t offset) {
  uint32_t linear = Linear(segment, offset);
  long index = PageIndex(linear);
  if (index >= 0) return Display().page[static_cast<std::size_t>(index)];
  return VectorTableByte(linear);
}

uint16_t PeekWord(uint16_t segment, uint16_t offset) {
  return static_cast<uint16_t>(PeekByte(segment, offset) |
                               (PeekByte(segment, static_cast<uint16_t>(offset + 1)) << 8));
}

void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
  long index = PageIndex(Linear(segment, offset));
  if (index < 0) return;
  DisplayState& display = Display();
  uint8_t& cell = display.page[static_cast<std::size_t>(index)];
  if (cell == value) return;
  cell = value;
  display.changed = true;
}

void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
  PokeByte(segment, offset, static_cast<uint8_t>(value));
  PokeByte(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}
