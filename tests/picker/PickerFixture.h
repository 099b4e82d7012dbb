// A test machine with a temporary drive C: and the modules the picker stands on, started in the
// program's order.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "picker/PickerOptions.h"
#include "platform/testing/TestMachine.h"
#include "screen/Cursor.h"
#include "screen/DirectVideo.h"
#include "screen/Input.h"

// A directory tree under the system's temporary directory, removed again at the end.
class TempDrive {
 public:
  TempDrive() {
    root_ = std::filesystem::temp_directory_path() /
            ("picker-drive-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + std::to_string(counter_++) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  ~TempDrive() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  TempDrive(const TempDrive&) = delete;
  TempDrive& operator=(const TempDrive&) = delete;

  const std::filesystem::path& Root() const { return root_; }

  void File(const std::string& relative, std::size_t size = 16) const {
    const std::filesystem::path path = root_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(size, 'v');
  }
  void Dir(const std::string& relative) const {
    std::filesystem::create_directories(root_ / relative);
  }

 private:
  static inline int counter_ = 0;
  std::filesystem::path root_;
};

class PickerTest : public ::testing::Test {
 protected:
  // Starts the machine on the drive with the DOS current directory at `start` inside it.
  void StartMachine(const std::string& start = "", Adapter adapter = Adapter::Vga,
                    bool mouse = true) {
    machine_.reset();
    MachineConfig config = TestMachine::DefaultConfig();
    config.drive_root = drive_.Root().string();
    config.start_dir = (drive_.Root() / start).string();
    config.adapter = adapter;
    config.mouse = mouse;
    machine_ = std::make_unique<TestMachine>(config);
    InitScreen();
    InitInput();
    InitCursor();
    InitPicker();
  }

  TempDrive& Drive() { return drive_; }
  TestMachine& Machine() { return *machine_; }
  std::string Row(int row) const { return machine_->RowText(row); }
  uint8_t Char(int column, int row) const { return machine_->CharAt(column, row); }
  uint8_t Attr(int column, int row) const { return machine_->AttrAt(column, row); }

 private:
  TempDrive drive_;
  std::unique_ptr<TestMachine> machine_;
};
