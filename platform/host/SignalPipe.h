// Caught signals as bytes on a pipe (the self-pipe trick). A signal handler may do next to
// nothing, so the one installed here writes the signal's number into the pipe and returns; the
// host reads the pipe where it waits for everything else, and acts on the signal there. Byte 0,
// which no signal has, is the host's own: a wake-up from another thread, say.
//
// Both ends are non-blocking: a full pipe drops a byte rather than hang a handler, and the host
// reads it empty without waiting. Only one SignalPipe is open at a time: the handler reaches it
// through a global.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

class SignalPipe {
 public:
  static constexpr uint8_t kNoSignal = 0;

  // What becomes of a signal that was ignored when the pipe opened (nohup's SIGHUP, say).
  enum class Ignored { Caught, StayIgnored };

  // Makes the pipe and catches `signals` into it. Fails, with a one-line reason in `error`,
  // when the pipe cannot be made or another SignalPipe is open.
  static std::unique_ptr<SignalPipe> Open(std::span<const int> signals, Ignored ignored,
                                          std::string& error);
  static bool IsOpen();
  ~SignalPipe();  // Release(), then the pipe closed

  SignalPipe(const SignalPipe&) = delete;
  SignalPipe& operator=(const SignalPipe&) = delete;

  // Gives the signals their earlier handlers back; no signal's byte comes after this. Safe to
  // call more than once.
  void Release();

  int ReadEnd() const;

  // Puts `byte` into the pipe: async-signal-safe, and safe from any thread.
  static void Write(uint8_t byte);

  struct Handlers;

 private:
  SignalPipe(int read_end, std::unique_ptr<Handlers> handlers);
  int read_end_;
  std::unique_ptr<Handlers> handlers_;
};
