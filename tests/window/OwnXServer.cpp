/*
 * Runs Xvfb as a child process, learns through a pipe which display number it took, and keeps its
 * pid for killing it later. The constructor blocks until the number arrives, the child gives up or
 * ten seconds pass. WaitForWindow() then connects as an ordinary client under that name and polls
 * the root's children for a title.
 */
#include "window/OwnXServer.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

OwnXServer::OwnXServer() {
  int number_pipe[2];
  if (pipe(number_pipe) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(number_pipe[0]);
    const int null_device = open("/dev/null", O_RDWR);
    dup2(null_device, STDOUT_FILENO);
    dup2(null_device, STDERR_FILENO);
    const std::string fd = std::to_string(number_pipe[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    // Reached when Xvfb could not be run. _exit() ends the forked copy without the test program's
    // exit handlers or a second flush of its buffered output.
    _exit(127);
  }
  // The parent must drop its write end: then a child that dies closes the last one, poll() wakes,
  // read() gives 0 and the name stays empty without the full wait.
  close(number_pipe[1]);
  pollfd readable{number_pipe[0], POLLIN, 0};
  char number[16] = {};
  if (poll(&readable, 1, 10'000) > 0 && read(number_pipe[0], number, sizeof number - 1) > 0) {
    // The server writes its number and a newline, so "99\n" becomes ":99".
    name_ = ":" + std::string(number, std::strcspn(number, "\n"));
  }
  close(number_pipe[0]);
}

OwnXServer::~OwnXServer() { Stop(); }

bool OwnXServer::WaitForWindow(const char* title) const {
  Display* display = XOpenDisplay(name_.c_str());
  if (display == nullptr) return false;
  bool found = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!found && std::chrono::steady_clock::now() < until) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    for (unsigned i = 0; i < count && !found; ++i) {
      char* name = nullptr;
      if (XFetchName(display, children[i], &name) && name != nullptr) {
        found = std::strcmp(name, title) == 0;
        XFree(name);
      }
    }
    // Xlib allocates a new list for each query, so it is freed in every round; a root without
    // children gives null.
    if (children != nullptr) XFree(children);
    if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  XCloseDisplay(display);
  return found;
}

void OwnXServer::Stop() {
  // Makes a second call harmless, and keeps kill() from a pid of 0 or -1, which would signal a
  // whole group of processes.
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  // Reaps the child, so that the server is really gone when this returns and leaves no zombie.
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}
