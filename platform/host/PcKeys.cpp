/*
 * Turns typed characters, named keys and their modifiers into the pairs of character and scan code
 * that a PC keyboard gives. Printable characters get their scan code from their place in the
 * layout rows, while named keys take theirs from a table with one column per modifier. Alt and
 * Ctrl on a character have functions of their own, which return nothing when the combination gives
 * no key. Everything works on constant tables and keeps no state, so calls may come in any order.
 */
#include "platform/host/PcKeys.h"

#include <array>
#include <string_view>

namespace {

// Codes sent with character 0, one for each modifier state of a key.
struct ScanCodes {
  uint8_t plain, shift, ctrl, alt;
};

// Indexed by NamedKey.
constexpr std::array<ScanCodes, 23> kNamedKeyCodes = {{
    {72, 72, 141, 152},    // Up
    {80, 80, 145, 160},    // Down
    {77, 77, 116, 157},    // Right
    {75, 75, 115, 155},    // Left
    {71, 71, 119, 151},    // Home
    {79, 79, 117, 159},    // End
    {73, 73, 132, 153},    // PageUp
    {81, 81, 118, 161},    // PageDown
    {82, 82, 146, 162},    // Insert
    {83, 83, 147, 163},    // Delete
    {59, 84, 94, 104},     // F1
    {60, 85, 95, 105},     // F2
    {61, 86, 96, 106},     // F3
    {62, 87, 97, 107},     // F4
    {63, 88, 98, 108},     // F5
    {64, 89, 99, 109},     // F6
    {65, 90, 100, 110},    // F7
    {66, 91, 101, 111},    // F8
    {67, 92, 102, 112},    // F9
    {68, 93, 103, 113},    // F10
    {133, 135, 137, 139},  // F11
    {134, 136, 138, 140},  // F12
    {15, 15, 148, 165},    // BackTab: Shift-Tab, and Tab's Ctrl and Alt codes
}};

// The rows of the US keyboard, each from its first scan code, unshifted and shifted.
struct KeyRow {
  // A key's scan code is this plus its index in the row: "e" is at index 2 of the row from 16, so
  // 18.
  uint8_t first_scan;
  // Must be as long as `shifted` and in the same key order, since an index found in one string is
  // used in the other.
  std::string_view plain;
  std::string_view shifted;
};
constexpr std::array<KeyRow, 4> kKeyRows = {{
    {2, "1234567890-=", "!@#$%^&*()_+"},
    {16, "qwertyuiop[]", "QWERTYUIOP{}"},
    {30, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {43, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
}};

constexpr uint8_t kSpaceScan = 57;
constexpr uint8_t kEnterScan = 28;
constexpr uint8_t kBackspaceScan = 14;
constexpr uint8_t kTabScan = 15;
constexpr uint8_t kEscapeScan = 1;

// The scan code of the key that types a printable character, 0 when no key of the layout does.
uint8_t ScanOfPrintable(uint8_t character) {
  // The space bar stands in no row, so it needs its own answer.
  if (character == ' ') return kSpaceScan;
  for (const KeyRow& row : kKeyRows) {
    std::size_t at = row.plain.find(static_cast<char>(character));
    if (at == std::string_view::npos) at = row.shifted.find(static_cast<char>(character));
    if (at != std::string_view::npos) return static_cast<uint8_t>(row.first_scan + at);
  }
  return 0;
}

// Gives "1" for "!" and "a" for "A"; a character that is not a shifted one comes back unchanged.
uint8_t UnshiftedCharacter(uint8_t character) {
  for (const KeyRow& row : kKeyRows) {
    const std::size_t at = row.shifted.find(static_cast<char>(character));
    if (at != std::string_view::npos) return static_cast<uint8_t>(row.plain[at]);
  }
  return character;
}

PcKey Extended(uint8_t scan) { return PcKey{0, scan}; }

}  // namespace

Modifiers ModifiersFromParameter(int parameter) {
  // The parameter is one more than a bit mask: 6 gives 5, which is Shift (1) and Ctrl (4). Bits 2
  // and 8 both count as Alt, and 0 or 1 means no modifier.
  const int bits = parameter > 1 ? parameter - 1 : 0;
  return Modifiers{(bits & 1) != 0, (bits & (2 | 8)) != 0, (bits & 4) != 0};
}

PcKey NamedKeyCode(NamedKey key, Modifiers modifiers) {
  // The index is not checked, so the order of NamedKey must match the table row for row.
  const ScanCodes& codes = kNamedKeyCodes[static_cast<std::size_t>(key)];
  // Only one modifier can choose the code: Alt wins over Ctrl, and Ctrl over Shift.
  if (modifiers.alt) return Extended(codes.alt);
  if (modifiers.ctrl) return Extended(codes.ctrl);
  return Extended(modifiers.shift ? codes.shift : codes.plain);
}

PcKey CharacterKey(uint8_t character) {
  switch (character) {
    case 0x00:
      return Extended(3);  // Ctrl-@ is Ctrl-2 on a PC
    case 0x08:
    case 0x7F:
      return PcKey{8, kBackspaceScan};
    case 0x09:
      return PcKey{9, kTabScan};
    case 0x0A:
    case 0x0D:
      return PcKey{13, kEnterScan};
    case 0x1B:
      return PcKey{27, kEscapeScan};
    case 0x1C:
      return PcKey{character, 43};  // Ctrl-backslash
    case 0x1D:
      return PcKey{character, 27};  // Ctrl-]
    case 0x1E:
      return PcKey{character, 7};  // Ctrl-6
    case 0x1F:
      return PcKey{character, 12};  // Ctrl-minus
    default:
      break;
  }
  // What is left here is Ctrl with a letter: 3 becomes "c", scan code 46.
  if (character < 0x20) return PcKey{character, ScanOfPrintable('a' + character - 1)};
  if (character < 0x7F) return PcKey{character, ScanOfPrintable(character)};
  // Bytes from 80h up are on no key of the layout, so they carry scan code 0.
  return PcKey{character, 0};
}

std::optional<PcKey> AltKey(uint8_t character) {
  switch (character) {
    case 0x1B:
      return Extended(kEscapeScan);
    case 0x0A:
    case 0x0D:
      return Extended(kEnterScan);
    case 0x08:
    case 0x7F:
      return Extended(kBackspaceScan);
    case 0x09:
      return Extended(165);
    case ' ':
      return PcKey{' ', kSpaceScan};
    default:
      break;
  }
  if (character < 0x20 || character >= 0x7F) return std::nullopt;
  // Alt codes belong to the key, not the character, so Alt-! and Alt-1 both give 120.
  const uint8_t key = UnshiftedCharacter(character);
  if (key >= '1' && key <= '9') return Extended(static_cast<uint8_t>(120 + key - '1'));
  if (key == '0') return Extended(129);
  if (key == '-') return Extended(130);
  if (key == '=') return Extended(131);
  return Extended(ScanOfPrintable(key));
}

uint8_t ShiftedCharacter(uint8_t character) {
  for (const KeyRow& row : kKeyRows) {
    const std::size_t at = row.plain.find(static_cast<char>(character));
    if (at != std::string_view::npos) return static_cast<uint8_t>(row.shifted[at]);
  }
  return character;
}

std::optional<PcKey> AddAlt(PcKey key) {
  if (key.character != 0) return AltKey(key.character);
  for (const ScanCodes& codes : kNamedKeyCodes) {
    // No code stands in two rows, so the first hit is the right key: Ctrl-F1 (94) becomes Alt-F1
    // (104).
    if (key.scan == codes.plain || key.scan == codes.shift || key.scan == codes.ctrl ||
        key.scan == codes.alt) {
      return Extended(codes.alt);
    }
  }
  return key;  // an Alt code already, or a key with no Alt form: as the PC gives it
}

std::optional<PcKey> CtrlKey(uint8_t character) {
  // Taken from the plain key, so Ctrl-H keeps the scan code of H (35), unlike the Backspace that
  // CharacterKey makes of character 8.
  const uint8_t scan = CharacterKey(character).scan;
  // Lower case only; a capital letter ends in the default case and gives no key.
  if (character >= 'a' && character <= 'z') {
    return PcKey{static_cast<uint8_t>(character - 'a' + 1), scan};
  }
  switch (character) {
    case '[':
    case '\\':
    case ']':
      return PcKey{static_cast<uint8_t>(character & 0x1F), scan};
    case '6':
      return PcKey{0x1E, scan};
    case '-':
      return PcKey{0x1F, scan};
    case '2':
      return PcKey{0, scan};
    case ' ':
      return PcKey{' ', scan};
    default:
      return std::nullopt;
  }
}
