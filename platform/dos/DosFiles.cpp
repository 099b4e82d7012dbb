// Files and the run-time library's I/O checking over drive C:.

#include <algorithm>
#include <climits>
#include <optional>
#include <utility>
#include <vector>

#include "platform/dos/Dos.h"
#include "platform/dos/DosDrive.h"
#include "platform/host/files/HostFiles.h"
#include "platform/machine/MachineParts.h"
#include "platform/machine/MachineState.h"
#include "platform/runtime/Program.h"

namespace {

using namespace DosErrors;

// DOS's five standard handles (input, output, error, aux, printer) come before any file's.
constexpr int kFirstHandle = 5;

// A file DOS created that is still readable by its owner alone (see NewHostFile): it gets its
// final mode once the program is done with it, that is at the first DOS call after its close,
// so that a rename over another file that follows the close at once gives it that file's mode
// without it ever having been readable by more people.
struct NewFile {
  std::string host_path;
  NewHostFile file;
  int handle = -1;   // while the program holds it open; -1 once closed
  bool due = false;  // closed before the running operation began
};

struct DosState {
  bool checking = true;
  uint16_t pending = 0;         // the run-time's pending I/O error, 0 when none
  std::vector<HostFile> files;  // open files by handle - kFirstHandle; closed slots are reused
  std::vector<NewFile> new_files;
};

DosState dos;

// Settles the new files that were closed when `due` was last set (all closed ones by default).
void SettleNewFiles(bool only_due) {
  std::erase_if(dos.new_files, [&](const NewFile& created) {
    if (created.handle >= 0 || (only_due && !created.due)) return false;
    SettleNewHostFile(created.host_path, created.file);  // a file erased meanwhile is gone
    return true;
  });
}

// One file operation as the run-time library ran it: skipped while an error is pending, and
// with checking on, a failure, new or pending, ends the program at `site`. The new files that
// were closed before it are settled after it, unless it took them over (a rename does).
template <typename Operation>
void RunIo(Site site, Operation operation) {
  for (NewFile& created : dos.new_files) created.due = created.handle < 0;
  if (dos.pending == 0) dos.pending = operation();
  SettleNewFiles(true);
  if (dos.pending != 0 && dos.checking) RunError(std::exchange(dos.pending, 0), site);
}

void ForgetHandle(int handle) {
  for (NewFile& created : dos.new_files) {
    if (created.handle == handle) created.handle = -1;
  }
}

HostFile* OpenFileOf(const DosFile& file) {
  std::size_t slot = static_cast<std::size_t>(file.handle - kFirstHandle);
  if (file.handle < kFirstHandle || slot >= dos.files.size()) return nullptr;
  return dos.files[slot].IsOpen() ? &dos.files[slot] : nullptr;
}

int StoreFile(HostFile host) {
  auto free_slot = std::find_if(dos.files.begin(), dos.files.end(),
                                [](const HostFile& file) { return !file.IsOpen(); });
  if (free_slot == dos.files.end()) free_slot = dos.files.insert(dos.files.end(), HostFile{});
  *free_slot = std::move(host);
  return kFirstHandle + static_cast<int>(free_slot - dos.files.begin());
}

void CloseQuietly(DosFile& file) {
  if (HostFile* host = OpenFileOf(file)) {
    host->Close();
    ForgetHandle(file.handle);
  }
  file.handle = -1;
}

uint16_t OpenError(HostError error, uint16_t when_missing) {
  switch (error) {
    case HostError::None:
      return 0;
    case HostError::NotFound:
      return when_missing;
    case HostError::NotDirectory:
      return kPathNotFound;
    default:
      return kAccessDenied;
  }
}

bool Protected(const DosEntry& entry) {
  return (entry.attr & (kAttrDirectory | kAttrReadOnly)) != 0;
}

uint16_t OpenHost(DosFile& file, const std::string& host_path, HostOpenMode mode) {
  HostFile host;
  uint16_t when_missing = mode == HostOpenMode::Existing ? kFileNotFound : kPathNotFound;
  if (uint16_t error = OpenError(host.Open(host_path, mode), when_missing); error != 0) {
    return error;
  }
  const std::optional<NewHostFile> created = host.Created();
  file.handle = StoreFile(std::move(host));
  if (created) dos.new_files.push_back(NewFile{host_path, *created, file.handle});
  return 0;
}

// DOS APPEND: a bare name that is not in the current directory is looked for once more in the
// data directory.
std::optional<std::pair<std::string, DosEntry>> FindAppended(const ResolvedPath& path) {
  const MachineConfig& config = Config();
  if (path.has_directory_part || !config.append || config.data_dir.empty()) return std::nullopt;
  std::optional<DosEntry> entry = FindDosEntry(config.data_dir, path.short_name);
  if (!entry) return std::nullopt;
  return std::pair(config.data_dir, *entry);
}

uint16_t OpenExisting(DosFile& file) {
  CloseQuietly(file);
  ResolvedPath path = ResolveDosPath(file.name);
  if (path.error != 0) return path.error;
  std::string directory = HostPathOf(path.directory);
  std::optional<DosEntry> entry = path.entry;
  if (!entry) {
    auto appended = FindAppended(path);
    if (!appended) return kFileNotFound;
    directory = appended->first;
    entry = appended->second;
  }
  if (Protected(*entry)) return kAccessDenied;
  return OpenHost(file, JoinHostPath(directory, entry->host_name), HostOpenMode::Existing);
}

uint16_t CreateOrTruncate(DosFile& file) {
  CloseQuietly(file);
  ResolvedPath path = ResolveDosPath(file.name);
  if (path.error != 0) return path.error;
  std::string directory = HostPathOf(path.directory);
  ForgetDosListing();
  if (!path.entry) {
    return OpenHost(file, JoinHostPath(directory, path.short_name), HostOpenMode::CreateNew);
  }
  if (Protected(*path.entry)) return kAccessDenied;
  return OpenHost(file, JoinHostPath(directory, path.entry->host_name),
                  HostOpenMode::CreateOrTruncate);
}

uint16_t ReadBlock(DosFile& file, std::span<uint8_t> destination, uint16_t count) {
  HostFile* host = OpenFileOf(file);
  if (!host) return kFileNotOpen;
  // Never past the caller's buffer: a count larger than it is a short read.
  std::size_t wanted = std::min<std::size_t>(count, destination.size());
  HostError error;
  std::size_t got = host->Read(destination.first(wanted), error);
  return got < count ? kDiskRead : 0;
}

uint16_t WriteBlock(DosFile& file, std::span<const uint8_t> source, uint16_t count) {
  HostFile* host = OpenFileOf(file);
  if (!host) return kFileNotOpen;
  std::size_t wanted = std::min<std::size_t>(count, source.size());
  HostError error;
  std::size_t put = host->Write(source.first(wanted), error);
  if (error == HostError::Denied) return kAccessDenied;
  return put < count ? kDiskWrite : 0;
}

uint16_t MoveHostFile(const std::string& from_host, const std::string& to_host, bool replacing) {
  auto created = std::find_if(dos.new_files.begin(), dos.new_files.end(),
                              [&](const NewFile& f) { return f.host_path == from_host; });
  const bool is_new = created != dos.new_files.end();
  // A replaced file stays what it was, mode and links included: the new content takes its
  // place. A new file meant to replace one is never settled, even when that fails: what it
  // holds may be as private as what it was to replace.
  if (replacing && is_new) dos.new_files.erase(created);
  const HostError error =
      replacing ? ReplaceHostFile(from_host, to_host) : RenameHostFile(from_host, to_host);
  if (error == HostError::NoSpace) return kDiskWrite;
  if (error != HostError::None) return OpenError(error, kPathNotFound);
  if (!replacing && is_new) created->host_path = to_host;
  return 0;
}

// Both paths must name files; an existing target is replaced unless DOS protects it.
uint16_t RenameTo(DosFile& file, std::string_view new_dos_path) {
  ResolvedPath from = ResolveDosPath(file.name);
  if (from.error != 0) return from.error;
  if (!from.entry) return kFileNotFound;
  if (from.entry->attr & kAttrDirectory) return kAccessDenied;
  ResolvedPath to = ResolveDosPath(new_dos_path);
  if (to.error != 0) return to.error;
  if (to.entry && Protected(*to.entry)) return kAccessDenied;
  std::string from_host = JoinHostPath(HostPathOf(from.directory), from.entry->host_name);
  std::string to_host =
      JoinHostPath(HostPathOf(to.directory), to.entry ? to.entry->host_name : to.short_name);
  ForgetDosListing();
  if (from_host != to_host) {
    if (uint16_t error = MoveHostFile(from_host, to_host, to.entry.has_value())) return error;
  }
  file.name = std::string(new_dos_path);
  return 0;
}

uint16_t Erase(const DosFile& file) {
  ResolvedPath path = ResolveDosPath(file.name);
  if (path.error != 0) return path.error;
  if (!path.entry) return kFileNotFound;
  if (Protected(*path.entry)) return kAccessDenied;
  ForgetDosListing();
  return OpenError(RemoveHostFile(JoinHostPath(HostPathOf(path.directory), path.entry->host_name)),
                   kFileNotFound);
}

}  // namespace

IoCheckingOff::IoCheckingOff() : was_checking_(dos.checking) { dos.checking = false; }
IoCheckingOff::~IoCheckingOff() { dos.checking = was_checking_; }

uint16_t IoResult() { return std::exchange(dos.pending, 0); }

void AssignFile(DosFile& file, std::string_view dos_path) {
  file.name = std::string(dos_path);
  file.handle = -1;
}

void ResetFile(DosFile& file, Site site) {
  RunIo(site, [&] { return OpenExisting(file); });
}

void RewriteFile(DosFile& file, Site site) {
  RunIo(site, [&] { return CreateOrTruncate(file); });
}

void BlockRead(DosFile& file, std::span<uint8_t> destination, uint16_t count, Site site) {
  RunIo(site, [&] { return ReadBlock(file, destination, count); });
}

void BlockWrite(DosFile& file, std::span<const uint8_t> source, uint16_t count, Site site) {
  RunIo(site, [&] { return WriteBlock(file, source, count); });
}

void SeekFile(DosFile& file, int32_t position, Site site) {
  RunIo(site, [&]() -> uint16_t {
    HostFile* host = OpenFileOf(file);
    if (!host) return kFileNotOpen;
    // DOS takes the position as an unsigned 32-bit offset: a negative one lies far beyond the
    // end, where the next read finds nothing.
    return host->Seek(static_cast<uint32_t>(position)) == HostError::None ? 0 : kDiskRead;
  });
}

int32_t FileSizeOf(DosFile& file, Site site) {
  int64_t size = 0;
  RunIo(site, [&]() -> uint16_t {
    HostFile* host = OpenFileOf(file);
    if (!host) return kFileNotOpen;
    return host->Size(size) == HostError::None ? 0 : kDiskRead;
  });
  return static_cast<int32_t>(std::clamp<int64_t>(size, 0, INT32_MAX));
}

void CloseFile(DosFile& file, Site site) {
  RunIo(site, [&]() -> uint16_t {
    HostFile* host = OpenFileOf(file);
    if (!host) return kFileNotOpen;
    HostError error = host->Close();
    ForgetHandle(file.handle);
    file.handle = -1;
    return error == HostError::None ? 0 : kDiskWrite;
  });
}

void RenameFile(DosFile& file, std::string_view new_dos_path, Site site) {
  RunIo(site, [&] { return RenameTo(file, new_dos_path); });
}

void EraseFile(DosFile& file, Site site) {
  RunIo(site, [&] { return Erase(file); });
}

std::string GetCurrentDir(uint8_t drive, bool& failed) {
  SettleNewFiles(false);
  failed = dos.pending != 0;
  dos.pending = 0;
  if (drive == 0 || drive == 'C' - '@') return DosPathOf(CurrentDosDirectory());
  return std::string(1, static_cast<char>('@' + drive)) + ":\\";
}

void SettleNewDosFiles() { SettleNewFiles(false); }

void StartDosFiles() { dos = DosState{}; }

void StopDosFiles() {
  for (HostFile& host : dos.files) host.Close();
  for (NewFile& created : dos.new_files) created.handle = -1;
  SettleNewFiles(false);
  dos = DosState{};
}
