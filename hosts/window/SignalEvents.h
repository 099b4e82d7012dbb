// The signals that end the program (SIGTERM, SIGHUP, SIGQUIT, and SIGINT from the terminal the
// window was started in) as events in SDL's queue, where the window waits for everything else.
//
// A signal handler may not call SDL, so the handler writes the signal's number into a pipe and
// a thread that sleeps on the pipe pushes the event (SDL_PushEvent is safe from any thread).
// The thread costs nothing while no signal comes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class SignalEvents {
 public:
  // Catches the signals while the result lives; each arrives as an event of `event_type`
  // (registered with SDL_RegisterEvents) whose `user.code` is the signal's number. Only one may
  // exist at a time. After each event a count of one is written to the eventfd `wake_fd`
  // (-1: none), for a wait that sleeps outside SDL's.
  static std::unique_ptr<SignalEvents> Start(uint32_t event_type, int wake_fd, std::string& error);
  ~SignalEvents();  // gives the signals their earlier handlers back and ends the thread

  SignalEvents(const SignalEvents&) = delete;
  SignalEvents& operator=(const SignalEvents&) = delete;

  struct Forwarder;

 private:
  explicit SignalEvents(std::unique_ptr<Forwarder> forwarder);
  std::unique_ptr<Forwarder> forwarder_;
};
