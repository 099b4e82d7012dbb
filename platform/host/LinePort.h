// What a program that runs in the user's shell rather than full screen talks to: one status
// line, redrawn in place, and single keys and signals as events. The command-line player is
// written against it; the terminal host provides it (hosts/terminal/LineTerminal).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/host/HostPort.h"

class LinePort {
 public:
  virtual ~LinePort() = default;

  virtual bool ShowsLine() const = 0;  // the line is drawn (standard output is a terminal)
  virtual bool ReadsKeys() const = 0;  // keys are read (standard input is a terminal)
  virtual int Columns() const = 0;     // of the terminal; 80 when it does not say

  // Replaces the status line with `text`, cut to the terminal's width; nothing is sent when
  // the text is what the line already shows.
  virtual void ShowLine(std::string_view text) = 0;
  // Removes the status line, so that a message can be written where it was.
  virtual void ClearLine() = 0;

  // Returns after `timeout_micros`, when keys or signals arrive (appended to `out`: Key,
  // Break for SIGINT, Terminate for the others) or after Wake(); it may return early.
  virtual void WaitForEvents(uint64_t timeout_micros, std::vector<HostEvent>& out) = 0;
  // Makes a running or the next WaitForEvents return soon. Safe from any thread.
  virtual void Wake() = 0;

  // The terminal as it was before the program began: modes, cursor shown, no status line.
  // Safe to call any number of times.
  virtual void Restore() = 0;
};
