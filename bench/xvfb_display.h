// For the window benchmarks: an X server of their own (Xvfb, on the display number it picks
// itself), and a look at a top-level window's pixels through Xlib.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace bench_x {

class Xvfb {
 public:
  // A 1920 x 1080 screen: the window opens at twice the VGA picture, as on a common desktop.
  Xvfb() {
    int number_pipe[2];
    if (pipe(number_pipe) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(number_pipe[0]);
      const int null_device = open("/dev/null", O_RDWR);
      dup2(null_device, STDOUT_FILENO);
      dup2(null_device, STDERR_FILENO);
      const std::string fd = std::to_string(number_pipe[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(number_pipe[1]);
    pollfd readable{number_pipe[0], POLLIN, 0};
    char number[16] = {};
    if (poll(&readable, 1, 10'000) > 0 && read(number_pipe[0], number, sizeof number - 1) > 0) {
      display_ = ":" + std::string(number, std::strcspn(number, "\n"));
    }
    close(number_pipe[0]);
    if (!display_.empty()) connection_ = XOpenDisplay(display_.c_str());
    // A window that is not mapped yet cannot be read: Xlib's default would end the process.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }

  ~Xvfb() {
    if (connection_ != nullptr) XCloseDisplay(connection_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  bool Running() const { return connection_ != nullptr; }
  const std::string& Name() const { return display_; }  // for DISPLAY
  pid_t Pid() const { return pid_; }

  // Whether the top-level window named `title` has a pixel of `rgb` in the band of rows
  // [top, bottom) of its height, given as fractions.
  bool WindowShows(const char* title, uint32_t rgb, double top, double bottom) {
    const std::optional<Window> window = FindWindow(title);
    if (!window) return false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(connection_, *window, &attributes)) return false;
    const int y = static_cast<int>(attributes.height * top);
    const int height = static_cast<int>(attributes.height * bottom) - y;
    XImage* image =
        XGetImage(connection_, *window, 0, y, attributes.width, height, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    bool found = false;
    for (int row = 0; row < height && !found; ++row) {
      for (int column = 0; column < attributes.width && !found; ++column) {
        found = (XGetPixel(image, column, row) & 0xFFFFFF) == rgb;
      }
    }
    XDestroyImage(image);
    return found;
  }

 private:
  std::optional<Window> FindWindow(const char* title) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(connection_, DefaultRootWindow(connection_), &root, &parent, &children,
                    &count)) {
      return std::nullopt;
    }
    std::optional<Window> found;
    for (unsigned i = 0; i < count && !found; ++i) {
      char* name = nullptr;
      if (XFetchName(connection_, children[i], &name) && name != nullptr) {
        if (std::strcmp(name, title) == 0) found = children[i];
        XFree(name);
      }
    }
    if (children != nullptr) XFree(children);
    return found;
  }

  pid_t pid_ = -1;
  std::string display_;
  Display* connection_ = nullptr;
};

}  // namespace bench_x
