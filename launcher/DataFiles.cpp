#include "launcher/DataFiles.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/host/VisibleText.h"
#include "platform/host/files/HostFiles.h"

namespace {

constexpr std::string_view kDriverFileName = "CT-VOICE.DRV";

bool SameLetters(std::string_view a, std::string_view b) {
  const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char x, char y) { return upper(x) == upper(y); });
}

// DOS finds a file whatever the case of its host name.
bool HoldsDriver(const std::string& dir) {
  std::vector<HostEntry> entries;
  if (dir.empty() || ListHostDirectory(dir, entries) != HostError::None) return false;
  return std::any_of(entries.begin(), entries.end(), [](const HostEntry& entry) {
    return !entry.is_directory && SameLetters(entry.name, kDriverFileName);
  });
}

// `relative` ("../share/quendrel") taken from `dir`, with ".." resolved in the text itself, so
// that the answer reads well even when the directory does not exist.
std::string FollowRelative(std::string dir, std::string_view relative) {
  while (!relative.empty()) {
    const std::size_t slash = relative.find('/');
    const std::string_view part = relative.substr(0, slash);
    if (part == "..") {
      dir = ParentHostPath(dir);
    } else if (!part.empty() && part != ".") {
      dir = JoinHostPath(dir, part);
    }
    relative.remove_prefix(slash == std::string_view::npos ? relative.size() : slash + 1);
  }
  return dir;
}

}  // namespace

std::string FindDataDir() {
  const std::string exe = ExecutableHostPath();
  if (exe.empty()) return "";
  if (exe == CanonicalHostPath(QUENDREL_BUILT_BINARY)) return QUENDREL_BUILD_DATA_DIR;
  return FollowRelative(ParentHostPath(exe), QUENDREL_DATA_FROM_BINARY);
}

// Each directory on a line of its own, so that the lines fit the terminal however long the
// paths are.
std::string DriverSearchNote(const MachineConfig& config) {
  const bool appends = config.append && !config.data_dir.empty();
  if (HoldsDriver(config.start_dir) || (appends && HoldsDriver(config.data_dir))) return "";
  const std::string looked_for = "quendrel: " + std::string(kDriverFileName) + " was looked for ";
  const std::string start_dir = "  " + VisibleText(config.start_dir) + "\n";
  if (appends) {
    return looked_for + "in the DOS current directory,\n" + start_dir +
           "and in the data directory,\n  " + VisibleText(config.data_dir);
  }
  return looked_for + "only in the DOS current directory,\n" + start_dir +
         (config.append ? "as no data directory was found" : "as --no-append asks");
}
