// The sound device's timing through SDL's pulseaudio backend into a null sink: start-output to
// the first sample handed to the device, the last sample heard to the status falling to 0, and
// gaps in the sound while another thread redraws a presenter frame every 16 ms.
#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "audio_pulse.h"
#include "display/terminal/Presenter.h"

using namespace bench_audio;

namespace {

constexpr int kPlays = 20;
constexpr int kLoud = 8000;

struct Segment {
  std::size_t first;
  std::size_t last;
};

// Loud stretches of the recording separated by at least 50 ms of quiet.
std::vector<Segment> LoudSegments(const std::vector<int16_t>& samples) {
  std::vector<Segment> segments;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (std::abs(samples[i]) < kLoud) continue;
    if (segments.empty() || i - segments.back().last > 2400) {
      segments.push_back({i, i});
    } else {
      segments.back().last = i;
    }
  }
  return segments;
}

// Runs of at least 1 ms of near silence inside a tone: the device ran dry.
int Gaps(const std::vector<int16_t>& samples, const Segment& tone) {
  int gaps = 0, quiet = 0;
  for (std::size_t i = tone.first; i <= tone.last; ++i) {
    quiet = std::abs(samples[i]) < 200 ? quiet + 1 : 0;
    if (quiet == 48) ++gaps;
  }
  return gaps;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void PlayAndWait(AudioOutput& output, TimedSource& source, std::span<const uint8_t> data) {
  const AudioFormat format = output.FormatFor({});
  StartVocStream(source.stream, data, {format.rate_hz, format.channels});
  output.Play(source, format);
  while (!source.heard.load()) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

// Redraws a changing frame every 16 ms, as the terminal host does while the program is busy.
void RedrawWhile(const std::atomic<bool>& running) {
  const int null_fd = open("/dev/null", O_WRONLY);
  TerminalScreen screen;
  TextFrame frame;
  std::mt19937 random(7);
  std::string bytes;
  while (running.load()) {
    for (int i = 0; i < 400; ++i) frame.cells[random() % 4000] = static_cast<uint8_t>(random());
    bytes.clear();
    PresentFrame(screen, frame, {80, 25},
                 TerminalTraits{ColourMode::TrueColour, RepeatSupport::None}, bytes);
    if (write(null_fd, bytes.data(), bytes.size()) < 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  close(null_fd);
}

}  // namespace

int main() {
  PulseServer server;
  MonitorRecorder recorder;
  std::string problem = server.Problem();
  if (!server.Running() || !recorder.Start(problem)) {
    std::printf("audio_latency: failed (%s)\n", problem.c_str());
    return 1;
  }
  setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
  std::string error;
  const auto output = OpenSdlAudioOutput({}, error);
  if (!output) {
    std::printf("audio_latency: failed (%s)\n", error.c_str());
    return 1;
  }
  const std::vector<uint8_t> short_tone = ToneFile(0.2, 1000, 166);
  const std::span<const uint8_t> short_data = std::span(short_tone).subspan(26);
  std::vector<double> start_ms;
  std::vector<Steady::time_point> status_zero_at;
  for (int play = 0; play < kPlays; ++play) {
    auto source = std::make_unique<TimedSource>();
    const auto started = Steady::now();
    PlayAndWait(*output, *source, short_data);
    start_ms.push_back(MsBetween(started, source->first_pull_at));
    status_zero_at.push_back(source->heard_at);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }

  const std::vector<uint8_t> long_tone = ToneFile(5, 1000, 166);
  std::atomic<bool> redrawing{true};
  std::thread presenter(RedrawWhile, std::cref(redrawing));
  auto source = std::make_unique<TimedSource>();
  PlayAndWait(*output, *source, std::span(long_tone).subspan(26));
  redrawing = false;
  presenter.join();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  const Excerpt whole = recorder.Since(Steady::time_point::min());
  const std::vector<int16_t>& recording = whole.samples;
  const std::vector<Segment> segments = LoudSegments(recording);
  if (segments.size() != kPlays + 1) {
    std::printf("audio_latency: the recording holds %zu tones, not %d\n", segments.size(),
                kPlays + 1);
    return 1;
  }
  std::vector<double> heard_to_zero_ms;
  for (int play = 0; play < kPlays; ++play) {
    heard_to_zero_ms.push_back(
        MsBetween(whole.ArrivalOf(segments[play].last), status_zero_at[play]));
  }
  std::printf("start_to_first_sample_ms_median: %.2f\n", Median(start_ms));
  std::printf("start_to_first_sample_ms_max: %.2f\n",
              *std::max_element(start_ms.begin(), start_ms.end()));
  // Against the moment the recording received the last sample, which is within a millisecond or
  // two of the null sink taking it (sound_e2e measures that with pacat); the null sink takes
  // samples up to its latency, about 10 ms, ahead of where a sound card would play them.
  // Below 0 the status fell, and the device closed, before the sink had the last sample.
  std::printf("last_heard_to_status_zero_ms_min: %.2f\n",
              *std::min_element(heard_to_zero_ms.begin(), heard_to_zero_ms.end()));
  std::printf("last_heard_to_status_zero_ms_median: %.2f\n", Median(heard_to_zero_ms));
  std::printf("last_heard_to_status_zero_ms_max: %.2f\n",
              *std::max_element(heard_to_zero_ms.begin(), heard_to_zero_ms.end()));
  std::printf("underruns_while_redrawing: %d\n", Gaps(recording, segments.back()));
  std::printf("long_tone_heard_s: %.3f\n",
              (segments.back().last - segments.back().first) / 48000.0);
  return 0;
}
