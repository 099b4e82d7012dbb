#include "player/VoiceFiles.h"

#include "platform/host/files/HostFiles.h"

namespace {

std::string ReadFailure(HostError error) {
  switch (error) {
    case HostError::NotFound:
      return "no such file";
    case HostError::NotDirectory:
      return "no such file (a directory of its path is a file)";
    case HostError::IsDirectory:
      return "a directory, not a voice file";
    case HostError::Denied:
      return "cannot be read (no permission, or not a regular file)";
    default:
      return "cannot be read (input/output error)";
  }
}

}  // namespace

std::optional<VoiceFile> ReadVoiceFile(const std::string& path, std::string& reason) {
  HostFile file;
  HostError error = file.Open(path, HostOpenMode::Existing);
  int64_t size = 0;
  if (error == HostError::None) error = file.Size(size);
  VoiceFile voice;
  if (error == HostError::None) {
    voice.bytes.resize(static_cast<std::size_t>(size));
    voice.bytes.resize(file.Read(voice.bytes, error));
  }
  if (error != HostError::None) {
    reason = ReadFailure(error);
    return std::nullopt;
  }
  const std::optional<VocHeader> header = ReadVocHeader(voice.bytes, reason);
  if (!header) return std::nullopt;
  voice.header = *header;
  voice.listing = ListVocBlocks(voice.bytes, voice.header);
  return voice;
}
