// CPU time and peak memory while a 30-second 8-bit file plays through the PulseAudio null
// sink: Quendrel's driver (this program, run again as a player), SoX's `play` and `aplay`, side
// by side in one run on the same file.
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>

#include "audio_pulse.h"

using namespace bench_audio;

namespace {

std::vector<uint8_t> ReadWhole(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Plays the file the way the driver does: the interpreter resampling into the device callback.
int PlayFile(const char* path) {
  const std::vector<uint8_t> file = ReadWhole(path);
  if (file.size() <= 26) return 2;
  std::string error;
  const auto output = OpenSdlAudioOutput(error);
  if (!output) {
    std::fprintf(stderr, "no sound: %s\n", error.c_str());
    return 1;
  }
  auto source = std::make_unique<TimedSource>();
  const AudioFormat format = output->FormatFor({});
  StartVocStream(source->stream, std::span(file).subspan(26), {format.rate_hz, format.channels});
  output->Play(*source, format);
  source->heard.wait(false);
  return 0;
}

struct Usage {
  double cpu_s = 0;
  long peak_kb = 0;
  double wall_s = 0;
  int status = -1;
};

Usage Measure(std::vector<std::string> command) {
  Usage usage;
  const auto start = Steady::now();
  const pid_t child = fork();
  if (child == 0) {
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  rusage resources{};
  int status = 0;
  wait4(child, &status, 0, &resources);
  usage.wall_s = MsBetween(start, Steady::now()) / 1000;
  usage.cpu_s = resources.ru_utime.tv_sec + resources.ru_utime.tv_usec / 1e6 +
                resources.ru_stime.tv_sec + resources.ru_stime.tv_usec / 1e6;
  usage.peak_kb = resources.ru_maxrss;
  usage.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return usage;
}

void Report(const char* name, const Usage& usage) {
  if (usage.status != 0) {
    std::printf("%s_failed: exit %d\n", name, usage.status);
    return;
  }
  std::printf("%s_cpu_s: %.3f\n", name, usage.cpu_s);
  std::printf("%s_peak_memory_kb: %ld\n", name, usage.peak_kb);
  std::printf("%s_wall_s: %.2f\n", name, usage.wall_s);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--play") == 0) return PlayFile(argv[2]);
  PulseNullSink pulse;
  if (!pulse.Running() || !pulse.StartRecording()) {
    std::printf("audio_cpu: skipped: no PulseAudio server with a recorded null sink\n");
    return 0;
  }
  const std::string file = (fs::temp_directory_path() / "quendrel-bench-30s.voc").string();
  const std::vector<uint8_t> tone = ToneFile(30, 440, 166);
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(tone.data()), static_cast<std::streamsize>(tone.size()));
  setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
  setenv("AUDIODRIVER", "pulseaudio", 1);  // SoX's choice of output
  Report("quendrel", Measure({"/proc/self/exe", "--play", file}));
  Report("sox_play", Measure({"play", "-q", file}));
  Report("aplay", Measure({"aplay", "-q", "-D", "pulse", file}));
  std::remove(file.c_str());
  return 0;
}
