/*
 * Brings up voice output in a fixed order: InitVoice resets the shared state, takes a DOS block,
 * has LoadDriver fill it and check the signature, and only then calls the driver, whose code runs
 * from that block. A failure before that point ends the program. A driver that reports an error on
 * start does not: DriverReady stays false and the program goes on.
 */
#include "voice/Voice.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "platform/dos/Dos.h"
#include "platform/runtime/Console.h"
#include "platform/runtime/Program.h"
#include "voice/VoiceDriver.h"
#include "voice/VoiceFile.h"

FarPointer DriverBlock;
StatusWord VoiceStatus;
bool DriverReady = false;

namespace {

constexpr std::string_view kDriverFileName = "CT-VOICE.DRV";
constexpr std::string_view kSignature = "CT-VOICE";
constexpr std::size_t kSignatureOffset = 3;
constexpr uint8_t kLightGrey = 7;
constexpr uint8_t kBlack = 0;
constexpr uint16_t kSpeakerOn = 1;

bool HasSignature(std::span<const uint8_t> image) {
  // An image under 3 + 8 = 11 bytes is rejected here, before the comparison could run past its
  // end.
  if (image.size() < kSignatureOffset + kSignature.size()) return false;
  return std::equal(kSignature.begin(), kSignature.end(), image.begin() + kSignatureOffset);
}

// The block was sized for a driver of 2,500 bytes; a larger image gets a larger block, so that
// the read never runs past the block's end.
std::span<uint8_t> DriverBlockFor(int32_t image_bytes) {
  std::span<uint8_t> block = DosBlockMemory(DriverBlock.segment);
  if (block.size() >= static_cast<std::size_t>(image_bytes)) return block;
  // The cast loses nothing, since LoadDriver has already refused images over 65,535 bytes.
  if (DosResize(DriverBlock, static_cast<uint16_t>(image_bytes)) != 0) {
    FatalError("Not Enough Memory");
  }
  return DosBlockMemory(DriverBlock.segment);
}

}  // namespace

[[noreturn]] void FatalError(const String255& message) {
  // The intro leaves the console black on black; the report must be readable whenever it comes.
  TextColor(kLightGrey);
  TextBackground(kBlack);
  ConsoleWriteLine("The Following Error Has Occurred: " + message);
  ConsoleWriteLine("Remedy and try again.  We apologize for any inconvenience.");
  Halt(1);
}

void LoadDriver(const String255& prefix) {
  const String255 name = prefix + kDriverFileName;
  DosFile file;
  AssignFile(file, name);
  uint16_t open_error;
  {
    // Only the open runs unchecked, so that its failure is reported with the file name; the size,
    // read and close below lie outside this scope.
    IoCheckingOff unchecked;
    ResetFile(file);
    open_error = IoResult();
  }
  if (open_error != 0) FatalError("Cannot Open " + name);

  const int32_t image_bytes = FileSizeOf(file);
  // The read count is a 16-bit word.
  if (image_bytes > UINT16_MAX) RunError(DosErrors::kRangeError);
  std::span<uint8_t> block = DriverBlockFor(image_bytes);
  BlockRead(file, block, static_cast<uint16_t>(image_bytes));
  CloseFile(file);

  // The block is usually longer than the image, so the check is limited to the bytes just read.
  if (!HasSignature(block.first(static_cast<std::size_t>(image_bytes)))) {
    FatalError("Invalid CT-VOICE Driver!");
  }
}

void InitVoice() {
  InitVoiceFile();
  DriverBlock = FarPointer{};
  VoiceStatus = 0;
  DriverReady = false;

  // The free size is a multiple of 16: 2,496 fails, and 2,512 passes and is exactly the 157
  // paragraphs DosAlloc requests.
  if (DosLargestFree() < kDriverBlockBytes) FatalError("Not Enough Memory");
  VoiceStatus = DosAlloc(DriverBlock, kDriverBlockBytes);
  if (VoiceStatus != 0) FatalError("Memory Allocation Error");
  LoadDriver("");

  DriverReady = DriverInit() == 0;
  if (DriverReady) {
    DriverSetStatusAddress(VoiceStatus);
    DriverSetSpeaker(kSpeakerOn);
  }
}
