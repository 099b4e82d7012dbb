// The host's file system as the DOS layer needs it: directory listings with the facts behind
// DOS's attributes, and regular files by descriptor. Every failure comes back as a HostError;
// errno and descriptors stay inside this file pair.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/Clock.h"

enum class HostError { None, NotFound, NotDirectory, IsDirectory, Denied, NoSpace, Io };

// What an errno value means to DOS: None for 0, Io for the ones with no meaning of their own.
HostError HostErrorOf(int error);

struct HostEntry {
  std::string name;  // the host's own name, bytes as stored
  bool is_directory = false;
  bool owner_writable = true;  // the owner's write permission bit, whoever runs us
  int64_t size = 0;
  CalendarTime modified;  // in the host's local time
};

// Lists the directory at `path`, following symbolic links. Left out: "." and "..", links that
// cannot be followed (broken, or loops), and whatever is neither a regular file nor a
// directory (devices, pipes, sockets), so that nothing listed can block an open. A directory
// whose owner may not read and search it counts as unreadable even for root, so that the DOS
// layer behaves the same for every user.
HostError ListHostDirectory(const std::string& path, std::vector<HostEntry>& entries);

// The facts about what `path` names, following links.
HostError StatHostPath(const std::string& path, HostEntry& entry);

std::string JoinHostPath(const std::string& directory, std::string_view name);

// The absolute path without links, "." or ".."; empty when `path` does not exist.
std::string CanonicalHostPath(const std::string& path);

// The process's working directory and its own executable, as absolute paths ("" when unknown).
std::string CurrentHostDirectory();
std::string ExecutableHostPath();

// The directory part of a path ("/a/b" for "/a/b/c"; "/" for "/c").
std::string ParentHostPath(const std::string& path);

// Whether `path` lies in `root` or is `root` itself; both absolute and without links.
bool HostPathInside(const std::string& path, const std::string& root);

// CreateNew fails with Denied when anything, even a dangling link, already has the name, so a
// create never writes through a link to somewhere else.
enum class HostOpenMode { Existing, CreateOrTruncate, CreateNew };

// A file that CreateNew made. It starts readable and writable by its owner alone, whatever the
// umask would grant, so that nothing written into it can be read by others before its owner
// decides what it becomes: SettleNewHostFile gives it `mode`, the mode the host gives new
// files, or ReplaceHostFile makes it take the place of another file, with that file's mode.
struct NewHostFile {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint32_t mode = 0;
};

// An open regular file; closed when it goes away.
class HostFile {
 public:
  HostFile() = default;
  ~HostFile();
  HostFile(HostFile&& other) noexcept;
  HostFile& operator=(HostFile&& other) noexcept;
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;

  // Opens for reading and writing; where the host allows reading only, the file is opened for
  // reading and a write fails with Denied. Pipes and devices are refused without blocking.
  HostError Open(const std::string& path, HostOpenMode mode);
  bool IsOpen() const { return descriptor_ >= 0; }
  // Set when this open made the file (CreateNew).
  const std::optional<NewHostFile>& Created() const { return created_; }

  // Both move as many bytes as they can: fewer than asked only at the end of the file or on an
  // error, which `error` then tells.
  std::size_t Read(std::span<uint8_t> buffer, HostError& error);
  std::size_t Write(std::span<const uint8_t> data, HostError& error);
  HostError Seek(uint64_t position);
  HostError Size(int64_t& size) const;
  HostError Close();

 private:
  int descriptor_ = -1;
  bool writable_ = false;
  std::optional<NewHostFile> created_;
};

// Gives the file at `path` the mode the host gives new files, if it is still the file that was
// made there: a link or another file put in its place meanwhile is left alone.
HostError SettleNewHostFile(const std::string& path, const NewHostFile& file);

// Renames to a name that nothing has yet.
HostError RenameHostFile(const std::string& from, const std::string& to);

// Puts what the file `from` holds in the place of the existing file `to`, which stays the file
// it was: where `to` is a symbolic link, the file it leads to takes the new content and the link
// stays; the file keeps its mode, owner and group. The file `from` is renamed over it where that
// keeps all of these (a file of its own, on the same file system, whose owner and group can be
// given to the new one), else the content is written into the old file in place, its room
// reserved first so that a full disk refuses the write (NoSpace) before a byte changes; other
// hard links then see the new content too. `from` is gone afterwards, unless both names are
// one file already, which is left as it is.
HostError ReplaceHostFile(const std::string& from, const std::string& to);
HostError RemoveHostFile(const std::string& path);
