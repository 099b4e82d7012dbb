// The X server going away under the window (the desktop session ends, the server is killed).
// Xlib's own answer is to print its message and end the process with exit code 1; instead the
// loss is told in one line on standard error and becomes a flag, which the window host turns
// into the end a lost terminal gives: a hang-up (SIGHUP) that the program unwinds from.
#pragma once

#include <SDL.h>

// Catches the loss of any X server connection from now on: called before SDL opens its own,
// so that a server gone while the window is still being made up is no exit(1) of Xlib's.
void CatchDisplayLoss();

// Watches the display of `window`, when SDL draws it through X11; other drivers keep theirs.
void WatchForDisplayLoss(SDL_Window* window);

// The file descriptor of the watched X server connection, or -1 when SDL draws through
// another driver.
int WatchedConnection();

// Reads what the watched server sent into Xlib's queue, where SDL's event pump takes it from,
// and tells whether the display is still there. SDL must not pump events after a read that
// met the end of the connection: it would handle the events read with it, and asks the server
// for the keyboard's state on some of them (a focus change), whose missing answer crashes it.
// Without a watched display only the second half.
bool ReadDisplayInput();

// Whether the display was lost: from then on nothing may be asked of it.
bool DisplayLost();

// The window is given up after its display was lost: standard error, kept from Xlib's words
// while the broken connection was drained, is the process's own again.
void GiveUpLostDisplay();
