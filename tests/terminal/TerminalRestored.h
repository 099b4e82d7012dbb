// What every ending of a program in a pty must leave: the terminal as the user had it.
#pragma once

#include <gtest/gtest.h>

#include "PtyTerminal.h"

inline void ExpectTerminalRestored(const PtyTerminal& pty) {
  EXPECT_TRUE(SameModes(pty.ModesNow(), pty.InitialModes())) << "termios as before";
  EXPECT_FALSE(pty.Screen().AlternateScreen()) << "normal screen buffer";
  EXPECT_TRUE(pty.Screen().CursorVisible()) << "cursor visible";
  EXPECT_FALSE(pty.Screen().AnyMouseReporting()) << "mouse reporting off";
  EXPECT_FALSE(pty.Screen().PrivateMode(2004)) << "bracketed paste off";
  EXPECT_TRUE(pty.Screen().PrivateMode(7, true)) << "autowrap on";
  EXPECT_TRUE(pty.Screen().PaletteIsDefault()) << "the terminal's own palette";
}
