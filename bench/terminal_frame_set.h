// The frames the terminal benchmarks draw: the main screen as the program shows it after the
// intro, the scroller's line one column further on, and the main screen with one cell changed.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host/HostPort.h"

namespace bench {

inline void Put(TextFrame& frame, int column, int row, const std::string& text, uint8_t attribute) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int cell = (row - 1) * 80 + column - 1 + static_cast<int>(i);
    if (cell < 0 || cell >= 2000) return;
    frame.cells[cell * 2] = static_cast<uint8_t>(text[i]);
    frame.cells[cell * 2 + 1] = attribute;
  }
}

inline void Fill(TextFrame& frame, int left, int top, int right, int bottom, uint8_t character,
                 uint8_t attribute) {
  for (int row = top; row <= bottom; ++row) {
    Put(frame, left, row, std::string(right - left + 1, static_cast<char>(character)), attribute);
  }
}

constexpr int kScrollerRow = 22;
inline const std::string kMessage =
    " Notice, Nothing Will Disturb The Scrolling Except..."
    "     ";

// The main screen: title row, the intro's blue panel with its banner and picture, the scroller
// with its message written at `scroller_column`, and the two bottom rows.
inline TextFrame MainScreen(int scroller_column) {
  TextFrame frame;
  Fill(frame, 1, 1, 80, 25, ' ', 0x00);
  Put(frame, 1, 1, "Quendrel Ver 1.0", 0x0F);
  Put(frame, 69, 1, "Not Playing", 0x0F);
  Fill(frame, 1, 2, 80, 21, ' ', 0x1F);
  Put(frame, 1, 2, std::string(20, ' ') + "Q    U    E    N    D    R    E    L", 0x1F);
  const char* const banner[] = {
      "            ###   #  #  ####  #   #  ###   ###   ####  #",
      "           #   #  #  #  #     ##  #  #  #  #  #  #     #",
      "           #   #  #  #  ###   # # #  #  #  ###   ###   #",
      "           #  ##  #  #  #     #  ##  #  #  #  #  #     #",
      "            ## #   ##   ####  #   #  ###   #  #  ####  ####",
  };
  for (int row = 0; row < 5; ++row) {
    std::string text = banner[row];
    for (char& c : text) c = c == '#' ? static_cast<char>(219) : ' ';
    Put(frame, 1, 3 + row, text, 0x14);
  }
  Put(frame, 10, 9, "\xDA" + std::string(9, '\xC4') + "\xBF", 0x17);
  for (int row = 10; row <= 11; ++row) {
    Put(frame, 10, row, "\xB3", 0x17);
    Put(frame, 20, row, "\xB3", 0x17);
  }
  Put(frame, 10, 12, "\xC0" + std::string(9, '\xC4') + "\xD9", 0x17);
  Fill(frame, 11, 10, 19, 11, 219, 0x18);
  Fill(frame, 5, 13, 25, 14, 219, 0x17);
  Put(frame, 5, 14, std::string(11, '\xB3'), 0x07);
  Fill(frame, 21, 13, 25, 14, 219, 0x08);
  Put(frame, scroller_column, kScrollerRow, kMessage.substr(0, 81 - scroller_column), 0x0A);
  Put(frame, 1, 24, "Sound Blaster Mode", 0x04);
  Put(frame, 1, 25, "Select-TAB  Play-ENTER  Save-S    Speed +/-          Quit-ESCAPE", 0x0F);
  frame.cursor_start = 14;  // hidden, as the main screen keeps it
  frame.cursor_end = 0;
  return frame;
}

// The status line's play indicator changes one cell's worth: "Playing    " to "Not Playing"
// differs in many cells, so the single change is the speed digit instead.
inline TextFrame WithOneCellChanged(TextFrame frame) {
  Put(frame, 30, 1, "7", 0x0F);
  return frame;
}

}  // namespace bench
