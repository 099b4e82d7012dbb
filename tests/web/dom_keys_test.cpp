// The web page's key map: for every key the window's map knows, the same PC key from the DOM's
// key-down as from SDL's; and what only a browser reports (another layout's characters, dead
// keys, AltGr, the keypad as Num Lock left it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/web/DomKeys.h"
#include "hosts/window/WindowKeys.h"

namespace {

// A key on a US layout, as the DOM and SDL name it, and what it types without and with Shift.
struct UsKey {
  // Names the key's place on the board, whatever the user's layout prints there; key is what that
  // place types.
  const char* code;
  SDL_Scancode scancode;
  const char* key;  // KeyboardEvent.key without Shift ("" where it is a name, as for Enter)
  const char* shifted_key;
};

// Named keys such as Enter repeat their DOM name in both text columns, because the comparing test
// hands that column over as KeyboardEvent.key.
const UsKey kUsKeys[] = {
    {"KeyA", SDL_SCANCODE_A, "a", "A"},
    {"KeyC", SDL_SCANCODE_C, "c", "C"},
    {"KeyQ", SDL_SCANCODE_Q, "q", "Q"},
    {"KeyS", SDL_SCANCODE_S, "s", "S"},
    {"KeyZ", SDL_SCANCODE_Z, "z", "Z"},
    {"Digit1", SDL_SCANCODE_1, "1", "!"},
    {"Digit2", SDL_SCANCODE_2, "2", "@"},
    {"Digit6", SDL_SCANCODE_6, "6", "^"},
    {"Digit0", SDL_SCANCODE_0, "0", ")"},
    {"Minus", SDL_SCANCODE_MINUS, "-", "_"},
    {"Equal", SDL_SCANCODE_EQUALS, "=", "+"},
    {"BracketLeft", SDL_SCANCODE_LEFTBRACKET, "[", "{"},
    {"Backslash", SDL_SCANCODE_BACKSLASH, "\\", "|"},
    {"Semicolon", SDL_SCANCODE_SEMICOLON, ";", ":"},
    {"Quote", SDL_SCANCODE_APOSTROPHE, "'", "\""},
    {"Backquote", SDL_SCANCODE_GRAVE, "`", "~"},
    {"Comma", SDL_SCANCODE_COMMA, ",", "<"},
    {"Slash", SDL_SCANCODE_SLASH, "/", "?"},
    {"Space", SDL_SCANCODE_SPACE, " ", " "},
    {"Enter", SDL_SCANCODE_RETURN, "Enter", "Enter"},
    {"NumpadEnter", SDL_SCANCODE_KP_ENTER, "Enter", "Enter"},
    {"Tab", SDL_SCANCODE_TAB, "Tab", "Tab"},
    {"Backspace", SDL_SCANCODE_BACKSPACE, "Backspace", "Backspace"},
    {"Escape", SDL_SCANCODE_ESCAPE, "Escape", "Escape"},
    {"ArrowUp", SDL_SCANCODE_UP, "ArrowUp", "ArrowUp"},
    {"ArrowDown", SDL_SCANCODE_DOWN, "ArrowDown", "ArrowDown"},
    {"ArrowLeft", SDL_SCANCODE_LEFT, "ArrowLeft", "ArrowLeft"},
    {"ArrowRight", SDL_SCANCODE_RIGHT, "ArrowRight", "ArrowRight"},
    {"Home", SDL_SCANCODE_HOME, "Home", "Home"},
    {"End", SDL_SCANCODE_END, "End", "End"},
    {"PageUp", SDL_SCANCODE_PAGEUP, "PageUp", "PageUp"},
    {"PageDown", SDL_SCANCODE_PAGEDOWN, "PageDown", "PageDown"},
    {"Insert", SDL_SCANCODE_INSERT, "Insert", "Insert"},
    {"Delete", SDL_SCANCODE_DELETE, "Delete", "Delete"},
    {"F1", SDL_SCANCODE_F1, "F1", "F1"},
    {"F10", SDL_SCANCODE_F10, "F10", "F10"},
    {"F12", SDL_SCANCODE_F12, "F12", "F12"},
    {"NumpadAdd", SDL_SCANCODE_KP_PLUS, "+", "+"},
    {"NumpadSubtract", SDL_SCANCODE_KP_MINUS, "-", "-"},
};

// One modifier state told twice, as the DOM's flags and as SDL's mask. The two must agree in a
// row, or the comparing test would hold two different key presses against each other.
struct ModifierSet {
  const char* name;
  bool shift, ctrl, alt;
  uint16_t sdl;
};

const ModifierSet kModifierSets[] = {
    {"plain", false, false, false, KMOD_NONE},
    {"Shift", true, false, false, KMOD_LSHIFT},
    {"Ctrl", false, true, false, KMOD_LCTRL},
    {"Alt", false, false, true, KMOD_LALT},
    {"Ctrl-Shift", true, true, false, KMOD_LCTRL | KMOD_LSHIFT},
    {"Alt-Shift", true, false, true, KMOD_LALT | KMOD_LSHIFT},
    {"Ctrl-Alt", false, true, true, KMOD_LCTRL | KMOD_LALT},
};

// Spells out a result for failure messages. Character and scan code are printed as numbers because
// the character may be 0: Key(0, 30) reads "key 0/30".
std::string Describe(const WebKey& key) {
  const char* kinds[] = {"nothing", "key", "break"};
  // The kind's numeric value is the index here, so the words must stand in the order of the enum.
  std::string text = kinds[static_cast<int>(key.kind)];
  if (key.kind == WebKey::Kind::Key) {
    text += " " + std::to_string(key.key.character) + "/" + std::to_string(key.key.scan);
  }
  return text;
}

// What the window gives for the same key: a character key's text comes from SDL_TEXTINPUT.
WebKey WindowsKey(const UsKey& key, const ModifierSet& set) {
  // The symbol starts as unknown and is filled in below for letters alone; other keys reach the
  // window's map with their scan code and modifiers.
  SDL_Keysym keysym{key.scancode, SDLK_UNKNOWN, set.sdl, 0};
  // SDL's letter scan codes run without a gap and its letter symbols are lower-case ASCII, so the
  // offset carries over: Q is 16 after A, and 'a' + 16 is 'q'.
  if (key.scancode >= SDL_SCANCODE_A && key.scancode <= SDL_SCANCODE_Z) {
    keysym.sym = 'a' + (key.scancode - SDL_SCANCODE_A);
  }
  // The window's map may answer that the key comes as text instead, so its answer is turned into a
  // WebKey case by case and the two maps can be compared directly.
  const WindowKey window = KeyForKeyDown(keysym);
  switch (window.kind) {
    case WindowKey::Kind::Nothing:
      return WebKey{};
    case WindowKey::Kind::Key:
      return WebKey{WebKey::Kind::Key, window.key};
    case WindowKey::Kind::Break:
      return WebKey{WebKey::Kind::Break, {}};
    case WindowKey::Kind::Text: {
      // Stands in for the SDL_TEXTINPUT event a real key press would bring. Shift alone picks the
      // text, and anything but exactly one resulting key counts as nothing.
      const std::vector<PcKey> typed = KeysForText(set.shift ? key.shifted_key : key.key);
      return typed.size() == 1 ? WebKey{WebKey::Kind::Key, typed[0]} : WebKey{};
    }
  }
  return WebKey{};
}

// Runs 39 keys through 7 modifier sets, 273 presses in all. The window's answer is the
// expectation, so a change to either map that the other does not follow shows up here. A mismatch
// does not stop the loop, so one run lists them all.
TEST(DomKeysTest, EveryKeyGivesWhatTheWindowGivesWithEveryModifier) {
  for (const UsKey& key : kUsKeys) {
    for (const ModifierSet& set : kModifierSets) {
      // The last flag is AltGr, which stays off here. Under Ctrl-Alt the key therefore reports its
      // own US character, the case that must count as Alt and not as typing.
      const DomKeyDown down{
          key.code, set.shift ? key.shifted_key : key.key, set.shift, set.ctrl, set.alt, false};
      const WebKey got = KeyForDomKeyDown(down);
      const WebKey window = WindowsKey(key, set);
      EXPECT_EQ(got, window) << set.name << "-" << key.code << " gives " << Describe(got)
                             << ", the window " << Describe(window);
    }
  }
}

// A character of 0 marks a key that types nothing, such as a cursor key or an Alt combination, and
// is told by its scan code.
WebKey Key(uint8_t character, uint8_t scan) { return WebKey{WebKey::Kind::Key, {character, scan}}; }

// These presses have no row in the US table, so their results are written out by hand instead of
// being taken from the window's map.
TEST(DomKeysTest, WhatOnlyABrowserReports) {
  struct Case {
    const char* name;
    // Flags that a row leaves out are not pressed; their order is Shift, Ctrl, Alt, AltGr.
    DomKeyDown down;
    WebKey expected;
  };
  // Browser text is UTF-8 and the result is code page 437: C3 A9 becomes 0x82 with scan code 0,
  // while the euro sign has no place there and gives nothing. The scan code follows the character
  // where the US layout has it, so '@' typed on KeyQ gives 3, the 2 key, and not 16. Keypad digits
  // keep the keypad's own code, 71 for its 7. With Ctrl and Alt both down the character decides:
  // '@' on KeyQ was typed, 'q' is the key's own letter and means Alt-Q.
  const Case cases[] = {
      {"a French key types its own letter", {"Digit2", "\xC3\xA9"}, Key(0x82, 0)},
      {"a German key at the US semicolon", {"Semicolon", "\xC3\xB6"}, Key(0x94, 0)},
      {"a dead key types nothing yet", {"BracketLeft", "Dead"}, WebKey{}},
      {"a character outside code page 437", {"KeyE", "\xE2\x82\xAC"}, WebKey{}},
      {"AltGr as the browser names it types",
       {"KeyQ", "@", false, false, false, true},
       Key('@', 3)},
      {"AltGr as Ctrl and Alt types", {"KeyQ", "@", false, true, true, false}, Key('@', 3)},
      {"Ctrl-Alt with the key's own letter is Alt",
       {"KeyQ", "q", false, true, true, false},
       Key(0, 16)},
      {"Alt-X is the key marked X on the user's layout",
       {"KeyQ", "a", false, false, true},
       Key(0, 30)},
      {"Ctrl-C is Ctrl-Break", {"KeyC", "c", false, true, false}, WebKey{WebKey::Kind::Break, {}}},
      {"the keypad with Num Lock types digits", {"Numpad7", "7"}, Key('7', 71)},
      {"the keypad's 5 with Num Lock", {"Numpad5", "5"}, Key('5', 76)},
      {"the keypad without Num Lock is the cursor key", {"Numpad8", "ArrowUp"}, Key(0, 72)},
      {"the keypad's 5 without Num Lock is nothing", {"Numpad5", "Clear"}, WebKey{}},
      {"Alt with the keypad is nothing", {"Numpad1", "1", false, false, true}, WebKey{}},
      {"a modifier alone is nothing", {"ShiftLeft", "Shift", true}, WebKey{}},
      {"Ctrl-Pause is Ctrl-Break",
       {"Pause", "Pause", false, true},
       WebKey{WebKey::Kind::Break, {}}},
      {"a key the US layout lacks still types", {"IntlRo", "\\"}, Key('\\', 43)},
  };
  for (const Case& c : cases) {
    const WebKey got = KeyForDomKeyDown(c.down);
    EXPECT_EQ(got, c.expected) << c.name << ": " << Describe(got);
  }
}

}  // namespace
