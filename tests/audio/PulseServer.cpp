/*
 * Runs a PulseAudio daemon for one test and a parec process that records its null sink. The
 * constructor sets the environment before it starts the daemon, since daemon, recorder and client
 * all find the socket through it. Two process ids carry the state, with zero for a process that is
 * not running: the daemon's is read from its pid file, the recorder's comes from the spawn. The
 * destructor stops the recorder, then the daemon, and last puts the environment back.
 */
#include "PulseServer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

extern char** environ;

namespace {

// Polls every 5 ms. The condition is tested before the deadline, so one that already holds
// succeeds whatever the limit.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Signal 0 delivers nothing and only tests that the process exists. The daemon detaches itself, so
// the test cannot wait for it as for a child.
bool Alive(pid_t pid) { return kill(pid, 0) == 0; }

}  // namespace

PulseServer::PulseServer() {
  const fs::path& run = runtime_.Root();
  const fs::path home = dir_.Root() / "home";
  fs::create_directory_symlink(run, dir_.Root() / "run");
  fs::create_directories(home);
  for (const auto& [name, value] :
       {std::pair<std::string, std::string>{"XDG_RUNTIME_DIR", run.string()},
        {"HOME", home.string()},
        {"PULSE_SERVER", "unix:" + (run / "pulse" / "native").string()}}) {
    const char* old = std::getenv(name.c_str());
    // The value is copied before setenv, which may invalidate the pointer from getenv. An unset
    // variable is kept as an empty string, which the destructor turns back into an unset one.
    saved_env_.emplace_back(name, old ? old : "");
    setenv(name.c_str(), value.c_str(), 1);
  }
  if (!HaveTool("pulseaudio") || !HaveTool("parec")) {
    problem_ = "pulseaudio and parec are not installed";
    return;
  }
  StartServer();
}

bool PulseServer::StartServer() {
  const fs::path& run = runtime_.Root();
  const std::string command =
      "pulseaudio -n --daemonize=yes --exit-idle-time=-1 "
      "--load='module-null-sink sink_name=null' --load=module-native-protocol-unix "
      ">" +
      (dir_.Root() / "server.log").string() + " 2>&1";
  if (!RunCommand(command)) {
    const Bytes log = ReadFile(dir_.Root() / "server.log");
    problem_ = "pulseaudio did not start: " + std::string(log.begin(), log.end());
    return false;
  }
  const fs::path pid_file = run / "pulse" / "pid";
  // The file can exist before the number is in it, hence the test of its size. A timeout shows up
  // below as a server_pid_ of zero.
  WaitFor([&] { return fs::exists(pid_file) && fs::file_size(pid_file) > 0; },
          std::chrono::seconds(5));
  std::ifstream(pid_file) >> server_pid_;
  if (server_pid_ <= 0) problem_ = "pulseaudio left no pid file";
  return server_pid_ > 0;
}

void PulseServer::Freeze() { kill(server_pid_, SIGSTOP); }

void PulseServer::Thaw() { kill(server_pid_, SIGCONT); }

void PulseServer::Kill() {
  StopRecording();
  kill(server_pid_, SIGKILL);
  WaitFor([&] { return !Alive(server_pid_); }, std::chrono::seconds(5));
  server_pid_ = 0;
  // SIGKILL gives the daemon no chance to remove its pid file. Left there, it would satisfy the
  // wait in StartServer() at once and give the dead server's id.
  fs::remove(runtime_.Root() / "pulse" / "pid");
}

bool PulseServer::Restart() { return StartServer(); }

PulseServer::~PulseServer() {
  StopRecording();
  if (server_pid_ > 0) {
    // A frozen process does not act on SIGTERM until it is continued.
    kill(server_pid_, SIGCONT);
    kill(server_pid_, SIGTERM);
    if (!WaitFor([&] { return !Alive(server_pid_); }, std::chrono::seconds(5))) {
      kill(server_pid_, SIGKILL);
    }
  }
  for (const auto& [name, value] : saved_env_) {
    if (value.empty())
      unsetenv(name.c_str());
    else
      setenv(name.c_str(), value.c_str(), 1);
  }
}

bool PulseServer::StartRecording(int rate_hz) {
  const std::string out = (dir_.Root() / "recording.raw").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Not the test's own standard error: after a crash the recording goes on until the cleanup
  // stops the server, and ctest would wait for it to close that pipe.
  const std::string log = (dir_.Root() / "recorder.log").string();
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const std::string rate = "--rate=" + std::to_string(rate_hz);
  const char* argv[] = {"parec",          "-d",           "null.monitor", "--latency-msec=10",
                        "--format=s16le", "--channels=1", rate.c_str(),   nullptr};
  const int failed = posix_spawnp(&recorder_pid_, "parec", &actions, nullptr,
                                  const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    recorder_pid_ = 0;
    return false;
  }
  // The monitor delivers silence from the moment the recording runs.
  return WaitFor([&] { return fs::exists(out) && fs::file_size(out) > 0; },
                 std::chrono::seconds(5));
}

std::vector<int16_t> PulseServer::Recording() const {
  return ReadS16(dir_.Root() / "recording.raw");
}

void PulseServer::StopRecording() {
  if (recorder_pid_ <= 0) return;
  kill(recorder_pid_, SIGTERM);
  // The recorder is a direct child, so it is waited for here; otherwise it would stay behind as a
  // zombie.
  waitpid(recorder_pid_, nullptr, 0);
  recorder_pid_ = 0;
}
