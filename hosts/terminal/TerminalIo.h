// Bytes to and from the terminal's file descriptors, as both terminal hosts move them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "display/terminal/TerminalSize.h"

// The size of the terminal behind `fd`; the PC's 80 x 25 when it tells none.
TerminalSize QueryTerminalSize(int fd);

// Writes all of `bytes`, across interrupted and partial writes; gives up when the terminal is
// gone. Async-signal-safe: the restores of the fatal-signal handlers use it.
void WriteAll(int fd, const char* bytes, std::size_t count);

// One read of what the terminal sent, into `chunk`: how many bytes (0 when a signal or a
// spurious wake-up left none), or none when the terminal went away (end of file, or an error).
std::optional<std::size_t> ReadSome(int fd, std::span<uint8_t> chunk);
