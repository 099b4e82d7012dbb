// Voice files for the shell tests, and the whole program run on a test machine.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/testing/TestMachine.h"
#include "support/TestDrive.h"

namespace shell_test {

namespace fs = std::filesystem;

// A voice file: the 26-byte header, one 8-bit sound block with `rate_byte` as its time constant
// (file byte 30), and the end block; `total_size` pads the samples to reach that file size.
std::vector<uint8_t> VoiceFile(uint8_t rate_byte, std::size_t total_size = 200);

// Keys for the shell: typed when the program is next idle.
inline std::vector<ScriptedInput> Type(const std::string& keys) { return Keys(keys); }

// Runs the whole program with `inputs`, ending with Escape when `quit` is set.
TestRun RunShell(TestMachine& machine, std::vector<ScriptedInput> inputs, bool quit = true);

std::string Row(const TestRun& run, int row);  // the 80 characters of a row of the final page
std::string Trim(std::string text);

}  // namespace shell_test
