// The one temporary folder of the tests and benchmarks: a folder of their own under the system's
// temporary directory (TMPDIR, which ctest points into the build tree), the machine's drive C:
// when a test wants one, removed with everything in it when it goes out of scope, also when the
// test failed. A crash leaves it for the cleanup after the ctest run (support/test-tmp.sh).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/MachineConfig.h"

using Bytes = std::vector<uint8_t>;

class TestDrive {
 public:
  // A fresh folder, quendrel-PURPOSE-XXXXXX, made by mkdtemp: never one that exists, so that no
  // other test or process shares it. The purpose in the name tells whose a leftover was.
  explicit TestDrive(const std::string& purpose = "drive");
  // The same under `base` instead of the temporary directory.
  TestDrive(const std::string& purpose, const std::filesystem::path& base);
  // Opens up every folder below the root that a test locked, then removes them all.
  ~TestDrive();
  TestDrive(const TestDrive&) = delete;
  TestDrive& operator=(const TestDrive&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  // Drive C: on Root(), the DOS current directory at its root (or `start_subdir` inside it),
  // APPEND on the repository's data/, and no sound device.
  MachineConfig Config(const std::string& start_subdir = "") const;

  // Writes a file below the root, making the folders on its way.
  void Write(const std::filesystem::path& relative, const Bytes& bytes) const;
  void WriteText(const std::filesystem::path& relative, std::string_view text) const;
  Bytes Read(const std::filesystem::path& relative) const;
  std::string ReadText(const std::filesystem::path& relative) const;
  bool Exists(const std::filesystem::path& relative) const;
  // Host names in the root (or in a folder below it), sorted.
  std::vector<std::string> Names(const std::filesystem::path& relative = {}) const;
  void MakeDir(const std::filesystem::path& relative) const;
  // Takes every write permission off a file or folder below the root.
  void MakeReadOnly(const std::filesystem::path& relative) const;

 private:
  std::filesystem::path root_;
};

Bytes ReadHostFile(const std::filesystem::path& path);
void WriteHostFile(const std::filesystem::path& path, const Bytes& bytes);
