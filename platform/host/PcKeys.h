// What a PC keyboard puts into the BIOS buffer for a key: a character with the key's scan
// code, or character 0 with an extended scan code. US layout, enhanced keyboard.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/host/HostPort.h"

// The control characters that keys of their own type, and the scan code Ctrl-PrtSc gives: what
// every display's key map needs by name.
namespace KeyCharacters {
inline constexpr uint8_t kEnter = 13;
inline constexpr uint8_t kLineFeed = 10;  // Ctrl-Enter
inline constexpr uint8_t kBackspace = 8;
inline constexpr uint8_t kDelete = 0x7F;  // Ctrl-Backspace
inline constexpr uint8_t kEscape = 27;
inline constexpr uint8_t kTab = 9;
inline constexpr uint8_t kCtrlPrintScreenScan = 114;
}  // namespace KeyCharacters

enum class NamedKey : uint8_t {
  Up,
  Down,
  Right,
  Left,
  Home,
  End,
  PageUp,
  PageDown,
  Insert,
  Delete,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  BackTab,  // Tab with Shift: the terminal sends it as a key of its own
};

struct Modifiers {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
};

// The modifier parameter of xterm's sequences: 1 + Shift 1 + Alt 2 + Ctrl 4 (+ Meta 8, taken
// as Alt). Kitty adds lock bits above those; they are ignored.
Modifiers ModifiersFromParameter(int parameter);

// The extended code of a cursor, editing or function key. A PC gives one code per key even
// with several modifiers held: Alt wins over Ctrl, Ctrl over Shift.
PcKey NamedKeyCode(NamedKey key, Modifiers modifiers);

// A typed character (control characters included) with the scan code of the key that types it.
PcKey CharacterKey(uint8_t character);

// Alt held with the key that types `character` (Escape, Enter, Backspace and Tab included).
// Nothing for keys a PC gives no Alt code for.
std::optional<PcKey> AltKey(uint8_t character);

// Ctrl held with the key that types `character`: a control character for the letters and the
// few other keys that have one, with the key's own scan code. Nothing for the others. (Ctrl-C
// gives its control character here; the displays take it as Ctrl-Break before asking.)
std::optional<PcKey> CtrlKey(uint8_t character);

// The same key with Alt held as well: an extended key gets its Alt code, a character key the
// code of Alt with its key. Nothing when a PC has no Alt form for it.
std::optional<PcKey> AddAlt(PcKey key);

// The character that `character` gives with Shift held, on a US layout.
uint8_t ShiftedCharacter(uint8_t character);
