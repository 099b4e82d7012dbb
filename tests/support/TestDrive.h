// A temporary drive C: for tests of the whole program or its modules: a host directory that
// the machine takes as drive C:, removed again with everything in it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/machine/MachineConfig.h"

using Bytes = std::vector<uint8_t>;

class TestDrive {
 public:
  TestDrive();
  ~TestDrive();
  TestDrive(const TestDrive&) = delete;
  TestDrive& operator=(const TestDrive&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  // Drive C: on Root(), the DOS current directory at its root (or `start_subdir` inside it),
  // APPEND on the repository's data/, and no sound device.
  MachineConfig Config(const std::string& start_subdir = "") const;

  // Writes a file below the root, making the directories on its way.
  void Write(const std::string& relative_path, const Bytes& bytes) const;
  Bytes Read(const std::string& relative_path) const;
  bool Exists(const std::string& relative_path) const;
  std::vector<std::string> Names() const;  // host names in the root, sorted

 private:
  std::filesystem::path root_;
};

Bytes ReadHostFile(const std::filesystem::path& path);
