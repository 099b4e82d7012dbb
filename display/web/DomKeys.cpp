#include "display/web/DomKeys.h"

#include <array>
#include <optional>

#include "display/Cp437.h"
#include "platform/host/PcKeys.h"

namespace {

using namespace KeyCharacters;
constexpr uint8_t kKeypad5Scan = 76;

WebKey Key(PcKey key) { return WebKey{WebKey::Kind::Key, key}; }
WebKey MaybeKey(std::optional<PcKey> key) { return key ? Key(*key) : WebKey{}; }
constexpr WebKey kNothing{};
constexpr WebKey kBreak{WebKey::Kind::Break, {}};

struct NamedCode {
  std::string_view code;
  NamedKey key;
};

constexpr std::array<NamedCode, 22> kNamedCodes = {{
    {"ArrowUp", NamedKey::Up},
    {"ArrowDown", NamedKey::Down},
    {"ArrowRight", NamedKey::Right},
    {"ArrowLeft", NamedKey::Left},
    {"Home", NamedKey::Home},
    {"End", NamedKey::End},
    {"PageUp", NamedKey::PageUp},
    {"PageDown", NamedKey::PageDown},
    {"Insert", NamedKey::Insert},
    {"Delete", NamedKey::Delete},
    {"F1", NamedKey::F1},
    {"F2", NamedKey::F2},
    {"F3", NamedKey::F3},
    {"F4", NamedKey::F4},
    {"F5", NamedKey::F5},
    {"F6", NamedKey::F6},
    {"F7", NamedKey::F7},
    {"F8", NamedKey::F8},
    {"F9", NamedKey::F9},
    {"F10", NamedKey::F10},
    {"F11", NamedKey::F11},
    {"F12", NamedKey::F12},
}};

std::optional<NamedKey> NamedKeyAt(std::string_view code) {
  for (const NamedCode& named : kNamedCodes) {
    if (named.code == code) return named.key;
  }
  return std::nullopt;
}

// The US character of the key at `code` without Shift: the letters, digits, punctuation and
// the space bar.
struct CharacterCode {
  std::string_view code;
  uint8_t character;
};

constexpr std::array<CharacterCode, 13> kPunctuationCodes = {{
    {"Minus", '-'},
    {"Equal", '='},
    {"BracketLeft", '['},
    {"BracketRight", ']'},
    {"Backslash", '\\'},
    {"IntlBackslash", '\\'},
    {"Semicolon", ';'},
    {"Quote", '\''},
    {"Backquote", '`'},
    {"Comma", ','},
    {"Period", '.'},
    {"Slash", '/'},
    {"Space", ' '},
}};

std::optional<uint8_t> UsCharacterAt(std::string_view code) {
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
    return static_cast<uint8_t>(code[3] - 'A' + 'a');
  }
  if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9') {
    return static_cast<uint8_t>(code[5]);
  }
  for (const CharacterCode& character : kPunctuationCodes) {
    if (character.code == code) return character.character;
  }
  return std::nullopt;
}

// A keypad key: the cursor or editing key it doubles as (none for 5), and its digit.
struct KeypadCode {
  std::string_view code;
  std::optional<NamedKey> named;
  uint8_t digit;
};

constexpr std::array<KeypadCode, 11> kKeypadCodes = {{
    {"Numpad7", NamedKey::Home, '7'},
    {"Numpad8", NamedKey::Up, '8'},
    {"Numpad9", NamedKey::PageUp, '9'},
    {"Numpad4", NamedKey::Left, '4'},
    {"Numpad5", std::nullopt, '5'},
    {"Numpad6", NamedKey::Right, '6'},
    {"Numpad1", NamedKey::End, '1'},
    {"Numpad2", NamedKey::Down, '2'},
    {"Numpad3", NamedKey::PageDown, '3'},
    {"Numpad0", NamedKey::Insert, '0'},
    {"NumpadDecimal", NamedKey::Delete, '.'},
}};

const KeypadCode* KeypadKeyAt(std::string_view code) {
  for (const KeypadCode& keypad : kKeypadCodes) {
    if (keypad.code == code) return &keypad;
  }
  return nullptr;
}

// The browser has already applied Num Lock and Shift: `key` is the digit, or the key's name.
WebKey KeypadKeyDown(const KeypadCode& keypad, std::string_view key, const Modifiers& modifiers) {
  if (modifiers.alt) return kNothing;
  if (modifiers.ctrl) return keypad.named ? Key(NamedKeyCode(*keypad.named, modifiers)) : kNothing;
  const bool digit = key.size() == 1 && key[0] == keypad.digit;
  if (digit) {
    return Key(
        PcKey{keypad.digit, keypad.named ? NamedKeyCode(*keypad.named, {}).scan : kKeypad5Scan});
  }
  return keypad.named ? Key(NamedKeyCode(*keypad.named, {})) : kNothing;
}

// The keypad's operators type their characters with their own scan codes.
std::optional<PcKey> KeypadOperatorAt(std::string_view code) {
  if (code == "NumpadSubtract") return PcKey{'-', 74};
  if (code == "NumpadAdd") return PcKey{'+', 78};
  if (code == "NumpadMultiply") return PcKey{'*', 55};
  if (code == "NumpadDivide") return PcKey{'/', 53};
  return std::nullopt;
}

// Enter, Tab, Backspace and Escape: characters of their own, with Ctrl forms that differ.
std::optional<WebKey> ControlKeyDown(std::string_view code, const Modifiers& modifiers) {
  uint8_t character = 0;
  uint8_t with_ctrl = 0;
  if (code == "Enter" || code == "NumpadEnter") {
    character = kEnter;
    with_ctrl = kLineFeed;
  } else if (code == "Backspace") {
    character = kBackspace;
    with_ctrl = kDelete;
  } else if (code == "Escape") {
    character = kEscape;
    with_ctrl = kEscape;
  } else if (code == "Tab") {
    if (!modifiers.shift && !modifiers.ctrl && !modifiers.alt) return Key(CharacterKey(kTab));
    return Key(NamedKeyCode(NamedKey::BackTab, modifiers));
  } else {
    return std::nullopt;
  }
  if (modifiers.alt) return MaybeKey(AltKey(character));
  const PcKey key = CharacterKey(character);
  return Key(PcKey{modifiers.ctrl ? with_ctrl : character, key.scan});
}

// Ctrl with a character key: Ctrl-C is Ctrl-Break; the others as the PC gives them.
WebKey CtrlCharacterKey(uint8_t character) {
  if (character == 'c') return kBreak;
  return MaybeKey(CtrlKey(character));
}

// The code point of `text` when it is exactly one, in UTF-8; nothing otherwise (a key's name).
std::optional<char32_t> SingleCodePoint(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<uint8_t>(text[0]);
  const std::size_t length = lead < 0x80    ? 1
                             : lead >= 0xF0 ? 4
                             : lead >= 0xE0 ? 3
                             : lead >= 0xC0 ? 2
                                            : 0;
  if (length == 0 || text.size() != length) return std::nullopt;
  char32_t code = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(text[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    code = code << 6 | (next & 0x3F);
  }
  return code;
}

// What the key types on the user's layout, in code page 437; nothing for a dead key, a
// key's name, or a character the code page lacks.
WebKey TypedCharacter(std::string_view key) {
  const std::optional<char32_t> code = SingleCodePoint(key);
  if (!code || *code < 0x20 || *code == 0x7F) return kNothing;
  const std::optional<uint8_t> pc = UnicodeToCp437(*code);
  return pc ? Key(CharacterKey(*pc)) : kNothing;
}

WebKey CharacterKeyDown(const DomKeyDown& event, uint8_t us_character, const Modifiers& modifiers) {
  if (!modifiers.ctrl && !modifiers.alt) return TypedCharacter(event.key);
  const std::optional<char32_t> typed = SingleCodePoint(event.key);
  const bool layout_letter =
      typed && ((*typed >= 'a' && *typed <= 'z') || (*typed >= 'A' && *typed <= 'Z'));
  const uint8_t character = layout_letter ? static_cast<uint8_t>(*typed | 0x20) : us_character;
  if (modifiers.alt) return MaybeKey(AltKey(character));
  return CtrlCharacterKey(character);
}

// Ctrl-PrtSc and Ctrl-Break (a browser names Ctrl with Pause "Cancel" on some systems).
WebKey SystemKeyDown(std::string_view code, const Modifiers& modifiers) {
  if (!modifiers.ctrl || modifiers.alt) return kNothing;
  if (code == "PrintScreen") return Key(PcKey{0, kCtrlPrintScreenScan});
  if (code == "Pause" || code == "Cancel") return kBreak;
  return kNothing;
}

// AltGr types characters. Some systems report it as Ctrl and Alt held together: a key that
// then types a character other than the US key's own is taken as AltGr's.
bool TypesWithAltGr(const DomKeyDown& event) {
  if (event.alt_graph) return true;
  if (!event.ctrl || !event.alt) return false;
  const std::optional<char32_t> typed = SingleCodePoint(event.key);
  const std::optional<uint8_t> us = UsCharacterAt(event.code);
  if (!typed || !us || *typed < 0x20) return false;
  const char32_t lower = *typed >= 'A' && *typed <= 'Z' ? *typed | 0x20 : *typed;
  const bool letter = lower >= 'a' && lower <= 'z';
  return !letter && lower != *us && *typed != ShiftedCharacter(*us);
}

}  // namespace

WebKey KeyForDomKeyDown(const DomKeyDown& event) {
  const bool alt_graph = TypesWithAltGr(event);
  const Modifiers modifiers{event.shift, event.alt && !alt_graph, event.ctrl && !alt_graph};
  if (const std::optional<NamedKey> named = NamedKeyAt(event.code)) {
    return Key(NamedKeyCode(*named, modifiers));
  }
  if (const KeypadCode* keypad = KeypadKeyAt(event.code)) {
    return KeypadKeyDown(*keypad, event.key, modifiers);
  }
  if (const std::optional<PcKey> keypad_operator = KeypadOperatorAt(event.code)) {
    return modifiers.ctrl || modifiers.alt ? kNothing : Key(*keypad_operator);
  }
  if (const std::optional<WebKey> control = ControlKeyDown(event.code, modifiers)) return *control;
  if (const std::optional<uint8_t> character = UsCharacterAt(event.code)) {
    return CharacterKeyDown(event, *character, modifiers);
  }
  // A key the US layout lacks (a layout's own key) may still type a character.
  if (!modifiers.ctrl && !modifiers.alt) {
    const WebKey typed = TypedCharacter(event.key);
    if (typed.kind != WebKey::Kind::Nothing) return typed;
  }
  return SystemKeyDown(event.code, modifiers);
}
