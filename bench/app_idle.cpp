// The whole program in a pseudo-terminal, as a user runs it: how long until the first frame of
// the intro, and what the command loop costs while it waits for a key with the scroller moving
// (CPU per wall second and peak memory of the process), silent and with the sound device open
// on a PulseAudio null sink (the device streams silence while nothing plays). Beside it, in
// the same terminal and the same run, the floor: a program that does nothing but move a
// scroller line 20 times a second, as the main screen's does (the budget is 1.5 times its
// cost). And the same program in a window (--display window) on an X server of the
// benchmark's own (Xvfb), with the X server's own CPU for drawing what the window sends; and,
// for what a user of the terminal display pays, the program in xterm on such a server, with
// xterm's and the X server's CPU.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "process_usage.h"
#include "pulse_server.h"
#include "support/TestDrive.h"
#include "xvfb_display.h"

namespace {

using Clock = std::chrono::steady_clock;

struct IdleFigures {
  bool reached_main_screen = false;
  double first_frame_ms = -1;
  double message_s = -1;  // from one scroller message's start at column 1 to the next one's
  double cpu_percent = 0;
  long peak_kb = 0;
};

struct Child {
  pid_t pid = -1;
  int fd = -1;
};

constexpr int kMeasuredSeconds = 10;

// The floor: the scroller's row rewritten every 50 ms, the text moved on by a character, and
// the keyboard watched in between, as any program that shows a moving line and waits for a
// key must do. Nothing else.
[[noreturn]] void ScrollLikeTheMainScreen() {
  const std::string text =
      " Q U E N D R E L  Ver 1.0   This Program Is For Playing Voice Files Through The Sound "
      "Card       ";
  timespec next{};
  clock_gettime(CLOCK_MONOTONIC, &next);
  for (std::size_t step = 0;; ++step) {
    next.tv_nsec += 50'000'000;
    if (next.tv_nsec >= 1'000'000'000) {
      next.tv_nsec -= 1'000'000'000;
      ++next.tv_sec;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long wait_ms =
        (next.tv_sec - now.tv_sec) * 1000 + (next.tv_nsec - now.tv_nsec) / 1'000'000;
    pollfd keyboard{STDIN_FILENO, POLLIN, 0};
    if (poll(&keyboard, 1, static_cast<int>(std::max(0L, wait_ms))) > 0) {
      char typed[64];
      if (read(STDIN_FILENO, typed, sizeof typed) <= 0) _exit(0);
    }
    std::string row = "\x1b[22;2H";
    for (int column = 0; column < 78; ++column) row += text[(step + column) % text.size()];
    if (write(STDOUT_FILENO, row.data(), row.size()) < 0) _exit(0);
  }
}

Child SpawnFloor() {
  struct winsize size = {25, 80, 0, 0};
  Child child;
  child.pid = forkpty(&child.fd, nullptr, nullptr, &size);
  if (child.pid == 0) ScrollLikeTheMainScreen();
  return child;
}

Child Spawn(const std::string& drive, const char* audio) {
  struct winsize size = {25, 80, 0, 0};
  Child child;
  child.pid = forkpty(&child.fd, nullptr, nullptr, &size);
  if (child.pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    execl(QUENDREL_BINARY, QUENDREL_BINARY, "--audio", audio, "--drive", drive.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

// What the child wrote before its first frame: the terminal's questions come first, the frame
// with the switch to the alternate screen.
std::string output_before_frame;
constexpr std::string_view kFirstFrameStarts = "\x1b[?1049h";

// Reads what the child wrote into the terminal; false once `until` has passed.
bool Pump(const Child& child, VTerm* term, Clock::time_point until) {
  pollfd fds{child.fd, POLLIN, 0};
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
  if (left <= 0) return false;
  if (poll(&fds, 1, static_cast<int>(left)) > 0) {
    char buffer[65536];
    ssize_t got = read(child.fd, buffer, sizeof buffer);
    if (got > 0) {
      vterm_input_write(term, buffer, static_cast<size_t>(got));
      if (output_before_frame.find(kFirstFrameStarts) == std::string::npos) {
        output_before_frame.append(buffer, static_cast<std::size_t>(got));
      }
    }
  }
  return true;
}

std::string ScreenRow(VTerm* term, int row) {
  VTermScreen* screen = vterm_obtain_screen(term);
  std::string text;
  for (int column = 0; column < 80; ++column) {
    VTermScreenCell cell;
    vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
    text.push_back(cell.chars[0] > 0 && cell.chars[0] < 128 ? static_cast<char>(cell.chars[0])
                                                            : ' ');
  }
  return text;
}

IdleFigures MeasureIdle(const char* audio) {
  const TestDrive drive("bench-idle");
  IdleFigures figures;
  VTerm* term = vterm_new(25, 80);
  vterm_set_utf8(term, 1);
  vterm_screen_reset(vterm_obtain_screen(term), 1);
  output_before_frame.clear();

  auto start = Clock::now();
  Child child = Spawn(drive.Root(), audio);
  auto deadline = start + std::chrono::seconds(30);
  while (!figures.reached_main_screen && Pump(child, term, deadline)) {
    if (figures.first_frame_ms < 0 &&
        output_before_frame.find(kFirstFrameStarts) != std::string::npos) {
      figures.first_frame_ms =
          std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    figures.reached_main_screen = ScreenRow(term, 23).rfind("Sound Blaster Mode", 0) == 0;
  }
  if (figures.reached_main_screen) {
    double cpu_before = bench_usage::RunSecondsOf(child.pid);
    auto window_start = Clock::now();
    auto window_end = window_start + std::chrono::seconds(kMeasuredSeconds);
    // The first two messages start at column 1 of row 22 about 4 and 8 seconds in.
    std::optional<Clock::time_point> first_message, second_message;
    while (Pump(child, term, window_end)) {
      const std::string scroller = ScreenRow(term, 21);
      if (!first_message && scroller.starts_with(" Q U E N D R E L  Ver")) {
        first_message = Clock::now();
      }
      if (!second_message && scroller.starts_with(" This Program Is For")) {
        second_message = Clock::now();
      }
    }
    if (first_message && second_message) {
      figures.message_s = std::chrono::duration<double>(*second_message - *first_message).count();
    }
    double wall = std::chrono::duration<double>(Clock::now() - window_start).count();
    figures.cpu_percent = 100.0 * (bench_usage::RunSecondsOf(child.pid) - cpu_before) / wall;
    figures.peak_kb = bench_usage::PeakKilobytesOf(child.pid);
  }
  kill(child.pid, SIGTERM);
  int status = 0;
  waitpid(child.pid, &status, 0);
  close(child.fd);
  vterm_free(term);
  return figures;
}

// The floor's CPU per wall second over the same time, read and shown by the same terminal.
double MeasureFloor() {
  VTerm* term = vterm_new(25, 80);
  vterm_set_utf8(term, 1);
  vterm_screen_reset(vterm_obtain_screen(term), 1);
  const Child child = SpawnFloor();
  Pump(child, term, Clock::now() + std::chrono::milliseconds(200));  // started
  const double cpu_before = bench_usage::RunSecondsOf(child.pid);
  const auto window_start = Clock::now();
  while (Pump(child, term, window_start + std::chrono::seconds(kMeasuredSeconds))) {
  }
  const double wall = std::chrono::duration<double>(Clock::now() - window_start).count();
  const double percent = 100.0 * (bench_usage::RunSecondsOf(child.pid) - cpu_before) / wall;
  kill(child.pid, SIGTERM);
  waitpid(child.pid, nullptr, 0);
  close(child.fd);
  vterm_free(term);
  return percent;
}

struct WindowFigures {
  bool reached_main_screen = false;
  double cpu_percent = 0;
  double x_server_cpu_percent = 0;
  long peak_kb = 0;
};

pid_t SpawnInWindow(const std::string& drive, const std::string& display) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null_device = open("/dev/null", O_RDWR);
    dup2(null_device, STDIN_FILENO);
    dup2(null_device, STDOUT_FILENO);
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    execl(QUENDREL_BINARY, QUENDREL_BINARY, "--display", "window", "--audio", "null", "--drive",
          drive.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// The main screen's "Sound Blaster Mode" on row 24 is the VGA's red, which nothing shows there
// before.
bool ShowsMainScreen(bench_x::Xvfb& x) {
  return x.WindowShows("Quendrel", 0xAA0000, 23.0 / 25, 24.0 / 25);
}

WindowFigures MeasureWindowIdle(bench_x::Xvfb& x) {
  const TestDrive drive("bench-window");
  WindowFigures figures;
  const pid_t pid = SpawnInWindow(drive.Root(), x.Name());
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (!figures.reached_main_screen && Clock::now() < deadline) {
    figures.reached_main_screen = ShowsMainScreen(x);
    if (!figures.reached_main_screen) usleep(50'000);
  }
  if (figures.reached_main_screen) {
    const double cpu_before = bench_usage::RunSecondsOf(pid);
    const double server_before = bench_usage::RunSecondsOf(x.Pid());
    const auto window_start = Clock::now();
    sleep(kMeasuredSeconds);
    const double wall = std::chrono::duration<double>(Clock::now() - window_start).count();
    figures.cpu_percent = 100.0 * (bench_usage::RunSecondsOf(pid) - cpu_before) / wall;
    figures.x_server_cpu_percent =
        100.0 * (bench_usage::RunSecondsOf(x.Pid()) - server_before) / wall;
    figures.peak_kb = bench_usage::PeakKilobytesOf(pid);
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  return figures;
}

// The terminal display as a user of it pays: the same program in a real terminal emulator
// (xterm) on the same X server, with the emulator's and the X server's CPU counted. The
// emulator's red is the VGA's, so that the main screen is found as in the window.
struct XtermFigures {
  bool reached_main_screen = false;
  double program_cpu_percent = 0;
  double xterm_cpu_percent = 0;
  double x_server_cpu_percent = 0;
};

pid_t SpawnInXterm(const std::string& drive, const std::string& display) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null_device = open("/dev/null", O_RDWR);
    dup2(null_device, STDIN_FILENO);
    dup2(null_device, STDOUT_FILENO);
    dup2(null_device, STDERR_FILENO);
    setenv("DISPLAY", display.c_str(), 1);
    execlp("xterm", "xterm", "-T", "Quendrel", "-geometry", "80x25", "-tn", "xterm-256color",
           "-xrm", "XTerm*allowTitleOps: false", "-xrm", "XTerm*color1: #AA0000", "-e",
           QUENDREL_BINARY, "--audio", "null", "--drive", drive.c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// The program xterm runs: its one child.
pid_t ChildOf(pid_t parent) {
  std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) +
                         "/children");
  pid_t child = -1;
  children >> child;
  return child;
}

XtermFigures MeasureXtermIdle(bench_x::Xvfb& x) {
  const TestDrive drive("bench-xterm");
  XtermFigures figures;
  const pid_t xterm = SpawnInXterm(drive.Root(), x.Name());
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (!figures.reached_main_screen && Clock::now() < deadline) {
    figures.reached_main_screen = ShowsMainScreen(x);
    if (!figures.reached_main_screen) usleep(50'000);
  }
  const pid_t program = ChildOf(xterm);
  if (figures.reached_main_screen && program > 0) {
    const double program_before = bench_usage::RunSecondsOf(program);
    const double xterm_before = bench_usage::RunSecondsOf(xterm);
    const double server_before = bench_usage::RunSecondsOf(x.Pid());
    const auto window_start = Clock::now();
    sleep(kMeasuredSeconds);
    const double wall = std::chrono::duration<double>(Clock::now() - window_start).count();
    figures.program_cpu_percent =
        100.0 * (bench_usage::RunSecondsOf(program) - program_before) / wall;
    figures.xterm_cpu_percent = 100.0 * (bench_usage::RunSecondsOf(xterm) - xterm_before) / wall;
    figures.x_server_cpu_percent =
        100.0 * (bench_usage::RunSecondsOf(x.Pid()) - server_before) / wall;
  } else {
    figures.reached_main_screen = false;
  }
  kill(xterm, SIGTERM);
  waitpid(xterm, nullptr, 0);
  return figures;
}

// Returns the terminal display's CPU with xterm and the X server, or -1 when it failed.
double ReportXtermIdle() {
  bench_x::Xvfb x;
  if (!x.Running()) {
    std::printf("terminal_in_xterm_main_loop: failed (no Xvfb)\n");
    return -1;
  }
  const XtermFigures xterm = MeasureXtermIdle(x);
  if (!xterm.reached_main_screen) {
    std::printf("terminal_in_xterm_main_loop: failed (the main screen never appeared in xterm)\n");
    return -1;
  }
  std::printf("terminal_in_xterm_program_cpu_percent_of_a_core: %.2f\n", xterm.program_cpu_percent);
  std::printf("terminal_in_xterm_xterm_cpu_percent_of_a_core: %.2f\n", xterm.xterm_cpu_percent);
  std::printf("terminal_in_xterm_x_server_cpu_percent_of_a_core: %.2f\n",
              xterm.x_server_cpu_percent);
  const double all =
      xterm.program_cpu_percent + xterm.xterm_cpu_percent + xterm.x_server_cpu_percent;
  std::printf("terminal_in_xterm_with_x_server_cpu_percent_of_a_core: %.2f\n", all);
  return all;
}

// The window beside the terminal: the same program, the same screen, the same ten seconds.
void ReportWindowIdle(double terminal_cpu_percent, double xterm_cpu_percent) {
  bench_x::Xvfb x;
  if (!x.Running()) {
    std::printf("window_main_loop: failed (no Xvfb)\n");
    return;
  }
  const WindowFigures window = MeasureWindowIdle(x);
  if (!window.reached_main_screen) {
    std::printf("window_main_loop: failed (the main screen never appeared in the window)\n");
    return;
  }
  std::printf("window_main_loop_cpu_percent_of_a_core: %.2f\n", window.cpu_percent);
  std::printf("window_x_server_cpu_percent_of_a_core: %.2f\n", window.x_server_cpu_percent);
  const double both = window.cpu_percent + window.x_server_cpu_percent;
  std::printf("window_with_x_server_over_terminal: %.2f (budget 1.00: %s)\n",
              both / terminal_cpu_percent, both <= terminal_cpu_percent ? "within" : "over");
  if (xterm_cpu_percent > 0) {
    std::printf("window_with_x_server_over_terminal_in_xterm_with_x_server: %.2f\n",
                both / xterm_cpu_percent);
  }
  std::printf("window_peak_memory_kb: %ld\n", window.peak_kb);
}

}  // namespace

int main() {
  IdleFigures silent = MeasureIdle("null");
  if (!silent.reached_main_screen) {
    std::printf("app_idle: the main screen never appeared\n");
    return 1;
  }
  std::printf("start_to_first_intro_frame_ms_terminal_answering_nothing: %.1f\n",
              silent.first_frame_ms);
  // 81 ticks of 50 ms, and nine idle passes of a millisecond or so between two messages.
  if (silent.message_s > 0) {
    std::printf("scroller_message_s: %.3f (goal about 4.05)\n", silent.message_s);
  } else {
    std::printf("scroller_message_s: failed (two messages not seen in 10 s)\n");
  }
  std::printf("main_loop_cpu_percent_of_a_core: %.3f\n", silent.cpu_percent);
  const double floor = MeasureFloor();
  std::printf("floor_scroller_only_cpu_percent_of_a_core: %.3f\n", floor);
  if (floor > 0) {
    const double ratio = silent.cpu_percent / floor;
    std::printf("main_loop_over_floor: %.2f (budget 1.50: %s)\n", ratio,
                ratio <= 1.5 ? "within" : "over");
  } else {
    std::printf("main_loop_over_floor: failed (the floor did not run)\n");
  }
  std::printf("peak_memory_kb: %ld\n", silent.peak_kb);
  ReportWindowIdle(silent.cpu_percent, ReportXtermIdle());

  bench_audio::PulseServer server;
  bench_audio::MonitorRecorder recorder;
  std::string problem = server.Problem();
  if (!server.Running() || !recorder.Start(problem)) {
    std::printf("main_loop_with_sound_device: failed (%s)\n", problem.c_str());
    return 1;
  }
  setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
  IdleFigures sounding = MeasureIdle("sdl");
  std::printf("main_loop_cpu_percent_of_a_core_with_sound_device: %.2f\n", sounding.cpu_percent);
  std::printf("peak_memory_kb_with_sound_device: %ld\n", sounding.peak_kb);
  return 0;
}
