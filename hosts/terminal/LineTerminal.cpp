#include "hosts/terminal/LineTerminal.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <optional>

#include "display/terminal/InputDecoder.h"
#include "hosts/terminal/TerminalIo.h"
#include "hosts/terminal/TerminalSignals.h"
#include "platform/host/SignalPipe.h"
#include "platform/host/Signals.h"
#include "platform/host/VisibleText.h"

namespace {

constexpr std::size_t kReadChunk = 256;

constexpr char kHideCursor[] = "\x1b[?25l";
// Back to the start of the line, the line erased, the cursor shown again.
constexpr char kEraseLine[] = "\r\x1b[K\x1b[?25h";

// What the fatal-signal handler's restore needs, set up before the handler is installed. Plain
// globals: a handler may touch nothing else.
termios g_saved_modes{};
std::atomic<bool> g_keys_raw{false};    // standard input is in the modes of KeyModes()
std::atomic<bool> g_line_shown{false};  // a status line is on the screen, the cursor hidden

// Async-signal-safe: only write() and tcsetattr() on data prepared in advance.
void EraseLine() {
  if (g_line_shown.exchange(false)) WriteAll(STDOUT_FILENO, kEraseLine, sizeof kEraseLine - 1);
}

void GiveBackTerminal() {
  EraseLine();
  if (g_keys_raw.exchange(false)) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &g_saved_modes);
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

// The text as the terminal may be sent it: controls (an escape in a file name, say) and bytes
// that are not UTF-8 become "?", and the line ends before the last column so that it never
// wraps.
std::string FitToLine(std::string_view text, int columns) {
  std::string fitted;
  int shown = 0;
  for (const char byte : VisibleText(text)) {
    const bool continues_character = (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
    if (!continues_character && ++shown >= columns) break;
    fitted += byte;
  }
  return fitted;
}

}  // namespace

struct LineTerminal::Session final : TerminalSignals::Reactions {
  explicit Session(Clock& clock) : clock(clock) {}

  Clock& clock;
  bool reads_keys = false;
  bool shows_line = false;
  int columns = TerminalSize{}.columns;
  std::string line;  // the status line's text as last asked for; empty when none
  InputDecoder decoder;
  std::vector<uint8_t> input;
  uint64_t last_input_micros = 0;
  std::unique_ptr<TerminalSignals> signals;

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

  void Resized() override {
    columns = QueryTerminalSize(STDOUT_FILENO).columns;
    DrawLine();
  }

  void Suspend() override {
    GiveBackTerminal();
    StopUntilContinued();
    Resume();
  }

  void Continued() override { Resume(); }

  // The job may come back in the background, or whoever stopped it may have changed the
  // terminal's modes meanwhile.
  void Resume() {
    reads_keys = reads_keys && InForeground(STDIN_FILENO);
    shows_line = shows_line && InForeground(STDOUT_FILENO);
    EnterKeyModes();
    DrawLine();
  }

  void ReadKeys(std::vector<HostEvent>& out) {
    uint8_t chunk[kReadChunk];
    const std::optional<std::size_t> count = ReadSome(STDIN_FILENO, chunk);
    if (!count) {
      reads_keys = false;
      out.push_back(SignalEvent(SIGHUP));  // the terminal went away
      return;
    }
    if (*count == 0) return;
    input.insert(input.end(), chunk, chunk + *count);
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
      const TerminalSignals::Ready ready = signals->Wait(reads_keys ? STDIN_FILENO : -1, wait);
      if (ready.signals) woken |= signals->Drain(*this, out);
      if (ready.input) ReadKeys(out);
      now = clock.NowMicros();
      // A lone ESC, or the start of a sequence that never finished: settled once nothing
      // followed it in time.
      if (!input.empty() && now - last_input_micros >= kEscapeTimeoutMicros) {
        decoder.DecodeAvailable(input, true, out);
      }
    } while (!woken && out.size() == events_before && now < deadline);
  }
};

std::unique_ptr<LineTerminal> LineTerminal::Open(Clock& clock, std::string& error) {
  // First, so that the modes saved below never overwrite those an open terminal restores.
  if (SignalPipe::IsOpen()) {
    error = "the terminal is already in use";
    return nullptr;
  }
  auto session = std::make_unique<Session>(clock);
  session->reads_keys =
      InForeground(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &g_saved_modes) == 0;
  session->shows_line = InForeground(STDOUT_FILENO);
  session->columns = QueryTerminalSize(STDOUT_FILENO).columns;
  session->signals = TerminalSignals::Open(GiveBackTerminal, error);
  if (!session->signals) return nullptr;
  session->EnterKeyModes();
  return std::unique_ptr<LineTerminal>(new LineTerminal(std::move(session)));
}

LineTerminal::LineTerminal(std::unique_ptr<Session> session) : session_(std::move(session)) {}

LineTerminal::~LineTerminal() {
  Restore();
  session_->signals.reset();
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

void LineTerminal::Wake() { TerminalSignals::Wake(); }

void LineTerminal::Restore() {
  session_->reads_keys = false;
  session_->shows_line = false;
  session_->line.clear();
  GiveBackTerminal();
}
