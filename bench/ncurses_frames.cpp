// Bytes ncurses sends for the terminal benchmark's frames: the figures ours are held against.
#include <cstdio>

#include "ncurses_renderer.h"
#include "terminal_frame_set.h"

// Each figure is the cost of moving from the frame last shown to the next, so the order of the
// calls matters.
int main() {
  bench::NcursesRenderer ncurses;
  ncurses.Show(bench::MainScreen(1));
  const std::size_t full = ncurses.Show(bench::MainScreen(1), true);
  std::size_t shift_total = 0;
  int shifts = 0;
  // Starts from column 1 on screen: 22 one-column steps, 2 to 23.
  for (int column = 2; column <= 23; ++column, ++shifts) {
    shift_total += ncurses.Show(bench::MainScreen(column));
  }
  // Uncounted, else the one-cell figure would include the return from column 23.
  ncurses.Show(bench::MainScreen(1));
  const std::size_t one_cell = ncurses.Show(bench::WithOneCellChanged(bench::MainScreen(1)));
  std::printf("ncurses_full_repaint_bytes: %zu\n", full);
  std::printf("ncurses_scroller_shift_bytes: %.1f\n", static_cast<double>(shift_total) / shifts);
  std::printf("ncurses_one_cell_bytes: %zu\n", one_cell);
  return 0;
}
