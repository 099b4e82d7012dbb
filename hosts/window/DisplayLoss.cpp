#include "hosts/window/DisplayLoss.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/host/Signals.h"
#include "platform/host/VisibleText.h"

namespace {

std::atomic<bool> g_display_lost{false};
Display* g_watched = nullptr;  // the window's connection, once it has a window
int g_kept_stderr = -1;        // standard error while Xlib's own words about the loss are kept out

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

// Called by Xlib when a connection breaks; told once, however many calls meet it. Xlib takes
// the connection's exit handler before it calls this one: only the window's connection, watched
// beforehand, returns to the program, which ends as a hang-up. Any other (the window's while
// the window is still being opened, or SDL's second connection) would meet Xlib's exit(1) next,
// so the process ends here by the hang-up itself.
int TellDisplayLost(Display* display) {
  XSetIOErrorExitHandler(display, KeepRunning, nullptr);
  if (!g_display_lost.exchange(true)) {
    const std::string name = VisibleText(DisplayString(display));
    std::fprintf(stderr, "quendrel: the window's X server went away (display %s)\n", name.c_str());
    std::fflush(stderr);
    if (display == g_watched) KeepXlibQuiet();
  }
  if (display != g_watched) {
    GiveUpLostDisplay();
    std::fflush(nullptr);
    EndBySignal(SIGHUP);
  }
  return 0;
}

}  // namespace

void CatchDisplayLoss() { XSetIOErrorHandler(TellDisplayLost); }

void WatchForDisplayLoss(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  g_watched = info.info.x11.display;
  XSetIOErrorExitHandler(g_watched, KeepRunning, nullptr);
}

int WatchedConnection() { return g_watched == nullptr ? -1 : ConnectionNumber(g_watched); }

bool ReadDisplayInput() {
  if (g_watched == nullptr || DisplayLost()) return !DisplayLost();
  // Xlib reads only while its queue is empty, and a round trip of SDL's (its drawing's XSync)
  // may have left events there: a connection the server has closed is told by the socket.
  pollfd connection{ConnectionNumber(g_watched), POLLIN, 0};
  if (::poll(&connection, 1, 0) == 1 && (connection.revents & (POLLHUP | POLLERR)) != 0) {
    TellDisplayLost(g_watched);
  } else {
    XEventsQueued(g_watched, QueuedAfterReading);
  }
  return !DisplayLost();
}

bool DisplayLost() { return g_display_lost.load(); }

void GiveUpLostDisplay() {
  if (g_kept_stderr < 0) return;
  std::fflush(stderr);
  ::dup2(g_kept_stderr, STDERR_FILENO);
  ::close(g_kept_stderr);
  g_kept_stderr = -1;
}
