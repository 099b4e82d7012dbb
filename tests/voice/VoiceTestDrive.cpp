/*
 * Keeps a temporary host folder that a test machine sees as its drive, and makes voice files byte
 * by byte. A test writes files, runs a machine on Config, then reads the results back through the
 * same folder. The folder lasts as long as the object, so machines must be finished before it
 * goes. Host file errors throw, except during clean-up.
 */
#include "VoiceTestDrive.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "platform/TestMachine.h"

namespace fs = std::filesystem;

VoiceTestDrive::VoiceTestDrive() {
  std::random_device random;
  root_ = fs::temp_directory_path() / ("quendrel-voice-" + std::to_string(random()));
  fs::create_directories(root_);
}

VoiceTestDrive::~VoiceTestDrive() {
  // Errors are collected and dropped, because an exception leaving a destructor would end the test
  // program.
  std::error_code ignored;
  fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(root_, ignored);
}

MachineConfig VoiceTestDrive::Config(const std::string& start_subdir) const {
  MachineConfig config = TestMachine::DefaultConfig();
  config.drive_root = root_.string();
  config.start_dir = (root_ / start_subdir).string();
  config.data_dir = std::string(QUENDREL_SOURCE_DIR) + "/data";
  config.audio = "null";
  return config;
}

void VoiceTestDrive::Write(const std::string& relative_path, const Bytes& bytes) const {
  const fs::path path = root_ / relative_path;
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

Bytes VoiceTestDrive::Read(const std::string& relative_path) const {
  return ReadHostFile(root_ / relative_path);
}

bool VoiceTestDrive::Exists(const std::string& relative_path) const {
  return fs::exists(root_ / relative_path);
}

std::vector<std::string> VoiceTestDrive::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(root_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

Bytes MakeVoiceFile(std::size_t size, uint8_t rate_byte, uint8_t seed) {
  // The text contains a zero byte, so it is copied by count and not as a string. The count stops
  // at `size` for files shorter than the header.
  static const char kHeader[] = "Creative Voice File\x1a\x1a\x00\x0a\x01\x29\x11";
  Bytes bytes(size);
  std::memcpy(bytes.data(), kHeader, std::min<std::size_t>(size, 26));
  for (std::size_t i = 26; i < size; ++i) {
    bytes[i] = static_cast<uint8_t>((i * 7 + seed * 13) ^ (i >> 8));
  }
  if (size > 30) {
    // Stored in three bytes, lowest first: a file of 1,000 bytes gives 970, written as 0xCA, 0x03,
    // 0x00.
    const std::size_t length = size - 30;  // the block's samples and its two leading bytes
    bytes[26] = 1;
    bytes[27] = static_cast<uint8_t>(length);
    bytes[28] = static_cast<uint8_t>(length >> 8);
    bytes[29] = static_cast<uint8_t>(length >> 16);
    bytes[30] = rate_byte;
  }
  return bytes;
}

Bytes ReadHostFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string FatalReport(const std::string& message) {
  return "The Following Error Has Occurred: " + message +
         "\r\nRemedy and try again.  We apologize for any inconvenience.\r\n";
}
