#include "platform/host/window/SignalEvents.h"

#include <SDL_events.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <thread>

namespace {

constexpr std::array<int, 4> kCaughtSignals = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};
constexpr uint8_t kStopByte = 0;  // no signal has number 0

// The pipe's write end, for the handler, which may touch nothing else.
int g_signal_pipe = -1;

void WriteSignalByte(int signal_number) {
  const int saved_errno = errno;
  const auto byte = static_cast<uint8_t>(signal_number);
  [[maybe_unused]] const ssize_t ignored = ::write(g_signal_pipe, &byte, 1);
  errno = saved_errno;
}

void PushSignalEvent(uint32_t event_type, uint8_t signal_number) {
  SDL_Event event{};
  event.type = event_type;
  event.user.code = signal_number;
  SDL_PushEvent(&event);
}

}  // namespace

struct SignalEvents::Forwarder {
  uint32_t event_type = 0;
  int read_end = -1;
  int write_end = -1;
  std::array<struct sigaction, kCaughtSignals.size()> old_actions{};
  std::thread thread;

  // Returns when the stop byte arrives (or the pipe fails, which leaves the signals uncaught
  // in effect: the pipe is the only way they come through).
  void Forward() {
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
        if (bytes[i] == kStopByte) return;
        PushSignalEvent(event_type, bytes[i]);
      }
    }
  }

  void InstallHandlers() {
    struct sigaction forward {};
    forward.sa_handler = WriteSignalByte;
    sigemptyset(&forward.sa_mask);
    forward.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kCaughtSignals.size(); ++i) {
      ::sigaction(kCaughtSignals[i], &forward, &old_actions[i]);
      // A signal the starter chose to ignore (nohup's SIGHUP) stays ignored.
      if (old_actions[i].sa_handler == SIG_IGN) {
        ::sigaction(kCaughtSignals[i], &old_actions[i], nullptr);
      }
    }
  }

  void RemoveHandlers() {
    for (std::size_t i = 0; i < kCaughtSignals.size(); ++i) {
      ::sigaction(kCaughtSignals[i], &old_actions[i], nullptr);
    }
  }
};

std::unique_ptr<SignalEvents> SignalEvents::Start(uint32_t event_type, std::string& error) {
  if (g_signal_pipe >= 0) {
    error = "the signals are already caught";
    return nullptr;
  }
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return nullptr;
  }
  auto forwarder = std::make_unique<Forwarder>();
  forwarder->event_type = event_type;
  forwarder->read_end = fds[0];
  forwarder->write_end = fds[1];
  // Non-blocking for the handler only: a full pipe drops a signal rather than hang the process.
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  g_signal_pipe = fds[1];
  forwarder->thread = std::thread([raw = forwarder.get()] { raw->Forward(); });
  forwarder->InstallHandlers();
  return std::unique_ptr<SignalEvents>(new SignalEvents(std::move(forwarder)));
}

SignalEvents::SignalEvents(std::unique_ptr<Forwarder> forwarder)
    : forwarder_(std::move(forwarder)) {}

SignalEvents::~SignalEvents() {
  forwarder_->RemoveHandlers();
  WriteSignalByte(kStopByte);
  forwarder_->thread.join();
  g_signal_pipe = -1;
  ::close(forwarder_->read_end);
  ::close(forwarder_->write_end);
}
