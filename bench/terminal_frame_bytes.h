// The bytes the terminal frames cost, for the benchmark that prints them and the test that holds
// them to their budgets (tests/budgets/): one sequence of frames, the kinds of terminal the
// presenter serves, and the ratios to ncurses it aims at.
#pragma once

#include <cstddef>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "display/terminal/Presenter.h"
#include "display/terminal/TerminalTraits.h"
#include "terminal_frame_set.h"

namespace bench {

// The first and last columns of the scroller's message in the sequence of scroller steps.
constexpr int kFirstScrollerColumn = 2;
constexpr int kLastScrollerColumn = 23;

// What each frame of the sequence cost: the main screen repainted whole, then the scroller's
// message moved one column at a time, then one cell changed.
struct FrameBytes {
  std::size_t full_repaint = 0;
  std::vector<std::size_t> scroller_steps;  // step i shows the message at column 2 + i
  std::size_t one_cell = 0;

  double ScrollerStepMean() const {
    const std::size_t total =
        std::accumulate(scroller_steps.begin(), scroller_steps.end(), std::size_t{0});
    return static_cast<double>(total) / static_cast<double>(scroller_steps.size());
  }
};

// `show(frame, full_repaint)` draws `frame` (from scratch when `full_repaint`) and returns the
// bytes that cost.
template <typename ShowFrame>
FrameBytes MeasureFrameBytes(ShowFrame show) {
  FrameBytes bytes;
  show(MainScreen(1), false);
  bytes.full_repaint = show(MainScreen(1), true);
  for (int column = kFirstScrollerColumn; column <= kLastScrollerColumn; ++column) {
    bytes.scroller_steps.push_back(show(MainScreen(column), false));
  }
  show(MainScreen(1), false);
  bytes.one_cell = show(WithOneCellChanged(MainScreen(1)), false);
  return bytes;
}

inline FrameBytes MeasurePresenter(const TerminalTraits& traits) {
  TerminalScreen screen;
  return MeasureFrameBytes([&](const TextFrame& frame, bool full_repaint) {
    if (full_repaint) screen.known = false;
    std::string bytes;
    return PresentFrame(screen, frame, TerminalSize{}, traits, bytes);
  });
}

// A kind of terminal as the terminal table sees it, and the TERM ncurses draws for beside it.
struct TerminalKind {
  const char* name;
  const char* ncurses_term;
  TerminalFacts facts;
  PaletteChoice palette;

  TerminalProfile Profile() const { return ProfileFor(facts, palette); }
};

inline TerminfoEntry Entry(int colours, bool bce, bool ech, bool cursor_style, bool smcup) {
  return TerminfoEntry{true, colours, true, false, bce, ech, cursor_style, smcup};
}

// The terminals measured: what the terminal table makes of each, and the TERM ncurses is given.
inline std::vector<TerminalKind> TerminalKinds() {
  const TerminfoEntry xterm = Entry(256, true, true, true, true);
  TerminalKind palette{"xterm_vga_palette", "xterm-256color", {}, PaletteChoice::Vga};
  palette.facts.term = "xterm-256color";
  palette.facts.terminfo = xterm;
  palette.facts.xterm = true;
  palette.facts.answers.palette_entries = 16;

  TerminalKind own = palette;
  own.name = "xterm_own_palette";
  own.palette = PaletteChoice::Terminal;

  TerminalKind vte{"vte_truecolour", "xterm-256color", {}, PaletteChoice::Vga};
  vte.facts.term = "xterm-256color";
  vte.facts.terminfo = xterm;
  vte.facts.vte_version = 6800;
  vte.facts.colour_term = "truecolor";

  TerminalKind tmux{"tmux_pane_palette", "tmux-256color", {}, PaletteChoice::Vga};
  tmux.facts.term = "tmux-256color";
  tmux.facts.terminfo = Entry(256, false, false, true, true);
  tmux.facts.tmux = true;
  tmux.facts.answers.version = "tmux 3.3a";

  TerminalKind unknown{"unknown_ansi16_no_rep", "xterm-256color", {}, PaletteChoice::Vga};
  unknown.facts.term = "xterm-256color";
  unknown.facts.terminfo = xterm;

  TerminalKind unknown_direct = unknown;
  unknown_direct.name = "unknown_truecolour_no_rep";
  unknown_direct.facts.answers.direct_colour = true;

  TerminalKind console{"linux_console", "linux", {}, PaletteChoice::Vga};
  console.facts.term = "linux";
  console.facts.terminfo = Entry(8, true, true, false, false);

  TerminalKind vt100{"vt100", "vt100", {}, PaletteChoice::Vga};
  vt100.facts.term = "vt100";
  vt100.facts.terminfo = Entry(-1, false, false, false, false);
  return {palette, own, vte, tmux, unknown, unknown_direct, console, vt100};
}

// The figures held beside ncurses' for the same frames.
enum class Figure { FullRepaint, ScrollerStep, OneCell };

// The share of ncurses' bytes the presenter aims to stay within.
constexpr double RatioGoal(Figure figure) {
  switch (figure) {
    case Figure::FullRepaint:
      return 0.60;
    case Figure::ScrollerStep:
      return 0.70;
    case Figure::OneCell:
      return 0.35;
  }
  return 0;
}

// The figure's bytes; for the scroller, the mean over its steps.
inline double Bytes(const FrameBytes& bytes, Figure figure) {
  switch (figure) {
    case Figure::FullRepaint:
      return static_cast<double>(bytes.full_repaint);
    case Figure::ScrollerStep:
      return bytes.ScrollerStepMean();
    case Figure::OneCell:
      return static_cast<double>(bytes.one_cell);
  }
  return 0;
}

// The goals not met yet (the bench prints their figures). Every other goal is a budget that
// tests/budgets checks, so that what has been reached cannot regress; a goal met later leaves
// this list.
struct UnmetGoal {
  const char* kind;
  Figure figure;
};

// A 24-bit colour code is about 17 bytes against 5 for a 16-colour one, and without REP a run of
// blanks is sent whole: these kinds of terminal have no palette that can be set, so their full
// repaints and single cells cost more than the aims.
inline constexpr UnmetGoal kGoalsNotYetMet[] = {
    {"vte_truecolour", Figure::FullRepaint},
    {"vte_truecolour", Figure::OneCell},
    {"unknown_ansi16_no_rep", Figure::FullRepaint},
    {"unknown_truecolour_no_rep", Figure::FullRepaint},
    {"unknown_truecolour_no_rep", Figure::OneCell},
};

constexpr bool GoalIsChecked(std::string_view kind, Figure figure) {
  for (const UnmetGoal& unmet : kGoalsNotYetMet) {
    if (unmet.kind == kind && unmet.figure == figure) return false;
  }
  return true;
}

}  // namespace bench
