/*
 * Presents a host directory tree as DOS drive C:. Host directories are listed with short names and
 * sorted, and a DOS path is walked one name at a time by looking each up in such a listing. A
 * place on the drive is a pair of lists, host names and DOS names, which must stay in step so that
 * it can be turned into either kind of path. StartDosDrive has to run before any lookup, since the
 * root and current directory it sets are the base of them all.
 */
#include "platform/dos/DosDrive.h"

#include <algorithm>
#include <climits>

#include "platform/dos/Dos.h"
#include "platform/host/files/HostFiles.h"
#include "platform/machine/MachineParts.h"
#include "platform/machine/MachineState.h"

namespace {

struct DriveState {
  std::string root;  // host path of C:\ .
  DosDirectory current;
};

DriveState drive;

uint8_t AttributesOf(const HostEntry& entry) {
  uint8_t attr = entry.is_directory ? kAttrDirectory : kAttrArchive;
  // A directory the owner may not write stays listable: DOS's read-only bit on a directory
  // would hide it from searches for plain directories and protects nothing.
  if (!entry.is_directory && !entry.owner_writable) attr |= kAttrReadOnly;
  // A leading dot is the host's mark for a hidden file, so a write-protected ".cfg" gets 20h + 01h
  // + 02h = 23h.
  if (entry.name.starts_with('.')) attr |= kAttrHidden;
  return attr;
}

std::string UpperCased(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    // Only a to z change; bytes outside that range, accented letters included, stay as they are.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

std::vector<std::string> SplitHostPath(std::string_view relative) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start < relative.size()) {
    // The min turns "not found" into the end of the text, so a last name without a slash is still
    // taken and the loop then ends.
    std::size_t slash = std::min(relative.find('/', start), relative.size());
    // Empty names are dropped: "a//b/" gives "a" and "b".
    if (slash > start) names.emplace_back(relative.substr(start, slash - start));
    start = slash + 1;
  }
  return names;
}

// The place of a host directory on the drive; the root when it lies outside the drive or a
// directory on the way cannot be read.
DosDirectory PlaceOf(const std::string& host_directory) {
  // The closing slash keeps a sibling such as "/data/dos2" from passing as part of "/data/dos".
  // The root itself then fails the test too, but the empty place returned means the root anyway.
  std::string prefix = drive.root.ends_with('/') ? drive.root : drive.root + "/";
  if (!host_directory.starts_with(prefix)) return {};
  DosDirectory place;
  std::vector<DosEntry> entries;
  for (const std::string& name : SplitHostPath(host_directory.substr(prefix.size()))) {
    // The place grows with each name found, so this lists the directory reached so far.
    if (ReadDosDirectory(HostPathOf(place), entries) != 0) return {};
    auto found = std::find_if(entries.begin(), entries.end(), [&](const DosEntry& entry) {
      return entry.host_name == name && (entry.attr & kAttrDirectory);
    });
    if (found == entries.end()) return {};
    place.host_names.push_back(found->host_name);
    place.dos_names.push_back(found->dos_name);
  }
  return place;
}

}  // namespace

std::string HostPathOf(const DosDirectory& directory) {
  std::string path = drive.root;
  for (const std::string& name : directory.host_names) path = JoinHostPath(path, name);
  return path;
}

// The separator goes only between names: no names give "C:\", and two give "C:\A\B".
std::string DosPathOf(const DosDirectory& directory) {
  std::string path = "C:\\";
  for (std::size_t i = 0; i < directory.dos_names.size(); ++i) {
    if (i > 0) path += '\\';
    path += directory.dos_names[i];
  }
  return path;
}

const DosDirectory& CurrentDosDirectory() { return drive.current; }

// On failure the list is left empty and the result is 3; an empty directory that can be read gives
// 0.
uint16_t ReadDosDirectory(const std::string& host_path, std::vector<DosEntry>& entries) {
  entries.clear();
  std::vector<HostEntry> host_entries;
  if (ListHostDirectory(host_path, host_entries) != HostError::None) {
    return DosErrors::kPathNotFound;
  }
  std::vector<std::string> host_names;
  host_names.reserve(host_entries.size());
  for (const HostEntry& host : host_entries) host_names.push_back(host.name);
  // All names are converted together, and the results are matched to the host entries by index, so
  // sorting must wait until the entries are built.
  std::vector<std::string> dos_names = ShortNamesOf(host_names);
  entries.reserve(host_entries.size());
  for (std::size_t i = 0; i < host_entries.size(); ++i) {
    const HostEntry& host = host_entries[i];
    // DOS sizes are signed 32-bit here, so a 3 GB file is reported as 2147483647 bytes.
    int32_t size = static_cast<int32_t>(std::min<int64_t>(host.size, INT32_MAX));
    entries.push_back(DosEntry{std::move(dos_names[i]), host.name, AttributesOf(host),
                               PackDosDateTime(host.modified), host.is_directory ? 0 : size});
  }
  std::sort(entries.begin(), entries.end(),
            [](const DosEntry& a, const DosEntry& b) { return a.dos_name < b.dos_name; });
  return 0;
}

// Returns entries.size() when nothing matches, so callers must compare before indexing. The exact
// host name is tried first, before the capitals are compared with the DOS names.
std::size_t IndexOfDosEntry(const std::vector<DosEntry>& entries, std::string_view short_name) {
  auto exact = std::find_if(entries.begin(), entries.end(),
                            [&](const DosEntry& entry) { return entry.host_name == short_name; });
  if (exact != entries.end()) return static_cast<std::size_t>(exact - entries.begin());
  // A name typed in capitals that matches a host name exactly is that entry's DOS name too:
  // among names that differ only in case, the one in capitals sorts first, so ShortNamesOf
  // shows it as it is. So what the picker shows always opens what it shows.
  const std::string wanted = UpperCased(short_name);
  auto same = std::find_if(entries.begin(), entries.end(),
                           [&](const DosEntry& entry) { return entry.dos_name == wanted; });
  return static_cast<std::size_t>(same - entries.begin());
}

std::optional<DosEntry> FindDosEntry(const std::string& host_path, std::string_view short_name) {
  std::vector<DosEntry> entries;
  if (ReadDosDirectory(host_path, entries) != 0) return std::nullopt;
  const std::size_t index = IndexOfDosEntry(entries, short_name);
  if (index == entries.size()) return std::nullopt;
  return entries[index];
}

// Walks the first count components, starting at the root or the current directory. On a failure
// part of the way, out holds the place reached so far, so it is of use only when the result is 0.
uint16_t WalkDosDirectories(const DosPath& path, std::size_t count, DosDirectory& out) {
  if (!path.valid_drive || (path.drive != 0 && path.drive != 'C')) {
    return DosErrors::kPathNotFound;
  }
  out = path.absolute ? DosDirectory{} : drive.current;
  for (std::size_t i = 0; i < count && i < path.components.size(); ++i) {
    const std::string& component = path.components[i];
    if (component == ".") continue;
    if (component == "..") {
      // The root is its own parent.
      if (!out.dos_names.empty()) {
        // Both lists lose their last name together, or the host and DOS paths would part.
        out.dos_names.pop_back();
        out.host_names.pop_back();
      }
      continue;
    }
    std::optional<std::string> name = TypedShortName(component);
    std::optional<DosEntry> entry;
    if (name) entry = FindDosEntry(HostPathOf(out), *name);
    // A name that cannot be a short name, a missing entry and a plain file in the middle of a path
    // all give the same error 3.
    if (!entry || !(entry->attr & kAttrDirectory)) return DosErrors::kPathNotFound;
    out.host_names.push_back(entry->host_name);
    out.dos_names.push_back(entry->dos_name);
  }
  return 0;
}

// Splits off the last component and resolves the directories before it. An error of 0 with no
// entry means that the directory exists but the name in it does not, so callers must check both.
ResolvedPath ResolveDosPath(std::string_view dos_path) {
  ResolvedPath resolved;
  DosPath path = SplitDosPath(dos_path);
  // True for "C:X", "\X" and "A\X", but not for "X" alone.
  resolved.has_directory_part =
      path.drive != 0 || !path.valid_drive || path.absolute || path.components.size() > 1;
  if (path.components.empty()) {
    resolved.error = DosErrors::kPathNotFound;
    return resolved;
  }
  std::size_t last = path.components.size() - 1;
  // Passing the last index as the count leaves the final name out of the walk: for "A\B\X" it is
  // 2, so only A and B are entered.
  resolved.error = WalkDosDirectories(path, last, resolved.directory);
  if (resolved.error != 0) return resolved;
  const std::string& component = path.components[last];
  if (component == "." || component == "..") {
    // These have no listing entry to find, so one is made up with an empty host name and the
    // directory attribute.
    resolved.entry = DosEntry{component, "", kAttrDirectory, 0, 0};
    return resolved;
  }
  std::optional<std::string> name = TypedShortName(component);
  if (!name) {
    resolved.error = DosErrors::kPathNotFound;
    return resolved;
  }
  resolved.short_name = *name;
  resolved.entry = FindDosEntry(HostPathOf(resolved.directory), *name);
  return resolved;
}

// The current directory starts at Config().start_dir's place inside drive C:.
void StartDosDrive() {
  drive = DriveState{};
  const MachineConfig& config = Config();
  // The root must be set before PlaceOf runs, as that compares against it and lists directories
  // below it. Both paths go through the same canonical form so that their prefixes can match.
  drive.root = CanonicalHostPath(config.drive_root);
  if (drive.root.empty()) drive.root = config.drive_root;
  drive.current = PlaceOf(CanonicalHostPath(config.start_dir));
  ForgetDosListing();
}

void StopDosDrive() {
  ForgetDosListing();
  drive = DriveState{};
}
