// Start to the first frame of the intro, the real binary in a pseudo-terminal, with a terminal
// that answers the start-up questions at once (as xterm does), one that answers nothing (the
// host then waits its time-out), and the Linux console, which is not asked.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/TestDrive.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRuns = 15;

// What xterm 379 answers to the questions, palette entries included.
std::string XtermAnswers() {
  std::string answers;
  for (int entry = 0; entry < 16; ++entry) {
    answers += "\x1b]4;" + std::to_string(entry) + ";rgb:cdcd/0000/0000\x1b\\";
  }
  answers += "\x1bP1$r0;48:2::1:2:3m\x1b\\\x1b[?2026;0$y\x1bP>|XTerm(379)\x1b\\";
  answers += "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
  return answers;
}

struct Terminal {
  const char* name;
  const char* term;
  bool answers;
  const char* first_frame;  // the bytes that begin the first frame
};

// Milliseconds from the start of the process to the first frame; negative if none came.
double StartToFirstFrame(const Terminal& terminal, const std::string& drive) {
  winsize size{25, 80, 0, 0};
  int master = -1;
  const auto start = Clock::now();
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    ::setenv("TERM", terminal.term, 1);
    ::unsetenv("COLORTERM");
    ::execl(QUENDREL_BINARY, QUENDREL_BINARY, "--audio", "null", "--drive", drive.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::string seen;
  bool answered = false;
  double milliseconds = -1;
  const auto give_up = start + std::chrono::seconds(5);
  while (Clock::now() < give_up) {
    pollfd fd{master, POLLIN, 0};
    if (::poll(&fd, 1, 100) <= 0) continue;
    char buffer[8192];
    const ssize_t count = ::read(master, buffer, sizeof buffer);
    if (count <= 0) break;
    seen.append(buffer, static_cast<std::size_t>(count));
    if (terminal.answers && !answered && seen.find("\x1b[c") != std::string::npos) {
      const std::string answers = XtermAnswers();
      answered = ::write(master, answers.data(), answers.size()) > 0;
    }
    if (seen.find(terminal.first_frame) != std::string::npos) {
      milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      break;
    }
  }
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(master);
  return milliseconds;
}

}  // namespace

int main() {
  const TestDrive drive("bench-start");
  const Terminal terminals[] = {
      {"answering_xterm", "xterm-256color", true, "\x1b[?1049h"},
      {"silent_terminal", "xterm-256color", false, "\x1b[?1049h"},
      {"linux_console", "linux", false, "\x1b[2J"},
  };
  int status = 0;
  for (const Terminal& terminal : terminals) {
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
      const double time = StartToFirstFrame(terminal, drive.Root());
      if (time < 0) break;
      times.push_back(time);
    }
    if (times.size() < kRuns) {
      std::printf("start_to_first_frame_%s: failed (no first frame)\n", terminal.name);
      status = 1;
      continue;
    }
    std::sort(times.begin(), times.end());
    std::printf("start_to_first_frame_%s_ms: median %.1f, max %.1f (budget 100)\n", terminal.name,
                times[times.size() / 2], times.back());
  }
  return status;
}
