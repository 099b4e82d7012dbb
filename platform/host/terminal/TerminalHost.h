// The machine's display, keyboard and mouse on the terminal the program was started in.
//
// Full-screen mode (raw input, the alternate screen, mouse reporting, bracketed paste) starts
// with the first frame shown, so a program that ends before it drew anything leaves the normal
// screen alone. Restore() undoes all of it, and a fatal signal does the same before the process
// dies. Only one TerminalHost exists at a time: the signal handlers reach it through a global.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/HostPort.h"

class TerminalHost final : public HostPort {
 public:
  // Fails, with a one-line reason in `error`, when standard input or output is not a terminal.
  static std::unique_ptr<TerminalHost> Open(Clock& clock, std::string& error);
  ~TerminalHost() override;  // restores the terminal and removes the signal handlers

  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  Clock& GetClock() override;
  void WaitForEvents(uint64_t deadline_micros, const WaitReason& reason,
                     std::vector<HostEvent>& out) override;
  void Present(const TextFrame& frame) override;
  void Wake() override;
  // The user's own title is saved on the terminal's title stack first, and put back by Restore.
  void SetTitle(std::string_view title) override;

  // Terminal modes as they were before Open, cursor visible in its default shape, mouse and
  // paste reporting off, the normal screen buffer. Safe to call any number of times.
  void Restore();

  // After Restore: the frame's rows down to the last non-blank one, as plain lines on the
  // normal screen, so that the program's last words stay visible.
  void PrintFinalScreen(const TextFrame& frame);

  uint64_t BytesWritten() const;   // everything sent to the terminal since Open
  uint64_t FramesWritten() const;  // frames put on the screen since Open

  struct Session;

 private:
  explicit TerminalHost(std::unique_ptr<Session> session);
  std::unique_ptr<Session> session_;
};
