// The whole program in a pseudo-terminal, as a user runs it: how long until the first frame of
// the intro, and what the command loop costs while it waits for a key with the scroller moving
// (CPU per wall second and peak memory of the process).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

struct Child {
  pid_t pid = -1;
  int fd = -1;
};

Child Spawn(const std::string& drive) {
  struct winsize size = {25, 80, 0, 0};
  Child child;
  child.pid = forkpty(&child.fd, nullptr, nullptr, &size);
  if (child.pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    execl(QUENDREL_BINARY, QUENDREL_BINARY, "--audio", "null", "--drive", drive.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

std::size_t bytes_seen = 0;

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
      bytes_seen += static_cast<std::size_t>(got);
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
    text.push_back(cell.chars[0] > 0 && cell.chars[0] < 128 ? static_cast<char>(cell.chars[0]) : ' ');
  }
  return text;
}

double CpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string content((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(content.substr(content.rfind(')') + 2));
  std::string field;
  unsigned long user = 0, system = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 14) user = std::stoul(field);
    if (index == 15) {
      system = std::stoul(field);
      break;
    }
  }
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long PeakKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

}  // namespace

int main() {
  char drive[] = "/tmp/quendrel-bench-XXXXXX";
  if (!mkdtemp(drive)) return 1;
  VTerm* term = vterm_new(25, 80);
  vterm_set_utf8(term, 1);
  vterm_screen_reset(vterm_obtain_screen(term), 1);

  auto start = Clock::now();
  Child child = Spawn(drive);
  auto deadline = start + std::chrono::seconds(30);
  double first_frame_ms = -1;
  bool main_screen = false;
  while (!main_screen && Pump(child, term, deadline)) {
    // The terminal hears nothing from the program until its first frame.
    if (first_frame_ms < 0 && bytes_seen > 0) {
      first_frame_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    main_screen = ScreenRow(term, 23).rfind("Sound Blaster Mode", 0) == 0;
  }
  if (!main_screen) {
    std::printf("app_idle: the main screen never appeared\n");
    kill(child.pid, SIGKILL);
    return 1;
  }
  double cpu_before = CpuSeconds(child.pid);
  auto window_start = Clock::now();
  auto window_end = window_start + std::chrono::seconds(10);
  while (Pump(child, term, window_end)) {
  }
  double wall = std::chrono::duration<double>(Clock::now() - window_start).count();
  double cpu = CpuSeconds(child.pid) - cpu_before;
  long peak = PeakKilobytes(child.pid);

  std::printf("start_to_first_intro_frame_ms: %.1f\n", first_frame_ms);
  std::printf("main_loop_cpu_percent_of_a_core: %.2f\n", 100.0 * cpu / wall);
  std::printf("peak_memory_kb: %ld\n", peak);

  write(child.fd, "\x1b", 1);
  int status = 0;
  kill(child.pid, SIGTERM);
  waitpid(child.pid, &status, 0);
  vterm_free(term);
  rmdir(drive);
  return 0;
}
