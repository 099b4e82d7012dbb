// CPU time and peak memory of a 30-second 8-bit file played through the PulseAudio null sink by
// the block interpreter and resampler alone (this program run again as a player, feeding SDL's
// output with no program around it: not what the program costs while it plays, which is in
// sound_e2e), then by the interpreter and each kind of card model's output stage in the
// resampler's place (the held models share one, sb2 stands for them), beside SoX's `play` and
// `aplay` on the same file in the same run. A player counts only when it ended well and the sink
// heard the whole tone.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "audio_pulse.h"
#include "process_usage.h"

using namespace bench_audio;

namespace {

constexpr double kToneS = 30;

std::vector<uint8_t> ReadWhole(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Plays the file the way the driver does: the interpreter resampling into the device callback,
// or feeding the card model's output stage.
int PlayFile(const char* path, CardModel model) {
  const std::vector<uint8_t> file = ReadWhole(path);
  if (file.size() <= 26) return 2;
  std::string error;
  const auto output = OpenSdlAudioOutput({}, error);
  if (!output) {
    std::fprintf(stderr, "no sound: %s\n", error.c_str());
    return 1;
  }
  auto source = std::make_unique<TimedSource>();
  const AudioFormat format = output->FormatFor({});
  StartVocStream(source->stream, std::span(file).subspan(26), {format.rate_hz, format.channels},
                 model);
  output->Play(*source, format);
  source->heard.wait(false);
  return 0;
}

// From the first to the last loud sample of what the sink played since `start`.
double HeardSeconds(MonitorRecorder& recorder, Steady::time_point start) {
  const Excerpt heard = recorder.Since(start);
  std::size_t first = heard.samples.size(), last = 0;
  for (std::size_t i = 0; i < heard.samples.size(); ++i) {
    if (std::abs(heard.samples[i]) < 8000) continue;
    first = std::min(first, i);
    last = i;
  }
  return first < last ? static_cast<double>(last - first) / kSinkRate : 0;
}

void MeasureAndReport(const char* name, const std::vector<std::string>& command,
                      MonitorRecorder& recorder, const fs::path& log) {
  const auto start = Steady::now();
  const bench_usage::ChildRun run = bench_usage::RunMeasured(command, log);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the recording's lag
  const double heard_s = HeardSeconds(recorder, start);
  if (!run.started) {
    std::printf("%s: failed (%s is not installed)\n", name, command[0].c_str());
  } else if (run.exit_code != 0) {
    std::printf("%s: failed (exit %d: %s)\n", name, run.exit_code, LastLine(log).c_str());
  } else if (std::abs(heard_s - kToneS) > 0.5) {
    std::printf("%s: failed (exited 0, but the sink heard %.2f s of the %.0f s tone)\n", name,
                heard_s, kToneS);
  } else {
    std::printf("%s_cpu_s: %.3f\n", name, run.cpu_s);
    std::printf("%s_peak_memory_kb: %ld\n", name, run.peak_kb);
    std::printf("%s_wall_s: %.2f\n", name, run.wall_s);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--play") == 0) {
    const std::optional<CardModel> model = CardModelNamed(argv[3]);
    return model ? PlayFile(argv[2], *model) : 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  PulseServer server;
  MonitorRecorder recorder;
  std::string problem = server.Problem();
  if (!server.Running() || !recorder.Start(problem)) {
    std::printf("audio_cpu: failed (%s)\n", problem.c_str());
    return 1;
  }
  const fs::path file = server.Dir() / "tone-30s.voc";
  const fs::path log = server.Dir() / "player.log";
  const std::vector<uint8_t> tone = ToneFile(kToneS, 440, 166);
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(tone.data()), static_cast<std::streamsize>(tone.size()));
  setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
  setenv("AUDIODRIVER", "pulseaudio", 1);  // SoX's choice of output
  MeasureAndReport("interpreter_and_resampler_alone", {"/proc/self/exe", "--play", file, "clean"},
                   recorder, log);
  MeasureAndReport("interpreter_and_card_sb2_alone", {"/proc/self/exe", "--play", file, "sb2"},
                   recorder, log);
  MeasureAndReport("interpreter_and_card_sb16_alone", {"/proc/self/exe", "--play", file, "sb16"},
                   recorder, log);
  MeasureAndReport("sox_play", {"play", "-q", file}, recorder, log);
  MeasureAndReport("aplay", {"aplay", "-q", "-D", "pulse", file}, recorder, log);
  return 0;
}
