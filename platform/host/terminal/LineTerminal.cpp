#include "platform/host/terminal/LineTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/host/terminal/InputDecoder.h"

namespace {

constexpr int kDefaultColumns = 80;
constexpr uint8_t kWakeByte = 0;  // on the self-pipe: Wake(); any other byte is a signal number
constexpr std::size_t kReadChunk = 256;

constexpr char kHideCursor[] = "\x1b[?25l";
// Back to the start of the line, the line erased, the cursor shown again.
constexpr char kEraseLine[] = "\r\x1b[K\x1b[?25h";

constexpr std::array<int, 7> kForwardedSignals = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT,
                                                  SIGTSTP, SIGCONT, SIGWINCH};
constexpr std::array<int, 5> kFatalSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// What the signal handlers need, set up before any handler is installed. Plain globals: a
// handler may touch nothing else.
int g_wake_read = -1;
int g_wake_write = -1;
termios g_saved_modes{};
std::atomic<bool> g_keys_raw{false};    // standard input is in the modes of KeyModes()
std::atomic<bool> g_line_shown{false};  // a status line is on the screen, the cursor hidden

void WriteAll(int fd, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t written = ::write(fd, bytes, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // the terminal is gone: nothing more can be shown
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
}

// Async-signal-safe: only write() and tcsetattr() on data prepared in advance.
void EraseLine() {
  if (g_line_shown.exchange(false)) WriteAll(STDOUT_FILENO, kEraseLine, sizeof kEraseLine - 1);
}

void GiveBackTerminal() {
  EraseLine();
  if (g_keys_raw.exchange(false)) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &g_saved_modes);
}

void ForwardSignal(int signal_number) {
  const int saved_errno = errno;
  const auto byte = static_cast<uint8_t>(signal_number);
  [[maybe_unused]] const ssize_t ignored = ::write(g_wake_write, &byte, 1);
  errno = saved_errno;
}

// Runs once (SA_RESETHAND) and without the signal blocked (SA_NODEFER), so the raise ends the
// process with the default action: a core dump where one is due.
void GiveBackAndDie(int signal_number) {
  GiveBackTerminal();
  ::raise(signal_number);
}

// Keys one at a time and unechoed; the signal keys keep working, so Ctrl-C interrupts and
// Ctrl-Z suspends as in any program of the shell.
termios KeyModes(const termios& saved) {
  termios keys = saved;
  keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
  return keys;
}

bool InForeground(int fd) { return ::isatty(fd) && ::tcgetpgrp(fd) == ::getpgrp(); }

int QueryColumns() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return kDefaultColumns;
  return size.ws_col;
}

// The text as the terminal may be sent it: control characters (an escape in a file name, say)
// become "?", and the line ends before the last column so that it never wraps.
std::string FitToLine(std::string_view text, int columns) {
  std::string fitted;
  int shown = 0;
  for (const char byte : text) {
    const auto code = static_cast<unsigned char>(byte);
    const bool continues_character = (code & 0xC0) == 0x80;
    if (!continues_character && ++shown >= columns) break;
    fitted += code < 0x20 || code == 0x7F ? '?' : byte;
  }
  return fitted;
}

HostEvent SignalEvent(int signal_number) {
  HostEvent event;
  event.type = signal_number == SIGINT ? HostEvent::Type::Break : HostEvent::Type::Terminate;
  event.signal = signal_number;
  return event;
}

}  // namespace

struct LineTerminal::Session {
  explicit Session(Clock& clock) : clock(clock) {}

  Clock& clock;
  bool reads_keys = false;
  bool shows_line = false;
  int columns = kDefaultColumns;
  std::string line;  // the status line's text as last asked for; empty when none
  InputDecoder decoder;
  std::vector<uint8_t> input;
  uint64_t last_input_micros = 0;
  std::array<struct sigaction, kForwardedSignals.size()> old_forwarded{};
  std::array<struct sigaction, kFatalSignals.size()> old_fatal{};

  void EnterKeyModes() {
    if (!reads_keys) return;
    const termios keys = KeyModes(g_saved_modes);
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &keys);
    g_keys_raw = true;
  }

  void DrawLine() {
    if (!shows_line || line.empty()) return;
    std::string bytes = g_line_shown ? "" : kHideCursor;
    bytes += "\r" + FitToLine(line, columns) + "\x1b[K";
    g_line_shown = true;
    WriteAll(STDOUT_FILENO, bytes.data(), bytes.size());
  }

  void Suspend() {
    GiveBackTerminal();
    struct sigaction ours {};
    ::sigaction(SIGTSTP, nullptr, &ours);
    ::signal(SIGTSTP, SIG_DFL);
    ::raise(SIGTSTP);  // stops here until the shell continues the process (SIGCONT)
    ::sigaction(SIGTSTP, &ours, nullptr);
    Resume();
  }

  // The job may come back in the background, or whoever stopped it may have changed the
  // terminal's modes meanwhile.
  void Resume() {
    reads_keys = reads_keys && InForeground(STDIN_FILENO);
    shows_line = shows_line && InForeground(STDOUT_FILENO);
    EnterKeyModes();
    DrawLine();
  }

  // Returns true when Wake() was called or a signal became an event.
  bool DrainWakePipe(std::vector<HostEvent>& out) {
    bool woken = false;
    uint8_t bytes[64];
    ssize_t count;
    while ((count = ::read(g_wake_read, bytes, sizeof bytes)) > 0) {
      for (ssize_t i = 0; i < count; ++i) woken |= HandleSignalByte(bytes[i], out);
    }
    return woken;
  }

  bool HandleSignalByte(uint8_t byte, std::vector<HostEvent>& out) {
    switch (byte) {
      case kWakeByte:
        return true;
      case SIGWINCH:
        columns = QueryColumns();
        DrawLine();
        return false;
      case SIGTSTP:
        Suspend();
        return false;
      case SIGCONT:
        Resume();
        return false;
      default:
        out.push_back(SignalEvent(byte));
        return true;
    }
  }

  void ReadKeys(std::vector<HostEvent>& out) {
    uint8_t chunk[kReadChunk];
    const ssize_t count = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN)) {
      reads_keys = false;
      out.push_back(SignalEvent(SIGHUP));  // the terminal went away
      return;
    }
    if (count < 0) return;
    input.insert(input.end(), chunk, chunk + count);
    last_input_micros = clock.NowMicros();
    decoder.DecodeAvailable(input, false, out);
  }

  // Polls at least once, so that a time-out of 0 still takes what has arrived.
  void Wait(uint64_t timeout_micros, std::vector<HostEvent>& out) {
    const std::size_t events_before = out.size();
    uint64_t now = clock.NowMicros();
    const uint64_t deadline = now + timeout_micros;
    bool woken = false;
    do {
      uint64_t until = deadline;
      if (!input.empty()) until = std::min(until, last_input_micros + kEscapeTimeoutMicros);
      const uint64_t wait = until > now ? until - now : 0;
      pollfd fds[2] = {{g_wake_read, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
      const timespec span{static_cast<time_t>(wait / 1'000'000),
                          static_cast<long>(wait % 1'000'000 * 1000)};
      const nfds_t watched = reads_keys ? 2 : 1;
      if (::ppoll(fds, watched, &span, nullptr) > 0) {
        if (fds[0].revents & POLLIN) woken |= DrainWakePipe(out);
        if (watched == 2 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) ReadKeys(out);
      }
      now = clock.NowMicros();
      // A lone ESC, or the start of a sequence that never finished: settled once nothing
      // followed it in time.
      if (!input.empty() && now - last_input_micros >= kEscapeTimeoutMicros) {
        decoder.DecodeAvailable(input, true, out);
      }
    } while (!woken && out.size() == events_before && now < deadline);
  }

  void InstallHandlers() {
    struct sigaction forward {};
    forward.sa_handler = ForwardSignal;
    sigemptyset(&forward.sa_mask);
    forward.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kForwardedSignals.size(); ++i) {
      ::sigaction(kForwardedSignals[i], &forward, &old_forwarded[i]);
    }
    struct sigaction fatal {};
    fatal.sa_handler = GiveBackAndDie;
    sigemptyset(&fatal.sa_mask);
    fatal.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
      ::sigaction(kFatalSignals[i], &fatal, &old_fatal[i]);
    }
  }

  void RemoveHandlers() {
    for (std::size_t i = 0; i < kForwardedSignals.size(); ++i) {
      ::sigaction(kForwardedSignals[i], &old_forwarded[i], nullptr);
    }
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
      ::sigaction(kFatalSignals[i], &old_fatal[i], nullptr);
    }
  }
};

std::unique_ptr<LineTerminal> LineTerminal::Open(Clock& clock, std::string& error) {
  if (g_wake_read >= 0) {
    error = "the terminal is already in use";
    return nullptr;
  }
  int fds[2];
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return nullptr;
  }
  g_wake_read = fds[0];
  g_wake_write = fds[1];
  auto session = std::make_unique<Session>(clock);
  session->reads_keys =
      InForeground(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &g_saved_modes) == 0;
  session->shows_line = InForeground(STDOUT_FILENO);
  session->columns = QueryColumns();
  session->InstallHandlers();
  session->EnterKeyModes();
  return std::unique_ptr<LineTerminal>(new LineTerminal(std::move(session)));
}

LineTerminal::LineTerminal(std::unique_ptr<Session> session) : session_(std::move(session)) {}

LineTerminal::~LineTerminal() {
  Restore();
  session_->RemoveHandlers();
  ::close(g_wake_read);
  ::close(g_wake_write);
  g_wake_read = g_wake_write = -1;
}

bool LineTerminal::ShowsLine() const { return session_->shows_line; }

bool LineTerminal::ReadsKeys() const { return session_->reads_keys; }

int LineTerminal::Columns() const { return session_->columns; }

void LineTerminal::ShowLine(std::string_view text) {
  if (text == session_->line && g_line_shown) return;
  session_->line = text;
  session_->DrawLine();
}

void LineTerminal::ClearLine() {
  session_->line.clear();
  EraseLine();
}

void LineTerminal::WaitForEvents(uint64_t timeout_micros, std::vector<HostEvent>& out) {
  session_->Wait(timeout_micros, out);
}

void LineTerminal::Wake() {
  const uint8_t byte = kWakeByte;
  [[maybe_unused]] const ssize_t ignored = ::write(g_wake_write, &byte, 1);
}

void LineTerminal::Restore() {
  session_->reads_keys = false;
  session_->shows_line = false;
  session_->line.clear();
  GiveBackTerminal();
}
