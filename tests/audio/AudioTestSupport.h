// What the audio tests share: the reference tools, WAV files, and a machine with the voice
// driver set up as the program sets it up.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/machine/MachineConfig.h"
#include "platform/sound/VoiceCard.h"
#include "platform/testing/TestMachine.h"
#include "support/TestDrive.h"
#include "support/VocWriter.h"
#include "support/WavReading.h"

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const Bytes& bytes);
Bytes ReadFile(const fs::path& path);
// Runs a shell command; true when it exits 0.
bool RunCommand(const std::string& command);
bool HaveTool(const std::string& name);

// Environment variables for one test (SDL's, the sound server's), put back afterwards.
class ScopedEnvironment {
 public:
  explicit ScopedEnvironment(std::initializer_list<std::pair<const char*, std::string>> values);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

std::vector<int16_t> ReadS16(const fs::path& path);
// Unsigned 8-bit samples as the driver's 16-bit ones.
std::vector<int16_t> ReadU8AsS16(const fs::path& path);

// Bytes that end right before a page the process may not read: a read past the end faults.
class GuardedBytes {
 public:
  explicit GuardedBytes(const Bytes& bytes);
  ~GuardedBytes();
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;
  std::span<const uint8_t> span() const { return {data_, size_}; }

 private:
  uint8_t* mapping_ = nullptr;
  std::size_t mapping_size_ = 0;
  const uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

// A machine with a driver block holding the signature, initialised as the program does it
// (functions 3, 5 and 4). The status word is this record's own.
struct DriverSession {
  explicit DriverSession(const std::string& audio, bool real_time = false);
  DriverSession(const MachineConfig& config, bool real_time);
  uint16_t Call(uint16_t function, uint16_t ax = 0);
  // Function 6 with the data of a whole file after its 26-byte header.
  void Start(std::span<const uint8_t> voice_data);
  // Lets the machine run until the status word is 0; false when `limit_ms` passed first.
  bool WaitUntilSilent(uint64_t limit_ms, std::vector<uint16_t>* status_seen = nullptr);
  std::vector<std::string> DeferredLines() const;
  // Reads the status word as the program does: its first look after a play ended tells what
  // went wrong with it.
  uint16_t ProgramReadsStatus() const { return status; }

  StatusWord status;
  std::unique_ptr<TestMachine> machine;
  uint16_t segment = 0;
  uint16_t init_result = 0xFFFF;
};

// Plays `file` (a whole .voc file) through the driver's WAV output and returns what was heard.
Wav PlayToWav(const Bytes& file, const fs::path& wav_path);
