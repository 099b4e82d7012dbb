// Feeds arbitrary bytes to the DOS name and path rules: as host names of one directory (split at
// newlines) and as DOS paths and patterns, both to the pure rules and to a small real drive.
// Aborts when a rule breaks its promise: an alias that is not a clean, unique 8.3 name, or a
// name DOS formed that it would not accept again.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/Dos.h"
#include "platform/dos/DosNames.h"
#include "platform/testing/TestMachine.h"

namespace {

namespace fs = std::filesystem;

void Require(bool promise) {
  if (!promise) abort();
}

bool IsClean(const std::string& dos_name) {
  for (char c : dos_name) {
    if (c >= 'a' && c <= 'z') return false;
  }
  return IsShortName(dos_name);
}

void CheckAliases(std::string_view text) {
  std::vector<std::string> hosts;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = std::min(text.find('\n', start), text.size());
    hosts.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  std::vector<std::string> names = ShortNamesOf(hosts);
  Require(names.size() == hosts.size());
  // Even two equal host names get two names: every name in a directory opens one entry.
  std::set<std::string> unique;
  for (const std::string& name : names) {
    Require(IsClean(name));
    Require(unique.insert(name).second);
  }
}

void CheckPathRules(std::string_view text) {
  if (std::optional<std::string> typed = TypedShortName(text)) {
    Require(IsShortName(*typed));
    Require(TypedShortName(*typed) == typed);
    Require(MatchesDosPattern(text, *typed));
  }
  DosPath path = SplitDosPath(text);
  for (const std::string& component : path.components) {
    Require(component.find_first_of("\\/") == std::string::npos);
  }
  MatchesDosPattern(text, "TEST.VOC");
}

// A drive with a few entries, removed again when the run ends.
struct TempDrive {
  TempDrive() {
    std::string pattern = (fs::temp_directory_path() / "quendrel-fuzz-XXXXXX").string();
    Require(mkdtemp(pattern.data()) != nullptr);
    root = pattern;
    fs::create_directories(root / "sub" / "My Voices");
    for (const char* name : {"TEST.VOC", "long file name.voc", "sub/x.voc", ".hidden"}) {
      std::ofstream(root / name) << "data";
    }
    fs::create_symlink("nowhere", root / "broken");
  }
  ~TempDrive() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  fs::path root;
};

MachineConfig DriveConfig() {
  static const TempDrive drive;
  MachineConfig config = TestMachine::DefaultConfig();
  config.drive_root = drive.root.string();
  config.start_dir = (drive.root / "sub").string();
  return config;
}

// The machine on that drive, set up once; the checks only ever read from it.
void Drive() { static TestMachine machine(DriveConfig()); }

void CheckDrive(std::string_view text, uint8_t attr) {
  Drive();
  SearchRec rec;
  int found = 0;
  for (uint16_t result = FindFirst(text, attr, rec); result == 0 && found < 16;
       result = FindNext(rec)) {
    Require(rec.name == "." || rec.name == ".." || IsClean(rec.name));
    ++found;
  }
  IoCheckingOff off;
  DosFile file;
  AssignFile(file, text);
  ResetFile(file);
  if (IoResult() == 0) CloseFile(file);
  IoResult();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      CheckAliases(text);
      break;
    case 1:
      CheckPathRules(text);
      break;
    default:
      CheckDrive(text, data[0]);
      break;
  }
  return 0;
}
