#include "hosts/window/WindowKeys.h"

#include <optional>

#include "display/Cp437.h"
#include "platform/host/PcKeys.h"

namespace {

using namespace KeyCharacters;

WindowKey Key(PcKey key) { return WindowKey{WindowKey::Kind::Key, key}; }
WindowKey MaybeKey(std::optional<PcKey> key) { return key ? Key(*key) : WindowKey{}; }
constexpr WindowKey kNothing{};
constexpr WindowKey kText{WindowKey::Kind::Text, {}};
constexpr WindowKey kBreak{WindowKey::Kind::Break, {}};

Modifiers ModifiersOf(uint16_t mod) {
  // The right Alt key is AltGr on most layouts: it types characters, so it is no PC Alt.
  return Modifiers{(mod & KMOD_SHIFT) != 0, (mod & KMOD_LALT) != 0, (mod & KMOD_CTRL) != 0};
}

// The character the key at `code` types on a US keyboard without Shift.
std::optional<uint8_t> UsCharacterAt(SDL_Scancode code) {
  // SDL numbers these keys in the same order as a US keyboard's rows.
  constexpr std::string_view kDigits = "1234567890";
  constexpr std::string_view kPunctuation = "-=[]\\\\;'`,./";  // MINUS to SLASH; NONUSHASH is '\'
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return 'a' + (code - SDL_SCANCODE_A);
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_0) return kDigits[code - SDL_SCANCODE_1];
  if (code >= SDL_SCANCODE_MINUS && code <= SDL_SCANCODE_SLASH) {
    return kPunctuation[code - SDL_SCANCODE_MINUS];
  }
  if (code == SDL_SCANCODE_NONUSBACKSLASH) return '\\';
  if (code == SDL_SCANCODE_SPACE) return ' ';
  return std::nullopt;
}

std::optional<NamedKey> NamedKeyAt(SDL_Scancode code) {
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) {
    return static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + (code - SDL_SCANCODE_F1));
  }
  switch (code) {
    case SDL_SCANCODE_UP:
      return NamedKey::Up;
    case SDL_SCANCODE_DOWN:
      return NamedKey::Down;
    case SDL_SCANCODE_RIGHT:
      return NamedKey::Right;
    case SDL_SCANCODE_LEFT:
      return NamedKey::Left;
    case SDL_SCANCODE_HOME:
      return NamedKey::Home;
    case SDL_SCANCODE_END:
      return NamedKey::End;
    case SDL_SCANCODE_PAGEUP:
      return NamedKey::PageUp;
    case SDL_SCANCODE_PAGEDOWN:
      return NamedKey::PageDown;
    case SDL_SCANCODE_INSERT:
      return NamedKey::Insert;
    case SDL_SCANCODE_DELETE:
      return NamedKey::Delete;
    default:
      return std::nullopt;
  }
}

// A keypad key: the cursor or editing key it doubles as (none for 5), and its digit.
struct KeypadKey {
  std::optional<NamedKey> named;
  uint8_t digit;
};

std::optional<KeypadKey> KeypadKeyAt(SDL_Scancode code) {
  switch (code) {
    case SDL_SCANCODE_KP_7:
      return KeypadKey{NamedKey::Home, '7'};
    case SDL_SCANCODE_KP_8:
      return KeypadKey{NamedKey::Up, '8'};
    case SDL_SCANCODE_KP_9:
      return KeypadKey{NamedKey::PageUp, '9'};
    case SDL_SCANCODE_KP_4:
      return KeypadKey{NamedKey::Left, '4'};
    case SDL_SCANCODE_KP_5:
      return KeypadKey{std::nullopt, '5'};
    case SDL_SCANCODE_KP_6:
      return KeypadKey{NamedKey::Right, '6'};
    case SDL_SCANCODE_KP_1:
      return KeypadKey{NamedKey::End, '1'};
    case SDL_SCANCODE_KP_2:
      return KeypadKey{NamedKey::Down, '2'};
    case SDL_SCANCODE_KP_3:
      return KeypadKey{NamedKey::PageDown, '3'};
    case SDL_SCANCODE_KP_0:
      return KeypadKey{NamedKey::Insert, '0'};
    case SDL_SCANCODE_KP_PERIOD:
      return KeypadKey{NamedKey::Delete, '.'};
    default:
      return std::nullopt;
  }
}

// The key's scan code is that of the cursor key it doubles as; the middle one has 76.
WindowKey KeypadDigit(const KeypadKey& key) {
  constexpr uint8_t kKeypad5Scan = 76;
  const uint8_t scan = key.named ? NamedKeyCode(*key.named, {}).scan : kKeypad5Scan;
  return Key(PcKey{key.digit, scan});
}

// Num Lock makes the keypad type digits, and Shift turns that round, as on a PC. Ctrl gives the
// cursor keys' Ctrl codes; Alt with keypad digits enters a character by its number on a PC,
// which the window does not offer.
WindowKey KeypadKeyDown(const KeypadKey& key, const Modifiers& modifiers, bool num_lock) {
  if (modifiers.alt) return kNothing;
  if (modifiers.ctrl) return key.named ? Key(NamedKeyCode(*key.named, modifiers)) : kNothing;
  if (num_lock != modifiers.shift) return KeypadDigit(key);
  return key.named ? Key(NamedKeyCode(*key.named, {})) : kNothing;
}

// The keypad's operators type their characters with their own scan codes; Ctrl and Alt codes
// for them exist only in the enhanced keyboard's extended calls, which the PC here lacks.
std::optional<PcKey> KeypadOperatorAt(SDL_Scancode code) {
  switch (code) {
    case SDL_SCANCODE_KP_MINUS:
      return PcKey{'-', 74};
    case SDL_SCANCODE_KP_PLUS:
      return PcKey{'+', 78};
    case SDL_SCANCODE_KP_MULTIPLY:
      return PcKey{'*', 55};
    case SDL_SCANCODE_KP_DIVIDE:
      return PcKey{'/', 53};
    default:
      return std::nullopt;
  }
}

// Enter, Tab, Backspace and Escape: characters of their own, with Ctrl forms that differ.
std::optional<WindowKey> ControlKeyDown(SDL_Scancode code, const Modifiers& modifiers) {
  uint8_t character = 0;
  uint8_t with_ctrl = 0;
  switch (code) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      character = kEnter;
      with_ctrl = kLineFeed;
      break;
    case SDL_SCANCODE_BACKSPACE:
      character = kBackspace;
      with_ctrl = kDelete;
      break;
    case SDL_SCANCODE_ESCAPE:
      character = kEscape;
      with_ctrl = kEscape;
      break;
    case SDL_SCANCODE_TAB:
      if (!modifiers.shift && !modifiers.ctrl && !modifiers.alt) return Key(CharacterKey(kTab));
      return Key(NamedKeyCode(NamedKey::BackTab, modifiers));
    default:
      return std::nullopt;
  }
  if (modifiers.alt) return MaybeKey(AltKey(character));
  const PcKey key = CharacterKey(character);
  return Key(PcKey{modifiers.ctrl ? with_ctrl : character, key.scan});
}

// Ctrl with a character key: Ctrl-C is Ctrl-Break; the others as the PC gives them.
WindowKey CtrlCharacterKey(uint8_t character) {
  if (character == 'c') return kBreak;
  return MaybeKey(CtrlKey(character));
}

WindowKey CharacterKeyDown(const SDL_Keysym& keysym, uint8_t us_character,
                           const Modifiers& modifiers) {
  if (!modifiers.ctrl && !modifiers.alt) return kText;
  const bool layout_letter = keysym.sym >= 'a' && keysym.sym <= 'z';
  const uint8_t character = layout_letter ? static_cast<uint8_t>(keysym.sym) : us_character;
  if (modifiers.alt) return MaybeKey(AltKey(character));
  return CtrlCharacterKey(character);
}

// Ctrl-PrtSc and Ctrl-Break; the keys alone print the screen and pause the PC.
WindowKey SystemKeyDown(SDL_Scancode code, const Modifiers& modifiers) {
  if (!modifiers.ctrl || modifiers.alt) return kNothing;
  if (code == SDL_SCANCODE_PRINTSCREEN) return Key(PcKey{0, kCtrlPrintScreenScan});
  if (code == SDL_SCANCODE_PAUSE) return kBreak;
  return kNothing;
}

// The code point at the front of `text`, which it then leaves out; U+FFFD for a damaged one.
char32_t TakeUtf8(std::string_view& text) {
  const auto lead = static_cast<uint8_t>(text[0]);
  const int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || text.size() < static_cast<std::size_t>(length)) {
    text.remove_prefix(1);
    return U'\uFFFD';
  }
  char32_t code = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) code = code << 6 | (static_cast<uint8_t>(text[i]) & 0x3F);
  text.remove_prefix(length);
  return code;
}

}  // namespace

WindowKey KeyForKeyDown(const SDL_Keysym& keysym) {
  const SDL_Scancode code = keysym.scancode;
  const Modifiers modifiers = ModifiersOf(keysym.mod);
  if (const std::optional<NamedKey> named = NamedKeyAt(code)) {
    return Key(NamedKeyCode(*named, modifiers));
  }
  if (const std::optional<KeypadKey> keypad = KeypadKeyAt(code)) {
    return KeypadKeyDown(*keypad, modifiers, (keysym.mod & KMOD_NUM) != 0);
  }
  if (const std::optional<PcKey> keypad_operator = KeypadOperatorAt(code)) {
    return modifiers.ctrl || modifiers.alt ? kNothing : Key(*keypad_operator);
  }
  if (const std::optional<WindowKey> control = ControlKeyDown(code, modifiers)) return *control;
  if (const std::optional<uint8_t> character = UsCharacterAt(code)) {
    return CharacterKeyDown(keysym, *character, modifiers);
  }
  return SystemKeyDown(code, modifiers);
}

std::vector<PcKey> KeysForText(std::string_view utf8) {
  std::vector<PcKey> keys;
  while (!utf8.empty()) {
    if (const std::optional<uint8_t> pc = UnicodeToCp437(TakeUtf8(utf8))) {
      keys.push_back(CharacterKey(*pc));
    }
  }
  return keys;
}
