// A file read for what it holds, as the command-line player reads voice files: a regular file
// at any offset, or a stream (standard input, a pipe, a device) in order as its bytes come.
// Reads of a stream never block for longer than they are told to, so that the player's loop
// keeps answering its keys and signals while a pipe is slow.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/host/files/HostFiles.h"

class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens `path` for reading; "-" is standard input. A directory is refused with IsDirectory,
  // standard input that is a terminal with Denied (it holds keys, not a voice file).
  HostError Open(const std::string& path);

  bool Seekable() const { return seekable_; }
  // The size at open, for a seekable file.
  uint64_t Size() const { return size_; }

  // Reads up to into.size() bytes at `offset`: any offset for a seekable file; for a stream
  // only where it stands (the bytes read so far), waiting at most `wait_micros` for them.
  // Returns the bytes read; `ended` is set at the end of the file. A stream with nothing to
  // give within the wait returns 0 without `ended`.
  std::size_t Read(uint64_t offset, std::span<uint8_t> into, uint64_t wait_micros, bool& ended,
                   HostError& error);

 private:
  int descriptor_ = -1;
  bool owned_ = false;  // not standard input
  bool seekable_ = false;
  uint64_t size_ = 0;
  uint64_t stream_offset_ = 0;
};
