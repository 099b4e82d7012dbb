// Bytes the presenter sends for the main screen's typical frames (a full repaint, a scroller
// step, one cell) on each kind of terminal, with the traits the terminal table gives it,
// beside what ncurses sends for the same frames on the same terminal type; the one-time cost
// of setting and restoring the VGA palette; and the presenter's time per full repaint.
#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "display/terminal/Presenter.h"
#include "display/terminal/TerminalQuery.h"
#include "display/terminal/TerminalTraits.h"
#include "ncurses_renderer.h"
#include "terminal_frame_bytes.h"
#include "terminal_frame_set.h"

namespace {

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

// The goals met are budgets that tests/budgets checks; the others are printed only.
void Report(const std::string& kind, const char* figure_name, bench::Figure figure,
            const bench::FrameBytes& ours, const bench::FrameBytes& theirs) {
  const double ratio = bench::Bytes(ours, figure) / bench::Bytes(theirs, figure);
  const double goal = bench::RatioGoal(figure);
  std::printf("%s_%s_bytes: %.1f (ncurses %.1f)\n", kind.c_str(), figure_name,
              bench::Bytes(ours, figure), bench::Bytes(theirs, figure));
  std::printf("%s_%s_ratio_to_ncurses: %.3f (goal %.2f, %s, %s)\n", kind.c_str(), figure_name,
              ratio, goal, ratio <= goal ? "met" : "missed",
              bench::GoalIsChecked(kind, figure) ? "checked" : "not checked");
}

}  // namespace

int main() {
  for (const bench::TerminalKind& kind : bench::TerminalKinds()) {
    const TerminalProfile profile = kind.Profile();
    std::printf("%s: %s, %s (ncurses as %s)\n", kind.name, ColoursName(profile),
                RepeatsName(profile.traits.repeats), kind.ncurses_term);
    bench::NcursesRenderer ncurses(kind.ncurses_term);
    if (!ncurses.Running()) {
      std::printf("%s: ncurses failed to start for %s\n", kind.name, kind.ncurses_term);
      continue;
    }
    const bench::FrameBytes theirs = bench::MeasureFrameBytes(
        [&](const TextFrame& frame, bool full) { return ncurses.Show(frame, full); });
    const bench::FrameBytes ours = bench::MeasurePresenter(profile.traits);
    Report(kind.name, "full_repaint", bench::Figure::FullRepaint, ours, theirs);
    Report(kind.name, "scroller_step", bench::Figure::ScrollerStep, ours, theirs);
    Report(kind.name, "one_cell", bench::Figure::OneCell, ours, theirs);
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
