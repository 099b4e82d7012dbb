#include "TestDrive.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "platform/testing/TestMachine.h"

namespace fs = std::filesystem;

TestDrive::TestDrive() {
  std::random_device random;
  root_ = fs::temp_directory_path() / ("quendrel-drive-" + std::to_string(random()));
  fs::create_directories(root_);
}

TestDrive::~TestDrive() {
  std::error_code ignored;
  fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(root_, ignored);
}

MachineConfig TestDrive::Config(const std::string& start_subdir) const {
  MachineConfig config = TestMachine::DefaultConfig();
  config.drive_root = root_.string();
  config.start_dir = (root_ / start_subdir).string();
  config.data_dir = std::string(QUENDREL_SOURCE_DIR) + "/data";
  config.audio = "null";
  return config;
}

void TestDrive::Write(const std::string& relative_path, const Bytes& bytes) const {
  const fs::path path = root_ / relative_path;
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

Bytes TestDrive::Read(const std::string& relative_path) const {
  return ReadHostFile(root_ / relative_path);
}

bool TestDrive::Exists(const std::string& relative_path) const {
  return fs::exists(root_ / relative_path);
}

std::vector<std::string> TestDrive::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(root_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

Bytes ReadHostFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
