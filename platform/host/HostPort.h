// What the machine is connected to: a terminal (keys, mouse, screen) or a test script, and the
// clock that both share. The machine calls these on its one thread; Wake() may come from any.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/host/Clock.h"

// The text page as the machine and every display see it: 80 columns by 25 rows of cells, each a
// character (code page 437) and an attribute.
inline constexpr int kPageColumns = 80;
inline constexpr int kPageRows = 25;
inline constexpr std::size_t kPageBytes = kPageColumns * kPageRows * 2;

// The display as the machine shows it: the page's cells, the cursor and the adapter's kind.
struct TextFrame {
  std::array<uint8_t, kPageBytes> cells{};
  uint8_t cursor_column = 0;  // 0-based
  uint8_t cursor_row = 0;
  uint8_t cursor_start = 6;  // scan lines; a start line above the end line hides the cursor,
  uint8_t cursor_end = 7;    // and so does bit 5 of the start line
  bool monochrome = false;   // 14 scan lines per cell instead of 8
};

// One word of the BIOS keyboard buffer: a character, or character 0 with the scan code.
struct PcKey {
  uint8_t character = 0;
  uint8_t scan = 0;
};

// A place in the mouse driver's units: 8 a text cell, 0-639 across and 0-199 down.
struct DriverPoint {
  int x = 0;
  int y = 0;
};

struct MouseReport {
  enum class Kind { Motion, Press, Release, WheelUp, WheelDown };
  Kind kind = Kind::Motion;
  uint8_t button = 0;  // 0 left, 1 middle, 2 right (press and release); none for motion
  int column = 1;      // 1-based terminal cell
  int row = 1;
  // The pointer in driver units, from a host that knows it finer than a cell (the window): the
  // driver then follows it unit by unit, as it followed a PC mouse.
  std::optional<DriverPoint> units = std::nullopt;
};

struct HostEvent {
  enum class Type {
    Key,        // `key`
    Mouse,      // `mouse`
    Break,      // Ctrl-C: the program ends with "^C" and exit code 255
    Terminate,  // SIGTERM, SIGHUP or SIGQUIT arrived: `signal`
  };
  Type type = Type::Key;
  PcKey key;
  MouseReport mouse;
  int signal = 0;
};

// What the machine is waiting for, for hosts that play the user's part: a test script types its
// next key only once the program has taken the last, and ends a program that waits for a key
// after the script ran out.
struct WaitReason {
  bool for_key = false;       // the program waits or polls for a key
  bool keys_waiting = false;  // the type-ahead buffer holds keys the program has not read
};

class HostPort {
 public:
  virtual ~HostPort() = default;

  virtual Clock& GetClock() = 0;

  // Returns when the clock reaches `deadline_micros`, when events arrive (appended to `out`) or
  // after Wake(); it may return early, so callers loop on their own condition.
  virtual void WaitForEvents(uint64_t deadline_micros, const WaitReason& reason,
                             std::vector<HostEvent>& out) = 0;

  // Hands over the display as it is now. Called at the machine's natural pauses and whenever
  // it waits; the host decides when to put it on the screen (at most 60 frames a second, and
  // only what changed), and must show the latest frame within a frame time of its arrival.
  virtual void Present(const TextFrame& frame) = 0;

  // Makes a running or the next WaitForEvents return soon. Safe from any thread.
  virtual void Wake() = 0;

  // The title of the terminal or window, where the host has one: the machine tells there what
  // the PC's screen has no place for (no sound, say), while the program runs.
  virtual void SetTitle(std::string_view /*title*/) {}

  // The text the run-time console writes, as it writes it, for hosts that keep a log of it.
  virtual void ConsoleOutput(std::string_view /*text*/) {}

  // The colour status port's answer where the host's display decides it (its retrace timing);
  // none leaves it to the machine's own model of a drawing display.
  virtual std::optional<uint8_t> DisplayStatus() { return std::nullopt; }
};
