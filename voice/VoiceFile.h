// The voice buffer, which holds one whole voice file, and the routines that load a file into
// memory and save the buffer back to disk.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/runtime/CountedString.h"

inline constexpr std::size_t kVoiceBufferBytes = 35000;
inline constexpr std::size_t kVoiceDataOffset = 26;  // first data block, after the file header
inline constexpr std::size_t kRateByteOffset = 30;   // time constant of a leading type 1 block

inline constexpr int32_t kNoRecordedLength = -1;

// Nothing clears it between loads: bytes past the current file keep what a longer one left.
extern std::array<uint8_t, kVoiceBufferBytes> VoiceBuffer;

// Bytes the save writes: the picked file's size, set by the pick command before it loads the
// file. kNoRecordedLength until a file has been picked; the save then writes what the last load
// put into VoiceBuffer (the intro's sound).
extern int32_t RecordedLength;

// Resets the module for a new run: an empty buffer, no recorded length, no load yet.
void InitVoiceFile();

// The voice data handed to the driver: VoiceBuffer from byte 26 to its end.
std::span<const uint8_t> VoiceData();

// Reads `count` bytes (0: the rest of the file) from byte `offset` of the file into the start
// of `destination`, never more than the destination holds. A file that cannot be opened
// (missing, or read-only: it is opened for reading and writing) is a FatalError; any other
// failure is the run-time I/O error report.
void LoadFileToBuffer(const String255& name, uint16_t offset, uint16_t count,
                      std::span<uint8_t> destination);

// Saves the first RecordedLength bytes of VoiceBuffer as `name`, replacing any file of that
// name only once every byte has been written: a failed save (error 101 for a full disk, 5 for a
// read-only target) is the run-time I/O error report and leaves an existing file whole.
void WriteVoiceFile(const String255& name);
