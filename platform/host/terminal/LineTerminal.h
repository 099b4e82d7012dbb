// The terminal of a program that runs in the user's shell rather than full screen: one status
// line on standard output, redrawn in place, and single keys from standard input, without
// echo and without waiting for Enter.
//
// The line is shown only when standard output is a terminal, and keys are read only when
// standard input is one; either way needs the process to be in the terminal's foreground (a
// background job would be stopped for touching it). Ctrl-C, Ctrl-\ and Ctrl-Z keep their usual
// meaning: SIGINT, SIGTERM, SIGHUP and SIGQUIT arrive as events, SIGTSTP suspends with the
// terminal given back first, and a fatal signal gives the terminal back before the process
// dies (terminal/TerminalSignals). Only one LineTerminal exists at a time, and no other host
// beside it: the signal handlers reach it through globals.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/HostPort.h"

class LineTerminal {
 public:
  // Fails, with a one-line reason in `error`, only when the signal pipe cannot be made or
  // another host has the signals.
  static std::unique_ptr<LineTerminal> Open(Clock& clock, std::string& error);
  ~LineTerminal();  // restores the terminal and removes the signal handlers

  LineTerminal(const LineTerminal&) = delete;
  LineTerminal& operator=(const LineTerminal&) = delete;

  bool ShowsLine() const;  // standard output is the foreground terminal
  bool ReadsKeys() const;  // standard input is the foreground terminal
  int Columns() const;     // of the terminal; 80 when it does not say

  // Replaces the status line with `text`, cut to the terminal's width; nothing is sent when
  // the text is what the line already shows.
  void ShowLine(std::string_view text);
  // Removes the status line, so that a message can be written where it was.
  void ClearLine();

  // Returns after `timeout_micros`, when keys or signals arrive (appended to `out`: Key,
  // Break for SIGINT, Terminate for the others) or after Wake(); it may return early.
  void WaitForEvents(uint64_t timeout_micros, std::vector<HostEvent>& out);
  // Makes a running or the next WaitForEvents return soon. Safe from any thread.
  void Wake();

  // The terminal as it was before Open: modes, cursor shown, no status line. Safe to call any
  // number of times.
  void Restore();

  struct Session;

 private:
  explicit LineTerminal(std::unique_ptr<Session> session);
  std::unique_ptr<Session> session_;
};
