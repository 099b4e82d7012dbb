#include "hosts/terminal/TerminalSignals.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <ctime>

#include "platform/host/Signals.h"

namespace {

constexpr std::array<int, 7> kForwardedSignals = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,
                                                  SIGTSTP, SIGCONT, SIGWINCH};
constexpr std::array<int, 5> kFatalSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// What the fatal-signal handler calls, set before it is installed.
void (*g_give_back)() = nullptr;
// The fatal-signal handlers run on a stack of their own, so that they can still restore the
// terminal when it is the program's stack that overflowed. Far more than the restore needs.
alignas(16) char g_signal_stack[64 * 1024];

// The handler runs once (SA_RESETHAND) and without the signal blocked (SA_NODEFER), so the
// raise ends the process with the default action: a core dump where one is due.
void GiveBackAndDie(int signal_number) {
  g_give_back();
  ::raise(signal_number);
}

}  // namespace

struct TerminalSignals::FatalHandlers {
  std::array<struct sigaction, kFatalSignals.size()> earlier{};
  stack_t earlier_stack{};

  void Install() {
    // For the calling thread only: an alternate stack is per thread.
    stack_t signal_stack{};
    signal_stack.ss_sp = g_signal_stack;
    signal_stack.ss_size = sizeof g_signal_stack;
    ::sigaltstack(&signal_stack, &earlier_stack);
    struct sigaction fatal {};
    fatal.sa_handler = GiveBackAndDie;
    sigemptyset(&fatal.sa_mask);
    fatal.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
      ::sigaction(kFatalSignals[i], &fatal, &earlier[i]);
    }
  }

  void Remove() {
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
      ::sigaction(kFatalSignals[i], &earlier[i], nullptr);
    }
    ::sigaltstack(&earlier_stack, nullptr);
  }
};

std::unique_ptr<TerminalSignals> TerminalSignals::Open(void (*give_back)(), std::string& error) {
  std::unique_ptr<SignalPipe> pipe =
      SignalPipe::Open(kForwardedSignals, SignalPipe::Ignored::Caught, error);
  if (!pipe) return nullptr;
  g_give_back = give_back;
  auto fatal = std::make_unique<FatalHandlers>();
  fatal->Install();
  return std::unique_ptr<TerminalSignals>(new TerminalSignals(std::move(pipe), std::move(fatal)));
}

TerminalSignals::TerminalSignals(std::unique_ptr<SignalPipe> pipe,
                                 std::unique_ptr<FatalHandlers> fatal)
    : pipe_(std::move(pipe)), fatal_(std::move(fatal)) {}

TerminalSignals::~TerminalSignals() {
  pipe_->Release();
  fatal_->Remove();
}

void TerminalSignals::Wake() { SignalPipe::Write(SignalPipe::kNoSignal); }

TerminalSignals::Ready TerminalSignals::Wait(int input, uint64_t timeout_micros) const {
  pollfd fds[2] = {{pipe_->ReadEnd(), POLLIN, 0}, {input, POLLIN, 0}};
  const timespec span{static_cast<time_t>(timeout_micros / 1'000'000),
                      static_cast<long>(timeout_micros % 1'000'000 * 1000)};
  const nfds_t watched = input >= 0 ? 2 : 1;
  Ready ready;
  if (::ppoll(fds, watched, &span, nullptr) <= 0) return ready;
  ready.signals = fds[0].revents & POLLIN;
  ready.input = watched == 2 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR));
  return ready;
}

bool TerminalSignals::Drain(Reactions& reactions, std::vector<HostEvent>& out) {
  bool woken = false;
  uint8_t bytes[64];
  ssize_t count;
  while ((count = ::read(pipe_->ReadEnd(), bytes, sizeof bytes)) > 0) {
    for (ssize_t i = 0; i < count; ++i) {
      switch (bytes[i]) {
        case SignalPipe::kNoSignal:
          woken = true;
          break;
        case SIGWINCH:
          reactions.Resized();
          break;
        case SIGTSTP:
          reactions.Suspend();
          break;
        case SIGCONT:
          reactions.Continued();
          break;
        default:
          out.push_back(SignalEvent(bytes[i]));
          woken = true;
          break;
      }
    }
  }
  return woken;
}

void StopUntilContinued() {
  struct sigaction ours {};
  ::sigaction(SIGTSTP, nullptr, &ours);
  ::signal(SIGTSTP, SIG_DFL);
  ::raise(SIGTSTP);  // stops here until the shell continues the process (SIGCONT)
  ::sigaction(SIGTSTP, &ours, nullptr);
}
