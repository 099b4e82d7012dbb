// quendrel FILE... as streaming software: memory flat on a file far larger than it, standard
// input as "-" with repeats inside and beyond what a pipe can keep, files joined without gaps,
// the output rate's floor, and no empty WAV left where a disk takes nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "cli/CliRun.h"
#include "support/TestDrive.h"
#include "support/VocWriter.h"

namespace {

// A sanitizer's runtime keeps shadow memory beside the heap (and ASan a quarantine of freed
// buffers), so a peak of memory is the real allocator's only in a build without one.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kBuiltWithSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kBuiltWithSanitizer = true;
#else
constexpr bool kBuiltWithSanitizer = false;
#endif
#else
constexpr bool kBuiltWithSanitizer = false;
#endif

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

// The binary running in `directory`, its outputs into out.txt and err.txt there, for a test
// that looks at it while it runs.
pid_t Spawn(const std::vector<std::string>& arguments, const fs::path& directory) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  const int in = ::open("/dev/null", O_RDONLY);
  const int out = ::open((directory / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = ::open((directory / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(in, STDIN_FILENO);
  ::dup2(out, STDOUT_FILENO);
  ::dup2(err, STDERR_FILENO);
  if (::chdir(directory.c_str()) != 0) ::_exit(120);
  std::vector<char*> argv{const_cast<char*>(QUENDREL_BINARY)};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  ::execv(QUENDREL_BINARY, argv.data());
  ::_exit(127);
}

// For RunCli's child: standard input becomes a pipe that a process of its own fills with
// `file` and closes, pausing for a while after its first `pause_after` bytes when they are
// not 0.
std::function<void()> PipedFrom(const fs::path& file, std::size_t pause_after = 0) {
  return [file, pause_after] {
    int ends[2];
    if (::pipe(ends) != 0) ::_exit(121);
    if (::fork() == 0) {
      ::close(ends[0]);
      const Bytes bytes = ReadHostFile(file);
      for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = at < pause_after ? pause_after : bytes.size();
        const ssize_t put = ::write(ends[1], bytes.data() + at, end - at);
        if (at + static_cast<std::size_t>(std::max<ssize_t>(put, 0)) == pause_after) {
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        if (put <= 0) ::_exit(0);  // the reader has gone
        at += static_cast<std::size_t>(put);
      }
      ::_exit(0);
    }
    ::close(ends[1]);
    ::dup2(ends[0], STDIN_FILENO);
    ::close(ends[0]);
  };
}

int ExitCodeOf(pid_t child) {
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The child's peak resident memory so far, in KB.
long PeakKilobytes(pid_t child) {
  std::ifstream status("/proc/" + std::to_string(child) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  return -1;
}

// A file of `bytes` whose sound blocks are holes on disk: a type 9 block of 8-bit mono at
// `rate_hz`, then type 2 blocks, each of a block's longest length.
void WriteSparseVoiceFile(const fs::path& path, uint64_t bytes, uint32_t rate_hz) {
  std::ofstream out(path, std::ios::binary);
  const Bytes header = VocHeader();
  out.write(reinterpret_cast<const char*>(header.data()), 26);
  uint64_t at = 26;
  bool first = true;
  while (at + 32 < bytes) {
    const uint32_t body = static_cast<uint32_t>(std::min<uint64_t>(0xFFFFFF, bytes - at - 5));
    Bytes head{static_cast<uint8_t>(first ? 9 : 2)};
    PutLe(head, body, 3);
    if (first) {
      PutLe(head, rate_hz, 4);
      head.insert(head.end(), {8, 1, 0, 0, 0, 0, 0, 0});
    }
    out.write(reinterpret_cast<const char*>(head.data()),
              static_cast<std::streamsize>(head.size()));
    out.seekp(static_cast<std::streamoff>(body - (head.size() - 4)), std::ios::cur);
    at = static_cast<uint64_t>(out.tellp());
    first = false;
  }
  out.put(0);
}

TEST(Streaming, MemoryStaysFlatOnAFileFarLargerThanIt) {
  TestDrive dir{"cli"};
  WriteSparseVoiceFile(dir.Root() / "BIG.VOC", uint64_t{1} << 30, 44100);
  const pid_t child = Spawn({"--audio", "null", "BIG.VOC"}, dir.Root());
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const long peak_kb = PeakKilobytes(child);
  ::kill(child, SIGTERM);
  EXPECT_EQ(ExitCodeOf(child), 128 + SIGTERM);
  EXPECT_GT(peak_kb, 0);
  if (!kBuiltWithSanitizer) {
    EXPECT_LT(peak_kb, 16 * 1024) << "a 1 GB file played with " << peak_kb << " KB";
  }
  // Its listing and playing time read the blocks' heads alone.
  const CliResult info = RunCli({"--info", "BIG.VOC"}, dir.Root().string());
  EXPECT_EQ(info.exit_code, 0) << info.err;
  EXPECT_NE(info.out.find("playing time: 24347."), std::string::npos) << info.out;
}

// A sound, a repeat of two passes over `region` bytes of sound in several blocks, a sound.
Bytes RepeatingFile(std::size_t region) {
  std::vector<Bytes> blocks{SoundBlock(156, 0, SineU8(1000, 0.01)), RepeatBlock(1)};
  for (std::size_t left = region; left > 0;) {
    const std::size_t part = std::min<std::size_t>(left, 600'000);
    blocks.push_back(SoundBlock(156, 0, RandomBytes(part, static_cast<uint32_t>(left))));
    blocks.push_back(SilenceBlock(99, 156));
    left -= part;
  }
  blocks.push_back(RepeatEndBlock());
  blocks.push_back(SoundBlock(156, 0, SineU8(1000, 0.02)));
  blocks.push_back(EndBlock());
  Bytes file = VocHeader();
  for (const Bytes& block : blocks) file.insert(file.end(), block.begin(), block.end());
  return file;
}

TEST(Streaming, StandardInputPlaysAsTheFileAndARepeatTooFarBackForAPipeIsOneLine) {
  TestDrive dir{"cli"};
  WriteHostFile(dir.Root() / "REPEAT.VOC", RepeatingFile(3'000'000));  // goes back past any window
  WriteHostFile(dir.Root() / "TOOFAR.VOC", RepeatingFile(9'000'000));  // past what a pipe keeps
  WriteHostFile(dir.Root() / "SHORT.VOC",
                VocFile({SoundBlock(156, 0, SineU8(500, 0.03)), EndBlock()}));
  const CliResult file = RunCli({"--audio", "wav:file.wav", "REPEAT.VOC"}, dir.Root().string());
  ASSERT_EQ(file.exit_code, 0) << file.err;
  const Bytes by_name = ReadHostFile(dir.Root() / "file.wav");
  EXPECT_EQ(by_name.size(), 44 + 2 * (2000 + 2 * (3'000'000 + 5 * 100)));

  const CliResult pipe = RunCli({"--audio", "wav:pipe.wav", "-"}, dir.Root().string(),
                                QUENDREL_BINARY, PipedFrom(dir.Root() / "REPEAT.VOC"));
  ASSERT_EQ(pipe.exit_code, 0) << pipe.err;
  EXPECT_TRUE(ReadHostFile(dir.Root() / "pipe.wav") == by_name)
      << "the same sound, read from a pipe";

  fs::create_directory(dir.Root() / "out");
  const CliResult too_far = RunCli({"--audio", "wav:out/", "-", "SHORT.VOC"}, dir.Root().string(),
                                   QUENDREL_BINARY, PipedFrom(dir.Root() / "TOOFAR.VOC"));
  EXPECT_EQ(too_far.exit_code, 1);
  EXPECT_EQ(too_far.err,
            "quendrel: -: a repeat goes back more than 8 MB, further than a stream can be kept "
            "to go back over\n");
  EXPECT_TRUE(fs::exists(dir.Root() / "out" / "SHORT.wav")) << "the run went on";
}

TEST(Streaming, AHeaderThatPutsTheFirstBlockFurtherOnReadsTheSameFromAPipe) {
  TestDrive dir{"cli"};
  Bytes file = VocHeader(0x010A, 40);
  file.insert(file.end(), 14, '.');
  const Bytes sound = SoundBlock(156, 0, SineU8(2000, 0.01));
  file.insert(file.end(), sound.begin(), sound.end());
  file.push_back(0);
  WriteHostFile(dir.Root() / "LONGHEAD.VOC", file);
  const CliResult by_name =
      RunCli({"--audio", "wav:file.wav", "LONGHEAD.VOC"}, dir.Root().string());
  ASSERT_EQ(by_name.exit_code, 0) << by_name.err;
  const CliResult piped = RunCli({"--audio", "wav:pipe.wav", "-"}, dir.Root().string(),
                                 QUENDREL_BINARY, PipedFrom(dir.Root() / "LONGHEAD.VOC"));
  ASSERT_EQ(piped.exit_code, 0) << piped.err;
  const Bytes wav = ReadHostFile(dir.Root() / "file.wav");
  EXPECT_EQ(wav.size(), 44u + 2 * 2000);
  EXPECT_TRUE(ReadHostFile(dir.Root() / "pipe.wav") == wav);
  // A pipe that is slow to bring the first block still plays at that block's rate.
  const CliResult slow = RunCli({"--audio", "wav:slow.wav", "-"}, dir.Root().string(),
                                QUENDREL_BINARY, PipedFrom(dir.Root() / "LONGHEAD.VOC", 44));
  ASSERT_EQ(slow.exit_code, 0) << slow.err;
  EXPECT_TRUE(ReadHostFile(dir.Root() / "slow.wav") == wav);
}

TEST(Streaming, FilesFollowEachOtherWithoutAGap) {
  TestDrive dir{"cli"};
  constexpr double kFileSeconds = 0.6;
  for (const char* name : {"A.VOC", "B.VOC", "C.VOC"}) {
    WriteHostFile(
        dir.Root() / name,
        VocFile({SoundBlock(156, 0, SineU8(static_cast<std::size_t>(kFileSeconds * 10000), 0.01)),
                 EndBlock()}));
  }
  const auto start = Steady::now();
  const CliResult run = RunCli({"--audio", "null", "A.VOC", "B.VOC", "C.VOC"}, dir.Root().string());
  const double seconds = std::chrono::duration<double>(Steady::now() - start).count();
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_GE(seconds, 3 * kFileSeconds);
  // Start-up and the last file's end at the pace of the sound: no pause at the joins.
  EXPECT_LT(seconds, 3 * kFileSeconds + 0.5);
}

TEST(Streaming, AFirstBlockAt1HzNeitherStallsNorLosesTheSoundAfterIt) {
  TestDrive dir{"cli"};
  WriteHostFile(dir.Root() / "SLOW.VOC",
                VocFile({NewSoundBlock(1, 8, 1, 0, {200}),
                         NewSoundBlock(8000, 8, 1, 0, Bytes(1600, 60)), EndBlock()}));
  const CliResult wav = RunCli({"--audio", "wav:slow.wav", "SLOW.VOC"}, dir.Root().string());
  EXPECT_EQ(wav.exit_code, 0) << wav.err;
  const Bytes written = ReadHostFile(dir.Root() / "slow.wav");
  ASSERT_GE(written.size(), 44u);
  const uint32_t rate = written[24] | written[25] << 8 | written[26] << 16;
  EXPECT_EQ(rate, 3906u) << "the floor";
  // The 0.2 s of the second block, at the floor's rate.
  EXPECT_GE(static_cast<double>(written.size() - 44) / 2 / rate, 0.2);
  const auto start = Steady::now();
  const CliResult play = RunCli({"--audio", "null", "SLOW.VOC"}, dir.Root().string());
  EXPECT_EQ(play.exit_code, 0) << play.err;
  EXPECT_LT(Steady::now() - start, std::chrono::seconds(5)) << "the play ended";
}

TEST(Streaming, AWavTheDiskCannotTakeIsNotLeftEmpty) {
  TestDrive dir{"cli"};
  WriteHostFile(dir.Root() / "A.VOC", VocFile({SoundBlock(156, 0, SineU8(500, 0.03)), EndBlock()}));
  WriteHostFile(dir.Root() / "B.VOC", VocFile({SoundBlock(156, 0, SineU8(500, 0.03)), EndBlock()}));
  // As on a full disk: no file may grow past 20 bytes, less than a WAV's header.
  const CliResult run = RunCli({"--audio", "wav:out.wav", "A.VOC", "B.VOC"}, dir.Root().string(),
                               QUENDREL_BINARY, [] {
                                 ::signal(SIGXFSZ, SIG_IGN);
                                 const rlimit small{20, 20};
                                 ::setrlimit(RLIMIT_FSIZE, &small);
                               });
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err,
            "quendrel: A.VOC: cannot write out-A.wav: File too large\n"
            "quendrel: B.VOC: cannot write out-B.wav: File too large\n");
  EXPECT_FALSE(fs::exists(dir.Root() / "out-A.wav"));
  EXPECT_FALSE(fs::exists(dir.Root() / "out-B.wav"));
}

}  // namespace
