// The PC's firmware and hardware as the program reaches them: the video BIOS (interrupt 10h),
// memory by segment and offset (display memory, the interrupt vector table), the colour status
// port and the interrupt flag.
#pragma once

#include <cstdint>

#include "platform/bios/Registers.h"

inline constexpr uint16_t kMonoSegment = 0xB000;
inline constexpr uint16_t kColourSegment = 0xB800;
inline constexpr uint16_t kStatusPort = 0x3DA;

// Interrupt 10h. Answers AH = 0Fh (mode and page), 01h (cursor shape), 02h and 03h (cursor
// position), 12h BL = 10h and AX = 1200h BL = 32h, and AX = 1C00h, as the emulated adapter would.
void VideoInterrupt(Registers& regs);

// Memory by segment and offset. The display page (4000 bytes at the adapter's segment) and the
// interrupt vector table are mapped; a write anywhere else is dropped and a read gives 0.
uint8_t PeekByte(uint16_t segment, uint16_t offset);
uint16_t PeekWord(uint16_t segment, uint16_t offset);
void PokeByte(uint16_t segment, uint16_t offset, uint8_t value);
void PokeWord(uint16_t segment, uint16_t offset, uint16_t value);

// Port input; the colour status port 3DAh toggles its retrace bits on a CGA, reads 0 otherwise.
uint8_t PortIn(uint16_t port);

void DisableInterrupts();
void EnableInterrupts();
