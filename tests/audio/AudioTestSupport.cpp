/*
 * Helpers for audio tests: raw file and sample reading, temporary environment variables, shell
 * commands, guarded memory and a voice driver running on a test machine. DriverSession allocates
 * the driver's block, initialises the driver and hands it a status word, which WaitUntilSilent
 * then polls while the machine idles. PlayToWav joins these parts: it plays a voice file's blocks
 * from guarded memory into a WAV file and reads that back.
 */
#include "AudioTestSupport.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/bios/Registers.h"
#include "platform/dos/Dos.h"
#include "platform/sound/VoiceCard.h"

void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

ScopedEnvironment::ScopedEnvironment(
    std::initializer_list<std::pair<const char*, std::string>> values) {
  for (const auto& [name, value] : values) {
    const char* old = std::getenv(name);
    // An unset variable is saved as nullopt, apart from one set to empty text, so the destructor
    // knows to unset it again.
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name, value.c_str(), 1);
  }
}

ScopedEnvironment::~ScopedEnvironment() {
  for (const auto& [name, value] : saved_) {
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
}

bool RunCommand(const std::string& command) { return std::system(command.c_str()) == 0; }

bool HaveTool(const std::string& name) {
  return RunCommand("command -v " + name + " >/dev/null 2>&1");
}

std::vector<int16_t> ReadS16(const fs::path& path) {
  const Bytes bytes = ReadFile(path);
  // An odd last byte is dropped: 5 bytes give 2 samples.
  std::vector<int16_t> samples(bytes.size() / 2);
  if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

std::vector<int16_t> ReadU8AsS16(const fs::path& path) {
  std::vector<int16_t> samples;
  // Unsigned 8-bit silence is 128, so 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
  for (uint8_t byte : ReadFile(path)) samples.push_back(static_cast<int16_t>((byte - 128) * 256));
  return samples;
}

GuardedBytes::GuardedBytes(const Bytes& bytes) : size_(bytes.size()) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  // The data ends exactly where an inaccessible page begins, so reading one byte too far faults at
  // once. With 4096-byte pages, 5000 bytes take 2 data pages and start at offset 3192. Reads just
  // before the data may go unnoticed.
  const std::size_t data_pages = (bytes.size() + page - 1) / page;
  mapping_size_ = (data_pages + 1) * page;
  void* mapping =
      mmap(nullptr, mapping_size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  mapping_ = static_cast<uint8_t*>(mapping);
  mprotect(mapping_ + data_pages * page, page, PROT_NONE);
  uint8_t* data = mapping_ + data_pages * page - bytes.size();
  std::memcpy(data, bytes.data(), bytes.size());
  data_ = data;
}

GuardedBytes::~GuardedBytes() { munmap(mapping_, mapping_size_); }

namespace {

MachineConfig ConfigWithAudio(const std::string& audio) {
  MachineConfig config = TestMachine::DefaultConfig();
  config.audio = audio;
  return config;
}

}  // namespace

DriverSession::DriverSession(const std::string& audio, bool real_time)
    : DriverSession(ConfigWithAudio(audio), real_time) {}

DriverSession::DriverSession(const MachineConfig& config, bool real_time) {
  machine = std::make_unique<TestMachine>(config, real_time);
  Registers regs;
  // DOS function 48h allocates BX paragraphs of 16 bytes, here 2512 bytes, and returns the segment
  // in AX.
  regs.SetAH(0x48);
  regs.bx = 157;
  DosInterrupt(regs);
  EXPECT_FALSE(regs.carry) << "no DOS block for the driver";
  segment = regs.ax;
  const std::span<uint8_t> block = DosBlockMemory(segment);
  std::memcpy(block.data() + 3, "CT-VOICE", 8);
  init_result = Call(3);
  // After a failed initialisation the status word is never handed over; callers check init_result
  // before playing.
  if (init_result != 0) return;
  DriverCall call;
  call.bx = 5;
  call.status_word = &status;
  CallVoiceDriver(segment, call);
  Call(4, 1);
}

uint16_t DriverSession::Call(uint16_t function, uint16_t ax) {
  DriverCall call;
  call.bx = function;
  call.ax = ax;
  CallVoiceDriver(segment, call);
  return call.ax;
}

void DriverSession::Start(std::span<const uint8_t> voice_data) {
  DriverCall call;
  call.bx = 6;
  call.voice_data = voice_data;
  CallVoiceDriver(segment, call);
}

// Records a status only when it differs from the last one recorded: 5, 5, 0 is kept as 5, 0.
// Silence is tested before the time limit, so a sound that ends right at the limit still counts as
// ended.
bool DriverSession::WaitUntilSilent(uint64_t limit_ms, std::vector<uint16_t>* status_seen) {
  const uint64_t limit = machine->NowMs() + limit_ms;
  while (true) {
    const uint16_t now = status.Peek();
    if (status_seen != nullptr && (status_seen->empty() || status_seen->back() != now)) {
      status_seen->push_back(now);
    }
    if (now == 0) return true;
    if (machine->NowMs() >= limit) return false;
    machine->Idle();
  }
}

std::vector<std::string> DriverSession::DeferredLines() const { return machine->DeferredLines(); }

Wav PlayToWav(const Bytes& file, const fs::path& wav_path) {
  {
    // The inner scope destroys the session, and its machine, before the WAV is read.
    DriverSession session("wav:" + wav_path.string());
    EXPECT_EQ(session.init_result, 0);
    // The driver takes the blocks without the 26-byte file header, so `file` must hold at least
    // that many bytes.
    const GuardedBytes data(Bytes(file.begin() + 26, file.end()));
    session.Start(data.span());
    EXPECT_TRUE(session.WaitUntilSilent(600'000)) << "the play did not end";
  }
  return ReadWav(wav_path);
}
