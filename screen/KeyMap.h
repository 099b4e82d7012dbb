// Key codes: one byte for a key or a mouse event. Characters keep their own code; extended keys
// (0, then a scan code) move into 128-255; mouse moves and buttons take 128-133. The codes are
// not unique (143-146 are Shift-Tab and Alt-Q/W/E, and also Ctrl-F11/F12, Alt-F11/F12), and a
// character typed with Alt and the keypad can take any value: callers compare codes only.
#pragma once

#include <cstdint>
#include <optional>

using KeyCode = uint8_t;

inline constexpr KeyCode KeyBackspace = 8;
inline constexpr KeyCode KeyTab = 9;
inline constexpr KeyCode KeyEnter = 13;
inline constexpr KeyCode KeyEsc = 27;
inline constexpr KeyCode KeySpace = 32;

inline constexpr KeyCode KeyMouseUp = 128;
inline constexpr KeyCode KeyMouseDown = 129;
inline constexpr KeyCode KeyMouseLeft = 130;
inline constexpr KeyCode KeyMouseRight = 131;
inline constexpr KeyCode KeyMouseRightButton = 132;
inline constexpr KeyCode KeyMouseLeftButton = 133;

inline constexpr KeyCode KeyCtrlPgUp = 138;
inline constexpr KeyCode KeyF11 = 139;
inline constexpr KeyCode KeyF12 = 140;
inline constexpr KeyCode KeyShiftTab = 143;
inline constexpr KeyCode KeyF1 = 187;
inline constexpr KeyCode KeyF2 = 188;
inline constexpr KeyCode KeyF3 = 189;
inline constexpr KeyCode KeyF4 = 190;
inline constexpr KeyCode KeyF5 = 191;
inline constexpr KeyCode KeyF6 = 192;
inline constexpr KeyCode KeyF7 = 193;
inline constexpr KeyCode KeyF8 = 194;
inline constexpr KeyCode KeyF9 = 195;
inline constexpr KeyCode KeyF10 = 196;
inline constexpr KeyCode KeyHome = 199;
inline constexpr KeyCode KeyUp = 200;
inline constexpr KeyCode KeyPgUp = 201;
inline constexpr KeyCode KeyLeft = 203;
inline constexpr KeyCode KeyRight = 205;
inline constexpr KeyCode KeyEnd = 207;
inline constexpr KeyCode KeyDown = 208;
inline constexpr KeyCode KeyPgDn = 209;
inline constexpr KeyCode KeyIns = 210;
inline constexpr KeyCode KeyDel = 211;
inline constexpr KeyCode KeyCtrlLeft = 243;
inline constexpr KeyCode KeyCtrlRight = 244;
inline constexpr KeyCode KeyCtrlEnd = 245;
inline constexpr KeyCode KeyCtrlPgDn = 246;
inline constexpr KeyCode KeyCtrlHome = 247;

// The code of an extended key with this scan code; none for the keys that are dropped.
std::optional<KeyCode> ExtendedKeyCode(uint8_t scan_code);

// The mouse, read as in ReadKeyCode: buttons 0 none, 1 left, 2 right, 3 both; column and row of
// the pointer, which every call starts at column 39, row 12.
inline constexpr int16_t kMouseHomeColumn = 40;
inline constexpr int16_t kMouseHomeRow = 13;

std::optional<KeyCode> MouseButtonCode(uint8_t buttons);
// A move beyond the dead zone: more than one row, or more than `sensitivity` columns, from the
// home cell; vertical moves win over horizontal ones.
std::optional<KeyCode> MouseMoveCode(int16_t column, int16_t row, int16_t sensitivity);
