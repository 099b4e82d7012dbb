/*
 * Runs a program or a function in a forked child on a pseudo-terminal and plays the terminal at
 * the other end. What the child writes goes into the transcript and the emulated screen; what the
 * emulator produces in return, answers and encoded keys alike, goes back through the master. No
 * thread reads in the background: output is taken in only during a wait, or while a write finds
 * the pty full. The child's end is collected once and kept in end_, which also tells the
 * destructor whether a process is left to kill.
 */
#include "PtyTerminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

std::optional<ChildEnd> EndFromStatus(int status) {
  if (WIFEXITED(status)) return ChildEnd{true, WEXITSTATUS(status), 0};
  if (WIFSIGNALED(status)) return ChildEnd{false, -1, WTERMSIG(status)};
  return std::nullopt;
}

void PrepareChild(const PtyOptions& options) {
  if (!options.working_directory.empty() && ::chdir(options.working_directory.c_str()) != 0) {
    ::_exit(120);
  }
  ::setenv("TERM", "xterm-256color", 1);
  ::unsetenv("COLORTERM");
  // Applied last, so a test's own TERM or COLORTERM wins over the two settings above.
  for (const std::string& setting : options.environment) {
    const std::size_t equals = setting.find('=');
    ::setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
  }
}

// Must stay the text that RunAsJob prints: WaitForStop counts its occurrences in the transcript.
constexpr std::string_view kStoppedNotice = "[stopped]";

void WriteNotice(std::string_view text) {
  [[maybe_unused]] const ssize_t ignored = ::write(STDOUT_FILENO, text.data(), text.size());
}

// The stand-in shell: runs `body` as a foreground job and waits for it like a shell does.
int RunAsJob(const std::function<int()>& body) {
  ::signal(SIGTTOU, SIG_IGN);  // a shell may hand the terminal around from the background
  // Parent and child both set the process group and the foreground, so the order in which they run
  // after the fork does not matter.
  const pid_t job = ::fork();
  if (job == 0) {
    ::setpgid(0, 0);
    ::tcsetpgrp(STDIN_FILENO, ::getpid());
    ::signal(SIGTTOU, SIG_DFL);
    ::_exit(body());
  }
  ::setpgid(job, job);
  ::tcsetpgrp(STDIN_FILENO, job);
  // SIGCONT is blocked so that one sent between the notice and sigwait stays pending instead of
  // being lost. This comes after the fork, or the job would inherit the mask.
  sigset_t continue_signal;
  sigemptyset(&continue_signal);
  sigaddset(&continue_signal, SIGCONT);
  ::sigprocmask(SIG_BLOCK, &continue_signal, nullptr);
  for (;;) {
    int status = 0;
    if (::waitpid(job, &status, WUNTRACED) != job) return 125;
    if (WIFSTOPPED(status)) {
      ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
      // Printed only once the shell has the terminal back, so a test that sees the notice finds
      // the handover done.
      WriteNotice("[stopped]\n");
      int received = 0;
      ::sigwait(&continue_signal, &received);
      ::tcsetpgrp(STDIN_FILENO, job);
      ::kill(-job, SIGCONT);
      continue;
    }
    // A job killed by a signal makes the shell die of the same signal, so WaitForEnd reports it as
    // it would without job control.
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    ::signal(WTERMSIG(status), SIG_DFL);
    ::raise(WTERMSIG(status));
    return 126;
  }
}

}  // namespace

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

PtyTerminal::PtyTerminal(int master, pid_t pid, const PtyOptions& options)
    : master_(master),
      pid_(pid),
      screen_(options.rows, options.columns, options.answers_palette),
      job_control_(options.job_control),
      silent_(options.silent),
      answer_delay_(options.answer_delay),
      answer_script_(options.answer_script) {
  // Earlier output may hold queries. Their answers are dropped here, or the new program would
  // receive them as input; the child is still held at the pipe meanwhile.
  screen_.Feed(options.shown_before);
  screen_.TakeOutput();
  ::tcgetattr(master_, &initial_modes_);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

std::unique_ptr<PtyTerminal> PtyTerminal::Fork(const std::function<int()>& body,
                                               const PtyOptions& options) {
  winsize size{};
  size.ws_col = static_cast<unsigned short>(options.columns);
  size.ws_row = static_cast<unsigned short>(options.rows);
  // The child waits on this pipe until the parent has read the terminal's initial modes, so
  // that a fast program cannot change them first.
  int go[2];
  if (::pipe(go) != 0) return nullptr;
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return nullptr;
  if (pid == 0) {
    ::close(go[1]);
    char byte = 0;
    // If the parent goes away without sending the byte, read returns 0. That works because the
    // child closed its own copy of the write end first.
    if (::read(go[0], &byte, 1) != 1) ::_exit(121);
    ::close(go[0]);
    PrepareChild(options);
    ::_exit(options.job_control ? RunAsJob(body) : body());
  }
  ::close(go[0]);
  std::unique_ptr<PtyTerminal> terminal(new PtyTerminal(master, pid, options));
  [[maybe_unused]] const ssize_t sent = ::write(go[1], "g", 1);
  ::close(go[1]);
  return terminal;
}

std::unique_ptr<PtyTerminal> PtyTerminal::Start(const std::string& binary,
                                                const std::vector<std::string>& arguments,
                                                const PtyOptions& options) {
  return Fork(
      [&binary, &arguments] {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(binary.c_str()));
        for (const std::string& argument : arguments) {
          argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(binary.c_str(), argv.data());
        // Reached only when execv failed; a test sees it as exit code 127.
        return 127;
      },
      options);
}

PtyTerminal::~PtyTerminal() {
  // Once end_ is set the pid has been reaped and may belong to another process, so it must not be
  // signalled.
  if (!end_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  ::close(master_);
}

void PtyTerminal::ReadAvailable(std::chrono::milliseconds wait) {
  pollfd fd{master_, POLLIN, 0};
  if (::poll(&fd, 1, static_cast<int>(wait.count())) > 0) {
    char buffer[8192];
    ssize_t count;
    // The master is non-blocking, so this drains what is there and stops at the first error or end
    // of file. Answers go out after each chunk.
    while ((count = ::read(master_, buffer, sizeof buffer)) > 0) {
      const std::string_view bytes(buffer, static_cast<std::size_t>(count));
      transcript_ += bytes;
      screen_.Feed(bytes);
      AnswerProgram();
    }
  }
  while (!scheduled_.empty() && Clock::now() >= scheduled_.front().first) {
    // Taken off the list before typing, because Type may call ReadAvailable again and would
    // otherwise send the same entry twice.
    const std::string bytes = std::move(scheduled_.front().second);
    scheduled_.erase(scheduled_.begin());
    Type(bytes);
  }
}

bool PtyTerminal::WaitFor(const Condition& condition, std::chrono::milliseconds timeout) {
  const auto give_up = Clock::now() + timeout;
  for (;;) {
    if (condition(screen_)) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - Clock::now());
    if (left.count() <= 0) return false;
    // poll does not wake for scheduled bytes, so the wait shrinks from 50 ms to 1 ms while some
    // are due to be sent.
    ReadAvailable(std::min(left, std::chrono::milliseconds(scheduled_.empty() ? 50 : 1)));
  }
}

bool PtyTerminal::WaitForText(int row, const std::string& text, std::chrono::milliseconds timeout) {
  return WaitFor(
      [row, &text](const VtermScreen& screen) {
        return screen.RowText(row).find(text) != std::string::npos;
      },
      timeout);
}

void PtyTerminal::Type(const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t count = ::write(master_, bytes.data() + sent, bytes.size() - sent);
    if (count < 0) {
      // The program's input queue is full. Reading its output meanwhile frees a program that is
      // itself blocked on writing, so neither side waits for the other forever.
      if (errno == EAGAIN || errno == EINTR) {
        ReadAvailable(std::chrono::milliseconds(1));
        continue;
      }
      return;
    }
    sent += static_cast<std::size_t>(count);
  }
}

void PtyTerminal::SendTerminalOutput() { Type(screen_.TakeOutput()); }

// A terminal answers the program's questions as it reads them, unless told otherwise.
void PtyTerminal::AnswerProgram() {
  // Taken out even when silent, or the unsent answers would go out with the next key press.
  std::string answers = screen_.TakeOutput();
  if (silent_ || answers.empty()) return;
  const Clock::time_point now = Clock::now();
  if (!answer_script_.empty()) {
    // Another terminal's answers in place of libvterm's, once the questions came.
    for (const PtyOptions::TimedBytes& part : answer_script_) {
      // Each delay counts from this one moment, not from the part before: parts of 10 and 30 ms go
      // out 20 ms apart.
      scheduled_.emplace_back(now + part.after, part.bytes);
    }
    answer_script_.clear();
    script_started_ = true;
    return;
  }
  if (script_started_) return;
  if (answer_delay_.count() == 0) {
    Type(answers);
    return;
  }
  if (scheduled_.empty()) {
    scheduled_.emplace_back(now + answer_delay_, answers);
  } else {
    // Later answers join the waiting entry and leave at its time. With a delay of 200 ms, answers
    // produced at 0 and at 150 ms both go out at 200 ms.
    scheduled_.back().second += answers;
  }
}

void PtyTerminal::PressKey(VTermKey key, VTermModifier modifiers) {
  vterm_keyboard_key(screen_.Raw(), key, modifiers);
  SendTerminalOutput();
}

void PtyTerminal::TypeCharacter(uint32_t character, VTermModifier modifiers) {
  vterm_keyboard_unichar(screen_.Raw(), character, modifiers);
  SendTerminalOutput();
}

void PtyTerminal::MoveMouse(int column, int row) {
  // libvterm takes the row first and counts from 0, so column 10, row 5 becomes (4, 9).
  vterm_mouse_move(screen_.Raw(), row - 1, column - 1, VTERM_MOD_NONE);
  SendTerminalOutput();
}

void PtyTerminal::ClickMouse(int button, bool pressed, int column, int row) {
  vterm_mouse_move(screen_.Raw(), row - 1, column - 1, VTERM_MOD_NONE);
  vterm_mouse_button(screen_.Raw(), button, pressed, VTERM_MOD_NONE);
  SendTerminalOutput();
}

void PtyTerminal::Resize(int columns, int rows) {
  // The emulator changes size before the kernel is told, so that the redraw the signal sets off
  // lands on a screen of the new size.
  screen_.Resize(rows, columns);
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  ::ioctl(master_, TIOCSWINSZ, &size);  // the kernel tells the program with SIGWINCH
}

void PtyTerminal::SendSignal(int signal) {
  const pid_t foreground = job_control_ ? ::tcgetpgrp(master_) : -1;
  if (foreground > 0 && foreground != pid_) {
    ::kill(-foreground, signal);
  } else {
    ::kill(pid_, signal);
  }
}

std::optional<ChildEnd> PtyTerminal::WaitForEnd(std::chrono::milliseconds timeout) {
  const auto give_up = Clock::now() + timeout;
  while (!end_) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      end_ = EndFromStatus(status);
      break;
    }
    if (Clock::now() >= give_up) return std::nullopt;
    // Reading goes on while waiting, since a child blocked on a full pty could not end.
    ReadAvailable(std::chrono::milliseconds(10));
  }
  ReadAvailable(std::chrono::milliseconds(0));
  return end_;
}

bool PtyTerminal::WaitForStop(std::chrono::milliseconds timeout) {
  const auto give_up = Clock::now() + timeout;
  const auto stops = [this] {
    std::size_t count = 0;
    for (std::size_t at = 0; (at = transcript_.find(kStoppedNotice, at)) != std::string::npos;
         at += kStoppedNotice.size()) {
      ++count;
    }
    return count;
  };
  while (Clock::now() < give_up) {
    // Compared with the count at the last success, so a stop whose notice was read before this
    // call still counts, and an old one is not reported twice.
    if (stops() > stops_seen_) {
      stops_seen_ = stops();
      return true;
    }
    ReadAvailable(std::chrono::milliseconds(10));
  }
  return false;
}

void PtyTerminal::ContinueJob() { ::kill(pid_, SIGCONT); }

termios PtyTerminal::ModesNow() const {
  termios modes{};
  ::tcgetattr(master_, &modes);
  return modes;
}
