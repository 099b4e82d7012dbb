// The launcher's display options.
#include <gtest/gtest.h>

#include "launcher/LauncherOptions.h"

namespace {

// Options may come as two arguments or joined by "=", and both forms must give the same choice.
// When one is repeated the later wins: "4:3" and then "square" leaves four_three false.
TEST(DisplayChoiceTest, DisplayAndAspectOptions) {
  const struct {
    std::vector<std::string> args;
    // Automatic is what remains when no --display is given.
    DisplayKind kind;
    bool four_three;
    // Set by "integer" and cleared by "fit", whatever the aspect says.
    bool whole_multiples;
  } cases[] = {
      {{}, DisplayKind::Automatic, false, false},
      {{"--display", "window"}, DisplayKind::Window, false, false},
      {{"--display=terminal"}, DisplayKind::Terminal, false, false},
      {{"--display", "window", "--aspect", "4:3"}, DisplayKind::Window, true, false},
      {{"--aspect=4:3", "--aspect=square"}, DisplayKind::Automatic, false, false},
      {{"--scale", "integer", "--aspect=4:3"}, DisplayKind::Automatic, true, true},
      {{"--scale=integer", "--scale", "fit"}, DisplayKind::Automatic, false, false},
  };
  for (const auto& c : cases) {
    const LauncherChoice choice = ParseLauncherArgs(c.args);
    // Stops at a refused command line, since its display fields would say nothing, and prints the
    // parser's own error.
    ASSERT_EQ(choice.action, LauncherChoice::Action::Launch) << choice.error;
    EXPECT_EQ(choice.display.kind, c.kind) << testing::PrintToString(c.args);
    EXPECT_EQ(choice.display.four_three, c.four_three) << testing::PrintToString(c.args);
    EXPECT_EQ(choice.display.whole_multiples, c.whole_multiples) << testing::PrintToString(c.args);
  }
  // Unknown values, a missing value and an empty one after "=" must all be refused and not fall
  // back to a default. The first entry spells out its type because the list's element type is
  // deduced from it; bare braces give none.
  for (std::vector<std::string> bad : {std::vector<std::string>{"--display", "x11"},
                                       {"--display"},
                                       {"--aspect", "16:9"},
                                       {"--aspect"},
                                       {"--scale", "sharp"},
                                       {"--scale="}}) {
    EXPECT_EQ(ParseLauncherArgs(bad).action, LauncherChoice::Action::UsageError)
        << testing::PrintToString(bad);
  }
}

}  // namespace
