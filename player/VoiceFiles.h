// A voice file named on the command line, read whole (of any size: only the full-screen
// program's buffer stops at 35,000 bytes), its header checked and its blocks listed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "player/VocListing.h"

struct VoiceFile {
  std::vector<uint8_t> bytes;
  VocHeader header;
  VocListing listing;

  // The blocks, as the voice driver is handed them.
  std::span<const uint8_t> Data() const { return std::span(bytes).subspan(header.first_block); }
};

// The file at `path`, or none with a one-line reason it cannot be played ("no such file",
// "not a voice file (...)").
std::optional<VoiceFile> ReadVoiceFile(const std::string& path, std::string& reason);
