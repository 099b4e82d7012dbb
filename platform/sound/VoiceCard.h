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

// A word of the program's memory that the driver writes from its interrupt handler: the status
// word of function 5. Every read is fresh. A program waits for output to end by reading the word
// in a loop; while it is non-zero, each read lets the machine run first, as a poll of the
// keyboard does, so that the loop does not spin.
class StatusWord {
 public:
  StatusWord& operator=(uint16_t value) {
    value_.store(value);
    return *this;
  }
  operator uint16_t() const;

  // The driver's side: a write from its interrupt handler, and a read that gives no time.
  void Store(uint16_t value) { value_.store(value); }
  uint16_t Peek() const { return value_.load(); }

 private:
  std::atomic<uint16_t> value_{0};
};

struct DriverCall {
  uint16_t ax = 0;
  uint16_t bx = 0;
  // ES:DI for the functions that pass an address:
  StatusWord* status_word = nullptr;    // function 5
  std::span<const uint8_t> voice_data;  // function 6: from the address to its block's end
};

void CallVoiceDriver(uint16_t driver_segment, DriverCall& call);
