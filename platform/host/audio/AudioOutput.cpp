#include "platform/host/audio/AudioOutput.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// A WAV path is refused at once when its directory cannot take files, rather than at the first
// play.
bool CanCreateIn(const std::string& path, std::string& error) {
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  if (access(directory.c_str(), W_OK | X_OK) == 0) return true;
  error = "cannot write " + path + ": " + std::strerror(errno);
  return false;
}

}  // namespace

std::unique_ptr<AudioOutput> OpenAudioOutput(std::string_view choice, Clock& clock,
                                             std::string& error) {
  if (choice == "sdl") return OpenSdlAudioOutput(error);
  if (choice == "null") return OpenPacedAudioOutput(clock, "");
  if (choice.starts_with("wav:")) {
    const std::string path(choice.substr(4));
    if (path.empty()) {
      error = "wav: needs a file name";
      return nullptr;
    }
    if (!CanCreateIn(path, error)) return nullptr;
    return OpenPacedAudioOutput(clock, path);
  }
  error = "unknown audio output \"" + std::string(choice) + "\"";
  return nullptr;
}
