// The binary's exit code and words for each kind of command line that does not play.
#include <gtest/gtest.h>

#include "cli/CliRun.h"

namespace {

TEST(ExitCodes, OfHelpVersionUsageErrorsAndNoTerminal) {
  TestDrive dir{"cli"};
  struct Case {
    std::vector<std::string> arguments;
    int exit_code;
    std::string out_start;  // what standard output begins with
    std::string err;
  };
  // out_start is only a prefix, so the version number may change freely, while err must match
  // whole. A usage error wins over an earlier -h. In the --palette case the lone byte 0x9B and the
  // two-byte character C2 9D each become one "?"; its literal is split because \x would otherwise
  // take the digits 31 as its own.
  const std::vector<Case> cases = {
      {{"--help"}, 0, "Usage: quendrel [OPTION]... [DIR]\n", ""},
      {{"-h", "--bogus"},
       2,
       "",
       "quendrel: unknown option --bogus\nTry quendrel --help for the options.\n"},
      {{"--version"}, 0, "quendrel ", ""},
      {{"--bogus"},
       2,
       "",
       "quendrel: unknown option --bogus\nTry quendrel --help for the options.\n"},
      {{"--drive", "/no/such/dir"}, 2, "", "quendrel: /no/such/dir: not a directory\n"},
      // What was typed is outside text: an escape in it reaches the terminal as "?".
      {{"--drive", "/no/\x1b]0;title\a\x1b[2J"},
       2,
       "",
       "quendrel: /no/?]0;title??[2J: not a directory\n"},
      {{"--palette",
        "\x9b"
        "31m\xc2\x9d"},
       2,
       "",
       "quendrel: --palette takes vga or terminal, not \"?31m?\"\n"
       "Try quendrel --help for the options.\n"},
      {{"--audio", "null", "--display", "terminal"},
       2,
       "",
       "quendrel: standard input is not a terminal (Quendrel is a full-screen program)\n"},
      {{".", "--display=terminal"},
       2,
       "",
       "quendrel: standard input is not a terminal (Quendrel is a full-screen program)\n"},
  };
  for (const Case& c : cases) {
    // The drive's folder is the working directory, so "." names a real directory and that case
    // gets as far as the terminal check.
    const CliResult run = RunCli(c.arguments, dir.Root());
    EXPECT_EQ(run.exit_code, c.exit_code) << c.arguments[0];
    EXPECT_TRUE(run.out.starts_with(c.out_start)) << c.arguments[0] << ": " << run.out;
    EXPECT_EQ(run.err, c.err) << c.arguments[0];
  }
}

// Whether the machine can list devices is unknown here, so either outcome passes, but not a
// mixture: a list with no error words, or exit code 1 with a single line of reason and no list.
TEST(ExitCodes, OfTheDeviceListing) {
  const CliResult run = RunCli({"--list-audio-devices"});
  if (run.exit_code == 0) {
    EXPECT_FALSE(run.out.empty()) << "one device a line";
    EXPECT_EQ(run.err, "");
  } else {
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
  }
}

}  // namespace
