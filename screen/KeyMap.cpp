#include "screen/KeyMap.h"

namespace {

// Scan codes without a key code: the digits row, Enter, Ctrl-keys and the like come with a
// character instead, and these are left over.
bool IsDroppedScanCode(uint8_t scan) {
  return scan <= 14 || (scan >= 26 && scan <= 29) || (scan >= 39 && scan <= 43) ||
         (scan >= 51 && scan <= 58) || scan == 69 || scan == 70 || scan == 74 || scan == 76 ||
         scan == 78 || scan >= 141;
}

}  // namespace

std::optional<KeyCode> ExtendedKeyCode(uint8_t scan_code) {
  if (IsDroppedScanCode(scan_code)) return std::nullopt;
  if (scan_code >= 128) return static_cast<KeyCode>(scan_code + 6);
  return static_cast<KeyCode>(128 + scan_code);
}

std::optional<KeyCode> MouseButtonCode(uint8_t buttons) {
  if (buttons == 1) return KeyMouseLeftButton;
  if (buttons == 2) return KeyMouseRightButton;
  return std::nullopt;
}

std::optional<KeyCode> MouseMoveCode(int16_t column, int16_t row, int16_t sensitivity) {
  if (row - kMouseHomeRow > 1) return KeyMouseDown;
  if (kMouseHomeRow - row > 1) return KeyMouseUp;
  if (column - kMouseHomeColumn > sensitivity) return KeyMouseRight;
  if (kMouseHomeColumn - column > sensitivity) return KeyMouseLeft;
  return std::nullopt;
}
