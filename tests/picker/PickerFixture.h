// A test machine with a temporary drive C: and the modules the picker stands on, started in the
// program's order.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "picker/PickerOptions.h"
#include "platform/testing/TestMachine.h"
#include "screen/Cursor.h"
#include "screen/DirectVideo.h"
#include "screen/Input.h"
#include "support/TestDrive.h"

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

  // A file of `size` filler bytes on the drive, with the folders on its way.
  void File(const std::string& relative, std::size_t size = 16) const {
    drive_.Write(relative, Bytes(size, 'v'));
  }
  const TestDrive& Drive() const { return drive_; }
  TestMachine& Machine() { return *machine_; }
  std::string Row(int row) const { return machine_->RowText(row); }
  uint8_t Char(int column, int row) const { return machine_->CharAt(column, row); }
  uint8_t Attr(int column, int row) const { return machine_->AttrAt(column, row); }

 private:
  TestDrive drive_{"picker"};
  std::unique_ptr<TestMachine> machine_;
};
