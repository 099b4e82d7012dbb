// Bytes the presenter sends for the main screen's typical frames, beside what ncurses sends for
// the same frames, and the presenter's time per frame.
#include <chrono>
#include <cstdio>
#include <string>

#include "ncurses_renderer.h"
#include "platform/host/terminal/Presenter.h"
#include "terminal_frame_bytes.h"
#include "terminal_frame_set.h"

namespace {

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

// The goals met are budgets that tests/budgets checks; the others are printed only.
void Report(const std::string& kind, const char* figure_name, bench::Figure figure,
            const bench::FrameBytes& ours, const bench::FrameBytes& theirs) {
  const double ratio = bench::Bytes(ours, figure) / bench::Bytes(theirs, figure);
  const double goal = bench::RatioGoal(figure);
  std::printf("%s_%s_bytes: %.1f\n", kind.c_str(), figure_name, bench::Bytes(ours, figure));
  std::printf("%s_%s_ratio_to_ncurses: %.3f (goal %.2f, %s, %s)\n", kind.c_str(), figure_name,
              ratio, goal, ratio <= goal ? "met" : "missed",
              bench::GoalIsChecked(kind, figure) ? "checked" : "not checked");
}

}  // namespace

int main() {
  bench::NcursesRenderer ncurses;
  const bench::FrameBytes theirs = bench::MeasureFrameBytes(
      [&](const TextFrame& frame, bool full) { return ncurses.Show(frame, full); });
  std::printf("ncurses_full_repaint_bytes: %zu\n", theirs.full_repaint);
  std::printf("ncurses_scroller_shift_bytes: %.1f\n", theirs.ScrollerStepMean());
  std::printf("ncurses_one_cell_bytes: %zu\n", theirs.one_cell);
  for (const bench::TerminalKind& kind : bench::kTerminalKinds) {
    const bench::FrameBytes ours = bench::MeasurePresenter(kind.traits);
    Report(kind.name, "full_repaint", bench::Figure::FullRepaint, ours, theirs);
    Report(kind.name, "scroller_shift", bench::Figure::ScrollerStep, ours, theirs);
    Report(kind.name, "one_cell", bench::Figure::OneCell, ours, theirs);
  }
  std::printf("presenter_full_repaint_micros: %.1f\n", MicrosPerFullRepaint());
  return 0;
}
