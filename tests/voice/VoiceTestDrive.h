// A temporary drive C: for the voice module's tests, with voice files made to order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/MachineConfig.h"

using Bytes = std::vector<uint8_t>;

class VoiceTestDrive {
 public:
  VoiceTestDrive();
  ~VoiceTestDrive();
  VoiceTestDrive(const VoiceTestDrive&) = delete;
  VoiceTestDrive& operator=(const VoiceTestDrive&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  // Drive C: on Root(), the DOS current directory at its root (or `start_subdir` inside it),
  // APPEND on the repository's data/, and no sound device.
  MachineConfig Config(const std::string& start_subdir = "") const;

  void Write(const std::string& relative_path, const Bytes& bytes) const;
  Bytes Read(const std::string& relative_path) const;
  bool Exists(const std::string& relative_path) const;
  std::vector<std::string> Names() const;  // host names in the root, sorted

 private:
  std::filesystem::path root_;
};

// A voice file of `size` bytes: the 26-byte header, a type 1 block whose time constant (byte
// 30) is `rate_byte`, and then bytes that follow from `seed`, so that two files differ.
Bytes MakeVoiceFile(std::size_t size, uint8_t rate_byte, uint8_t seed = 1);

Bytes ReadHostFile(const std::filesystem::path& path);

// The two lines of the fatal report, as the console wrote them.
std::string FatalReport(const std::string& message);
