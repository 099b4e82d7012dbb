// SDL's keyboard events to what a PC keyboard puts into the BIOS buffer.
//
// Key-down events give every key a terminal cannot send on its own: the cursor and editing
// keys, F1-F12, Tab, Enter, Backspace and Escape, each with Shift, Ctrl and Alt as a PC gives
// them, and every Ctrl and Alt combination of the character keys. The characters themselves
// come from SDL_TEXTINPUT, typed on the user's own layout (dead keys and AltGr included) and
// turned into code page 437, as the terminal display does with what the terminal sends: so a
// German or French keyboard types its own letters, as it did under a DOS keyboard driver.
//
// Which combinations a key has follows its place on a US keyboard, as the PC's scan codes do;
// for Ctrl and Alt with a letter the letter on the user's layout counts, so that Alt-X is the
// key marked X. The left Alt key is Alt; the right one is AltGr, which types characters.
#pragma once

#include <SDL_keyboard.h>

#include <string_view>
#include <vector>

#include "platform/host/HostPort.h"

struct WindowKey {
  enum class Kind {
    Nothing,  // the PC gives nothing for it (a modifier alone, Pause, Alt with a keypad key)
    Key,      // `key`
    Text,     // a character key: its character comes with the SDL_TEXTINPUT event that follows
    Break,    // Ctrl-C or Ctrl-Break
  };
  Kind kind = Kind::Nothing;
  PcKey key;
  bool operator==(const WindowKey& other) const {
    return kind == other.kind && key.character == other.key.character && key.scan == other.key.scan;
  }
};

// What the PC gives for a key pressed (or repeated) in the window. The window takes the text of
// an SDL_TEXTINPUT event only when the key-down before it gave Kind::Text, so that the text SDL
// may still send for Alt with a letter, or for a keypad digit given here, is not typed twice.
WindowKey KeyForKeyDown(const SDL_Keysym& keysym);

// The PC keys of the characters in the UTF-8 text of an SDL_TEXTINPUT event: each in code page
// 437 with the scan code of the US key that types it. Characters the code page lacks give
// nothing.
std::vector<PcKey> KeysForText(std::string_view utf8);
