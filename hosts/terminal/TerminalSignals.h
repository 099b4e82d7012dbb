// The signals of a host that has the terminal, brought to where it waits for input. SIGINT,
// SIGTERM, SIGHUP and SIGQUIT become the program's events; SIGWINCH, SIGTSTP and SIGCONT go to
// the host, which redraws, suspends or takes the terminal again; the fatal signals (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGABRT) give the terminal back before the process dies of them, on a
// stack of their own, so that even an overflowed stack gives it back. Only one exists at a
// time: the handlers reach it through globals.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/HostPort.h"
#include "platform/host/SignalPipe.h"

class TerminalSignals {
 public:
  // What the host does with the signals that are not the program's events.
  class Reactions {
   public:
    virtual void Resized() = 0;  // SIGWINCH
    // SIGTSTP: give the terminal back, StopUntilContinued(), take the terminal again.
    virtual void Suspend() = 0;
    // SIGCONT: whoever stopped the process may have changed the terminal's modes meanwhile.
    virtual void Continued() = 0;

   protected:
    ~Reactions() = default;
  };

  // `give_back` restores the terminal from a fatal signal's handler: it must be
  // async-signal-safe, and do nothing once the terminal is given back. The handlers' stack is
  // the calling thread's: open on the thread that runs the program. Fails, with a one-line
  // reason in `error`, when the signal pipe cannot be made or the signals are caught already.
  static std::unique_ptr<TerminalSignals> Open(void (*give_back)(), std::string& error);
  ~TerminalSignals();  // the signals' earlier handlers and stack back, the pipe closed

  TerminalSignals(const TerminalSignals&) = delete;
  TerminalSignals& operator=(const TerminalSignals&) = delete;

  // Makes a running or the next Wait return. Safe from any thread.
  static void Wake();

  struct Ready {
    bool signals = false;  // a signal or a Wake(): Drain
    bool input = false;    // `input` has bytes, or hung up
  };
  // Waits at most `timeout_micros` for a signal or a Wake() and, unless it is -1, for `input`.
  Ready Wait(int input, uint64_t timeout_micros) const;

  // Reads the pipe empty, acting on each signal in the order they came: the program's signals
  // are appended to `out`, the others go to `reactions`. Returns true when Wake() was called or
  // an event was appended.
  bool Drain(Reactions& reactions, std::vector<HostEvent>& out);

  struct FatalHandlers;

 private:
  TerminalSignals(std::unique_ptr<SignalPipe> pipe, std::unique_ptr<FatalHandlers> fatal);
  std::unique_ptr<SignalPipe> pipe_;
  std::unique_ptr<FatalHandlers> fatal_;
};

// Stops the process as SIGTSTP's default action does; returns once it is continued, with the
// host's handler in place again.
void StopUntilContinued();
