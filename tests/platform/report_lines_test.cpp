// The launcher's messages: outside text made visible, lines wrapped to the terminal's width.
#include <gtest/gtest.h>

#include "launcher/ReportLines.h"

namespace {

// Each case runs at a width of 80. The long message has 75 characters up to "run with", and "
// --audio" would bring it to 83, so the line breaks there. Lines made by wrapping begin with two
// spaces.
TEST(ReportLines, ShowNoControlAndWrapAt80ColumnsWhenAsked) {
  const struct {
    const char* what;
    std::string message;
    std::string shown;
  } cases[] = {
      {"a short line as it is", "quendrel: no sound devices found",
       "quendrel: no sound devices found\n"},
      {"controls and C1 controls of a name are shown as ?",
       "quendrel: \x1b[2J\x9b\xc2\x9b.voc\r: damaged", "quendrel: ?[2J??.voc?: damaged\n"},
      {"a long line is wrapped at a space, the rest indented",
       "quendrel: no sound: the audio device does not answer (pulseaudio); run with --audio null "
       "for no sound",
       "quendrel: no sound: the audio device does not answer (pulseaudio); run with\n"
       "  --audio null for no sound\n"},
      {"a word longer than a line keeps a line of its own",
       "quendrel: in /" + std::string(90, 'd') + " (here)",
       "quendrel: in\n  /" + std::string(90, 'd') + "\n  (here)\n"},
      {"each line of several, an indented one keeps its indent",
       "quendrel: looked for in\n  /usr/share/quendrel\n",
       "quendrel: looked for in\n  /usr/share/quendrel\n"},
      {"characters count, not bytes",
       "quendrel: " + std::string(35, 'x') + " " +
           [] {
             std::string accented;
             // Each turn adds one character of two bytes. The message is then 10 + 35 + 1 + 34 =
             // 80 characters but 114 bytes, so it stays on one line only if characters are counted
             // and a line may fill all 80 columns.
             for (int i = 0; i < 34; ++i) accented += "\xc3\xa9";
             return accented;
           }(),
       "quendrel: " + std::string(35, 'x') + " " +
           [] {
             std::string accented;
             for (int i = 0; i < 34; ++i) accented += "\xc3\xa9";
             return accented;
           }() +
           "\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReportLines(c.message, 80), c.shown) << c.what;
  // Width 0 turns wrapping off, but the next check shows that controls are still replaced.
  EXPECT_EQ(ReportLines(cases[2].message, 0), cases[2].message + "\n") << "an error: one line";
  EXPECT_EQ(ReportLines(cases[1].message, 0), cases[1].shown);
}

}  // namespace
