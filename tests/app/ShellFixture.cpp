/*
 * Builds synthetic voice files, drives the whole program with scripted keys, and reads rows back
 * from the page it leaves.
 */
#include "ShellFixture.h"

#include "app/Quendrel.h"
#include "support/VocWriter.h"

namespace shell_test {

std::vector<uint8_t> VoiceFile(uint8_t rate_byte, std::size_t total_size) {
  // The default 200 bytes leave 167 samples. The subtraction is unsigned, so total_size must be at
  // least 33.
  const std::size_t samples = total_size - 26 - 4 - 2 - 1;  // header, block head, end block
  Bytes pattern;
  for (std::size_t i = 0; i < samples; ++i) pattern.push_back(static_cast<uint8_t>(128 + (i % 16)));
  return VocFile({SoundBlock(rate_byte, 0, pattern), EndBlock()}, 0x010A);
}

TestRun RunShell(TestMachine& machine, std::vector<ScriptedInput> inputs, bool quit) {
  if (quit) inputs.push_back(Key(27));
  machine.Script(inputs);
  return machine.Run(QuendrelMain);
}

std::string Row(const TestRun& run, int row) {
  std::string text;
  for (int column = 0; column < 80; ++column) {
    // Cells are two bytes with the character first; row 2 starts at byte 160.
    text.push_back(
        static_cast<char>(run.page[static_cast<std::size_t>(((row - 1) * 80 + column) * 2)]));
  }
  return text;
}

std::string Trim(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace shell_test
