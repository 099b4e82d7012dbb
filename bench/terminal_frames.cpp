// Bytes the presenter sends for the main screen's typical frames (a full repaint, a scroller
// step, one cell) on each kind of terminal, with the traits the terminal table gives it,
// beside what ncurses sends for the same frames on the same terminal type; the one-time cost
// of setting and restoring the VGA palette; and the presenter's time per full repaint.
#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "ncurses_renderer.h"
#include "platform/host/terminal/Presenter.h"
#include "platform/host/terminal/TerminalQuery.h"
#include "platform/host/terminal/TerminalTraits.h"
#include "terminal_frame_set.h"

namespace {

struct Figures {
  double full = 0;
  double shift = 0;
  double one_cell = 0;
};

template <typename ShowFrame>
Figures Measure(ShowFrame show) {
  Figures figures;
  show(bench::MainScreen(1), false);
  figures.full = static_cast<double>(show(bench::MainScreen(1), true));
  std::size_t shift_total = 0;
  int shifts = 0;
  for (int column = 2; column <= 23; ++column, ++shifts) {
    shift_total += show(bench::MainScreen(column), false);
  }
  figures.shift = static_cast<double>(shift_total) / shifts;
  show(bench::MainScreen(1), false);
  figures.one_cell =
      static_cast<double>(show(bench::WithOneCellChanged(bench::MainScreen(1)), false));
  return figures;
}

Figures MeasurePresenter(const TerminalTraits& traits) {
  TerminalScreen screen;
  return Measure([&](const TextFrame& frame, bool full) {
    if (full) screen.known = false;
    std::string bytes;
    return PresentFrame(screen, frame, TerminalSize{}, traits, bytes);
  });
}

double MicrosPerFullRepaint(const TerminalTraits& traits) {
  constexpr int kRounds = 2000;
  TerminalScreen screen;
  const TextFrame frame = bench::MainScreen(1);
  std::string bytes;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i) {
    screen.known = false;
    bytes.clear();
    PresentFrame(screen, frame, TerminalSize{}, traits, bytes);
  }
  const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / kRounds;
}

TerminfoEntry Entry(int colours, bool bce, bool ech, bool cursor_style, bool smcup) {
  return TerminfoEntry{true, colours, true, false, bce, ech, cursor_style, smcup};
}

// The terminals measured: what the table makes of each, and the TERM ncurses is given.
struct Kind {
  const char* name;
  const char* ncurses_term;
  TerminalFacts facts;
};

std::vector<Kind> Kinds() {
  const TerminfoEntry xterm = Entry(256, true, true, true, true);
  Kind palette{"xterm_vga_palette", "xterm-256color", {}};
  palette.facts.term = "xterm-256color";
  palette.facts.terminfo = xterm;
  palette.facts.xterm = true;
  palette.facts.answers.palette_entries = 16;

  Kind own = palette;
  own.name = "xterm_own_palette";

  Kind vte{"vte_truecolour", "xterm-256color", {}};
  vte.facts.term = "xterm-256color";
  vte.facts.terminfo = xterm;
  vte.facts.vte_version = 6800;
  vte.facts.colour_term = "truecolor";

  Kind tmux{"tmux_pane_palette", "tmux-256color", {}};
  tmux.facts.term = "tmux-256color";
  tmux.facts.terminfo = Entry(256, false, false, true, true);
  tmux.facts.tmux = true;
  tmux.facts.answers.version = "tmux 3.3a";

  Kind unknown{"unknown_ansi16_no_rep", "xterm-256color", {}};
  unknown.facts.term = "xterm-256color";
  unknown.facts.terminfo = xterm;

  Kind unknown_direct = unknown;
  unknown_direct.name = "unknown_truecolour_no_rep";
  unknown_direct.facts.answers.direct_colour = true;

  Kind console{"linux_console", "linux", {}};
  console.facts.term = "linux";
  console.facts.terminfo = Entry(8, true, true, false, false);

  Kind vt100{"vt100", "vt100", {}};
  vt100.facts.term = "vt100";
  vt100.facts.terminfo = Entry(-1, false, false, false, false);
  return {palette, own, vte, tmux, unknown, unknown_direct, console, vt100};
}

const char* ColoursName(const TerminalProfile& profile) {
  if (profile.set_vga_palette) return "16 colours, VGA palette set";
  switch (profile.traits.colours) {
    case ColourMode::Monochrome:
      return "no colours";
    case ColourMode::Ansi8:
      return "8 colours and bold";
    case ColourMode::Ansi16:
      return "16 colours, the terminal's palette";
    case ColourMode::TrueColour:
      return "24-bit colour";
  }
  return "?";
}

const char* RepeatsName(RepeatSupport repeats) {
  switch (repeats) {
    case RepeatSupport::None:
      return "no REP";
    case RepeatSupport::SingleByte:
      return "REP after one-byte characters";
    case RepeatSupport::Any:
      return "REP";
  }
  return "?";
}

void Report(const std::string& name, const char* what, double ours, double theirs) {
  std::printf("%s_%s_bytes: %.1f (ncurses %.1f, ratio %.3f)\n", name.c_str(), what, ours, theirs,
              ours / theirs);
}

}  // namespace

int main() {
  for (const Kind& kind : Kinds()) {
    const bool own_palette = std::string(kind.name) == "xterm_own_palette";
    const TerminalProfile profile =
        ProfileFor(kind.facts, own_palette ? PaletteChoice::Terminal : PaletteChoice::Vga);
    std::printf("%s: %s, %s (ncurses as %s)\n", kind.name, ColoursName(profile),
                RepeatsName(profile.traits.repeats), kind.ncurses_term);
    bench::NcursesRenderer ncurses(kind.ncurses_term);
    if (!ncurses.Running()) {
      std::printf("%s: ncurses failed to start for %s\n", kind.name, kind.ncurses_term);
      continue;
    }
    const Figures theirs =
        Measure([&](const TextFrame& frame, bool full) { return ncurses.Show(frame, full); });
    const Figures ours = MeasurePresenter(profile.traits);
    Report(kind.name, "full_repaint", ours.full, theirs.full);
    Report(kind.name, "scroller_step", ours.shift, theirs.shift);
    Report(kind.name, "one_cell", ours.one_cell, theirs.one_cell);
  }
  // Sent once when the full screen starts and once when it ends, not with any frame.
  std::printf("vga_palette_set_once_bytes: %zu\n", VgaPaletteSequence().size());
  std::printf(
      "vga_palette_restore_once_bytes: %zu (16 entries reported)\n",
      PaletteRestoreSequence(std::array<std::string, 16>{
                                 "rgb:0000/0000/0000", "rgb:cdcd/0000/0000", "rgb:0000/cdcd/0000",
                                 "rgb:cdcd/cdcd/0000", "rgb:0000/0000/eeee", "rgb:cdcd/0000/cdcd",
                                 "rgb:0000/cdcd/cdcd", "rgb:e5e5/e5e5/e5e5", "rgb:7f7f/7f7f/7f7f",
                                 "rgb:ffff/0000/0000", "rgb:0000/ffff/0000", "rgb:ffff/ffff/0000",
                                 "rgb:5c5c/5c5c/ffff", "rgb:ffff/0000/ffff", "rgb:0000/ffff/ffff",
                                 "rgb:ffff/ffff/ffff"})
          .size());
  std::printf("presenter_full_repaint_micros_16_colours_rep: %.1f\n",
              MicrosPerFullRepaint(TerminalTraits{ColourMode::Ansi16, RepeatSupport::Any}));
  std::printf("presenter_full_repaint_micros_truecolour_rep: %.1f\n",
              MicrosPerFullRepaint(TerminalTraits{ColourMode::TrueColour, RepeatSupport::Any}));
  return 0;
}
