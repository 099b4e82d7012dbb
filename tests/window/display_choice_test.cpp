// The launcher's display options.
#include <gtest/gtest.h>

#include "launcher/LauncherOptions.h"

namespace {

TEST(DisplayChoiceTest, DisplayAndAspectOptions) {
  const struct {
    std::vector<std::string> args;
    DisplayKind kind;
    bool four_three;
  } cases[] = {
      {{}, DisplayKind::Automatic, false},
      {{"--display", "window"}, DisplayKind::Window, false},
      {{"--display=terminal"}, DisplayKind::Terminal, false},
      {{"--display", "window", "--aspect", "4:3"}, DisplayKind::Window, true},
      {{"--aspect=4:3", "--aspect=square"}, DisplayKind::Automatic, false},
  };
  for (const auto& c : cases) {
    const LauncherChoice choice = ParseLauncherArgs(c.args);
    ASSERT_EQ(choice.action, LauncherChoice::Action::Launch) << choice.error;
    EXPECT_EQ(choice.display.kind, c.kind) << testing::PrintToString(c.args);
    EXPECT_EQ(choice.display.four_three, c.four_three) << testing::PrintToString(c.args);
  }
  for (std::vector<std::string> bad : {std::vector<std::string>{"--display", "x11"},
                                       {"--display"},
                                       {"--aspect", "16:9"},
                                       {"--aspect"}}) {
    EXPECT_EQ(ParseLauncherArgs(bad).action, LauncherChoice::Action::UsageError)
        << testing::PrintToString(bad);
  }
}

}  // namespace
