#include "hosts/window/PsfFile.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Console fonts are a few kilobytes; anything past this is not one, and is not read whole.
constexpr std::size_t kLargestFontBytes = 1 << 20;

// zlib's message names the file first; the caller's message does that already.
std::string ZlibReason(const char* message, const std::string& path) {
  const std::string text = message;
  const std::string prefix = path + ": ";
  return text.rfind(prefix, 0) == 0 ? text.substr(prefix.size()) : text;
}

// The whole file, uncompressed if it is gzip data (zlib reads other files as they are).
std::optional<std::vector<uint8_t>> ReadFontFile(const std::string& path, std::string& error) {
  errno = 0;
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = "cannot open " + path + ": " + (errno != 0 ? std::strerror(errno) : "out of memory");
    return std::nullopt;
  }
  std::vector<uint8_t> bytes(kLargestFontBytes + 1);
  const int read = gzread(file, bytes.data(), static_cast<unsigned>(bytes.size()));
  const int read_errno = errno;
  int code = Z_OK;
  const char* message = gzerror(file, &code);
  std::string reason;
  if (read < 0 || code != Z_OK) {
    reason = code == Z_ERRNO ? std::strerror(read_errno) : ZlibReason(message, path);
    if (reason.empty()) reason = "read error";
  }
  gzclose(file);
  if (!reason.empty()) {
    error = "cannot read " + path + ": " + reason;
    return std::nullopt;
  }
  if (static_cast<std::size_t>(read) > kLargestFontBytes) {
    error = path + ": larger than any console font";
    return std::nullopt;
  }
  bytes.resize(static_cast<std::size_t>(read));
  return bytes;
}

}  // namespace

std::optional<VgaFont> LoadPsfFont(const std::string& path, std::string& error) {
  const std::optional<std::vector<uint8_t>> bytes = ReadFontFile(path, error);
  if (!bytes) return std::nullopt;
  return ParsePsfFont(*bytes, path, error);
}
