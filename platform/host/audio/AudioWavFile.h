// A 16-bit PCM WAV file written as the frames arrive; its sizes are filled in when it is closed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "platform/host/audio/AudioOutput.h"

class WavFile {
 public:
  WavFile() = default;
  ~WavFile() { Close(); }
  WavFile(const WavFile&) = delete;
  WavFile& operator=(const WavFile&) = delete;

  // Creates (or replaces) the file; false with `error` when it cannot.
  bool Open(const std::string& path, AudioFormat format, std::string& error);
  void Append(std::span<const int16_t> samples);
  // Completes the header, also after a write failed. Returns the first write error met since
  // Open, or "".
  std::string Close();

 private:
  uint64_t DataBytesKept();

  std::FILE* file_ = nullptr;
  std::string path_;
  AudioFormat format_;
  uint64_t data_bytes_ = 0;
  std::string error_;
};

// The name of play `number` (1 for the first): PATH itself, then PATH with "-2", "-3", ...
// before its extension.
std::string NumberedWavPath(const std::string& path, int number);
