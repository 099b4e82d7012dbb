// The launcher's command line: what the host that starts the program reads (the program itself
// reads none).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/machine/MachineConfig.h"
#include "platform/machine/WindowLaunch.h"

struct LauncherChoice {
  enum class Action { Run, Help, Version, UsageError };
  Action action = Action::Run;
  std::string error;  // for UsageError: what was wrong
  std::optional<std::string> drive;
  bool append = true;
  std::string audio = "sdl";
  Adapter adapter = Adapter::Vga;
  DisplayChoice display;
};

LauncherChoice ParseLauncherArgs(const std::vector<std::string>& args);
std::string LauncherUsage();
