#include "platform/host/files/InputFile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Waits up to `wait_micros` for the stream to have bytes (or its end); false on a time-out.
bool WaitReadable(int descriptor, uint64_t wait_micros) {
  pollfd ready{descriptor, POLLIN, 0};
  const int timeout_ms = static_cast<int>((wait_micros + 999) / 1000);
  const int result = ::poll(&ready, 1, timeout_ms);
  return result > 0;
}

}  // namespace

InputFile::~InputFile() {
  if (owned_ && descriptor_ >= 0) ::close(descriptor_);
}

HostError InputFile::Open(const std::string& path) {
  if (path == "-") {
    if (::isatty(STDIN_FILENO)) return HostError::Denied;
    descriptor_ = STDIN_FILENO;
  } else {
    // Without O_NONBLOCK the open of a FIFO would wait for a writer.
    descriptor_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor_ < 0) return HostErrorOf(errno);
    owned_ = true;
  }
  struct stat entry {};
  if (::fstat(descriptor_, &entry) != 0) return HostErrorOf(errno);
  if (S_ISDIR(entry.st_mode)) return HostError::IsDirectory;
  seekable_ = S_ISREG(entry.st_mode) || S_ISBLK(entry.st_mode);
  size_ = seekable_ ? static_cast<uint64_t>(entry.st_size) : 0;
  const int flags = ::fcntl(descriptor_, F_GETFL);
  // A stream is read without blocking and waited for with poll; a regular file plainly.
  const int wanted = seekable_ ? flags & ~O_NONBLOCK : flags | O_NONBLOCK;
  if (flags >= 0 && wanted != flags) ::fcntl(descriptor_, F_SETFL, wanted);
  if (seekable_) ::posix_fadvise(descriptor_, 0, 0, POSIX_FADV_SEQUENTIAL);
  return HostError::None;
}

std::size_t InputFile::Read(uint64_t offset, std::span<uint8_t> into, uint64_t wait_micros,
                            bool& ended, HostError& error) {
  ended = false;
  error = HostError::None;
  if (into.empty()) return 0;
  if (seekable_) {
    ssize_t got;
    do {
      got = ::pread(descriptor_, into.data(), into.size(), static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      error = HostErrorOf(errno);
      return 0;
    }
    ended = got == 0;
    return static_cast<std::size_t>(got);
  }
  if (offset != stream_offset_) {
    error = HostError::Io;  // a stream cannot go back, nor skip ahead
    return 0;
  }
  for (;;) {
    const ssize_t got = ::read(descriptor_, into.data(), into.size());
    if (got > 0) {
      stream_offset_ += static_cast<uint64_t>(got);
      return static_cast<std::size_t>(got);
    }
    if (got == 0) {
      ended = true;
      return 0;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      error = HostErrorOf(errno);
      return 0;
    }
    if (wait_micros == 0 || !WaitReadable(descriptor_, wait_micros)) return 0;
    wait_micros = 0;  // readable now: one more read gives its bytes or its end
  }
}
