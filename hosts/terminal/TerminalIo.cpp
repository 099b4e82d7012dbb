/*
 * Stateless wrappers over write, ioctl and read that turn failures into a retry, a silent stop, a
 * default or an empty result.
 */
#include "hosts/terminal/TerminalIo.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

void WriteAll(int fd, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t written = ::write(fd, bytes, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // the terminal is gone: nothing more can be shown
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
}

TerminalSize QueryTerminalSize(int fd) {
  winsize size{};
  // The call can succeed and still report 0 columns or rows, so zeros take the default too.
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return TerminalSize{};
  }
  return TerminalSize{size.ws_col, size.ws_row};
}

std::optional<std::size_t> ReadSome(int fd, std::span<uint8_t> chunk) {
  const ssize_t count = ::read(fd, chunk.data(), chunk.size());
  // `chunk` must have room: a zero-length read returns 0, taken here for end of file.
  if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN)) return std::nullopt;
  return count < 0 ? 0 : static_cast<std::size_t>(count);
}
