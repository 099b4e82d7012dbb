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

#include "platform/host/LinePort.h"

class LineTerminal final : public LinePort {
 public:
  // Fails, with a one-line reason in `error`, only when the signal pipe cannot be made or
  // another host has the signals.
  static std::unique_ptr<LineTerminal> Open(Clock& clock, std::string& error);
  ~LineTerminal() override;  // restores the terminal and removes the signal handlers

  LineTerminal(const LineTerminal&) = delete;
  LineTerminal& operator=(const LineTerminal&) = delete;

  bool ShowsLine() const override;
  bool ReadsKeys() const override;
  int Columns() const override;
  void ShowLine(std::string_view text) override;
  void ClearLine() override;
  void WaitForEvents(uint64_t timeout_micros, std::vector<HostEvent>& out) override;
  void Wake() override;
  void Restore() override;

  struct Session;

 private:
  explicit LineTerminal(std::unique_ptr<Session> session);
  std::unique_ptr<Session> session_;
};
