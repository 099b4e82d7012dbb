// For the sound benchmarks: a PulseAudio server of their own with a null sink, and recordings of
// that sink's monitor whose chunks carry the moment they arrived. Nothing of the program is used
// here, so that the benchmarks which drive the real binary from outside can share it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "process_usage.h"

extern char** environ;

namespace bench_audio {

using Steady = std::chrono::steady_clock;
namespace fs = std::filesystem;

// The sink runs at this rate and the recording takes it as it is, mono: the monitor has no
// resampler (and no resampler's delay) between the sink and the recording.
constexpr int kSinkRate = 48000;

inline double MsBetween(Steady::time_point from, Steady::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

inline std::string LastLine(const fs::path& path) {
  std::ifstream in(path);
  std::string line, last;
  while (std::getline(in, line)) {
    if (!line.empty()) last = line;
  }
  return last;
}

inline bool WaitUntil(const auto& condition, std::chrono::milliseconds limit) {
  const auto give_up = Steady::now() + limit;
  while (!condition()) {
    if (Steady::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The server, found by its clients (this process and every child) through PULSE_SERVER and
// XDG_RUNTIME_DIR, which the constructor sets. Started as design.md says the tests do it; it runs
// as root and as any other user.
class PulseServer {
 public:
  PulseServer() {
    char pattern[] = "/tmp/quendrel-bench-XXXXXX";
    if (!mkdtemp(pattern)) {
      problem_ = "no temporary directory";
      return;
    }
    dir_ = pattern;
    fs::create_directories(dir_ / "run");
    fs::create_directories(dir_ / "home");
    fs::permissions(dir_ / "run", fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
    setenv("HOME", (dir_ / "home").c_str(), 1);
    setenv("PULSE_SERVER", ("unix:" + (dir_ / "run" / "pulse" / "native").string()).c_str(), 1);
    const bench_usage::ChildRun start = bench_usage::RunMeasured(
        {"pulseaudio", "-n", "--daemonize=yes", "--exit-idle-time=-1",
         "--log-target=file:" + (dir_ / "server.log").string(),
         "--load=module-null-sink sink_name=null rate=" + std::to_string(kSinkRate),
         "--load=module-native-protocol-unix"},
        dir_ / "start.log");
    if (!start.started || start.exit_code != 0) {
      problem_ = !start.started
                     ? "pulseaudio is not installed"
                     : "pulseaudio did not start (exit " + std::to_string(start.exit_code) +
                           "): " + LastLine(dir_ / "start.log");
      return;
    }
    const fs::path pid_file = dir_ / "run" / "pulse" / "pid";
    WaitUntil([&] { return fs::exists(pid_file) && fs::file_size(pid_file) > 0; },
              std::chrono::seconds(5));
    std::ifstream(pid_file) >> pid_;
    if (pid_ <= 0) problem_ = "pulseaudio left no pid file: " + LastLine(dir_ / "server.log");
  }

  ~PulseServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      if (!WaitUntil([&] { return kill(pid_, 0) != 0; }, std::chrono::seconds(5))) {
        kill(pid_, SIGKILL);
      }
    }
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }

  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;

  bool Running() const { return pid_ > 0; }
  const std::string& Problem() const { return problem_; }
  pid_t Pid() const { return pid_; }
  const fs::path& Dir() const { return dir_; }

 private:
  fs::path dir_;
  pid_t pid_ = 0;
  std::string problem_;
};

struct Chunk {
  std::size_t end_sample;  // samples received up to and with this chunk
  Steady::time_point arrived;
};

// A stretch of a recording: samples from `first_sample` on, with the chunks that brought them.
struct Excerpt {
  std::size_t first_sample = 0;
  std::vector<int16_t> samples;
  std::vector<Chunk> chunks;

  int16_t At(std::size_t index) const { return samples[index - first_sample]; }
  std::size_t End() const { return first_sample + samples.size(); }

  // When the chunk that holds sample `index` reached the recording.
  Steady::time_point ChunkArrivalOf(std::size_t index) const {
    const auto chunk = std::find_if(chunks.begin(), chunks.end(),
                                    [index](const Chunk& c) { return c.end_sample > index; });
    return chunk == chunks.end() ? Steady::time_point::max() : chunk->arrived;
  }

  // When sample `index` reached the recording: its chunk's arrival, less the time of the samples
  // after it in that chunk (taken as made later, at the sink's rate).
  Steady::time_point ArrivalOf(std::size_t index) const {
    const auto chunk = std::find_if(chunks.begin(), chunks.end(),
                                    [index](const Chunk& c) { return c.end_sample > index; });
    if (chunk == chunks.end()) return Steady::time_point::max();
    const auto later = std::chrono::nanoseconds(
        static_cast<int64_t>((chunk->end_sample - 1 - index) * 1e9 / kSinkRate));
    return chunk->arrived - std::chrono::duration_cast<Steady::duration>(later);
  }
};

// `parec` of the null sink's monitor at low latency. While it runs the sink renders in small
// steps; without it an idle null sink stalls a new stream's start by up to 2 s. A recorder at
// 10 ms also holds the sink at 10 ms for every player, as no sound card does: BENCH_RECORDER_MS
// asks for another latency (e.g. 250), for the servers' CPU as a card's sink would cost it. Its
// times (first sample, keys to silence) are then late by up to that much, and the lengths it
// hears short by up to 150 ms (SoX's play's too); its gaps stay right.
class MonitorRecorder {
 public:
  MonitorRecorder() = default;
  ~MonitorRecorder() { Stop(); }
  MonitorRecorder(const MonitorRecorder&) = delete;
  MonitorRecorder& operator=(const MonitorRecorder&) = delete;

  // True once the first samples have come; else `problem` says why not. A recording started
  // again goes on after what it had.
  bool Start(std::string& problem) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
      problem = "no pipe for parec";
      return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
    const std::string rate = "--rate=" + std::to_string(kSinkRate);
    const std::string latency = "--latency-msec=" + std::to_string(LatencyMs());
    const char* argv[] = {"parec",          "-d",           "null.monitor", latency.c_str(),
                          "--format=s16le", "--channels=1", rate.c_str(),   nullptr};
    const int failed =
        posix_spawnp(&pid_, "parec", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    if (failed != 0) {
      close(pipe_fds[0]);
      pid_ = 0;
      problem = "parec is not installed";
      return false;
    }
    const std::size_t before = Samples();
    reader_ = std::thread([this, fd = pipe_fds[0]] { Read(fd); });
    if (!WaitUntil([&] { return Samples() > before; }, std::chrono::seconds(5))) {
      problem = "parec recorded nothing from the null sink's monitor";
      return false;
    }
    return true;
  }

  static int LatencyMs() {
    const char* asked = std::getenv("BENCH_RECORDER_MS");
    const int ms = asked != nullptr ? std::atoi(asked) : 0;
    return ms > 0 ? ms : 10;
  }

  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
    if (reader_.joinable()) reader_.join();
  }

  std::size_t Samples() {
    std::lock_guard lock(mutex_);
    return samples_.size();
  }

  // The samples that arrived after `moment`, whole chunks.
  Excerpt Since(Steady::time_point moment) {
    std::lock_guard lock(mutex_);
    Excerpt excerpt;
    auto chunk = std::find_if(chunks_.begin(), chunks_.end(),
                              [moment](const Chunk& c) { return c.arrived > moment; });
    excerpt.first_sample = chunk == chunks_.begin() ? 0 : std::prev(chunk)->end_sample;
    excerpt.chunks.assign(chunk, chunks_.end());
    excerpt.samples.assign(samples_.begin() + static_cast<std::ptrdiff_t>(excerpt.first_sample),
                           samples_.end());
    return excerpt;
  }

 private:
  // A pipe may split a sample between two reads: its first byte waits for the second.
  void Read(int fd) {
    std::vector<uint8_t> buffer(9600);
    std::size_t held = 0;
    while (true) {
      const ssize_t got = read(fd, buffer.data() + held, buffer.size() - held);
      if (got <= 0) break;
      const auto now = Steady::now();
      const std::size_t bytes = held + static_cast<std::size_t>(got);
      std::lock_guard lock(mutex_);
      for (std::size_t i = 0; i + 1 < bytes; i += 2) {
        samples_.push_back(static_cast<int16_t>(buffer[i] | (buffer[i + 1] << 8)));
      }
      chunks_.push_back({samples_.size(), now});
      held = bytes % 2;
      if (held) buffer[0] = buffer[bytes - 1];
    }
    close(fd);
  }

  pid_t pid_ = 0;
  std::thread reader_;
  std::mutex mutex_;
  std::vector<int16_t> samples_;
  std::vector<Chunk> chunks_;
};

}  // namespace bench_audio
