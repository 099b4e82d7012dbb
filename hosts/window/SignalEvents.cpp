/*
 * Carries caught signals from a pipe to SDL's queue on a thread of its own. Start opens the pipe
 * before the thread that reads it, and the destructor ends that thread with a stop byte sent
 * through the same pipe.
 */
#include "hosts/window/SignalEvents.h"

#include <SDL_events.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <thread>

#include "platform/host/SignalPipe.h"

namespace {

constexpr std::array<int, 4> kCaughtSignals = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};
// Shares the pipe with the signal numbers, so it must differ from each caught one.
constexpr uint8_t kStopByte = SignalPipe::kNoSignal;

void PushSignalEvent(uint32_t event_type, int wake_fd, uint8_t signal_number) {
  SDL_Event event{};
  event.type = event_type;
  event.user.code = signal_number;
  SDL_PushEvent(&event);
  // Counted up only after the push: a sleeper woken earlier could find the queue empty, clear the
  // count and sleep on with the event waiting.
  if (wake_fd >= 0) eventfd_write(wake_fd, 1);
}

}  // namespace

struct SignalEvents::Forwarder {
  uint32_t event_type = 0;
  int wake_fd = -1;
  std::unique_ptr<SignalPipe> pipe;
  std::thread thread;

  // Returns when the stop byte arrives (or the pipe fails, which leaves the signals uncaught
  // in effect: the pipe is the only way they come through).
  void Forward() {
    const int read_end = pipe->ReadEnd();
    for (;;) {
      pollfd readable{read_end, POLLIN, 0};
      if (::poll(&readable, 1, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      uint8_t bytes[16];
      const ssize_t count = ::read(read_end, bytes, sizeof bytes);
      if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (count <= 0) return;
      for (ssize_t i = 0; i < count; ++i) {
        // Signals read ahead of the stop byte are still pushed, those behind it dropped: SIGTERM,
        // stop, SIGHUP gives one event.
        if (bytes[i] == kStopByte) return;
        PushSignalEvent(event_type, wake_fd, bytes[i]);
      }
    }
  }
};

std::unique_ptr<SignalEvents> SignalEvents::Start(uint32_t event_type, int wake_fd,
                                                  std::string& error) {
  auto forwarder = std::make_unique<Forwarder>();
  forwarder->event_type = event_type;
  forwarder->wake_fd = wake_fd;
  // A signal the starter chose to ignore (nohup's SIGHUP) stays ignored.
  forwarder->pipe = SignalPipe::Open(kCaughtSignals, SignalPipe::Ignored::StayIgnored, error);
  if (!forwarder->pipe) return nullptr;
  // The raw pointer stays good when the unique_ptr moves, as the Forwarder itself stays put on the
  // heap.
  forwarder->thread = std::thread([raw = forwarder.get()] { raw->Forward(); });
  return std::unique_ptr<SignalEvents>(new SignalEvents(std::move(forwarder)));
}

SignalEvents::SignalEvents(std::unique_ptr<Forwarder> forwarder)
    : forwarder_(std::move(forwarder)) {}

SignalEvents::~SignalEvents() {
  forwarder_->pipe->Release();
  SignalPipe::Write(kStopByte);
  // Joined before the members go: the thread still uses the pipe, and destroying a joinable
  // std::thread terminates the program.
  forwarder_->thread.join();
}
