#include "ShellFixture.h"

#include <fstream>
#include <iterator>
#include <random>

#include "app/Quendrel.h"
#include "audio/VocWriter.h"

namespace shell_test {

std::vector<uint8_t> VoiceFile(uint8_t rate_byte, std::size_t total_size) {
  const std::size_t samples = total_size - 26 - 4 - 2 - 1;  // header, block head, end block
  Bytes pattern;
  for (std::size_t i = 0; i < samples; ++i) pattern.push_back(static_cast<uint8_t>(128 + (i % 16)));
  return VocFile({SoundBlock(rate_byte, 0, pattern), EndBlock()}, 0x010A);
}

Drive::Drive() {
  static std::mt19937 random(std::random_device{}());
  root_ = fs::temp_directory_path() / ("quendrel-shell-" + std::to_string(random()));
  fs::create_directories(root_);
}

Drive::~Drive() {
  std::error_code ignored;
  fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(root_, ignored);
}

fs::path Drive::Put(const std::string& name, const std::vector<uint8_t>& bytes) {
  fs::path path = root_ / name;
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::vector<uint8_t> Drive::Read(const std::string& name) const {
  std::ifstream in(root_ / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

MachineConfig Drive::Config() const {
  MachineConfig config = TestMachine::DefaultConfig();
  config.drive_root = root_.string();
  config.start_dir = root_.string();
  config.data_dir = std::string(QUENDREL_SOURCE_DIR) + "/data";
  return config;
}

TestRun RunShell(TestMachine& machine, std::vector<ScriptedInput> inputs, bool quit) {
  if (quit) inputs.push_back(Key(27));
  machine.Script(inputs);
  return machine.Run(QuendrelMain);
}

std::string Row(const TestRun& run, int row) {
  std::string text;
  for (int column = 0; column < 80; ++column) {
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
