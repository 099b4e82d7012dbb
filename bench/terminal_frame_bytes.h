// The bytes the terminal frames cost, for the benchmark that prints them and the test that holds
// them to their budgets (tests/budgets/): one sequence of frames, the kinds of terminal the
// presenter serves, and the ratios to ncurses it aims at.
#pragma once

#include <cstddef>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/terminal/Presenter.h"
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

// The xterm family repeats characters with REP; the Linux console and GNU screen do not.
struct TerminalKind {
  const char* name;
  TerminalTraits traits;
};

inline constexpr TerminalKind kTerminalKinds[] = {
    {"ansi16", {ColourMode::Ansi16, RepeatSupport::Any}},
    {"truecolour", {ColourMode::TrueColour, RepeatSupport::Any}},
    {"ansi16_tmux", {ColourMode::Ansi16, RepeatSupport::SingleByte}},
    {"ansi16_no_rep", {ColourMode::Ansi16, RepeatSupport::None}},
    {"truecolour_no_rep", {ColourMode::TrueColour, RepeatSupport::None}},
};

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

inline constexpr UnmetGoal kGoalsNotYetMet[] = {
    {"truecolour", Figure::FullRepaint},        {"truecolour", Figure::OneCell},
    {"ansi16_tmux", Figure::FullRepaint},       {"ansi16_no_rep", Figure::FullRepaint},
    {"truecolour_no_rep", Figure::FullRepaint}, {"truecolour_no_rep", Figure::OneCell},
};

constexpr bool GoalIsChecked(std::string_view kind, Figure figure) {
  for (const UnmetGoal& unmet : kGoalsNotYetMet) {
    if (unmet.kind == kind && unmet.figure == figure) return false;
  }
  return true;
}

}  // namespace bench
