// Drive C: as the DOS modules share it: the current directory, directories read as DOS shows
// them, and DOS paths followed to the host files they name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/DosNames.h"

// One directory entry as DOS shows it.
struct DosEntry {
  std::string dos_name;   // 8.3 in capitals, or "." / ".."
  std::string host_name;  // never shown to the program
  uint8_t attr = 0;
  uint32_t time = 0;  // packed date and time
  int32_t size = 0;
};

// A directory of drive C:, as the names on the way down from the root.
struct DosDirectory {
  std::vector<std::string> host_names;
  std::vector<std::string> dos_names;
};

std::string HostPathOf(const DosDirectory& directory);
// "C:\" and the DOS names below the root, joined by backslashes.
std::string DosPathOf(const DosDirectory& directory);
const DosDirectory& CurrentDosDirectory();

// Reads a host directory as DOS entries in name order, without "." and "..". Returns 0, or 3
// when the directory is missing or cannot be read.
uint16_t ReadDosDirectory(const std::string& host_path, std::vector<DosEntry>& entries);

// The entry a name (already cut to 8.3) names among `entries` (in name order, as
// ReadDosDirectory gives them): the one whose host name it is exactly, else the one whose DOS
// name it is with letter case ignored, so that in a directory holding CASE.VOC and case.voc
// each name and each alias the picker shows opens its own file. entries.size() when none.
std::size_t IndexOfDosEntry(const std::vector<DosEntry>& entries, std::string_view short_name);

// The entry a name (already cut to 8.3) names in a host directory, as IndexOfDosEntry finds it.
std::optional<DosEntry> FindDosEntry(const std::string& host_path, std::string_view short_name);

// Follows the first `count` components of `path` as directories, from the root or the current
// directory. Returns 0, or 3 when the drive does not exist or a directory on the way does not.
uint16_t WalkDosDirectories(const DosPath& path, std::size_t count, DosDirectory& out);

// Where a DOS path to a file leads. `error` is 0, or 3 when WalkDosDirectories fails or the
// last component is not a name DOS could form.
struct ResolvedPath {
  uint16_t error = 0;
  DosDirectory directory;           // the directory that holds the last component
  std::string short_name;           // the last component cut to 8.3, case kept as typed
  std::optional<DosEntry> entry;    // what the last component names, when it exists
  bool has_directory_part = false;  // the path named a drive or a directory, not a bare name
};
ResolvedPath ResolveDosPath(std::string_view dos_path);

// The search keeps the last listing it read; a change made through DOS drops it.
void ForgetDosListing();

// Gives the files DOS created and the program has closed their final mode (see DosFiles.cpp);
// every DOS call that is not a file operation makes it first.
void SettleNewDosFiles();
