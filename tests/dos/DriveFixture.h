// A temporary host directory as drive C:, with a machine set up on it.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/Dos.h"
#include "platform/testing/TestMachine.h"

namespace fs = std::filesystem;

// Every entry a search for `pattern` with `attr` returns, in order.
inline std::vector<std::string> Listing(const std::string& pattern, uint8_t attr) {
  std::vector<std::string> names;
  SearchRec rec;
  for (uint16_t result = FindFirst(pattern, attr, rec); result == 0; result = FindNext(rec)) {
    names.push_back(rec.name);
  }
  return names;
}

// The result of file operations with I/O checking off.
template <typename Operation>
uint16_t Unchecked(Operation operation) {
  IoCheckingOff off;
  operation();
  return IoResult();
}

class DriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quendrel-dos-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    data_ = fs::path(pattern + "-data");  // beside the drive, not inside it
    fs::create_directory(data_);
  }

  void TearDown() override {
    machine_.reset();
    for (const fs::path& top : {root_, data_}) {
      std::error_code ignored;
      // Unreadable directories left by a test must be opened up before they can go.
      for (auto& entry : fs::recursive_directory_iterator(
               top, fs::directory_options::skip_permission_denied, ignored)) {
        if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) {
          fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
      }
      fs::remove_all(top, ignored);
    }
  }

  MachineConfig Config(const fs::path& start) const {
    MachineConfig config = TestMachine::DefaultConfig();
    config.drive_root = root_.string();
    config.start_dir = start.string();
    config.data_dir = data_.string();
    return config;
  }

  TestMachine& Start(const fs::path& start_below_root = {}) {
    return Start(Config(root_ / start_below_root));
  }

  TestMachine& Start(const MachineConfig& config) {
    machine_.reset();
    machine_ = std::make_unique<TestMachine>(config);
    return *machine_;
  }

  void Write(const fs::path& relative, const std::string& bytes) const {
    fs::path path = root_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }

  std::string Read(const fs::path& relative) const {
    std::ifstream in(root_ / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  void MakeDir(const fs::path& relative) const { fs::create_directories(root_ / relative); }

  void MakeReadOnly(const fs::path& relative) const {
    fs::permissions(root_ / relative,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }

  fs::path root_;
  fs::path data_;
  std::unique_ptr<TestMachine> machine_;
};
