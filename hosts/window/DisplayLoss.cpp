#include "hosts/window/DisplayLoss.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "platform/host/VisibleText.h"

namespace {

std::atomic<bool> g_display_lost{false};

// Called by Xlib when the connection breaks; told once, however many calls meet it.
int TellDisplayLost(Display* display) {
  if (g_display_lost.exchange(true)) return 0;
  const std::string name = VisibleText(DisplayString(display));
  std::fprintf(stderr, "quendrel: the window's X server went away (display %s)\n", name.c_str());
  std::fflush(stderr);
  return 0;
}

// In place of Xlib's exit(1): the connection stays marked broken, and every later call on it
// returns at once.
void KeepRunning(Display*, void*) {}

}  // namespace

void WatchForDisplayLoss(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  XSetIOErrorHandler(TellDisplayLost);
  XSetIOErrorExitHandler(info.info.x11.display, KeepRunning, nullptr);
}

bool DisplayLost() { return g_display_lost.load(); }
