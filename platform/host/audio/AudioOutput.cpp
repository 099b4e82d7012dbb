#include "platform/host/audio/AudioOutput.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

// A WAV path is refused at once, rather than at the first play, when its directory cannot take
// files, or when it names something other than a file: later plays go beside it with a number
// added ("/dev/null-2"), which only makes sense for a file.
bool CanWriteWavAt(const std::string& path, std::string& error) {
  struct stat entry {};
  if (::stat(path.c_str(), &entry) == 0 && !S_ISREG(entry.st_mode)) {
    error = "cannot write " + path + ": " +
            (S_ISDIR(entry.st_mode) ? "it is a directory" : "it is not a regular file");
    return false;
  }
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  if (::access(directory.c_str(), W_OK | X_OK) == 0) return true;
  error = "cannot write " + path + ": " + std::strerror(errno);
  return false;
}

namespace {

// A player of files goes straight to PulseAudio unless SDL_AUDIODRIVER asks SDL for another
// audio system first.
bool PlayerUsesPulse(const AudioChoice& choice) {
  if (!choice.plays_in_own_format) return false;
  const char* systems = std::getenv("SDL_AUDIODRIVER");
  if (systems == nullptr || *systems == '\0') return true;
  const std::string_view first = std::string_view(systems).substr(0, std::strcspn(systems, ","));
  return first == "pulseaudio";
}

// The player's output: PulseAudio's own where a server answers and has the device asked for,
// else SDL's, which tries every audio system and names its own devices.
std::unique_ptr<AudioOutput> OpenDeviceOutput(const AudioChoice& choice, std::string& error) {
  if (PlayerUsesPulse(choice)) {
    std::string pulse_error;
    if (auto output = OpenPulseAudioOutput(choice, pulse_error)) return output;
  }
  return OpenSdlAudioOutput(choice, error);
}

}  // namespace

std::unique_ptr<AudioOutput> OpenAudioOutput(const AudioChoice& choice, Clock& clock,
                                             std::string& error) {
  const std::string_view output = choice.output;
  if (output == "sdl") return OpenDeviceOutput(choice, error);
  if (output == "null") return OpenPacedAudioOutput(clock, "", choice.volume_percent);
  if (output.starts_with("wav:")) {
    const std::string path(output.substr(4));
    if (path.empty()) {
      error = "wav: needs a file name";
      return nullptr;
    }
    if (!CanWriteWavAt(path, error)) return nullptr;
    return OpenPacedAudioOutput(clock, path, choice.volume_percent);
  }
  error = "unknown audio output \"" + choice.output + "\"";
  return nullptr;
}
