// A test machine with the screen modules started as the program starts them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/testing/TestMachine.h"
#include "screen/Cursor.h"
#include "screen/DirectVideo.h"
#include "screen/Input.h"

inline MachineConfig ConfigFor(Adapter adapter, bool mouse = true) {
  MachineConfig config = TestMachine::DefaultConfig();
  config.adapter = adapter;
  config.mouse = mouse;
  return config;
}

class ScreenTest : public ::testing::Test {
 protected:
  void StartMachine(MachineConfig config) {
    machine_.reset();
    machine_ = std::make_unique<TestMachine>(std::move(config));
    InitScreen();
    InitInput();
    InitCursor();
  }
  void SetUp() override { StartMachine(ConfigFor(Adapter::Vga)); }

  TestMachine& Machine() { return *machine_; }
  uint8_t Char(int column, int row) const { return machine_->CharAt(column, row); }
  uint8_t Attr(int column, int row) const { return machine_->AttrAt(column, row); }

  // Fills the page with a pattern the writers under test must leave alone where they do not
  // write: character 'a' + row, attribute 70h.
  void PaintBackground() {
    for (uint8_t row = 1; row <= 25; ++row) {
      WriteStr(1, row, 0x70, std::string(80, static_cast<char>('a' + row - 1)));
    }
  }
  bool IsBackground(int column, int row) const {
    return Char(column, row) == 'a' + row - 1 && Attr(column, row) == 0x70;
  }

 private:
  std::unique_ptr<TestMachine> machine_;
};
