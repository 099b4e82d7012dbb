/*
 * Runs a program in a forked child and collects both of its outputs, then how it ended, into one
 * CliResult. Two pipes carry the outputs; the parent closes its own write ends, since a pipe
 * reports its end only when no writer is left. Both are drained in the same loop, so a child that
 * fills one pipe never blocks while the parent waits on the other. The child is reaped after the
 * reading.
 */
#include "cli/CliRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace {

constexpr auto kPatience = std::chrono::seconds(60);

void ReadInto(int fd, std::string& text, bool& open) {
  char buffer[4096];
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  if (got > 0) {
    text.append(buffer, static_cast<std::size_t>(got));
  } else if (got == 0 || errno != EINTR) {
    open = false;
  }
}

}  // namespace

CliResult RunCli(const std::vector<std::string>& arguments, const std::string& directory,
                 const std::string& binary, const std::function<void()>& in_child) {
  int out_pipe[2], err_pipe[2];
  CliResult result;
  if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) return result;
  const pid_t child = ::fork();
  if (child == 0) {
    const int null_input = ::open("/dev/null", O_RDONLY);
    ::dup2(null_input, STDIN_FILENO);
    ::dup2(out_pipe[1], STDOUT_FILENO);
    ::dup2(err_pipe[1], STDERR_FILENO);
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    // _exit skips the exit handlers and stdio buffers inherited from the test process.
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) ::_exit(120);
    if (in_child) in_child();
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  bool out_open = true, err_open = true;
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while ((out_open || err_open) && std::chrono::steady_clock::now() < deadline) {
    // poll passes over a negative descriptor, so a finished pipe no longer wakes the loop.
    pollfd fds[2] = {{out_open ? out_pipe[0] : -1, POLLIN, 0},
                     {err_open ? err_pipe[0] : -1, POLLIN, 0}};
    if (::poll(fds, 2, 100) <= 0) continue;
    if (fds[0].revents != 0) ReadInto(out_pipe[0], result.out, out_open);
    if (fds[1].revents != 0) ReadInto(err_pipe[0], result.err, err_open);
  }
  if (out_open || err_open) ::kill(child, SIGKILL);
  ::close(out_pipe[0]);
  ::close(err_pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A run killed at the deadline gives exited false, exit_code -1 and signal 9.
  result.exited = WIFEXITED(status);
  result.exit_code = result.exited ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return result;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    // Without a last newline, npos - start still exceeds what remains, and substr stops at the
    // end.
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}
