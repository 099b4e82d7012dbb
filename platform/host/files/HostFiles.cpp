/*
 * Wraps POSIX calls on paths and descriptors and turns each failing errno into a HostError through
 * HostErrorOf. Directory listing and path queries hold no state between calls, while HostFile owns
 * one descriptor from Open to Close and records the identity of a file it created. That record
 * outlives Close, so SettleNewHostFile can later check that the path still names the same file
 * before widening its mode. ReplaceHostFile tries a rename first and falls back to copying into
 * the old file, removing the source only once the copy has succeeded.
 */
#include "platform/host/files/HostFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <utility>

// Several errno values share one result, and callers in this file branch on it: HostFile::Open
// retries read-only on anything that maps to Denied, so moving a case here also changes that
// retry. ELOOP is also what open gives for a symbolic link under O_NOFOLLOW, which therefore reads
// as NotFound.
HostError HostErrorOf(int error) {
  switch (error) {
    case 0:
      return HostError::None;
    case ENOENT:
    case ELOOP:
    case ENAMETOOLONG:
      return HostError::NotFound;
    case ENOTDIR:
      return HostError::NotDirectory;
    case EISDIR:
      return HostError::IsDirectory;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EEXIST:
      return HostError::Denied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return HostError::NoSpace;
    default:
      return HostError::Io;
  }
}

namespace {

CalendarTime LocalCalendarTime(time_t seconds) {
  std::tm local{};
  if (!localtime_r(&seconds, &local)) return CalendarTime{};
  // tm counts years from 1900 and months from 0, so March 2024 arrives as 124 and 2 and leaves as
  // 2024 and 3.
  return CalendarTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                      local.tm_hour,        local.tm_min,     local.tm_sec};
}

// The nine permission bits plus set-user-ID, set-group-ID and sticky; the file type bits of
// st_mode are left out.
constexpr mode_t kModeBits = 07777;

bool IsListable(const struct stat& info) { return S_ISREG(info.st_mode) || S_ISDIR(info.st_mode); }

HostEntry EntryFrom(std::string name, const struct stat& info) {
  HostEntry entry;
  entry.name = std::move(name);
  entry.is_directory = S_ISDIR(info.st_mode);
  entry.owner_writable = (info.st_mode & S_IWUSR) != 0;
  entry.size = info.st_size;
  entry.modified = LocalCalendarTime(info.st_mtim.tv_sec);
  return entry;
}

struct DirCloser {
  void operator()(DIR* directory) const { closedir(directory); }
};

// On success `out` owns the descriptor through the stream, and closedir closes both. Until
// fdopendir succeeds the descriptor has no owner, so each failing path closes it by hand.
HostError OpenListableDirectory(const std::string& path, std::unique_ptr<DIR, DirCloser>& out) {
  int descriptor = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return HostErrorOf(errno);
  struct stat info {};
  constexpr mode_t kOwnerListable = S_IRUSR | S_IXUSR;
  // Both bits must be set: a mode of 0400 leaves 0400 after the mask, not 0500, and is refused.
  // The test reads the mode itself because open succeeds for root whatever the bits say.
  if (fstat(descriptor, &info) != 0 || (info.st_mode & kOwnerListable) != kOwnerListable) {
    close(descriptor);
    return HostError::Denied;
  }
  out.reset(fdopendir(descriptor));
  if (!out) {
    // Saved first, since close may overwrite errno.
    int error = errno;
    close(descriptor);
    return HostErrorOf(error);
  }
  return HostError::None;
}

// A descriptor closed when it goes away.
class Descriptor {
 public:
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  ~Descriptor() {
    if (descriptor_ >= 0) close(descriptor_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  explicit operator bool() const { return descriptor_ >= 0; }
  int get() const { return descriptor_; }
  // Closes now, for the error that close itself may report.
  HostError Close() {
    // The member becomes -1 before the result is known, so the destructor does not close the
    // number again even when close reports an error; by then it could belong to another open file.
    const int result = close(std::exchange(descriptor_, -1));
    return result == 0 ? HostError::None : HostErrorOf(errno);
  }

 private:
  int descriptor_;
};

// Gives the open file the owner, group and mode of `old`; false when the host does not allow
// the owner or the group (only root may give a file away), since the mode's group and other
// bits would then grant access to people the old file did not.
bool TakeIdentity(int descriptor, const struct stat& old) {
  if (fchown(descriptor, old.st_uid, old.st_gid) != 0) return false;
  // After the owner: a change of owner clears the set-user-ID and set-group-ID bits.
  if (fchmod(descriptor, old.st_mode & kModeBits) != 0) return false;
  // Read back because a successful fchmod may still have dropped a bit, as happens with
  // set-group-ID when the caller is not in the file's group. Any difference makes the caller take
  // the copying path instead.
  struct stat now {};
  return fstat(descriptor, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid &&
         (now.st_mode & kModeBits) == (old.st_mode & kModeBits);
}

// Copies from offset 0 with pread and pwrite, so the offsets of both descriptors neither matter
// nor move. A size of 150000 takes rounds of 65536, 65536 and 18928 bytes when no read comes up
// short. A source that ends before `size` gives Io.
HostError CopyBytes(int from, int to, off_t size) {
  std::array<char, 64 * 1024> buffer;
  off_t done = 0;
  while (done < size) {
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<off_t>(size - done, static_cast<off_t>(buffer.size())));
    const ssize_t got = pread(from, buffer.data(), wanted, done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return got < 0 ? HostErrorOf(errno) : HostError::Io;
    // pwrite may take only part of the block; the rest goes out from the same buffer at the
    // matching file offset, before the next read reuses that buffer.
    for (ssize_t put_total = 0; put_total < got;) {
      const ssize_t put = pwrite(to, buffer.data() + put_total,
                                 static_cast<std::size_t>(got - put_total), done + put_total);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return put < 0 ? HostErrorOf(errno) : HostError::NoSpace;
      put_total += put;
    }
    done += got;
  }
  return HostError::None;
}

// Reserves room for `size` bytes of the file without growing it; true also where the file
// system cannot reserve room (the web page's memory, which has no fallocate), false with errno
// set when it refused.
bool ReserveRoom(int descriptor, off_t size) {
#ifdef __EMSCRIPTEN__
  (void)descriptor;
  (void)size;
  return true;
#else
  return fallocate(descriptor, FALLOC_FL_KEEP_SIZE, 0, size) == 0 || errno == EOPNOTSUPP;
#endif
}

// Writes `size` bytes of `source` over the file `target`, which must still be the file `old`
// describes. Its room is reserved before the first byte changes, where the file system can
// reserve room; a file system that cannot is written as it is.
HostError RewriteInPlace(int source, off_t size, const std::string& target,
                         const struct stat& old) {
  // Opened without O_TRUNC, so the old content survives until the checks and the reservation are
  // done. O_NOFOLLOW refuses a link that has appeared at the resolved name since.
  Descriptor out(open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!out) return HostErrorOf(errno);
  struct stat info {};
  if (fstat(out.get(), &info) != 0) return HostErrorOf(errno);
  // Device and inode together identify a file, whatever its name; a mismatch means another file
  // now stands at this path.
  if (info.st_dev != old.st_dev || info.st_ino != old.st_ino) return HostError::Denied;
  // Reserved without growing the file, so that a refusal leaves it exactly as it was.
  if (size > info.st_size && !ReserveRoom(out.get(), size)) return HostErrorOf(errno);
  if (HostError error = CopyBytes(source, out.get(), size); error != HostError::None) {
    return error;
  }
  // Cuts off the old tail when the new content is shorter: with 300 bytes written over 1000, bytes
  // 300 to 999 go.
  if (ftruncate(out.get(), size) != 0) return HostErrorOf(errno);
  // Closed here rather than by the destructor, which would drop an error that close reports.
  return out.Close();
}

}  // namespace

HostError ListHostDirectory(const std::string& path, std::vector<HostEntry>& entries) {
  entries.clear();
  std::unique_ptr<DIR, DirCloser> directory;
  if (HostError error = OpenListableDirectory(path, directory); error != HostError::None) {
    return error;
  }
  int descriptor = dirfd(directory.get());
  // readdir returns null both at the end and on failure, and only errno tells them apart, so it
  // has to be 0 before each call.
  errno = 0;
  while (dirent* item = readdir(directory.get())) {
    std::string_view name = item->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    // Looks the name up relative to the open directory, and the flags of 0 follow links, so a link
    // is listed with its target's facts under its own name.
    if (fstatat(descriptor, item->d_name, &info, 0) == 0 && IsListable(info)) {
      entries.push_back(EntryFrom(std::string(name), info));
    }
    // A skipped broken link leaves ENOENT behind, which would otherwise turn a normal end of the
    // listing into NotFound.
    errno = 0;
  }
  return HostErrorOf(errno);
}

HostError StatHostPath(const std::string& path, HostEntry& entry) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return HostErrorOf(errno);
  if (!IsListable(info)) return HostError::Denied;
  std::size_t slash = path.find_last_of('/');
  // The name is the last part of the path as given, even where that is a link to a file with
  // another name.
  entry = EntryFrom(slash == std::string::npos ? path : path.substr(slash + 1), info);
  return HostError::None;
}

std::string JoinHostPath(const std::string& directory, std::string_view name) {
  // An empty directory yields the bare name, and "/" with "A" yields "/A" rather than "//A".
  if (directory.empty() || directory.back() == '/') return directory + std::string(name);
  return directory + "/" + std::string(name);
}

std::string CanonicalHostPath(const std::string& path) {
  // Given a null buffer, realpath allocates the result with malloc, hence free as the deleter.
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

std::string CurrentHostDirectory() {
  std::unique_ptr<char, decltype(&std::free)> here(getcwd(nullptr, 0), &std::free);
  return here ? std::string(here.get()) : std::string();
}

std::string ExecutableHostPath() { return CanonicalHostPath("/proc/self/exe"); }

std::string ParentHostPath(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool HostPathInside(const std::string& path, const std::string& root) {
  if (path == root) return true;
  // The closing slash keeps siblings out: "/a/bc" starts with "/a/b" but not with "/a/b/". A root
  // of "/" already has its slash.
  const std::string prefix = root.ends_with('/') ? root : root + "/";
  return path.starts_with(prefix);
}

HostFile::~HostFile() { Close(); }

// The source is left with descriptor -1, so its destructor closes nothing.
HostFile::HostFile(HostFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      writable_(other.writable_),
      created_(std::exchange(other.created_, std::nullopt)) {}

HostFile& HostFile::operator=(HostFile&& other) noexcept {
  if (this != &other) {
    // The file held so far is closed before its descriptor is overwritten, or it would leak; an
    // error from that close is not reported.
    Close();
    descriptor_ = std::exchange(other.descriptor_, -1);
    writable_ = other.writable_;
    created_ = std::exchange(other.created_, std::nullopt);
  }
  return *this;
}

HostError HostFile::Open(const std::string& path, HostOpenMode mode) {
  Close();
  created_.reset();
  // O_NONBLOCK keeps an open of a pipe from waiting for a writer; it is cleared again below.
  int flags = O_RDWR | O_NONBLOCK | O_CLOEXEC;
  if (mode == HostOpenMode::CreateOrTruncate) flags |= O_CREAT | O_TRUNC;
  if (mode == HostOpenMode::CreateNew) flags |= O_CREAT | O_EXCL;
  int descriptor = open(path.c_str(), flags, 0666);
  // Taken from the read/write attempt alone, so a file opened by the read-only retry below stays
  // marked unwritable and Write refuses it.
  writable_ = descriptor >= 0;
  if (descriptor < 0 && mode == HostOpenMode::Existing && HostErrorOf(errno) == HostError::Denied) {
    descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  }
  if (descriptor < 0) return HostErrorOf(errno);
  struct stat info {};
  // `info` starts zeroed, so a failed fstat counts as not a directory and gives Denied.
  if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    bool directory = S_ISDIR(info.st_mode);
    close(descriptor);
    return directory ? HostError::IsDirectory : HostError::Denied;
  }
  fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  descriptor_ = descriptor;
  if (mode == HostOpenMode::CreateNew) {
    // Still empty: narrowing it now hides everything that will be written.
    created_ = NewHostFile{info.st_dev, info.st_ino, info.st_mode & kModeBits};
    // With a umask of 022 the recorded mode is 0644 and the file drops to 0600 here;
    // SettleNewHostFile later restores the 0644.
    fchmod(descriptor, info.st_mode & S_IRWXU);
  }
  return HostError::None;
}

// Loops because one read may return less than asked. Reaching the end leaves `error` at None, and
// bytes moved before a failure still count in the result.
std::size_t HostFile::Read(std::span<uint8_t> buffer, HostError& error) {
  error = HostError::None;
  std::size_t done = 0;
  while (done < buffer.size()) {
    ssize_t got = read(descriptor_, buffer.data() + done, buffer.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error = HostErrorOf(errno);
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::size_t HostFile::Write(std::span<const uint8_t> data, HostError& error) {
  // Decided before the loop, so a file opened for reading only reports Denied even for an empty
  // write.
  error = writable_ ? HostError::None : HostError::Denied;
  std::size_t done = 0;
  while (writable_ && done < data.size()) {
    ssize_t put = write(descriptor_, data.data() + done, data.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      error = put < 0 ? HostErrorOf(errno) : HostError::NoSpace;
      break;
    }
    done += static_cast<std::size_t>(put);
  }
  return done;
}

HostError HostFile::Seek(uint64_t position) {
  // off_t is signed, so a larger position would turn negative in the cast.
  if (position > static_cast<uint64_t>(LLONG_MAX)) return HostError::Io;
  if (lseek(descriptor_, static_cast<off_t>(position), SEEK_SET) < 0) return HostErrorOf(errno);
  return HostError::None;
}

HostError HostFile::Size(int64_t& size) const {
  struct stat info {};
  if (fstat(descriptor_, &info) != 0) return HostErrorOf(errno);
  size = info.st_size;
  return HostError::None;
}

// Closing twice is harmless: the second call finds -1 and returns None. `created_` is left set, so
// Created() still answers after the file is closed.
HostError HostFile::Close() {
  if (descriptor_ < 0) return HostError::None;
  int result = close(std::exchange(descriptor_, -1));
  return result == 0 ? HostError::None : HostErrorOf(errno);
}

HostError SettleNewHostFile(const std::string& path, const NewHostFile& file) {
  Descriptor descriptor(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!descriptor) return HostErrorOf(errno);
  struct stat info {};
  if (fstat(descriptor.get(), &info) != 0) return HostErrorOf(errno);
  // The check and the fchmod use the same descriptor, so the mode goes to the very file that was
  // compared even if the name changes hands in between.
  if (info.st_dev != file.device || info.st_ino != file.inode) return HostError::NotFound;
  return fchmod(descriptor.get(), file.mode) == 0 ? HostError::None : HostErrorOf(errno);
}

HostError RenameHostFile(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0 ? HostError::None : HostErrorOf(errno);
}

HostError ReplaceHostFile(const std::string& from, const std::string& to) {
  const std::string target = CanonicalHostPath(to);
  if (target.empty()) return HostErrorOf(errno);
  struct stat old {};
  if (stat(target.c_str(), &old) != 0) return HostErrorOf(errno);
  if (!S_ISREG(old.st_mode)) return HostError::Denied;
  Descriptor source(open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!source) return HostErrorOf(errno);
  struct stat replacement {};
  if (fstat(source.get(), &replacement) != 0) return HostErrorOf(errno);
  if (!S_ISREG(replacement.st_mode)) return HostError::Denied;
  // Must come before any copying or removal: with both names on one file, the final RemoveHostFile
  // would delete a name of the file that was to be kept.
  if (replacement.st_dev == old.st_dev && replacement.st_ino == old.st_ino) return HostError::None;
  // With more hard links, a rename would move only this name to the new content and leave the
  // others on the old; across file systems rename fails.
  const bool alone_on_same_disk = old.st_nlink == 1 && replacement.st_dev == old.st_dev;
  // Identity comes before the rename, so the target name never shows a file with the wrong owner
  // or mode. If either step fails, the copy below still works, because `source` is already open
  // and a later mode change does not affect it.
  if (alone_on_same_disk && TakeIdentity(source.get(), old) &&
      rename(from.c_str(), target.c_str()) == 0) {
    return HostError::None;
  }
  if (HostError error = RewriteInPlace(source.get(), replacement.st_size, target, old);
      error != HostError::None) {
    return error;
  }
  // Reached only after the whole copy and its close succeeded; on an earlier error `from` still
  // holds the new content.
  return RemoveHostFile(from);
}

HostError RemoveHostFile(const std::string& path) {
  // unlink removes the name itself, so for a symbolic link the link goes and its target stays.
  return unlink(path.c_str()) == 0 ? HostError::None : HostErrorOf(errno);
}
