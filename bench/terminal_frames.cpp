// Bytes the presenter sends for the main screen's typical frames, beside what ncurses sends for
// the same frames, and the presenter's time per frame.
#include <chrono>
#include <cstdio>
#include <string>

#include "ncurses_renderer.h"
#include "platform/host/terminal/Presenter.h"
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

double MicrosPerFullRepaint() {
  constexpr int kRounds = 2000;
  TerminalScreen screen;
  const TextFrame frame = bench::MainScreen(1);
  std::string bytes;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i) {
    screen.known = false;
    bytes.clear();
    PresentFrame(screen, frame, TerminalSize{},
                 TerminalTraits{ColourMode::TrueColour, RepeatSupport::Any}, bytes);
  }
  const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / kRounds;
}

void Report(const char* name, double ours, double theirs, double goal) {
  std::printf("%s_bytes: %.1f\n", name, ours);
  std::printf("%s_ratio_to_ncurses: %.3f (goal %.2f)\n", name, ours / theirs, goal);
}

}  // namespace

int main() {
  bench::NcursesRenderer ncurses;
  const Figures theirs =
      Measure([&](const TextFrame& frame, bool full) { return ncurses.Show(frame, full); });
  std::printf("ncurses_full_repaint_bytes: %.0f\n", theirs.full);
  std::printf("ncurses_scroller_shift_bytes: %.1f\n", theirs.shift);
  std::printf("ncurses_one_cell_bytes: %.0f\n", theirs.one_cell);
  // The xterm family repeats characters with REP; the Linux console and GNU screen do not.
  const struct {
    const char* name;
    TerminalTraits traits;
  } kinds[] = {
      {"ansi16", {ColourMode::Ansi16, RepeatSupport::Any}},
      {"truecolour", {ColourMode::TrueColour, RepeatSupport::Any}},
      {"ansi16_tmux", {ColourMode::Ansi16, RepeatSupport::SingleByte}},
      {"ansi16_no_rep", {ColourMode::Ansi16, RepeatSupport::None}},
      {"truecolour_no_rep", {ColourMode::TrueColour, RepeatSupport::None}},
  };
  for (const auto& kind : kinds) {
    const Figures ours = MeasurePresenter(kind.traits);
    const std::string prefix = kind.name;
    Report((prefix + "_full_repaint").c_str(), ours.full, theirs.full, 0.6);
    Report((prefix + "_scroller_shift").c_str(), ours.shift, theirs.shift, 0.7);
    Report((prefix + "_one_cell").c_str(), ours.one_cell, theirs.one_cell, 0.35);
  }
  std::printf("presenter_full_repaint_micros: %.1f\n", MicrosPerFullRepaint());
  return 0;
}
