#include "hosts/window/DisplayLoss.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/host/VisibleText.h"

namespace {

std::atomic<bool> g_display_lost{false};
int g_kept_stderr = -1;  // standard error while Xlib's own words about the loss are kept out

// In place of Xlib's exit(1): the connection stays marked broken, and every later call on it
// returns at once.
void KeepRunning(Display*, void*) {}

// After the loss Xlib still drains what it had read of the broken connection, and says so on
// standard error ("ignoring invalid extension event"): those words go nowhere until the window
// is given up.
void KeepXlibQuiet() {
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return;
  g_kept_stderr = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (g_kept_stderr >= 0) ::dup2(null, STDERR_FILENO);
  ::close(null);
}

// Called by Xlib when a connection breaks; told once, however many calls meet it. SDL may hold
// connections of its own besides the window's: each is kept from Xlib's exit(1) here, before
// Xlib looks for its exit handler.
int TellDisplayLost(Display* display) {
  XSetIOErrorExitHandler(display, KeepRunning, nullptr);
  if (g_display_lost.exchange(true)) return 0;
  const std::string name = VisibleText(DisplayString(display));
  std::fprintf(stderr, "quendrel: the window's X server went away (display %s)\n", name.c_str());
  std::fflush(stderr);
  KeepXlibQuiet();
  return 0;
}

}  // namespace

void WatchForDisplayLoss(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  XSetIOErrorHandler(TellDisplayLost);
  XSetIOErrorExitHandler(info.info.x11.display, KeepRunning, nullptr);
}

int XConnectionOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return -1;
  return ConnectionNumber(info.info.x11.display);
}

bool DisplayLost() { return g_display_lost.load(); }

void GiveUpLostDisplay() {
  if (g_kept_stderr < 0) return;
  std::fflush(stderr);
  ::dup2(g_kept_stderr, STDERR_FILENO);
  ::close(g_kept_stderr);
  g_kept_stderr = -1;
}
