// The built quendrel run as a shell runs it with its output in a pipe: no terminal anywhere,
// standard input from /dev/null, both outputs captured.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/TestDrive.h"

struct CliResult {
  bool exited = false;
  int exit_code = -1;
  int signal = 0;
  std::string out;
  std::string err;
};

// Runs `binary` with `arguments` in `directory` (the test's own when empty); a run that takes
// longer than a minute is killed. `in_child` runs in the child just before the exec (to give
// it another standard input, limits, ...).
CliResult RunCli(const std::vector<std::string>& arguments, const std::string& directory = "",
                 const std::string& binary = QUENDREL_BINARY,
                 const std::function<void()>& in_child = {});

// The lines of `text`, without their line ends.
std::vector<std::string> Lines(const std::string& text);
