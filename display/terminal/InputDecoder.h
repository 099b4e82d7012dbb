// Terminal input bytes to PC keys and mouse reports.
//
// The decoder knows what the xterm family, rxvt, kitty and the Linux console send, and gives
// what a PC keyboard BIOS would have put in its buffer for the same key: a character, or
// character 0 with a scan code. It does no I/O and keeps almost no state, so it can be fed
// from tables of byte strings, one byte at a time or all at once, with the same result.
//
// An escape sequence must arrive whole. A lone ESC is the Escape key only once the caller says
// that the escape time-out passed with nothing after it; ESC followed at once by a key is Alt
// with that key, on that one key only: ESC ESC is Alt-Escape, so a run of ESCs is a run of
// Alt-Escapes. A sequence the decoder does not know is dropped whole, never let through as
// typed characters, and so is one still unfinished after kLongestSequence bytes: the decoder
// never holds more than that, and never looks further into what it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/host/HostPort.h"

// How long a lone ESC waits for the rest of a sequence before it counts as the Escape key.
constexpr uint64_t kEscapeTimeoutMicros = 25'000;
// No key's or mouse report's sequence is longer: the longest, a kitty key with every field,
// takes 32 bytes.
constexpr std::size_t kLongestSequence = 64;

enum class DecodeStatus {
  Event,     // `event` holds a key, a mouse report or a break; `consumed` bytes were used
  NeedMore,  // the bytes so far start a sequence that is not complete yet; nothing consumed
  Dropped,   // `consumed` bytes were a sequence or character that gives nothing on a PC
};

struct DecodeResult {
  DecodeStatus status = DecodeStatus::NeedMore;
  std::size_t consumed = 0;
  HostEvent event;
};

struct InputDecoder {
  // Decodes the event at the start of `bytes`. With `timed_out` no byte followed the last one
  // within the escape time-out, so an incomplete sequence at the end is final: a lone ESC is
  // the Escape key and any other unfinished sequence is dropped. Never returns NeedMore then.
  DecodeResult Decode(std::span<const uint8_t> bytes, bool timed_out);

  // Decodes every complete event at the front of `pending` into `out` and erases the bytes it
  // used; an unfinished sequence stays in `pending` unless `timed_out`.
  void DecodeAvailable(std::vector<uint8_t>& pending, bool timed_out, std::vector<HostEvent>& out);

  // The old X10 mouse form does not say which button was released: the last one pressed.
  uint8_t legacy_pressed_button = 0;
  // Dropping the rest of a sequence too long to be a key's, as it arrives; a time-out ends it.
  bool skipping_sequence = false;
  // How many bytes the calls so far have read, for tests of the decoder's cost. A call that
  // uses n bytes reads at most n + 1 of them, and one that waits reads what it waits on, so
  // this is at most twice the bytes used plus the bytes left waiting after each call.
  uint64_t bytes_examined = 0;
};
