// What a process costs, read from outside: CPU time of all its threads and its peak memory.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace bench_usage {

// User and system time of every thread of `pid` so far, in seconds (clock-tick resolution).
inline double CpuSecondsOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string content((std::istreambuf_iterator<char>(stat)),
                            std::istreambuf_iterator<char>());
  const std::size_t name_end = content.rfind(')');
  if (name_end == std::string::npos) return 0;
  std::istringstream fields(content.substr(name_end + 2));
  std::string field;
  unsigned long user = 0, system = 0;
  // Fields count from 1 with the pid; the state, the third, is the first after the name.
  for (int index = 3; fields >> field; ++index) {
    if (index == 14) user = std::stoul(field);
    if (index == 15) {
      system = std::stoul(field);
      break;
    }
  }
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The time every living thread of `pid` has run so far, in seconds, to the nanosecond (the
// scheduler's own count): an idle program's few milliseconds a second are below the clock
// tick that CpuSecondsOf counts in.
inline double RunSecondsOf(pid_t pid) {
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  unsigned long long nanoseconds = 0;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream schedstat(task.path() / "schedstat");
    unsigned long long ran = 0;
    if (schedstat >> ran) nanoseconds += ran;
  }
  return static_cast<double>(nanoseconds) / 1e9;
}

// The largest resident set `pid` has had, in kilobytes; -1 when it cannot be read.
inline long PeakKilobytesOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

struct ChildRun {
  bool started = false;
  int exit_code = -1;  // -1: a signal ended it
  double cpu_s = 0;
  long peak_kb = 0;  // the high-water mark last seen before it ended
  double wall_s = 0;
};

// Starts `argv` (found on PATH), stdin from /dev/null and its output into `log`; 0 when it
// could not be started.
inline pid_t SpawnLogged(const std::vector<std::string>& argv, const std::filesystem::path& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<char*> args;
  for (const std::string& word : argv) args.push_back(const_cast<char*>(word.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? pid : 0;
}

// Runs `argv` to its end, stdin from /dev/null and its output into `log`.
inline ChildRun RunMeasured(const std::vector<std::string>& argv,
                            const std::filesystem::path& log) {
  ChildRun run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = SpawnLogged(argv, log);
  if (pid == 0) return run;
  run.started = true;
  // Peak memory from the child's own high-water mark, read while it runs: wait4's ru_maxrss also
  // counts the memory of the process it was forked from (the benchmark's), up to its exec.
  int status = 0;
  rusage resources{};
  while (wait4(pid, &status, WNOHANG, &resources) == 0) {
    run.peak_kb = std::max(run.peak_kb, PeakKilobytesOf(pid));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  run.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.cpu_s = resources.ru_utime.tv_sec + resources.ru_utime.tv_usec / 1e6 +
              resources.ru_stime.tv_sec + resources.ru_stime.tv_usec / 1e6;
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace bench_usage
