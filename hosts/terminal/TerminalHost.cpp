#include "hosts/terminal/TerminalHost.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "display/Cp437.h"
#include "display/terminal/PageRows.h"
#include "display/terminal/Presenter.h"
#include "display/terminal/TerminalInput.h"
#include "display/terminal/TerminalQuery.h"
#include "hosts/terminal/TerminalFacts.h"
#include "hosts/terminal/TerminalIo.h"
#include "hosts/terminal/TerminalSignals.h"
#include "platform/host/SignalPipe.h"
#include "platform/host/Signals.h"
#include "platform/host/VisibleText.h"

namespace {

constexpr uint64_t kFrameMicros = 1'000'000 / 60;
constexpr std::size_t kReadChunk = 4096;
// How long start waits for the terminal's answers. A local terminal answers within a
// millisecond; one that does not answer at all costs this much of the start. Answers later
// than that (a slow remote link) still come, within kLateAnswerMicros: until then they are
// taken out of the input, and used if they change what the terminal can show.
constexpr uint64_t kAnswerPatienceMicros = 50'000;

// The bytes that give the terminal back, made before any handler may need them. Two buffers,
// so that a handler never finds one half written when the plan changes with late answers.
struct LeaveBytes {
  std::array<char, 2048> bytes{};
  std::size_t length = 0;
};

// What the fatal-signal handler's restore needs, set up before the handler is installed. Plain
// globals: a handler may touch nothing else.
int g_terminal_in = -1;
int g_terminal_out = -1;
termios g_saved_modes{};
std::atomic<bool> g_full_screen{false};
std::atomic<bool> g_title_saved{false};  // the user's title is on the terminal's title stack
std::atomic<bool> g_raw_modes{false};
std::atomic<bool> g_writing{false};             // bytes are being written to the terminal
std::atomic<bool> g_frame_synchronized{false};  // a frame that begins a synchronized update
std::array<LeaveBytes, 2> g_leave;
std::atomic<int> g_leave_current{0};
int g_saved_stderr = -1;  // the user's standard error while it points at /dev/null

void PublishLeaveBytes(std::string_view bytes) {
  const int next = 1 - g_leave_current.load();
  LeaveBytes& leave = g_leave[next];
  leave.length = std::min(bytes.size(), leave.bytes.size());
  std::memcpy(leave.bytes.data(), bytes.data(), leave.length);
  g_leave_current = next;
}

// While the terminal is ours, what libraries write to standard error (the sound system's
// complaints, say) would land in the middle of the screen: it goes to /dev/null until the
// terminal is the user's again. Quendrel's own messages wait and are written after the restore.
void SilenceStandardError() {
  if (g_saved_stderr >= 0) return;
  const int null_device = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_device < 0) return;
  g_saved_stderr = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (g_saved_stderr >= 0) ::dup2(null_device, STDERR_FILENO);
  ::close(null_device);
}

// Async-signal-safe, like everything LeaveFullScreen calls.
void RestoreStandardError() {
  if (g_saved_stderr < 0) return;
  ::dup2(g_saved_stderr, STDERR_FILENO);
  ::close(g_saved_stderr);
  g_saved_stderr = -1;
}

// Async-signal-safe, like LeaveFullScreen. Terminals without a title stack ignore it.
void RestoreTitle() {
  constexpr char kPopTitle[] = "\x1b[23;2t";
  if (g_title_saved.exchange(false)) WriteAll(g_terminal_out, kPopTitle, sizeof kPopTitle - 1);
}

// Async-signal-safe: only write(), tcsetattr(), dup2() and close() on data prepared in advance.
void LeaveFullScreen() {
  if (g_full_screen.exchange(false)) {
    // A fatal signal may have cut a frame: CAN ends the escape sequence that was cut, and a
    // synchronized update it began is ended, one that never began is not.
    constexpr char kCancel[] = "\x18";
    constexpr char kCancelAndEndUpdate[] = "\x18\x1b[?2026l";
    if (g_writing.load()) {
      const bool synchronized = g_frame_synchronized.load();
      const char* cancel = synchronized ? kCancelAndEndUpdate : kCancel;
      WriteAll(g_terminal_out, cancel, synchronized ? sizeof kCancelAndEndUpdate - 1 : 1);
    }
    const LeaveBytes& leave = g_leave[g_leave_current.load()];
    WriteAll(g_terminal_out, leave.bytes.data(), leave.length);
  }
  if (g_raw_modes.exchange(false)) ::tcsetattr(g_terminal_in, TCSADRAIN, &g_saved_modes);
  RestoreStandardError();
}

// What a fatal signal's handler does before the process dies.
void RestoreForFatalSignal() {
  LeaveFullScreen();
  RestoreTitle();
}

termios RawModes(const termios& saved) {
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  raw.c_cflag = (raw.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  // Signals stay on for Ctrl-Z (suspend); Ctrl-C and Ctrl-\ arrive as bytes instead: Ctrl-C is
  // the PC's break key, read in order with the keys typed before it.
  raw.c_cc[VINTR] = _POSIX_VDISABLE;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

void EnterRawModes(int when) {
  const termios raw = RawModes(g_saved_modes);
  ::tcsetattr(g_terminal_in, when, &raw);
  g_raw_modes = true;
}

// Alternate screen, mouse reporting with any-motion tracking in the SGR form, bracketed paste,
// and the VGA's palette, as far as the terminal has them.
std::string EnterBytes(const TerminalProfile& profile) {
  const TerminalTraits& traits = profile.traits;
  std::string bytes;
  if (traits.alternate_screen) bytes += "\x1b[?1049h";
  if (traits.mouse) bytes += "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
  if (traits.bracketed_paste) bytes += "\x1b[?2004h";
  if (profile.set_vga_palette) bytes += VgaPaletteSequence();
  return bytes;
}

// Undoes what EnterBytes and the frames turned on. The page is erased before the switch back,
// so that where the alternate screen does not exist after all (GNU screen without "altscreen
// on", xterm with titeInhibit) only what is printed after the end stays.
std::string LeaveBytesFor(const TerminalProfile& profile, const std::string& palette_restore) {
  const TerminalTraits& traits = profile.traits;
  std::string bytes = "\x1b[m";
  if (traits.mouse) bytes += "\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[?1006l";
  if (traits.bracketed_paste) bytes += "\x1b[?2004l";
  if (traits.cursor_shape) bytes += "\x1b[0 q";
  bytes += "\x1b[?7h";
  if (profile.set_vga_palette) bytes += palette_restore;
  bytes += "\x1b[H\x1b[2J";
  if (traits.alternate_screen) bytes += "\x1b[?1049l";
  bytes += "\x1b[?25h";
  return bytes;
}

}  // namespace

struct TerminalHost::Session final : TerminalSignals::Reactions {
  Session(Clock& clock, const TerminalOptions& options) : clock(clock), options(options) {}

  Clock& clock;
  TerminalOptions options;
  bool closed = false;  // Restore() was called: the terminal is the user's again
  TerminalSize size;
  TerminalFacts facts;
  TerminalProfile profile;
  std::string enter_bytes;
  TerminalScreen screen;
  TextFrame pending;
  bool frame_pending = false;
  bool frame_shown = false;
  uint64_t next_frame_micros = 0;  // the pace of the frames: see FrameDue
  TerminalInput input;
  std::vector<HostEvent> typed_ahead;  // keys that came with the answers at start
  uint64_t frames_written = 0;
  std::string frame_bytes;
  std::unique_ptr<TerminalSignals> signals;

  void Write(std::string_view bytes) {
    g_writing = true;
    WriteAll(g_terminal_out, bytes.data(), bytes.size());
    g_writing = false;
  }

  void ApplyProfile(const TerminalProfile& chosen) {
    profile = chosen;
    enter_bytes = EnterBytes(profile);
    PublishLeaveBytes(LeaveBytesFor(profile, PaletteRestoreSequence(input.Replies().Palette())));
  }

  // Asks the questions and waits a short while for the answers. Raw mode stays on until the
  // end (Restore gives the modes back), so that late answers are never echoed: the terminal
  // would take an echoed palette answer for an order to set its palette.
  void AskTerminal() {
    EnterRawModes(TCSANOW);
    Write(StartupQuestions());
    const uint64_t asked = clock.NowMicros();
    input.AwaitAnswers(asked);
    const uint64_t give_up = asked + kAnswerPatienceMicros;
    for (uint64_t now = asked; input.AwaitingAnswers() && now < give_up; now = clock.NowMicros()) {
      pollfd fd{g_terminal_in, POLLIN, 0};
      const int wait_ms = static_cast<int>((give_up - now + 999) / 1000);
      if (::poll(&fd, 1, wait_ms) > 0 && !TakeInput(clock.NowMicros(), typed_ahead)) break;
      AnswersMayHaveEnded();
    }
  }

  // Reads what the terminal sent: answers, keys and mouse reports. False when it went away.
  bool TakeInput(uint64_t now, std::vector<HostEvent>& out) {
    uint8_t chunk[kReadChunk];
    const std::optional<std::size_t> count = ReadSome(g_terminal_in, chunk);
    if (!count) return false;
    if (*count > 0) input.Take(std::span<const uint8_t>(chunk, *count), now, out);
    return true;
  }

  // After the last answer, or once answers are too late to wait for, late answers may change
  // what the terminal is asked to show.
  void AnswersMayHaveEnded() {
    if (!input.TakeAnswersEnded()) return;
    facts.answers = input.Replies().Answers();
    const TerminalProfile answered = ProfileFor(facts, options.palette);
    const bool changed =
        !(answered.traits == profile.traits) || answered.set_vga_palette != profile.set_vga_palette;
    const bool palette_now = answered.set_vga_palette && !profile.set_vga_palette;
    ApplyProfile(answered);
    if (!changed || !g_full_screen) return;
    if (palette_now) Write(VgaPaletteSequence());
    Redraw();
  }

  void EnterFullScreen() {
    EnterRawModes(TCSADRAIN);
    SilenceStandardError();
    g_full_screen = true;
    screen.known = false;
  }

  void ShowFrame(uint64_t now) {
    frame_bytes.clear();
    if (!g_full_screen) {
      EnterFullScreen();
      frame_bytes += enter_bytes;
    }
    PresentFrame(screen, pending, size, profile.traits, frame_bytes);
    g_frame_synchronized = frame_bytes.find(kBeginSynchronizedUpdate) != std::string::npos;
    Write(frame_bytes);  // one write per frame, the mode switch included
    g_frame_synchronized = false;
    ++frames_written;
    frame_pending = false;
    frame_shown = true;
    next_frame_micros = std::max(next_frame_micros, now) + kFrameMicros;
  }

  // At most 60 frames a second, and one more at once after a pause: the frame that a tick of
  // the program draws is often followed at once by the one its key or its sound's end draws
  // ("Playing", "Not Playing"), which should not wait a frame time behind it.
  uint64_t FrameDueAt() const {
    return next_frame_micros > kFrameMicros ? next_frame_micros - kFrameMicros : 0;
  }
  bool FrameDue(uint64_t now) const { return now >= FrameDueAt(); }

  void ShowFrameIfDue(uint64_t now) {
    if (frame_pending && !closed && FrameDue(now)) ShowFrame(now);
  }

  // Shows the last frame again from scratch: after a resize or a resume.
  void Redraw() {
    screen.known = false;
    if (frame_shown) {
      if (!frame_pending) pending = screen.frame;
      frame_pending = true;
    }
  }

  void Resized() override {
    size = QueryTerminalSize(g_terminal_out);
    Redraw();
  }

  void Suspend() override {
    const bool was_full_screen = g_full_screen;
    const bool was_raw = g_raw_modes;
    LeaveFullScreen();
    StopUntilContinued();
    if (was_full_screen && !closed) {
      EnterFullScreen();
      Write(enter_bytes);
    } else if (was_raw && !closed) {
      EnterRawModes(TCSADRAIN);
    }
    Redraw();
  }

  void Continued() override {
    if (g_raw_modes && !closed) EnterRawModes(TCSADRAIN);
    Redraw();
  }

  // The mouse's terminal rows become the page rows shown there.
  void MapMouseRows(std::vector<HostEvent>& events, std::size_t first) const {
    for (std::size_t i = first; i < events.size(); ++i) {
      if (events[i].type == HostEvent::Type::Mouse) {
        events[i].mouse.row = PageRowAt(screen, events[i].mouse.row);
      }
    }
  }

  void ReadInput(uint64_t now, std::vector<HostEvent>& out) {
    const std::size_t first = out.size();
    if (!TakeInput(now, out)) {
      out.push_back(SignalEvent(SIGHUP));  // the terminal went away
      return;
    }
    MapMouseRows(out, first);
    AnswersMayHaveEnded();
  }

  static bool InputWaiting() {
    pollfd terminal{g_terminal_in, POLLIN, 0};
    return ::poll(&terminal, 1, 0) > 0 && (terminal.revents & POLLIN);
  }

  // A lone ESC, an unfinished sequence or the wait for answers whose time has come.
  void SettleWaitingInput(uint64_t now, std::vector<HostEvent>& out) {
    if (now < input.NextDeadline()) return;
    // The rest of a sequence may have come while the program was busy: read it before
    // deciding that the ESC stood alone.
    if (!closed && InputWaiting()) {
      ReadInput(now, out);
      return;
    }
    const std::size_t first = out.size();
    input.Tick(now, out);
    MapMouseRows(out, first);
    AnswersMayHaveEnded();
  }

  uint64_t NextTimeout(uint64_t now, uint64_t deadline) const {
    uint64_t until = std::min(deadline, input.NextDeadline());
    if (frame_pending && !closed) {
      until = std::min(until, std::max(now, FrameDueAt()));
    }
    return until > now ? until - now : 0;
  }

  void Wait(uint64_t deadline, std::vector<HostEvent>& out) {
    const std::size_t events_before = out.size();
    bool woken = false;
    out.insert(out.end(), typed_ahead.begin(), typed_ahead.end());
    typed_ahead.clear();
    for (;;) {
      const uint64_t now = clock.NowMicros();
      ShowFrameIfDue(now);
      SettleWaitingInput(now, out);
      if (woken || out.size() > events_before || now >= deadline) return;

      // After Restore the keys are the shell's.
      const TerminalSignals::Ready ready =
          signals->Wait(closed ? -1 : g_terminal_in, NextTimeout(now, deadline));
      if (ready.signals) woken |= signals->Drain(*this, out);
      if (ready.input) ReadInput(clock.NowMicros(), out);
    }
  }

  // What stays on the normal screen: the frame's rows down to the cursor's, as plain lines.
  std::string FinalLines(const TextFrame& frame) const {
    const TerminalSize now = QueryTerminalSize(g_terminal_out);
    const int end_row = frame.cursor_row + (frame.cursor_column > 0 ? 1 : 0);
    const int width = std::min(kPageColumns, now.columns);
    std::string text;
    for (const int row : ChooseFinalRows(frame, end_row, now.rows - 1)) {
      std::string line;
      for (int column = 0; column < width; ++column) {
        const uint8_t character = frame.cells[(row * kPageColumns + column) * 2];
        line += profile.traits.glyphs == GlyphSet::Ascii ? Cp437AsciiGlyph(character)
                                                         : Cp437Glyph(character);
      }
      line.resize(line.find_last_not_of(' ') + 1);  // npos + 1 is 0: a blank row is empty
      text += line + "\n";
    }
    return text;
  }
};

std::unique_ptr<TerminalHost> TerminalHost::Open(Clock& clock, std::string& error,
                                                 const TerminalOptions& options) {
  // First, so that the modes saved below never overwrite those an open terminal restores.
  if (SignalPipe::IsOpen()) {
    error = "the terminal is already in use";
    return nullptr;
  }
  if (!StartedFromTerminal(error)) return nullptr;
  auto session = std::make_unique<Session>(clock, options);
  session->facts = FactsFromEnvironment();
  const TerminalProfile unasked = ProfileFor(session->facts, options.palette);
  if (!unasked.refusal.empty()) {
    error = unasked.refusal;
    return nullptr;
  }
  if (::tcgetattr(STDIN_FILENO, &g_saved_modes) != 0) {
    error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
    return nullptr;
  }
  g_terminal_in = STDIN_FILENO;
  g_terminal_out = STDOUT_FILENO;
  session->size = QueryTerminalSize(g_terminal_out);
  session->ApplyProfile(unasked);
  session->signals = TerminalSignals::Open(RestoreForFatalSignal, error);
  if (!session->signals) return nullptr;
  if (WorthQuerying(session->facts)) session->AskTerminal();
  SilenceStandardError();
  return std::unique_ptr<TerminalHost>(new TerminalHost(std::move(session)));
}

TerminalHost::TerminalHost(std::unique_ptr<Session> session) : session_(std::move(session)) {}

TerminalHost::~TerminalHost() {
  Restore();
  session_->signals.reset();
}

Clock& TerminalHost::GetClock() { return session_->clock; }

void TerminalHost::WaitForEvents(uint64_t deadline_micros, const WaitReason&,
                                 std::vector<HostEvent>& out) {
  session_->Wait(deadline_micros, out);
}

void TerminalHost::Present(const TextFrame& frame) {
  Session& session = *session_;
  if (session.closed) return;
  session.pending = frame;
  session.frame_pending = true;
  session.ShowFrameIfDue(session.clock.NowMicros());
}

void TerminalHost::Wake() { TerminalSignals::Wake(); }

void TerminalHost::SetTitle(std::string_view title) {
  // The Linux console has no title: it would print the words of the sequence on the screen.
  if (session_->closed || session_->facts.term.starts_with("linux")) return;
  std::string bytes = g_title_saved.exchange(true) ? "" : "\x1b[22;2t";
  // The title may name a device or a file: nothing in it may end the sequence early (a C1 ST
  // or BEL) or begin another.
  bytes += "\x1b]2;" + VisibleText(title) + "\a";
  session_->Write(bytes);
}

void TerminalHost::Restore() {
  session_->closed = true;
  session_->frame_pending = false;
  LeaveFullScreen();
  RestoreTitle();
}

void TerminalHost::PrintFinalScreen(const TextFrame& frame) {
  session_->Write(session_->FinalLines(frame));
}

bool StartedFromTerminal(std::string& why_not) {
  if (!::isatty(STDIN_FILENO)) {
    why_not = "standard input is not a terminal (Quendrel is a full-screen program)";
    return false;
  }
  if (!::isatty(STDOUT_FILENO)) {
    why_not = "standard output is not a terminal (Quendrel is a full-screen program)";
    return false;
  }
  return true;
}

uint64_t TerminalHost::FramesWritten() const { return session_->frames_written; }
