// The DOS name and path rules, fed arbitrary bytes: as host names of one directory (the alias
// rules), as DOS paths and patterns (the pure rules), and as a script of file operations on a
// small writable drive that the script also fills with host files and directories of any name
// (case-only clashes, names DOS cannot show, deep paths). Aborts when a promise breaks:
// - an alias that is not a clean, unique 8.3 name, or a name DOS formed that it would not accept
//   again;
// - a file outside the drive touched;
// - a file created under a name not found again by that name and by the DOS name a search for
//   it gives, with what was written;
// - an operation that changed more than the files it names, or a failed one that changed
//   anything: nothing is lost.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/Dos.h"
#include "platform/dos/DosNames.h"
#include "platform/runtime/Program.h"
#include "platform/testing/TestMachine.h"
#include "voice/VoiceFile.h"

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

// ---- The writable drive. ----

// A folder of its own holding the drive and, beside it, a folder that must never change.
struct Place {
  Place() {
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "quendrel-fuzz-XXXXXX").string();
    Require(mkdtemp(pattern.data()) != nullptr);
    top = pattern;
    drive = top / "drive";
    outside = top / "outside";
    fs::create_directories(drive);
    fs::create_directories(outside);
    std::ofstream(outside / "KEEP.VOC") << "keep";
  }
  ~Place() {
    std::error_code ignored;
    fs::remove_all(top, ignored);
  }
  fs::path top, drive, outside;
};

const Place& ThePlace() {
  static const Place place;
  return place;
}

TestMachine& DriveMachine() {
  static TestMachine machine([] {
    MachineConfig config = TestMachine::DefaultConfig();
    config.drive_root = ThePlace().drive.string();
    config.start_dir = ThePlace().drive.string();
    config.append = false;
    return config;
  }());
  return machine;
}

// Every regular file of the drive by host path below it, with its content.
using Snapshot = std::map<std::string, std::string>;

Snapshot Take() {
  Snapshot files;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(ThePlace().drive, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (!it->is_regular_file()) continue;
    std::ifstream in(it->path(), std::ios::binary);
    files[fs::relative(it->path(), ThePlace().drive).string()] =
        std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

void CheckOutsideUntouched() {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(ThePlace().top)) {
    names.insert(entry.path().filename());
  }
  Require(names == std::set<std::string>{"drive", "outside"});
  names.clear();
  for (const auto& entry : fs::directory_iterator(ThePlace().outside)) {
    names.insert(entry.path().filename());
  }
  Require(names == std::set<std::string>{"KEEP.VOC"});
  std::ifstream in(ThePlace().outside / "KEEP.VOC", std::ios::binary);
  Require(std::string(std::istreambuf_iterator<char>(in), {}) == "keep");
}

// What changed from `before` to `after`: paths gone, and paths new or with new content.
struct Change {
  std::vector<std::string> gone;
  std::vector<std::string> written;
};

Change Compare(const Snapshot& before, const Snapshot& after) {
  Change change;
  for (const auto& [path, content] : before) {
    if (!after.count(path)) change.gone.push_back(path);
  }
  for (const auto& [path, content] : after) {
    auto was = before.find(path);
    if (was == before.end() || was->second != content) change.written.push_back(path);
  }
  return change;
}

// The content of the DOS file, or nothing when it cannot be read.
std::optional<std::string> ReadDos(const std::string& dos_path) {
  IoCheckingOff off;
  DosFile file;
  AssignFile(file, dos_path);
  ResetFile(file);
  if (IoResult() != 0) return std::nullopt;
  std::vector<uint8_t> bytes(static_cast<std::size_t>(std::max(FileSizeOf(file), 0)));
  BlockRead(file, bytes, static_cast<uint16_t>(bytes.size()));
  CloseFile(file);
  if (IoResult() != 0) return std::nullopt;
  return std::string(bytes.begin(), bytes.end());
}

uint16_t CreateDos(const std::string& dos_path, const std::string& content) {
  IoCheckingOff off;
  DosFile file;
  AssignFile(file, dos_path);
  RewriteFile(file);
  BlockWrite(file, std::span(reinterpret_cast<const uint8_t*>(content.data()), content.size()),
             static_cast<uint16_t>(content.size()));
  const uint16_t result = IoResult();
  if (file.handle >= 0) CloseFile(file);
  const uint16_t closed = IoResult();
  return result != 0 ? result : closed;
}

// The directory part of a DOS path, with its closing backslash ("" for a bare name).
std::string DosDirectoryOf(const std::string& dos_path) {
  const std::size_t end = dos_path.find_last_of("\\/:");
  return end == std::string::npos ? "" : dos_path.substr(0, end + 1);
}

// A created file is found again: by the name it was created under, and under the DOS name a
// search for that name gives.
void CheckFoundAgain(const std::string& dos_path, const std::string& content) {
  Require(ReadDos(dos_path) == content);
  SearchRec rec;
  Require(FindFirst(dos_path, kAttrReadOnly | kAttrHidden | kAttrArchive, rec) == 0);
  Require(IsClean(rec.name));
  Require(rec.size == static_cast<int32_t>(content.size()));
  Require(ReadDos(DosDirectoryOf(dos_path) + rec.name) == content);
}

// The host directories of the drive, "" for its root, as places for new host entries.
std::vector<fs::path> HostDirectories() {
  std::vector<fs::path> directories{""};
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(ThePlace().drive, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_directory()) directories.push_back(fs::relative(it->path(), ThePlace().drive));
  }
  return directories;
}

// A host name from the script: any bytes but "/" and NUL, never "." or "..".
std::string HostName(FuzzedDataProvider& script) {
  std::string name = script.ConsumeRandomLengthString(14);
  std::erase_if(name, [](char c) { return c == '/' || c == '\0'; });
  if (name.empty() || name == "." || name == "..") name += "x";
  return name;
}

void MakeHostEntry(FuzzedDataProvider& script, bool directory) {
  const std::vector<fs::path> places = HostDirectories();
  const fs::path& place = places[script.ConsumeIntegralInRange<std::size_t>(0, places.size() - 1)];
  const fs::path path = ThePlace().drive / place / HostName(script);
  std::error_code error;
  if (fs::exists(path, error)) return;
  if (directory) {
    fs::create_directory(path, error);
  } else {
    std::ofstream(path, std::ios::binary) << script.ConsumeRandomLengthString(6);
  }
}

void CheckCreate(const std::string& dos_path, const std::string& content) {
  const Snapshot before = Take();
  const uint16_t result = CreateDos(dos_path, content);
  const Change change = Compare(before, Take());
  if (result != 0) {
    Require(change.gone.empty() && change.written.empty());
    return;
  }
  Require(change.gone.empty());
  Require(change.written.size() <= 1);  // none when it held that content already
  CheckFoundAgain(dos_path, content);
}

void CheckRename(const std::string& from, const std::string& to) {
  const std::optional<std::string> moved = ReadDos(from);
  const Snapshot before = Take();
  DosFile file;
  AssignFile(file, from);
  uint16_t result;
  {
    IoCheckingOff off;
    RenameFile(file, to);
    result = IoResult();
  }
  const Change change = Compare(before, Take());
  if (result != 0) {
    Require(change.gone.empty() && change.written.empty());
    return;
  }
  Require(moved.has_value());
  Require(change.gone.size() <= 1 && change.written.size() <= 1);
  Require(ReadDos(to) == moved);
}

// The program's save; a failure ends the program with the run-time error report.
bool SaveDos(const std::string& dos_path, const std::string& content) {
  std::copy(content.begin(), content.end(), VoiceBuffer.begin());
  RecordedLength = static_cast<int32_t>(content.size());
  try {
    WriteVoiceFile(dos_path);
    return true;
  } catch (const ProgramEnd&) {
    return false;
  }
}

void CheckSave(const std::string& dos_path, const std::string& content) {
  const Snapshot before = Take();
  const bool saved = SaveDos(dos_path, content);
  const Change change = Compare(before, Take());
  if (!saved) {
    Require(change.gone.empty() && change.written.empty());
    return;
  }
  Require(change.gone.empty());
  Require(change.written.size() <= 1);
  CheckFoundAgain(dos_path, content);
}

void CheckErase(const std::string& dos_path) {
  const Snapshot before = Take();
  DosFile file;
  AssignFile(file, dos_path);
  uint16_t result;
  {
    IoCheckingOff off;
    EraseFile(file);
    result = IoResult();
  }
  const Change change = Compare(before, Take());
  Require(change.written.empty());
  Require(change.gone.size() == (result == 0 ? 1u : 0u));
}

// Every entry a search finds opens as what the search said it is.
void CheckSearch(const std::string& pattern, uint8_t attr) {
  const Snapshot files = Take();
  SearchRec rec;
  int found = 0;
  for (uint16_t result = FindFirst(pattern, attr, rec); result == 0 && found < 32;
       result = FindNext(rec), ++found) {
    Require(rec.name == "." || rec.name == ".." || IsClean(rec.name));
    if (rec.attr & kAttrDirectory) continue;
    const std::string dir = rec.dir.ends_with('\\') ? rec.dir : rec.dir + "\\";
    const std::optional<std::string> content = ReadDos(dir + rec.name);
    if (!content) {
      Require(rec.attr & kAttrReadOnly);  // DOS opens files for writing too
      continue;
    }
    Require(static_cast<int32_t>(content->size()) == rec.size);
  }
}

void ResetDrive() {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(ThePlace().drive)) {
    fs::remove_all(entry.path(), ignored);
  }
}

// Every host path of the drive, files and directories, relative to its root.
std::vector<std::string> HostPaths() {
  std::vector<std::string> paths;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(ThePlace().drive, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    paths.push_back(fs::relative(it->path(), ThePlace().drive).string());
  }
  return paths;
}

// A DOS path from the script: any bytes, or half the time a host path of the drive typed as a
// DOS user might (backslashes, its letters in either case, maybe a name below it), so that the
// operations meet the names that are there, their case-only twins included.
std::string DosPathFrom(FuzzedDataProvider& script) {
  const uint8_t how = script.ConsumeIntegral<uint8_t>();
  const std::vector<std::string> paths = HostPaths();
  if (how < 128 || paths.empty()) return script.ConsumeRandomLengthString(48);
  std::string path = paths[script.ConsumeIntegralInRange<std::size_t>(0, paths.size() - 1)];
  uint64_t flips = script.ConsumeIntegral<uint64_t>();
  for (char& c : path) {
    if (c == '/') c = '\\';
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (letter && (flips & 1)) c = static_cast<char>(c ^ 0x20);
    flips = flips >> 1 | flips << 63;
  }
  if (how & 1) path += "\\" + script.ConsumeRandomLengthString(13);
  if (how & 2) path = "C:\\" + path;
  return path;
}

void RunScript(FuzzedDataProvider& script) {
  DriveMachine();
  ResetDrive();
  InitVoiceFile();
  for (int step = 0; step < 8 && script.remaining_bytes() > 0; ++step) {
    switch (script.ConsumeIntegralInRange(0, 7)) {
      case 0:
        MakeHostEntry(script, false);
        break;
      case 1:
        MakeHostEntry(script, true);
        break;
      case 2: {
        const std::string path = DosPathFrom(script);
        CheckCreate(path, script.ConsumeRandomLengthString(8));
        break;
      }
      case 3: {
        const std::string from = DosPathFrom(script);
        CheckRename(from, DosPathFrom(script));
        break;
      }
      case 4: {
        const std::string path = DosPathFrom(script);
        CheckSave(path, script.ConsumeRandomLengthString(8));
        break;
      }
      case 5:
        CheckErase(DosPathFrom(script));
        break;
      case 6: {
        const uint8_t attr = script.ConsumeIntegral<uint8_t>();
        CheckSearch(DosPathFrom(script), attr);
        break;
      }
      default:
        ReadDos(DosPathFrom(script));
        break;
    }
  }
  CheckOutsideUntouched();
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
    default: {
      FuzzedDataProvider script(data + 1, size - 1);
      RunScript(script);
      break;
    }
  }
  return 0;
}
