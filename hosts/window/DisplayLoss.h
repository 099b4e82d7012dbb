// The X server going away under the window (the desktop session ends, the server is killed).
// Xlib's own answer is to print its message and end the process with exit code 1; instead the
// loss is told in one line on standard error and becomes a flag, which the window host turns
// into the end a lost terminal gives: a hang-up (SIGHUP) that the program unwinds from.
#pragma once

#include <SDL.h>

// Watches the display of `window`, when SDL draws it through X11; other drivers keep theirs.
void WatchForDisplayLoss(SDL_Window* window);

// The file descriptor of the X server's connection that `window` is drawn through, or -1 when
// SDL draws it through another driver.
int XConnectionOf(SDL_Window* window);

// Whether the display was lost: from then on nothing may be asked of it.
bool DisplayLost();

// The window is given up after its display was lost: standard error, kept from Xlib's words
// while the broken connection was drained, is the process's own again.
void GiveUpLostDisplay();
