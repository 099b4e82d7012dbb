// The command line of the whole product: the full-screen program on a machine of its own, or
// voice files played, converted or listed without it, or a sound file written as a voice file.
#include "launcher/Launcher.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "converter/VocConversion.h"
#include "hosts/terminal/LineTerminal.h"
#include "launcher/DataFiles.h"
#include "launcher/FullScreenRun.h"
#include "launcher/LauncherOptions.h"
#include "launcher/ReportLines.h"
#include "platform/host/Clock.h"
#include "platform/host/VisibleText.h"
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
    Report(stderr, "quendrel: cannot list the sound devices: " + error);
    return kFailedExitCode;
  }
  if (devices.empty()) {
    Report(stderr, "quendrel: no sound devices found");
    return kFailedExitCode;
  }
  // The names come from the sound server: a control in one must not reach the terminal.
  for (const std::string& device : devices) std::printf("%s\n", VisibleText(device).c_str());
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
    Report(stderr, "quendrel: " + error);
    return kFailedExitCode;
  }
  PlayChoice play;
  play.audio = {choice.audio, choice.audio_device, choice.volume_percent, true};
  play.quiet = choice.quiet;
  play.card = choice.card;
  return PlayVoiceFiles(choice.operands, play, *terminal, clock);
}

// --to-voc: the file written, or the reason it was not. A sound that clipped is told on
// standard error whether or not -v lists what was written.
int WriteVoiceFile(const LauncherChoice& choice) {
  VocConversionRequest request;
  request.input_path = choice.operands.front();
  request.output_path = *choice.to_voc;
  request.codec = choice.codec;
  request.rate_hz = choice.rate_hz;
  request.mono = choice.mono;
  request.name_text = choice.name_text;
  std::string error;
  const std::optional<VocConversionReport> report = ConvertToVoc(request, error);
  if (!report) {
    std::fprintf(stderr, "quendrel: %s\n", VisibleText(error).c_str());
    return kFailedExitCode;
  }
  const std::string clipped = VocClipWarning(*report);
  if (!clipped.empty()) {
    std::fprintf(stderr, "quendrel: %s: %s\n", VisibleText(request.input_path).c_str(),
                 clipped.c_str());
  }
  if (!choice.verbose) return 0;
  const int listed = ListVoiceFiles({request.output_path});
  for (const std::string& line : DescribeVocConversion(*report)) {
    std::printf("%s\n", VisibleText(line).c_str());
  }
  return listed;
}

int UsageError(const std::string& error) {
  Report(stderr, "quendrel: " + error + "\nTry quendrel --help for the options.");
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
    case LaunchMode::ToVoc:
      return WriteVoiceFile(choice);
    case LaunchMode::FullScreen:
      break;
  }
  return RunFullScreen(choice, program);
}
