// The 16-bit WAV files the outputs and the converter write, read back for a test's checks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

struct Wav {
  uint32_t rate_hz = 0;
  uint16_t channels = 0;
  std::vector<int16_t> samples;
};

// The format and the samples of the 44-byte-header WAV at `path`, as far as its data chunk's
// length says and the file holds; empty when it is no RIFF file.
Wav ReadWav(const std::filesystem::path& path);
