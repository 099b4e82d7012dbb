// Find-first and find-next over drive C:. A search reads its directory once; the listing is
// kept for the find-next calls that follow, which only check that the directory still exists.

#include <algorithm>
#include <optional>

#include "platform/dos/Dos.h"
#include "platform/dos/DosDrive.h"
#include "platform/dos/DosNames.h"
#include "platform/host/files/HostFiles.h"

namespace {

struct Listing {
  bool valid = false;
  std::string dos_directory;  // as SearchRec::dir holds it
  std::string host_directory;
  std::vector<DosEntry> entries;  // ".", ".." (below the root only), then in name order
};

Listing listing;

// "." and ".." come first, as DOS keeps them at the start of every sub-directory.
int RankOf(const std::string& name) {
  if (name == ".") return 0;
  if (name == "..") return 1;
  return 2;
}

bool ListedBefore(const std::string& a, const std::string& b) {
  return std::pair(RankOf(a), a) < std::pair(RankOf(b), b);
}

// Normal, read-only and archive entries always match; hidden, system and directory entries
// only when the search asks for them. A search for the volume label alone finds nothing: this
// drive has no label.
bool AttributesWanted(uint8_t attr, uint8_t search_attr) {
  if (search_attr == kAttrVolume) return false;
  constexpr uint8_t kOnlyWhenAsked = kAttrHidden | kAttrSystem | kAttrDirectory;
  return (attr & kOnlyWhenAsked & ~search_attr) == 0;
}

uint16_t ReadListing(const DosDirectory& directory) {
  listing = Listing{};
  std::vector<DosEntry> entries;
  std::string host_directory = HostPathOf(directory);
  if (uint16_t error = ReadDosDirectory(host_directory, entries); error != 0) return error;
  if (!directory.dos_names.empty()) {
    HostEntry self;
    uint32_t time = 0;
    if (StatHostPath(host_directory, self) == HostError::None) {
      time = PackDosDateTime(self.modified);
    }
    listing.entries.push_back(DosEntry{".", "", kAttrDirectory, time, 0});
    listing.entries.push_back(DosEntry{"..", "", kAttrDirectory, time, 0});
  }
  std::move(entries.begin(), entries.end(), std::back_inserter(listing.entries));
  listing.dos_directory = DosPathOf(directory);
  listing.host_directory = std::move(host_directory);
  listing.valid = true;
  return 0;
}

bool DirectoryStillThere() {
  HostEntry entry;
  return StatHostPath(listing.host_directory, entry) == HostError::None && entry.is_directory;
}

// Reads the search's directory again (another search ran in between, or DOS changed it) and
// finds the place after the entry returned last.
uint16_t RereadFor(SearchRec& rec) {
  DosDirectory directory;
  DosPath path = SplitDosPath(rec.dir);
  if (WalkDosDirectories(path, path.components.size(), directory) != 0 ||
      ReadListing(directory) != 0) {
    return DosErrors::kNoMoreFiles;
  }
  auto after = std::upper_bound(listing.entries.begin(), listing.entries.end(), rec.name,
                                [](const std::string& name, const DosEntry& entry) {
                                  return ListedBefore(name, entry.dos_name);
                                });
  rec.next_index = static_cast<std::size_t>(after - listing.entries.begin());
  return 0;
}

// A pattern without wildcards finds the entry that opening the name would open, so that a
// search for case.voc beside CASE.VOC finds case.voc, under its alias.
std::size_t OnlyMatchOf(const std::string& pattern) {
  if (pattern.find_first_of("?*") != std::string::npos) return listing.entries.size();
  const std::optional<std::string> name = TypedShortName(pattern);
  if (!name) return listing.entries.size();
  return IndexOfDosEntry(listing.entries, *name);
}

bool Matches(const SearchRec& rec, std::size_t index, std::size_t only_match) {
  const DosEntry& entry = listing.entries[index];
  if (!AttributesWanted(entry.attr, rec.search_attr)) return false;
  if (only_match != listing.entries.size()) return index == only_match;
  return MatchesDosPattern(rec.pattern, entry.dos_name);
}

uint16_t NextMatch(SearchRec& rec) {
  const std::size_t only_match = OnlyMatchOf(rec.pattern);
  for (std::size_t i = rec.next_index; i < listing.entries.size(); ++i) {
    const DosEntry& entry = listing.entries[i];
    if (!Matches(rec, i, only_match)) continue;
    rec.name = entry.dos_name;
    rec.attr = entry.attr;
    rec.time = entry.time;
    rec.size = entry.size;
    rec.next_index = i + 1;
    return 0;
  }
  rec.next_index = listing.entries.size();
  return DosErrors::kNoMoreFiles;
}

}  // namespace

uint16_t FindFirst(std::string_view dos_pattern, uint8_t attr, SearchRec& rec) {
  SettleNewDosFiles();
  rec = SearchRec{};
  DosPath path = SplitDosPath(dos_pattern);
  std::size_t directories = path.components.empty() ? 0 : path.components.size() - 1;
  rec.pattern = path.components.empty() ? "" : path.components.back();
  rec.search_attr = attr;
  if (!ToFcbName(rec.pattern)) return DosErrors::kPathNotFound;
  DosDirectory directory;
  if (uint16_t error = WalkDosDirectories(path, directories, directory); error != 0) {
    return error;
  }
  if (uint16_t error = ReadListing(directory); error != 0) return error;
  rec.dir = listing.dos_directory;
  return NextMatch(rec);
}

uint16_t FindNext(SearchRec& rec) {
  SettleNewDosFiles();
  // Nothing was found yet (or the search never started): there is no place to go on from.
  if (rec.name.empty()) return DosErrors::kNoMoreFiles;
  if (!listing.valid || listing.dos_directory != rec.dir) {
    if (uint16_t error = RereadFor(rec); error != 0) return error;
  } else if (!DirectoryStillThere()) {
    listing = Listing{};
    return DosErrors::kNoMoreFiles;
  }
  return NextMatch(rec);
}

void ForgetDosListing() { listing = Listing{}; }
