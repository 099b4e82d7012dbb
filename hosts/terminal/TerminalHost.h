// The machine's display, keyboard and mouse on the terminal the program was started in.
//
// Open asks the terminal what it can do (a few questions, answered within a short time-out)
// and refuses a terminal that cannot show the full screen. Full-screen mode (raw input, the
// alternate screen, mouse reporting, bracketed paste, the VGA palette where the terminal takes
// it) starts with the first frame shown, so a program that ends before it drew anything leaves
// the normal screen alone. Restore() undoes all of it, and a fatal signal does the same before
// the process dies (terminal/TerminalSignals). Only one TerminalHost exists at a time, and no
// other host beside it: the signal handlers reach it through globals.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/terminal/TerminalTraits.h"
#include "platform/host/HostPort.h"

struct TerminalOptions {
  PaletteChoice palette = PaletteChoice::Vga;
};

// Whether standard input and output are a terminal (the program was started from one, not from a
// desktop launcher or with its output in a pipe); when not, `why_not` says which is not.
bool StartedFromTerminal(std::string& why_not);

class TerminalHost final : public HostPort {
 public:
  // Fails, with a one-line reason in `error`, when standard input or output is not a terminal
  // or the terminal cannot show the full screen (TERM=dumb, say).
  static std::unique_ptr<TerminalHost> Open(Clock& clock, std::string& error,
                                            const TerminalOptions& options = {});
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
  // paste reporting off, the terminal's own palette, the normal screen buffer. Safe to call
  // any number of times.
  void Restore();

  // After Restore: what a DOS user would still see of the frame once the program ended, as
  // plain lines on the normal screen: its rows down to the cursor's row (where DOS would have
  // gone on), never more than the terminal holds with a line left for the shell's prompt.
  void PrintFinalScreen(const TextFrame& frame);

  uint64_t FramesWritten() const;  // frames put on the screen since Open

  struct Session;

 private:
  explicit TerminalHost(std::unique_ptr<Session> session);
  std::unique_ptr<Session> session_;
};
