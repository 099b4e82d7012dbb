// The same frames drawn by ncurses into a file, for a side-by-side byte count.
// ncurses is told the terminal is an 80 x 25 xterm-256color and uses all its optimisations.
#pragma once

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host/HostPort.h"
#include "platform/host/terminal/Cp437.h"

namespace bench {

class NcursesRenderer {
 public:
  NcursesRenderer() {
    std::setlocale(LC_ALL, "C.UTF-8");
    ::setenv("LINES", "25", 1);
    ::setenv("COLUMNS", "80", 1);
    output_ = std::tmpfile();  // ncurses writes to the file descriptor itself
    input_ = std::fopen("/dev/null", "r");
    screen_ = ::newterm("xterm-256color", output_, input_);
    ::set_term(screen_);
    ::start_color();
    // Every PC attribute gets a pair: foreground 0-15 on background 0-7.
    static const short kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int attribute = 0; attribute < 128; ++attribute) {
      const int fg = attribute & 15;
      const int bg = (attribute >> 4) & 7;
      ::init_pair(static_cast<short>(attribute + 1),
                  static_cast<short>(kAnsiOfPc[fg & 7] + (fg >= 8 ? 8 : 0)), kAnsiOfPc[bg]);
    }
    ::curs_set(0);
    refresh();
    Take();  // the set-up sequences are not part of any frame
  }

  ~NcursesRenderer() {
    ::endwin();
    ::delscreen(screen_);
    std::fclose(output_);
    std::fclose(input_);
  }

  // Draws the frame into ncurses' screen and refreshes; returns the bytes that cost.
  std::size_t Show(const TextFrame& frame, bool full_repaint = false) {
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        const int index = (row * 80 + column) * 2;
        const uint8_t attribute = frame.cells[index + 1];
        wchar_t glyph[2] = {static_cast<wchar_t>(Cp437ToUnicode(frame.cells[index])), 0};
        if (glyph[0] == 0 || glyph[0] == 0xA0) glyph[0] = L' ';
        cchar_t cell;
        const attr_t attributes = (attribute & 0x80) ? A_BLINK : A_NORMAL;
        ::setcchar(&cell, glyph, attributes, static_cast<short>((attribute & 0x7F) + 1), nullptr);
        mvadd_wch(row, column, &cell);
      }
    }
    if (full_repaint) clearok(curscr, TRUE);
    refresh();
    return Take();
  }

 private:
  std::size_t Take() {
    std::fflush(output_);
    struct stat status {};
    ::fstat(::fileno(output_), &status);
    const auto position = static_cast<std::size_t>(status.st_size);
    const std::size_t taken = position - counted_;
    counted_ = position;
    return taken;
  }

  std::size_t counted_ = 0;

  FILE* output_ = nullptr;
  FILE* input_ = nullptr;
  SCREEN* screen_ = nullptr;
};

}  // namespace bench
