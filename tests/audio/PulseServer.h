// A PulseAudio server of the test's own with a null sink, and a recording of that sink's
// monitor: the real audio path, from the driver through SDL's pulseaudio backend to a sink.
// Its home, log and recording are in a TestDrive; its runtime folder, which holds the socket, is
// a second one under /tmp, as a socket's path must fit in 108 bytes (sockaddr_un) and the
// temporary directory of a build may lie deeper. The first links to it ("run"), so that the
// cleanup after a ctest run finds a server that a crashed test left running by its pid file.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "AudioTestSupport.h"

class PulseServer {
 public:
  PulseServer();  // check Running() afterwards; Problem() says why not
  ~PulseServer();
  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;

  bool Running() const { return server_pid_ > 0; }
  const std::string& Problem() const { return problem_; }
  pid_t Pid() const { return server_pid_; }

  // The server as a user's machine may see it: stopped (SIGSTOP) and continued, or killed and
  // started again on the same socket. The recording goes on only across a freeze.
  void Freeze();
  void Thaw();
  void Kill();
  bool Restart();

  // Starts recording the null sink's monitor, mono 16-bit at `rate_hz`, with low latency: an
  // idle sink with nothing reading it is slow to start a new stream.
  bool StartRecording(int rate_hz);
  std::vector<int16_t> Recording() const;
  void StopRecording();

 private:
  bool StartServer();

  TestDrive dir_{"pulse"};
  TestDrive runtime_{"pulse-run", "/tmp"};
  std::vector<std::pair<std::string, std::string>> saved_env_;
  pid_t server_pid_ = 0;
  pid_t recorder_pid_ = 0;
  std::string problem_;
};
