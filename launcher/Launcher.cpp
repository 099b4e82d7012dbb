// The command line of the whole product: the full-screen program on a machine of its own, or
// voice files played, converted or listed without it.
#include "launcher/Launcher.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "hosts/terminal/LineTerminal.h"
#include "launcher/DataFiles.h"
#include "launcher/FullScreenRun.h"
#include "launcher/LauncherOptions.h"
#include "platform/host/Clock.h"
#include "platform/host/audio/AudioOutput.h"
#include "platform/host/files/HostFiles.h"
#include "player/FilePlayer.h"

namespace {

constexpr int kUsageExitCode = 2;
constexpr int kFailedExitCode = 1;

bool IsHostDirectory(const std::string& path) {
  HostEntry entry;
  return StatHostPath(path, entry) == HostError::None && entry.is_directory;
}

int ListDevices() {
  std::string error;
  const std::vector<std::string> devices = ListAudioDevices(error);
  if (!error.empty()) {
    std::fprintf(stderr, "quendrel: cannot list the sound devices: %s\n", error.c_str());
    return kFailedExitCode;
  }
  if (devices.empty()) {
    std::fprintf(stderr, "quendrel: no sound devices found\n");
    return kFailedExitCode;
  }
  for (const std::string& device : devices) std::printf("%s\n", device.c_str());
  return 0;
}

// A device that the listing does not hold is refused before anything starts; when the devices
// cannot be listed, the output itself reports what it cannot open.
bool KnownDevice(const std::string& device, std::string& error) {
  if (device.empty()) return true;
  std::string list_error;
  const std::vector<std::string> devices = ListAudioDevices(list_error);
  if (!list_error.empty() || std::find(devices.begin(), devices.end(), device) != devices.end()) {
    return true;
  }
  error = "no sound device is named \"" + device + "\" (quendrel --list-audio-devices lists them)";
  return false;
}

// The command-line player on the terminal the user started it in.
int PlayOnLineTerminal(const LauncherChoice& choice) {
  RealClock clock;
  std::string error;
  std::unique_ptr<LineTerminal> terminal = LineTerminal::Open(clock, error);
  if (!terminal) {
    std::fprintf(stderr, "quendrel: %s\n", error.c_str());
    return kFailedExitCode;
  }
  PlayChoice play;
  play.audio = {choice.audio, choice.audio_device, choice.volume_percent, true};
  play.quiet = choice.quiet;
  return PlayVoiceFiles(choice.operands, play, *terminal, clock);
}

int UsageError(const std::string& error) {
  std::fprintf(stderr, "quendrel: %s\nTry quendrel --help for the options.\n", error.c_str());
  return kUsageExitCode;
}

}  // namespace

int Launch(int argc, char** argv, ProgramEntry program) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const LauncherChoice choice = ResolveLaunch(ParseLauncherArgs(args), IsHostDirectory);
  switch (choice.action) {
    case LauncherChoice::Action::Help:
      std::fputs(LauncherUsage(FindDataDir()).c_str(), stdout);
      return 0;
    case LauncherChoice::Action::Version:
      std::printf("quendrel %s\n", QUENDREL_VERSION);
      return 0;
    case LauncherChoice::Action::ListAudioDevices:
      return ListDevices();
    case LauncherChoice::Action::UsageError:
      return UsageError(choice.error);
    case LauncherChoice::Action::Launch:
      break;
  }
  std::string error;
  if (!KnownDevice(choice.audio_device, error)) return UsageError(error);
  switch (choice.mode) {
    case LaunchMode::Play:
      return PlayOnLineTerminal(choice);
    case LaunchMode::Info:
      return ListVoiceFiles(choice.operands);
    case LaunchMode::FullScreen:
      break;
  }
  return RunFullScreen(choice, program);
}
