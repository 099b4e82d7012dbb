// The sound card's voice driver, entered by a far call to offset 0 of the DOS block that holds
// its image. BX is the function number, AX the 16-bit argument and result.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>

// The driver's function numbers, passed in BX.
namespace VoiceDriverFunction {
inline constexpr uint16_t kInitialise = 3;
inline constexpr uint16_t kSpeaker = 4;
inline constexpr uint16_t kSetStatusAddress = 5;
inline constexpr uint16_t kStartOutput = 6;
inline constexpr uint16_t kBreakLoop = 12;
}  // namespace VoiceDriverFunction

struct DriverCall {
  uint16_t ax = 0;
  uint16_t bx = 0;
  // ES:DI for the functions that pass an address:
  std::atomic<uint16_t>* status_word = nullptr;  // function 5
  std::span<const uint8_t> voice_data;           // function 6: from the address to its block's end
};

void CallVoiceDriver(uint16_t driver_segment, DriverCall& call);
