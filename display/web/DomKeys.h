// A browser's key-down events to what a PC keyboard puts into the BIOS buffer: the web page's
// counterpart of the window's SDL key map, on the same PC key codes (PcKeys.h).
//
// A DOM key-down carries the key's place on the keyboard (`code`, named after the US key there:
// "KeyA", "ArrowUp", "Numpad7") and what it types on the user's own layout (`key`: "a", "é",
// "Home", "Dead"). The cursor, editing and function keys, Tab, Enter, Backspace and Escape come
// from `code`, each with Shift, Ctrl and Alt as a PC gives them; a character key types its `key`
// in code page 437 (dead keys and AltGr are the layout's business, so a German or French
// keyboard types its own letters); Ctrl and Alt with a character key follow the US key at that
// place, except that a letter of the user's layout counts, so that Alt-X is the key marked X.
// The keypad types what `key` says, which already follows Num Lock and Shift.
#pragma once

#include <string_view>

#include "platform/host/HostPort.h"

struct DomKeyDown {
  std::string_view code;  // KeyboardEvent.code
  std::string_view key;   // KeyboardEvent.key
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool alt_graph = false;  // getModifierState("AltGraph"): AltGr types, it is no Ctrl or Alt
};

struct WebKey {
  enum class Kind {
    Nothing,  // the PC gives nothing for it (a modifier alone, a dead key, Alt with a keypad key)
    Key,      // `key`
    Break,    // Ctrl-C or Ctrl-Break
  };
  Kind kind = Kind::Nothing;
  PcKey key;
  bool operator==(const WebKey& other) const {
    return kind == other.kind && key.character == other.key.character && key.scan == other.key.scan;
  }
};

WebKey KeyForDomKeyDown(const DomKeyDown& event);
