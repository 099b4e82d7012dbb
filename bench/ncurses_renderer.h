// The same frames drawn by ncurses into a file, for a side-by-side byte count.
// ncurses is told the terminal is an 80 x 25 one of the given type and uses all its
// optimisations, with colours as that terminal's terminfo entry has them: 16 colours, 8 with
// bold for the bright ones, or none (bold, reverse video and blink instead).
#pragma once

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "display/Cp437.h"
#include "platform/host/HostPort.h"

namespace bench {

class NcursesRenderer {
 public:
  explicit NcursesRenderer(const char* term = "xterm-256color") {
    std::setlocale(LC_ALL, "C.UTF-8");
    ::setenv("LINES", "25", 1);
    ::setenv("COLUMNS", "80", 1);
    output_ = std::tmpfile();  // ncurses writes to the file descriptor itself
    input_ = std::fopen("/dev/null", "r");
    screen_ = ::newterm(term, output_, input_);
    if (screen_ == nullptr) return;
    ::set_term(screen_);
    if (::has_colors()) {
      ::start_color();
      colours_ = COLORS;  // known only once colours are started
      MakePairs();
    }
    ::curs_set(0);
    refresh();
    Take();  // the set-up sequences are not part of any frame
  }

  ~NcursesRenderer() {
    if (screen_ != nullptr) {
      ::endwin();
      ::delscreen(screen_);
    }
    std::fclose(output_);
    std::fclose(input_);
  }

  bool Running() const { return screen_ != nullptr; }

  // Draws the frame into ncurses' screen and refreshes; returns the bytes that cost.
  std::size_t Show(const TextFrame& frame, bool full_repaint = false) {
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        const int index = (row * 80 + column) * 2;
        wchar_t glyph[2] = {static_cast<wchar_t>(Cp437ToUnicode(frame.cells[index])), 0};
        if (glyph[0] == 0 || glyph[0] == 0xA0) glyph[0] = L' ';
        cchar_t cell;
        short pair = 0;
        const attr_t attributes = AttributesOf(frame.cells[index + 1], pair);
        ::setcchar(&cell, glyph, attributes, pair, nullptr);
        mvadd_wch(row, column, &cell);
      }
    }
    if (full_repaint) clearok(curscr, TRUE);
    refresh();
    return Take();
  }

 private:
  static constexpr short kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

  // With 16 colours every PC attribute gets a pair: foreground 0-15 on background 0-7. With 8,
  // a pair for each colour on each background, the bright ones in bold; the default pair 0 is
  // light grey on black, which leaves the 63 others for the rest.
  void MakePairs() {
    for (int attribute = 0; attribute < 128; ++attribute) {
      const int fg = attribute & 15;
      const int bg = (attribute >> 4) & 7;
      if (colours_ >= 16) {
        ::init_pair(static_cast<short>(attribute + 1),
                    static_cast<short>(kAnsiOfPc[fg & 7] + (fg >= 8 ? 8 : 0)), kAnsiOfPc[bg]);
      } else if (fg < 8) {
        const short pair = EightColourPair(fg, bg);
        if (pair > 0) ::init_pair(pair, kAnsiOfPc[fg], kAnsiOfPc[bg]);
      }
    }
  }

  static short EightColourPair(int fg, int bg) {
    const int index = bg * 8 + fg;
    if (index == 7) return 0;
    return static_cast<short>(index < 7 ? index + 1 : index);
  }

  // Without colours: a light background (green, cyan, brown, light grey) is reverse video.
  attr_t AttributesOf(uint8_t attribute, short& pair) const {
    const int fg = attribute & 15;
    const int bg = (attribute >> 4) & 7;
    attr_t attributes = (attribute & 0x80) ? A_BLINK : A_NORMAL;
    if (colours_ >= 16) {
      pair = static_cast<short>((attribute & 0x7F) + 1);
    } else if (colours_ >= 8) {
      pair = EightColourPair(fg & 7, bg);
      if (fg >= 8) attributes |= A_BOLD;
    } else {
      if (fg >= 8) attributes |= A_BOLD;
      if (bg == 2 || bg == 3 || bg == 6 || bg == 7) attributes |= A_REVERSE;
    }
    return attributes;
  }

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
  int colours_ = 0;

  FILE* output_ = nullptr;
  FILE* input_ = nullptr;
  SCREEN* screen_ = nullptr;
};

}  // namespace bench
