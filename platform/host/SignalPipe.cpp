/*
 * Turns signals into bytes: Open makes the pipe, puts its write end in g_write_end and only then
 * installs the handler, which writes through that global. Release puts the saved actions back, and
 * the destructor does so before it closes the pipe. IsOpen tests the same global, which is -1
 * while no pipe is open.
 */
#include "platform/host/SignalPipe.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// The pipe's write end, for the handler, which may touch nothing else.
int g_write_end = -1;

void WriteSignalByte(int signal_number) {
  // The handler can interrupt code between a failed call and its look at errno, which write() may
  // change.
  const int saved_errno = errno;
  SignalPipe::Write(static_cast<uint8_t>(signal_number));
  errno = saved_errno;
}

}  // namespace

// The signals caught, with the actions they had before.
struct SignalPipe::Handlers {
  std::vector<int> signals;
  std::vector<struct sigaction> earlier;
  bool released = false;

  void Install(Ignored ignored) {
    struct sigaction forward {};
    forward.sa_handler = WriteSignalByte;
    sigemptyset(&forward.sa_mask);
    forward.sa_flags = SA_RESTART;
    earlier.resize(signals.size());
    for (std::size_t i = 0; i < signals.size(); ++i) {
      ::sigaction(signals[i], &forward, &earlier[i]);
      // The old action is known only once replaced, so an ignored signal is caught briefly, then
      // ignored again.
      if (ignored == Ignored::StayIgnored && earlier[i].sa_handler == SIG_IGN) {
        ::sigaction(signals[i], &earlier[i], nullptr);
      }
    }
  }
};

std::unique_ptr<SignalPipe> SignalPipe::Open(std::span<const int> signals, Ignored ignored,
                                             std::string& error) {
  if (IsOpen()) {
    error = "the signals are already caught";
    return nullptr;
  }
  int fds[2];
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return nullptr;
  }
  g_write_end = fds[1];
  auto handlers = std::make_unique<Handlers>();
  handlers->signals.assign(signals.begin(), signals.end());
  handlers->Install(ignored);
  return std::unique_ptr<SignalPipe>(new SignalPipe(fds[0], std::move(handlers)));
}

bool SignalPipe::IsOpen() { return g_write_end >= 0; }

SignalPipe::SignalPipe(int read_end, std::unique_ptr<Handlers> handlers)
    : read_end_(read_end), handlers_(std::move(handlers)) {}

SignalPipe::~SignalPipe() {
  Release();
  // Cleared before the close, so a later Write() fails on -1 instead of reaching a reused
  // descriptor.
  const int write_end = std::exchange(g_write_end, -1);
  ::close(read_end_);
  ::close(write_end);
}

void SignalPipe::Release() {
  // Keeps a second call, such as the destructor's, from undoing handlers installed since the
  // first.
  if (std::exchange(handlers_->released, true)) return;
  for (std::size_t i = 0; i < handlers_->signals.size(); ++i) {
    ::sigaction(handlers_->signals[i], &handlers_->earlier[i], nullptr);
  }
}

int SignalPipe::ReadEnd() const { return read_end_; }

void SignalPipe::Write(uint8_t byte) {
  [[maybe_unused]] const ssize_t ignored = ::write(g_write_end, &byte, 1);
}
