// The presenter's bytes for the main screen's frames held to their budgets, beside what ncurses
// sends for the very same frames (the sequence and the goals are the terminal benchmark's own).
// Byte counts are deterministic, so these are checks, not timings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "ncurses_renderer.h"
#include "terminal_frame_bytes.h"

namespace bench {

// Names the kind of terminal in the test's name and messages.
inline void PrintTo(const TerminalKind& kind, std::ostream* out) { *out << kind.name; }

}  // namespace bench

namespace {

constexpr std::size_t kFullRepaintBudget = 12'000;  // "under 12 KB", whichever KB is meant

bench::FrameBytes Ncurses(const char* term) {
  bench::NcursesRenderer ncurses(term);
  return bench::MeasureFrameBytes(
      [&](const TextFrame& frame, bool full) { return ncurses.Show(frame, full); });
}

class FrameBytes : public testing::TestWithParam<bench::TerminalKind> {
 protected:
  const bench::FrameBytes ours_ = bench::MeasurePresenter(GetParam().Profile().traits);
  const bench::FrameBytes theirs_ = Ncurses(GetParam().ncurses_term);
  const std::string kind_ = GetParam().name;
};

TEST_P(FrameBytes, EachScrollerStepCostsNoMoreThanNcurses) {
  ASSERT_EQ(ours_.scroller_steps.size(), theirs_.scroller_steps.size());
  for (std::size_t step = 0; step < ours_.scroller_steps.size(); ++step) {
    EXPECT_LE(ours_.scroller_steps[step], theirs_.scroller_steps[step])
        << kind_ << ", message at column " << bench::kFirstScrollerColumn + step
        << ": the presenter sends " << ours_.scroller_steps[step] << " bytes, ncurses "
        << theirs_.scroller_steps[step];
  }
  std::printf("%s scroller step: %.1f bytes on average, ncurses %.1f\n", kind_.c_str(),
              ours_.ScrollerStepMean(), theirs_.ScrollerStepMean());
}

TEST_P(FrameBytes, FullRepaintOfTheMainScreenIsUnder12KB) {
  EXPECT_LT(ours_.full_repaint, kFullRepaintBudget)
      << kind_ << ": the presenter sends " << ours_.full_repaint << " bytes, ncurses "
      << theirs_.full_repaint;
  std::printf("%s full repaint: %zu bytes, ncurses %zu\n", kind_.c_str(), ours_.full_repaint,
              theirs_.full_repaint);
}

// Each ratio goal met when it was set is a budget from then on.
TEST_P(FrameBytes, GoalsAlreadyMetHold) {
  const struct {
    const char* name;
    bench::Figure figure;
  } figures[] = {
      {"full repaint", bench::Figure::FullRepaint},
      {"scroller step (mean)", bench::Figure::ScrollerStep},
      {"one cell", bench::Figure::OneCell},
  };
  for (const auto& figure : figures) {
    const double ours = bench::Bytes(ours_, figure.figure);
    const double theirs = bench::Bytes(theirs_, figure.figure);
    const double goal = bench::RatioGoal(figure.figure);
    const bool checked = bench::GoalIsChecked(kind_, figure.figure);
    std::printf("%s %s: %.1f bytes, ncurses %.1f, ratio %.3f, goal %.2f%s\n", kind_.c_str(),
                figure.name, ours, theirs, ours / theirs, goal, checked ? "" : " (not checked)");
    if (!checked) continue;
    EXPECT_LE(ours / theirs, goal) << kind_ << " " << figure.name << ": the presenter sends "
                                   << ours << " bytes, ncurses " << theirs;
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, FrameBytes, testing::ValuesIn(bench::TerminalKinds()),
                         [](const testing::TestParamInfo<bench::TerminalKind>& kind) {
                           return std::string(kind.param.name);
                         });

// Exact colours through a palette set once at the start cost no more, frame by frame, than the
// terminal's own sixteen colours.
TEST(PaletteBytes, ExactColoursCostNoMoreThanSixteen) {
  const std::vector<bench::TerminalKind> kinds = bench::TerminalKinds();
  auto kind_named = [&](std::string_view name) {
    return *std::find_if(kinds.begin(), kinds.end(),
                         [&](const bench::TerminalKind& kind) { return kind.name == name; });
  };
  const bench::TerminalKind vga = kind_named("xterm_vga_palette");
  const bench::TerminalKind own = kind_named("xterm_own_palette");
  ASSERT_TRUE(vga.Profile().set_vga_palette) << "the palette kind does not set the palette";
  ASSERT_FALSE(own.Profile().set_vga_palette);
  const bench::FrameBytes exact = bench::MeasurePresenter(vga.Profile().traits);
  const bench::FrameBytes sixteen = bench::MeasurePresenter(own.Profile().traits);
  EXPECT_LE(exact.full_repaint, sixteen.full_repaint);
  EXPECT_LE(exact.ScrollerStepMean(), sixteen.ScrollerStepMean());
  EXPECT_LE(exact.one_cell, sixteen.one_cell);
}

}  // namespace
