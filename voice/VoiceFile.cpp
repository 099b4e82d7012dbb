#include "voice/VoiceFile.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/dos/Dos.h"
#include "platform/runtime/Program.h"
#include "voice/Voice.h"

std::array<uint8_t, kVoiceBufferBytes> VoiceBuffer;
int32_t RecordedLength = kNoRecordedLength;

namespace {

// Bytes the last load put into VoiceBuffer: what a save writes before any file was picked.
std::size_t LoadedLength = 0;

constexpr uint8_t kAnyAttribute =
    kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrDirectory | kAttrArchive;
constexpr int kTemporaryNameTries = 100;

std::size_t SavedLength() {
  const int32_t length = RecordedLength == kNoRecordedLength
                             ? static_cast<int32_t>(LoadedLength)
                             : std::clamp<int32_t>(RecordedLength, 0, kVoiceBufferBytes);
  return static_cast<std::size_t>(length);
}

uint16_t OpenUnchecked(DosFile& file) {
  IoCheckingOff unchecked;
  ResetFile(file);
  return IoResult();
}

// Bytes from `offset` to the end of the file, at most `limit`.
uint16_t RestOfFile(DosFile& file, uint16_t offset, std::size_t limit) {
  const int32_t rest = std::max<int32_t>(FileSizeOf(file) - offset, 0);
  return static_cast<uint16_t>(std::min<std::size_t>(static_cast<std::size_t>(rest), limit));
}

// The directory part of a DOS path, with its drive and closing backslash: "" for a bare name.
std::string_view DirectoryOf(std::string_view dos_path) {
  const std::size_t end = dos_path.find_last_of("\\/:");
  return end == std::string_view::npos ? std::string_view{} : dos_path.substr(0, end + 1);
}

bool Exists(std::string_view dos_path) {
  SearchRec found;
  return FindFirst(dos_path, kAnyAttribute, found) == 0;
}

// A name in the target's own directory that no entry uses yet, so that the rename stays on one
// file system and replaces the target in one step.
std::string TemporaryNameBeside(std::string_view dos_path) {
  const std::string directory(DirectoryOf(dos_path));
  std::string candidate;
  for (int number = 0; number < kTemporaryNameTries; ++number) {
    candidate = directory + "~QSAVE" + (number < 10 ? "0" : "") + std::to_string(number) + ".TMP";
    if (!Exists(candidate)) return candidate;
  }
  RunError(DosErrors::kAccessDenied);
}

uint16_t WriteAndClose(DosFile& file, std::span<const uint8_t> bytes) {
  IoCheckingOff unchecked;
  BlockWrite(file, bytes, static_cast<uint16_t>(bytes.size()));
  const uint16_t write_error = IoResult();
  CloseFile(file);
  const uint16_t close_error = IoResult();
  return write_error != 0 ? write_error : close_error;
}

uint16_t RenameUnchecked(DosFile& file, std::string_view new_dos_path) {
  IoCheckingOff unchecked;
  RenameFile(file, new_dos_path);
  return IoResult();
}

void DiscardTemporary(DosFile& file) {
  IoCheckingOff unchecked;
  if (file.handle >= 0) CloseFile(file);
  EraseFile(file);
  IoResult();
}

}  // namespace

void InitVoiceFile() {
  VoiceBuffer.fill(0);
  RecordedLength = kNoRecordedLength;
  LoadedLength = 0;
}

std::span<const uint8_t> VoiceData() { return std::span(VoiceBuffer).subspan(kVoiceDataOffset); }

void LoadFileToBuffer(const String255& name, uint16_t offset, uint16_t count,
                      std::span<uint8_t> destination) {
  DosFile file;
  AssignFile(file, name);
  if (OpenUnchecked(file) != 0) FatalError("Cannot Open " + name + "!");

  SeekFile(file, offset);
  if (count == 0) count = RestOfFile(file, offset, destination.size());
  const auto stored = static_cast<uint16_t>(std::min<std::size_t>(count, destination.size()));
  BlockRead(file, destination, stored);
  CloseFile(file);

  if (destination.data() == VoiceBuffer.data()) LoadedLength = stored;
}

void WriteVoiceFile(const String255& name) {
  const std::span<const uint8_t> bytes = std::span(VoiceBuffer).first(SavedLength());

  DosFile temporary;
  AssignFile(temporary, TemporaryNameBeside(name));
  RewriteFile(temporary);
  uint16_t error = WriteAndClose(temporary, bytes);
  if (error == 0) error = RenameUnchecked(temporary, name);
  if (error != 0) {
    DiscardTemporary(temporary);
    RunError(error);
  }
}
