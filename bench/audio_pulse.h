// For the audio benchmarks: a PulseAudio server of their own with a null sink, a recording of
// its monitor whose chunks carry their arrival time, and a sound source over the interpreter.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/audio/AudioOutput.h"
#include "platform/sound/VocStream.h"

namespace bench_audio {

using Steady = std::chrono::steady_clock;
namespace fs = std::filesystem;

inline double MsBetween(Steady::time_point from, Steady::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

class PulseNullSink {
 public:
  PulseNullSink() {
    char pattern[] = "/tmp/quendrel-bench-XXXXXX";
    dir_ = mkdtemp(pattern);
    fs::create_directories(dir_ / "run");
    fs::create_directories(dir_ / "home");
    fs::permissions(dir_ / "run", fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
    setenv("HOME", (dir_ / "home").c_str(), 1);
    setenv("PULSE_SERVER", ("unix:" + (dir_ / "run" / "pulse" / "native").string()).c_str(), 1);
    if (std::system("pulseaudio -n --daemonize=yes --exit-idle-time=-1 "
                    "--load='module-null-sink sink_name=null' --load=module-native-protocol-unix "
                    ">/dev/null 2>&1") != 0) {
      return;
    }
    const fs::path pid_file = dir_ / "run" / "pulse" / "pid";
    for (int i = 0; i < 500 && !(fs::exists(pid_file) && fs::file_size(pid_file) > 0); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream(pid_file) >> server_pid_;
  }

  ~PulseNullSink() {
    StopRecording();
    if (server_pid_ > 0) {
      kill(server_pid_, SIGTERM);
      for (int i = 0; i < 500 && kill(server_pid_, 0) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  bool Running() const { return server_pid_ > 0; }

  // parec's output through a pipe; each chunk is stamped when it arrives.
  bool StartRecording() {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return false;
    recorder_pid_ = fork();
    if (recorder_pid_ == 0) {
      dup2(pipe_fds[1], STDOUT_FILENO);
      close(pipe_fds[0]);
      close(pipe_fds[1]);
      execlp("parec", "parec", "-d", "null.monitor", "--latency-msec=10", "--format=s16le",
             "--channels=1", "--rate=48000", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(pipe_fds[1]);
    reader_ = std::thread([this, fd = pipe_fds[0]] { Read(fd); });
    // The sink runs only once something reads it: wait for the first data.
    for (int i = 0; i < 1000 && Samples() == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return Samples() > 0;
  }

  void StopRecording() {
    if (recorder_pid_ <= 0) return;
    kill(recorder_pid_, SIGTERM);
    waitpid(recorder_pid_, nullptr, 0);
    recorder_pid_ = 0;
    if (reader_.joinable()) reader_.join();
  }

  std::size_t Samples() {
    std::lock_guard lock(mutex_);
    return samples_.size();
  }

  struct Chunk {
    std::size_t end_sample;  // samples received up to and with this chunk
    Steady::time_point arrived;
  };

  std::vector<int16_t> SamplesCopy() {
    std::lock_guard lock(mutex_);
    return samples_;
  }

  // When sample `index` arrived, estimated from the chunk it came in (later samples of a
  // chunk were recorded after it, at the recording's rate).
  Steady::time_point ArrivalOf(std::size_t index) {
    std::lock_guard lock(mutex_);
    for (const Chunk& chunk : chunks_) {
      if (chunk.end_sample > index) {
        const double later_ms = (chunk.end_sample - 1 - index) * 1000.0 / 48000;
        return chunk.arrived - std::chrono::microseconds(static_cast<int64_t>(later_ms * 1000));
      }
    }
    return Steady::now();
  }

 private:
  void Read(int fd) {
    std::vector<int16_t> buffer(4800);
    while (true) {
      const ssize_t got = read(fd, buffer.data(), buffer.size() * 2);
      if (got <= 0) break;
      const auto now = Steady::now();
      std::lock_guard lock(mutex_);
      samples_.insert(samples_.end(), buffer.begin(), buffer.begin() + got / 2);
      chunks_.push_back({samples_.size(), now});
    }
    close(fd);
  }

  fs::path dir_;
  pid_t server_pid_ = 0;
  pid_t recorder_pid_ = 0;
  std::thread reader_;
  std::mutex mutex_;
  std::vector<int16_t> samples_;
  std::vector<Chunk> chunks_;
};

// A play pulled by an output, with the moments that the benchmarks measure.
struct TimedSource final : AudioSource {
  VocStream stream;
  std::atomic<bool> first_pulled{false};
  std::atomic<bool> heard{false};
  Steady::time_point first_pull_at;
  Steady::time_point heard_at;

  std::size_t PullFrames(std::span<int16_t> samples) override {
    const std::size_t frames = RenderVocStream(stream, samples, nullptr, nullptr);
    if (frames > 0 && !first_pulled.load()) {
      first_pull_at = Steady::now();
      first_pulled.store(true);
    }
    return frames;
  }
  void PlayHeard() override {
    heard_at = Steady::now();
    heard.store(true);
    heard.notify_all();
  }
};

// 8-bit mono at 1,000,000 / (256 - time_constant) Hz: a sine, whole file with its header.
inline std::vector<uint8_t> ToneFile(double seconds, double tone_hz, uint8_t time_constant) {
  const double rate = 1e6 / (256 - time_constant);
  const auto samples = static_cast<std::size_t>(seconds * rate);
  const std::string magic = "Creative Voice File\x1A";
  std::vector<uint8_t> file(magic.begin(), magic.end());
  for (int v : {26, 0, 0x0A, 0x01, 0x29, 0x11}) file.push_back(static_cast<uint8_t>(v));
  const std::size_t length = samples + 2;
  file.insert(file.end(), {1, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                           static_cast<uint8_t>(length >> 16), time_constant, 0});
  for (std::size_t i = 0; i < samples; ++i) {
    file.push_back(
        static_cast<uint8_t>(std::lround(128 + 100 * std::sin(2 * M_PI * tone_hz * i / rate))));
  }
  file.push_back(0);
  return file;
}

}  // namespace bench_audio
