#include "platform/host/audio/AudioWavFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

static_assert(std::endian::native == std::endian::little, "WAV samples are written as stored");

namespace {

constexpr std::size_t kHeaderBytes = 44;
// The RIFF sizes are 32-bit: a longer play keeps its first 4 GB.
constexpr uint64_t kMaxDataBytes = std::numeric_limits<uint32_t>::max() - 36;

void PutLittleEndian(uint8_t* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

void BuildHeader(uint8_t* header, AudioFormat format, uint32_t data_bytes) {
  const auto rate = static_cast<uint32_t>(std::max(1L, std::lround(format.rate_hz)));
  const uint32_t frame_bytes = 2u * format.channels;
  std::memcpy(header, "RIFF", 4);
  PutLittleEndian(header + 4, 36 + data_bytes, 4);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  PutLittleEndian(header + 16, 16, 4);  // size of the fmt chunk
  PutLittleEndian(header + 20, 1, 2);   // PCM
  PutLittleEndian(header + 22, format.channels, 2);
  PutLittleEndian(header + 24, rate, 4);
  PutLittleEndian(header + 28, rate * frame_bytes, 4);
  PutLittleEndian(header + 32, frame_bytes, 2);
  PutLittleEndian(header + 34, 16, 2);  // bits per sample
  std::memcpy(header + 36, "data", 4);
  PutLittleEndian(header + 40, data_bytes, 4);
}

std::string WriteError(const std::string& path) {
  return "cannot write " + path + ": " + std::strerror(errno);
}

}  // namespace

bool WavFile::Open(const std::string& path, AudioFormat format, std::string& error) {
  Close();
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    error = WriteError(path);
    return false;
  }
  path_ = path;
  format_ = format;
  data_bytes_ = 0;
  error_.clear();
  uint8_t header[kHeaderBytes];
  BuildHeader(header, format_, 0);
  // The header goes out at once: a file that cannot even take it (a full disk) is not left
  // behind empty.
  if (std::fwrite(header, 1, kHeaderBytes, file_) != kHeaderBytes || std::fflush(file_) != 0) {
    error = WriteError(path_);
    struct stat entry {};
    const bool regular = ::fstat(::fileno(file_), &entry) == 0 && S_ISREG(entry.st_mode);
    std::fclose(file_);
    file_ = nullptr;
    if (regular) ::unlink(path_.c_str());
    return false;
  }
  return true;
}

void WavFile::Append(std::span<const int16_t> samples) {
  if (file_ == nullptr || !error_.empty()) return;
  const uint64_t bytes = std::min<uint64_t>(samples.size_bytes(), kMaxDataBytes - data_bytes_);
  const std::size_t written = std::fwrite(samples.data(), 1, bytes, file_);
  data_bytes_ += written;
  if (written != bytes) error_ = WriteError(path_);
}

// After a failed write the file holds less than was handed to stdio: the header counts the
// whole frames that are there.
uint64_t WavFile::DataBytesKept() {
  const uint32_t frame_bytes = 2u * format_.channels;
  struct stat entry {};
  if (::fstat(::fileno(file_), &entry) != 0) return 0;
  const auto in_file = static_cast<uint64_t>(std::max<off_t>(entry.st_size - kHeaderBytes, 0));
  const uint64_t kept = std::min(data_bytes_, in_file);
  return kept - kept % frame_bytes;
}

std::string WavFile::Close() {
  if (file_ == nullptr) return {};
  if (std::fflush(file_) != 0 && error_.empty()) error_ = WriteError(path_);
  uint8_t header[kHeaderBytes];
  BuildHeader(header, format_, static_cast<uint32_t>(DataBytesKept()));
  // The header is finished whatever went wrong before, so that a player reads what is there.
  // It is written past stdio, whose buffer may still hold what a failed write left.
  if (::pwrite(::fileno(file_), header, kHeaderBytes, 0) != static_cast<ssize_t>(kHeaderBytes) &&
      error_.empty()) {
    error_ = WriteError(path_);
  }
  if (std::fclose(file_) != 0 && error_.empty()) error_ = WriteError(path_);
  file_ = nullptr;
  return std::exchange(error_, {});
}

std::string NumberedWavPath(const std::string& path, int number) {
  if (number <= 1) return path;
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  const bool has_extension =
      dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash + 1);
  const std::size_t cut = has_extension ? dot : path.size();
  return path.substr(0, cut) + "-" + std::to_string(number) + path.substr(cut);
}
