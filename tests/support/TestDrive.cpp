/*
 * Makes a uniquely named folder for a test, sets it up as the root of drive C:, and deletes it on
 * destruction. Both constructors go through MakeFreshFolder, and the file methods join their
 * relative path to root_. That path must not be absolute, because the join would then drop root_.
 * The text methods wrap the byte methods, which end in the two host file functions, so contents
 * pass through unchanged. Failed setup and file access throw, while the destructor only prints
 * what it could not remove.
 */
#include "TestDrive.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "platform/testing/TestMachine.h"

namespace fs = std::filesystem;

namespace {

// mkdtemp replaces the six X characters in place, so the pattern must be a writable string and
// holds the real path afterwards. It makes only the last folder, so `base` has to exist.
fs::path MakeFreshFolder(const std::string& purpose, const fs::path& base) {
  std::string pattern = (base / ("quendrel-" + purpose + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "cannot make the folder " + pattern);
  }
  return pattern;
}

// A test may take the permissions off folders at any depth (and the root): each is opened up
// before the walk goes into it, so that everything below can be removed by a user who is not
// root too.
void OpenUpFolders(const fs::path& top) {
  std::error_code error;
  fs::permissions(top, fs::perms::owner_all, fs::perm_options::add, error);
  // The iterator enters a folder only in increment(), after the loop body has added the
  // permissions.
  fs::recursive_directory_iterator walk(top, fs::directory_options::skip_permission_denied, error);
  for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
    std::error_code ignored;
    // fs::permissions follows links, so a link is passed over to leave its target, perhaps outside
    // the drive, as it is. A failure on one entry goes to `ignored` and does not end the walk.
    if (walk->is_directory(ignored) && !walk->is_symlink(ignored)) {
      fs::permissions(walk->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
}

}  // namespace

TestDrive::TestDrive(const std::string& purpose) : TestDrive(purpose, fs::temp_directory_path()) {}

TestDrive::TestDrive(const std::string& purpose, const fs::path& base)
    : root_(MakeFreshFolder(purpose, base)) {}

TestDrive::~TestDrive() {
  OpenUpFolders(root_);
  std::error_code error;
  // The overload with an error code is needed here: an exception leaving a destructor would
  // terminate the whole test program.
  fs::remove_all(root_, error);
  // A destructor cannot fail the test; the cleanup after the ctest run fails for what stays.
  if (error) std::fprintf(stderr, "%s stays: %s\n", root_.c_str(), error.message().c_str());
}

MachineConfig TestDrive::Config(const std::string& start_subdir) const {
  MachineConfig config = TestMachine::DefaultConfig();
  config.drive_root = root_.string();
  // The folder is only named here, not created; MakeDir or Write has to make it.
  config.start_dir = (root_ / start_subdir).string();
  config.data_dir = std::string(QUENDREL_SOURCE_DIR) + "/data";
  config.audio = "null";
  return config;
}

void TestDrive::Write(const fs::path& relative, const Bytes& bytes) const {
  const fs::path path = root_ / relative;
  fs::create_directories(path.parent_path());
  WriteHostFile(path, bytes);
}

void TestDrive::WriteText(const fs::path& relative, std::string_view text) const {
  Write(relative, Bytes(text.begin(), text.end()));
}

Bytes TestDrive::Read(const fs::path& relative) const { return ReadHostFile(root_ / relative); }

std::string TestDrive::ReadText(const fs::path& relative) const {
  const Bytes bytes = Read(relative);
  return std::string(bytes.begin(), bytes.end());
}

bool TestDrive::Exists(const fs::path& relative) const { return fs::exists(root_ / relative); }

std::vector<std::string> TestDrive::Names(const fs::path& relative) const {
  std::vector<std::string> names;
  // Lists direct entries only, folders as well as files. The iterator's order is unspecified,
  // hence the sort.
  for (const auto& entry : fs::directory_iterator(root_ / relative)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void TestDrive::MakeDir(const fs::path& relative) const {
  fs::create_directories(root_ / relative);
}

void TestDrive::MakeReadOnly(const fs::path& relative) const {
  fs::permissions(root_ / relative,
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

Bytes ReadHostFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Throwing here tells a missing file from an empty one, which gives empty Bytes.
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteHostFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // This also catches a failed open, since writing to an unopened stream leaves it in the failed
  // state.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}
