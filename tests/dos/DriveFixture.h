// A machine on a temporary drive C:, and what the DOS tests share.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/Dos.h"
#include "platform/testing/TestMachine.h"
#include "support/TestDrive.h"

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

// A machine on a temporary drive C:, and a folder beside the drive (not inside it) for the data
// directory and for what must stay off the drive.
class DriveTest : public ::testing::Test {
 protected:
  void TearDown() override { machine_.reset(); }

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

  TestDrive drive_{"dos"};
  TestDrive beside_{"dos-data"};
  const fs::path root_ = drive_.Root();
  const fs::path data_ = beside_.Root();
  std::unique_ptr<TestMachine> machine_;
};
