// DOS as the program sees it: files with the run-time library's I/O checking, the current
// directory, directory search, and DOS memory blocks (interrupt 21h).
//
// Every file operation either succeeds or fails with a DOS error code. With I/O checking on
// (the default) a failure ends the program with the run-time error report at once; inside an
// IoCheckingOff scope it is kept as the pending I/O error instead, which IoResult() returns and
// clears. While an error is pending, further file operations do nothing.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/bios/Registers.h"
#include "platform/runtime/SourceSite.h"

namespace DosErrors {
inline constexpr uint16_t kFileNotFound = 2;
inline constexpr uint16_t kPathNotFound = 3;
inline constexpr uint16_t kAccessDenied = 5;
inline constexpr uint16_t kNoMoreFiles = 18;
inline constexpr uint16_t kDiskRead = 100;   // a read delivered fewer bytes than asked
inline constexpr uint16_t kDiskWrite = 101;  // a write stored fewer bytes than asked
inline constexpr uint16_t kFileNotOpen = 103;
inline constexpr uint16_t kRangeError = 201;
}  // namespace DosErrors

inline constexpr uint8_t kAttrReadOnly = 0x01;
inline constexpr uint8_t kAttrHidden = 0x02;
inline constexpr uint8_t kAttrSystem = 0x04;
inline constexpr uint8_t kAttrVolume = 0x08;
inline constexpr uint8_t kAttrDirectory = 0x10;
inline constexpr uint8_t kAttrArchive = 0x20;

// A file variable with a record size of 1 byte.
struct DosFile {
  std::string name;  // as assigned: a DOS path
  int handle = -1;   // -1 while closed
};

class IoCheckingOff {
 public:
  IoCheckingOff();
  ~IoCheckingOff();
  IoCheckingOff(const IoCheckingOff&) = delete;
  IoCheckingOff& operator=(const IoCheckingOff&) = delete;

 private:
  bool was_checking_;
};

// Returns the pending I/O error (0 when none) and clears it.
uint16_t IoResult();

using Site = SourceSite;

void AssignFile(DosFile& file, std::string_view dos_path);
// Opens an existing file for reading and writing; a read-only file gives error 5.
void ResetFile(DosFile& file, Site site = Site::current());
// Creates the file (its name as typed, cut to 8.3), or truncates an existing one; a read-only
// file gives error 5.
void RewriteFile(DosFile& file, Site site = Site::current());
// Reads count bytes into destination; fewer is error 100, and so is a count larger than the
// destination, of which only what fits is read.
void BlockRead(DosFile& file, std::span<uint8_t> destination, uint16_t count,
               Site site = Site::current());
// Writes count bytes; fewer stored (a full disk) is error 101.
void BlockWrite(DosFile& file, std::span<const uint8_t> source, uint16_t count,
                Site site = Site::current());
// The position is DOS's unsigned 32-bit offset: a negative one lies far past the end.
void SeekFile(DosFile& file, int32_t position, Site site = Site::current());
int32_t FileSizeOf(DosFile& file, Site site = Site::current());
void CloseFile(DosFile& file, Site site = Site::current());
// Renames the (closed) file, replacing an existing file of the new name unless it is read-only;
// the file variable then carries the new name.
void RenameFile(DosFile& file, std::string_view new_dos_path, Site site = Site::current());
void EraseFile(DosFile& file, Site site = Site::current());

// The current directory of drive 0 (the current drive) or 1 = A, 2 = B, ...: letter, colon,
// backslash and path. A drive DOS cannot name gives its root ("Q:\"). `failed` is set only when
// an I/O error was left pending by an earlier call (which this then clears).
std::string GetCurrentDir(uint8_t drive, bool& failed);

struct SearchRec {
  std::string name;  // 8.3 in capitals, with a "." before the extension when it has one
  uint8_t attr = 0;
  uint32_t time = 0;  // packed DOS date (high word) and time (low word)
  int32_t size = 0;
  // The search's own state.
  std::string pattern;  // the name part of the search pattern
  uint8_t search_attr = 0;
  std::size_t next_index = 0;  // in the directory's listing, after the entry found last
  std::string dir;             // the directory searched, as a DOS path
};

// Directory search with DOS's attribute rules and wildcards, in name order ("." and ".." first
// in a sub-directory): the result is 0 for a match, 3 when the drive or directory does not
// exist or cannot be read, 18 when nothing (more) matches, also once the directory is gone.
uint16_t FindFirst(std::string_view dos_pattern, uint8_t attr, SearchRec& rec);
uint16_t FindNext(SearchRec& rec);

// Interrupt 21h memory functions: AH = 48h allocate BX paragraphs (carry and AX = 8 with BX =
// the largest free block when refused), 49h free the block at ES, 4Ah resize the block at ES to
// BX paragraphs.
void DosInterrupt(Registers& regs);

// The bytes of the DOS memory block that starts at segment:0, up to the block's end; empty when
// no block starts there.
std::span<uint8_t> DosBlockMemory(uint16_t segment);
