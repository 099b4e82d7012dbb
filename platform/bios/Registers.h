// The processor registers that a software interrupt or a far call passes, as plain values.
#pragma once

#include <cstdint>

// Carries register values into a call and its results back out, starting from zero with carry
// clear. The byte getters and setters are views of the 16-bit words, not separate storage, so
// writing a whole word also replaces both of its halves.
struct Registers {
  uint16_t ax = 0;
  uint16_t bx = 0;
  uint16_t cx = 0;
  uint16_t dx = 0;
  uint16_t si = 0;
  uint16_t di = 0;
  uint16_t es = 0;
  bool carry = false;

  uint8_t AH() const { return static_cast<uint8_t>(ax >> 8); }
  uint8_t AL() const { return static_cast<uint8_t>(ax); }
  uint8_t BH() const { return static_cast<uint8_t>(bx >> 8); }
  uint8_t BL() const { return static_cast<uint8_t>(bx); }
  uint8_t CH() const { return static_cast<uint8_t>(cx >> 8); }
  uint8_t CL() const { return static_cast<uint8_t>(cx); }
  uint8_t DH() const { return static_cast<uint8_t>(dx >> 8); }
  uint8_t DL() const { return static_cast<uint8_t>(dx); }
  // The mask keeps the low byte while v moves into the high one: with ax = 0x1234, SetAH(0x0F)
  // gives 0x0F34, and SetAL(0xFF) would give 0x12FF.
  void SetAH(uint8_t v) { ax = static_cast<uint16_t>((ax & 0x00FF) | (v << 8)); }
  void SetAL(uint8_t v) { ax = static_cast<uint16_t>((ax & 0xFF00) | v); }
  void SetBH(uint8_t v) { bx = static_cast<uint16_t>((bx & 0x00FF) | (v << 8)); }
  void SetBL(uint8_t v) { bx = static_cast<uint16_t>((bx & 0xFF00) | v); }
  void SetCH(uint8_t v) { cx = static_cast<uint16_t>((cx & 0x00FF) | (v << 8)); }
  void SetCL(uint8_t v) { cx = static_cast<uint16_t>((cx & 0xFF00) | v); }
  void SetDH(uint8_t v) { dx = static_cast<uint16_t>((dx & 0x00FF) | (v << 8)); }
  void SetDL(uint8_t v) { dx = static_cast<uint16_t>((dx & 0xFF00) | v); }
};
