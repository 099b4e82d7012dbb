#include "support/WavReading.h"

#include <algorithm>
#include <cstring>

#include "support/TestDrive.h"

Wav ReadWav(const std::filesystem::path& path) {
  const Bytes bytes = ReadHostFile(path);
  Wav wav;
  if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0) return wav;
  wav.channels = static_cast<uint16_t>(bytes[22] | bytes[23] << 8);
  wav.rate_hz =
      bytes[24] | bytes[25] << 8 | bytes[26] << 16 | static_cast<uint32_t>(bytes[27]) << 24;
  const uint32_t data_bytes =
      bytes[40] | bytes[41] << 8 | bytes[42] << 16 | static_cast<uint32_t>(bytes[43]) << 24;
  wav.samples.resize(std::min<std::size_t>(data_bytes, bytes.size() - 44) / 2);
  // memcpy from or to the null pointer of an empty vector is undefined even for 0 bytes.
  if (!wav.samples.empty())
    std::memcpy(wav.samples.data(), bytes.data() + 44, wav.samples.size() * 2);
  return wav;
}
