// The sound as a user meets it. The real binary runs in an 80x25 pseudo-terminal and plays through
// SDL's pulseaudio backend into the null sink of a PulseAudio server of our own, whose monitor is
// recorded with each chunk's arrival time. Figures:
// - Enter, and "Playing" on screen, to the tone's first sample at the sink; the last sample to
//   "Not Playing" on screen; and what the server and the recording add by themselves (pacat);
// - the idle program (scroller moving, device open) against the server alone, in CPU;
// - ten 3-second plays by the program, by `quendrel FILE` (its command-line player, through its
//   default card and through the clean and sb16 ones), `play` (SoX), `aplay` and `ffplay` on
//   the same sink and file: CPU of the player and of the server, peak memory; gaps in the
//   program's plays.
// "At the sink" is when the null sink takes the sample. It takes samples as soon as they come, up
// to its latency (about 10 ms here) ahead of where a sound card would be: with a card, first
// samples come that much later, and last samples are heard that much closer to "Not Playing".
#include <cstdio>
#include <random>

#include "process_usage.h"
#include "pulse_server.h"
#include "support/TestDrive.h"
#include "support/VocWriter.h"
#include "terminal/PtyTerminal.h"

using namespace bench_audio;
using bench_usage::CpuSecondsOf;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

constexpr int kTrials = 30;
constexpr int kFloorTrials = 10;
constexpr int kLongPlays = 10;
constexpr double kShortToneS = 0.25;
constexpr double kLongToneS = 3;
// The command-line players' figures are also taken on one play of a file this long.
constexpr double kWholeFileS = 30;
constexpr double kTickS = 0.05;

// The short tone of a trial: kShortToneS and up to a tick longer, in tenths of a tick.
double ShortToneS(int trial) { return kShortToneS + kTickS * (trial % 10) / 10; }
// 1,000,000 / (256 - 165) = 10,989 Hz, so that 3 seconds fit the program's 35,000-byte buffer.
constexpr uint8_t kTimeConstant = 165;
constexpr int kHalfPeriod = 6;  // samples: a square wave of 916 Hz
constexpr int kLoud = 2000;     // the tone is +-25,600 at the sink, silence 0
constexpr int kQuiet = 200;
constexpr std::size_t kGapSamples = kSinkRate / 1000;  // 1 ms of quiet inside a tone
constexpr auto kSettle = milliseconds(200);  // the recording's lag behind the sink, with room
constexpr seconds kIdleWindow{10};
constexpr seconds kIntroPatience{30};

// A square wave at full amplitude from its first sample to its last, so both stand out from the
// silence around it, and no stretch of it is quiet.
Bytes SquareToneFile(double seconds) {
  const double rate = 1e6 / (256 - kTimeConstant);
  Bytes samples(static_cast<std::size_t>(seconds * rate));
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = (i / kHalfPeriod) % 2 ? 28 : 228;
  return VocFile({SoundBlock(kTimeConstant, 0, samples), EndBlock()}, 0x010A);
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

void PrintFailed(const std::string& name, const std::string& reason) {
  std::printf("%s: failed (%s)\n", name.c_str(), reason.c_str());
}

void PrintSpread(const std::string& name, std::vector<double> values, int decimals = 1) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  std::printf("%s_median: %.*f\n", name.c_str(), decimals, median);
  std::printf("%s_min: %.*f\n", name.c_str(), decimals, values.front());
  std::printf("%s_max: %.*f\n", name.c_str(), decimals, values.back());
}

struct Tone {
  std::size_t first;
  std::size_t last;
  double Seconds() const { return static_cast<double>(last + 1 - first) / kSinkRate; }
};

// The first and the last loud sample of an excerpt that holds one tone.
std::optional<Tone> FindTone(const Excerpt& excerpt) {
  std::optional<Tone> tone;
  for (std::size_t i = excerpt.first_sample; i < excerpt.End(); ++i) {
    if (std::abs(excerpt.At(i)) < kLoud) continue;
    if (!tone) tone = Tone{i, i};
    tone->last = i;
  }
  return tone;
}

// Runs of at least 1 ms of near silence inside the tone: the sink got nothing in time.
int CountGaps(const Excerpt& excerpt, const Tone& tone) {
  int gaps = 0;
  std::size_t quiet = 0;
  for (std::size_t i = tone.first; i <= tone.last; ++i) {
    quiet = std::abs(excerpt.At(i)) < kQuiet ? quiet + 1 : 0;
    if (quiet == kGapSamples) ++gaps;
  }
  return gaps;
}

// The tone of `expected_s` seconds in an excerpt, or why not. A player may cut its last
// moments (ffplay ends before its device has played what it was given): each player's length
// heard is reported beside its figures.
std::optional<Tone> HeardTone(const Excerpt& excerpt, double expected_s, std::string& problem) {
  const std::optional<Tone> tone = FindTone(excerpt);
  if (!tone) {
    problem = "the sink heard nothing";
  } else if (tone->Seconds() < 0.9 * expected_s || tone->Seconds() > 1.02 * expected_s + 0.02) {
    problem = "the sink heard " + std::to_string(tone->Seconds()) + " s of tone, not " +
              std::to_string(expected_s);
  } else {
    return tone;
  }
  return std::nullopt;
}

// CPU of the listed processes over a stretch of time, in seconds.
class CpuMeter {
 public:
  explicit CpuMeter(std::vector<pid_t> pids) : pids_(std::move(pids)), used_s_(pids_.size()) {}
  void Start() {
    started_ = Steady::now();
    before_.clear();
    for (pid_t pid : pids_) before_.push_back(CpuSecondsOf(pid));
  }
  void Stop() {
    wall_s_ += MsBetween(started_, Steady::now()) / 1000;
    for (std::size_t i = 0; i < pids_.size(); ++i) {
      used_s_[i] += CpuSecondsOf(pids_[i]) - before_[i];
    }
  }
  double UsedS(std::size_t which) const { return used_s_.at(which); }
  double PercentOfACore(std::size_t which) const { return 100 * used_s_.at(which) / wall_s_; }
  double WallS() const { return wall_s_; }

 private:
  std::vector<pid_t> pids_;
  std::vector<double> before_;
  std::vector<double> used_s_;
  Steady::time_point started_;
  double wall_s_ = 0;
};

// Reads what the program writes (so that it never blocks on a full terminal) for `duration`.
// Reads what the program sends for `duration` and returns when it is over, not at the next output
// after it: a wait that ended on output would press the next key in step with the program's own
// frames.
void KeepReading(PtyTerminal& pty, Steady::duration duration) {
  pty.WaitFor([](const VtermScreen&) { return false; },
              std::chrono::duration_cast<milliseconds>(duration));
}

struct Floor {
  std::vector<double> to_sample_ms;  // as the figures of the program are taken
  std::vector<double> to_chunk_ms;   // to the arrival of the chunk that brought the sample
};

// What PulseAudio and the recording add by themselves: pacat waits on a pipe with its stream
// open, the tone is written into the pipe, and the time until its first sample reaches the
// recording is the least that any client can get.
Floor PulseFloor(MonitorRecorder& recorder, const fs::path& log, std::string& problem) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) {
    problem = "no pipe";
    return {};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  const std::string rate = "--rate=" + std::to_string(kSinkRate);
  const char* argv[] = {
      "pacat",      "--playback",        "-d",   "null", "--raw", "--format=s16le", "--channels=1",
      rate.c_str(), "--latency-msec=10", nullptr};
  pid_t pid = 0;
  const int failed =
      posix_spawnp(&pid, "pacat", &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[0]);
  Floor floor;
  if (failed != 0) {
    close(pipe_fds[1]);
    problem = "pacat is not installed";
    return {};
  }
  std::vector<int16_t> tone(static_cast<std::size_t>(kShortToneS * kSinkRate));
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = (i / 24) % 2 ? -25600 : 25600;
  std::this_thread::sleep_for(seconds(1));  // pacat connects and opens its stream
  for (int trial = 0; trial < kFloorTrials && problem.empty(); ++trial) {
    const auto written = Steady::now();
    if (write(pipe_fds[1], tone.data(), tone.size() * 2) != static_cast<ssize_t>(tone.size() * 2)) {
      problem = "pacat took no input: " + LastLine(log);
      break;
    }
    std::this_thread::sleep_for(milliseconds(static_cast<int>(kShortToneS * 1000)) + kSettle);
    const Excerpt heard = recorder.Since(written);
    if (const auto found = HeardTone(heard, kShortToneS, problem)) {
      floor.to_sample_ms.push_back(MsBetween(written, heard.ArrivalOf(found->first)));
      floor.to_chunk_ms.push_back(MsBetween(written, heard.ChunkArrivalOf(found->first)));
    }
  }
  close(pipe_fds[1]);
  waitpid(pid, nullptr, 0);
  return problem.empty() ? floor : Floor{};
}

bool IsPlaying(const VtermScreen& screen) {
  return screen.RowText(1).substr(68, 11) == "Playing    ";
}
bool IsNotPlaying(const VtermScreen& screen) {
  return screen.RowText(1).substr(68, 11) == "Not Playing";
}

// Tab, and Enter on the picker's first (and only) file, which the status row then names.
bool PickOnlyFile(PtyTerminal& pty, const std::string& name, std::string& problem) {
  pty.PressKey(VTERM_KEY_TAB);
  if (!pty.WaitFor([&](const VtermScreen& s) {
        return s.RowText(5).find("C:\\*.voc") != std::string::npos &&
               s.RowText(6).find(name) != std::string::npos;
      })) {
    problem = "the picker did not list " + name + ": " + pty.Screen().RowText(6);
    return false;
  }
  pty.PressKey(VTERM_KEY_ENTER);
  if (!pty.WaitForText(1, "C:\\" + name)) {
    problem = "the status row did not name " + name + ": " + pty.Screen().RowText(1);
    return false;
  }
  return true;
}

struct Play {
  double enter_to_playing_ms;
  double enter_to_first_ms;
  double playing_to_first_ms;
  double last_to_not_playing_ms;
  int gaps;
  double heard_s;
};

// Enter, "Playing", the tone, "Not Playing"; `meter`, if any, counts the CPU from Enter to "Not
// Playing".
std::optional<Play> PlayOnce(PtyTerminal& pty, MonitorRecorder& recorder, double tone_s,
                             CpuMeter* meter, std::string& problem) {
  if (meter) meter->Start();
  const auto enter = Steady::now();
  pty.PressKey(VTERM_KEY_ENTER);
  if (!pty.WaitFor(IsPlaying)) {
    problem = "\"Playing\" never showed: " + pty.Screen().RowText(1);
    return std::nullopt;
  }
  const auto playing = Steady::now();
  if (!pty.WaitFor(IsNotPlaying, milliseconds(static_cast<int>(tone_s * 1000)) + seconds(10))) {
    problem = "\"Not Playing\" never came back: " + pty.Screen().RowText(1);
    return std::nullopt;
  }
  const auto not_playing = Steady::now();
  if (meter) meter->Stop();
  KeepReading(pty, kSettle);
  const Excerpt heard = recorder.Since(enter);
  const std::optional<Tone> tone = HeardTone(heard, tone_s, problem);
  if (!tone) return std::nullopt;
  const auto first = heard.ArrivalOf(tone->first);
  return Play{MsBetween(enter, playing), MsBetween(enter, first),
              MsBetween(playing, first), MsBetween(heard.ArrivalOf(tone->last), not_playing),
              CountGaps(heard, *tone),   tone->Seconds()};
}

struct PlayerCost {
  std::string problem;  // empty: the figures hold
  int plays = 0;
  double client_cpu_s = 0;
  double server_cpu_s = 0;
  double wall_s = 0;
  long peak_kb = 0;
  std::vector<double> heard_s;
};

// The server's CPU with no client, and with the recording as its only client.
struct ServerBaseline {
  double alone_percent = 0;
  double recorder_percent = 0;
};

// The server's figure counts the recording too, which runs through every play: the share of
// it that the player causes is what is left after the recording's own rate for as long.
void PrintCost(const std::string& name, const PlayerCost& cost, const ServerBaseline& baseline) {
  if (!cost.problem.empty()) {
    PrintFailed(name, cost.problem);
    return;
  }
  std::printf("%s_client_cpu_ms_per_play: %.1f\n", name.c_str(),
              1000 * cost.client_cpu_s / cost.plays);
  std::printf("%s_server_cpu_ms_per_play: %.1f\n", name.c_str(),
              1000 * cost.server_cpu_s / cost.plays);
  std::printf(
      "%s_server_cpu_ms_per_play_beyond_the_recording: %.1f\n", name.c_str(),
      1000 * (cost.server_cpu_s - baseline.recorder_percent / 100 * cost.wall_s) / cost.plays);
  std::printf("%s_peak_memory_kb: %ld\n", name.c_str(), cost.peak_kb);
  std::printf("%s_wall_s_per_play: %.2f\n", name.c_str(), cost.wall_s / cost.plays);
  PrintSpread(name + "_heard_s", cost.heard_s, 3);
}

// `plays` runs of a command-line player on a tone of `tone_s`, each heard whole at the sink.
PlayerCost RunPeer(const std::vector<std::string>& argv, int plays, double tone_s, pid_t server,
                   MonitorRecorder& recorder, const fs::path& log) {
  PlayerCost cost;
  cost.plays = plays;
  for (int play = 0; play < plays; ++play) {
    const double server_before = CpuSecondsOf(server);
    const auto start = Steady::now();
    const bench_usage::ChildRun run = bench_usage::RunMeasured(argv, log);
    cost.server_cpu_s += CpuSecondsOf(server) - server_before;
    if (!run.started) {
      cost.problem = argv[0] + " is not installed";
      return cost;
    }
    if (run.exit_code != 0) {
      cost.problem = "exit " + std::to_string(run.exit_code) + ": " + LastLine(log);
      return cost;
    }
    std::this_thread::sleep_for(kSettle);
    const std::optional<Tone> tone = HeardTone(recorder.Since(start), tone_s, cost.problem);
    if (!tone) {
      cost.problem += " (" + argv[0] + " exited 0)";
      return cost;
    }
    cost.heard_s.push_back(tone->Seconds());
    cost.client_cpu_s += run.cpu_s;
    cost.wall_s += run.wall_s;
    cost.peak_kb = std::max(cost.peak_kb, run.peak_kb);
  }
  return cost;
}

struct QuendrelFigures {
  std::string problem;  // empty: the figures hold
  double idle_client_percent = 0;
  double idle_server_percent = 0;
  double idle_terminal_bytes_per_s = 0;
  std::vector<Play> short_plays;
  std::vector<Play> long_plays;
  PlayerCost long_cost;
};

// The program from its intro to its end: idle, then the short plays, then the long ones.
QuendrelFigures RunQuendrel(const PulseServer& server, MonitorRecorder& recorder,
                            const fs::path& drive) {
  QuendrelFigures figures;
  std::string& problem = figures.problem;
  WriteFile(drive / "SHORT.VOC", SquareToneFile(kShortToneS));
  PtyOptions options;
  options.environment = {"SDL_AUDIODRIVER=pulseaudio"};
  auto pty = PtyTerminal::Start(QUENDREL_BINARY, {"--drive", drive.string()}, options);
  if (!pty) {
    problem = "no pseudo-terminal for " QUENDREL_BINARY;
    return figures;
  }
  // The intro plays its two sounds and then draws the main screen.
  if (!pty->WaitFor(
          [](const VtermScreen& s) {
            return s.RowText(25).find("Select-TAB  Play-ENTER") != std::string::npos &&
                   s.RowText(1).rfind("Quendrel Ver 1.0", 0) == 0;
          },
          kIntroPatience)) {
    problem = "the main screen never came: " + pty->Screen().RowText(1);
    return figures;
  }

  // Idle with only the program as the server's client.
  recorder.Stop();
  KeepReading(*pty, seconds(1));
  CpuMeter idle({pty->Pid(), server.Pid()});
  const std::size_t bytes_before = pty->Transcript().size();
  idle.Start();
  KeepReading(*pty, kIdleWindow);
  idle.Stop();
  figures.idle_client_percent = idle.PercentOfACore(0);
  figures.idle_server_percent = idle.PercentOfACore(1);
  figures.idle_terminal_bytes_per_s =
      static_cast<double>(pty->Transcript().size() - bytes_before) / idle.WallS();
  if (!recorder.Start(problem) || !PickOnlyFile(*pty, "SHORT.VOC", problem)) return figures;

  // Enter at no fixed phase of the program's own ticks, as a person presses it. The program
  // takes a key only at the end of a 50 ms tick, so a play starts in step with its ticks; the
  // tone's length varies over a tick so that its end does not fall at one phase of them.
  std::mt19937 random(1991);
  for (int trial = 0; trial < kTrials; ++trial) {
    const double tone_s = ShortToneS(trial);
    if (trial > 0) {
      WriteFile(drive / "SHORT.VOC", SquareToneFile(tone_s));
      if (!PickOnlyFile(*pty, "SHORT.VOC", problem)) return figures;
    }
    KeepReading(*pty, milliseconds(std::uniform_int_distribution<>(0, 60)(random)));
    const std::optional<Play> play = PlayOnce(*pty, recorder, tone_s, nullptr, problem);
    if (!play) return figures;
    figures.short_plays.push_back(*play);
  }

  fs::remove(drive / "SHORT.VOC");
  WriteFile(drive / "LONG.VOC", SquareToneFile(kLongToneS));
  if (!PickOnlyFile(*pty, "LONG.VOC", problem)) return figures;
  CpuMeter playing({pty->Pid(), server.Pid()});
  for (int play = 0; play < kLongPlays; ++play) {
    const std::optional<Play> timed = PlayOnce(*pty, recorder, kLongToneS, &playing, problem);
    if (!timed) return figures;
    figures.long_plays.push_back(*timed);
    figures.long_cost.heard_s.push_back(timed->heard_s);
  }
  figures.long_cost.plays = kLongPlays;
  figures.long_cost.client_cpu_s = playing.UsedS(0);
  figures.long_cost.server_cpu_s = playing.UsedS(1);
  figures.long_cost.wall_s = playing.WallS();
  figures.long_cost.peak_kb = bench_usage::PeakKilobytesOf(pty->Pid());

  pty->SendSignal(SIGTERM);
  if (!pty->WaitForEnd(seconds(10))) problem = "the program did not end on SIGTERM";
  return figures;
}

void PrintQuendrel(const QuendrelFigures& figures, const ServerBaseline& baseline) {
  if (!figures.problem.empty()) {
    PrintFailed("quendrel", figures.problem);
    return;
  }
  std::printf("idle_quendrel_cpu_percent_of_a_core: %.2f\n", figures.idle_client_percent);
  std::printf("idle_server_cpu_percent_of_a_core_with_quendrel: %.2f\n",
              figures.idle_server_percent);
  std::printf("idle_quendrel_and_server_above_server_alone_points: %.2f\n",
              figures.idle_client_percent + figures.idle_server_percent - baseline.alone_percent);
  std::printf("idle_terminal_bytes_per_s: %.0f\n", figures.idle_terminal_bytes_per_s);

  std::vector<double> enter_to_playing, enter_to_first, playing_to_first, last_to_not_playing;
  for (const Play& play : figures.short_plays) {
    enter_to_playing.push_back(play.enter_to_playing_ms);
    enter_to_first.push_back(play.enter_to_first_ms);
    playing_to_first.push_back(play.playing_to_first_ms);
    last_to_not_playing.push_back(play.last_to_not_playing_ms);
  }
  std::printf("trials: %zu\n", figures.short_plays.size());
  PrintSpread("enter_to_first_sample_ms", enter_to_first);
  PrintSpread("playing_to_first_sample_ms", playing_to_first);
  PrintSpread("last_sample_to_not_playing_ms", last_to_not_playing);
  PrintSpread("enter_to_playing_ms", enter_to_playing);

  int gaps = 0;
  for (const Play& play : figures.long_plays) gaps += play.gaps;
  std::printf("quendrel_gaps_in_%d_plays_of_%.0f_s_while_the_scroller_moves: %d\n", kLongPlays,
              kLongToneS, gaps);
  PrintCost("quendrel", figures.long_cost, baseline);
}

}  // namespace

// What the command-line players play: `plays` times a tone of `tone_s`; `suffix` names the
// figures.
struct PeerRound {
  int plays;
  double tone_s;
  const char* suffix;
};
constexpr PeerRound kLongTone{kLongPlays, kLongToneS, ""};
constexpr PeerRound kWholeFile{1, kWholeFileS, "_30_s_file"};

// The command-line player of this program beside the others, on the same file in the same run.
void RunPeers(const fs::path& path, const PeerRound& round, pid_t server, MonitorRecorder& recorder,
              const fs::path& log, const ServerBaseline& baseline) {
  const std::string file = path.string();
  WriteFile(path, SquareToneFile(round.tone_s));
  const std::vector<std::pair<std::string, std::vector<std::string>>> players = {
      {"quendrel_cli", {QUENDREL_BINARY, file}},  // through its default card, sb2
      {"quendrel_cli_card_clean", {QUENDREL_BINARY, "--card", "clean", file}},
      {"quendrel_cli_card_sb16", {QUENDREL_BINARY, "--card", "sb16", file}},
      {"sox_play", {"play", "-q", file}},
      {"aplay", {"aplay", "-q", "-D", "pulse", file}},
      {"ffplay", {"ffplay", "-nodisp", "-autoexit", "-loglevel", "error", file}},
  };
  for (const auto& [name, argv] : players) {
    PrintCost(name + round.suffix, RunPeer(argv, round.plays, round.tone_s, server, recorder, log),
              baseline);
  }
  fs::remove(path);
}

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  signal(SIGPIPE, SIG_IGN);  // a player that died is reported, not fatal
  PulseServer server;
  if (!server.Running()) {
    PrintFailed("sound_e2e", server.Problem());
    return 1;
  }
  const TestDrive drive("bench-sound");
  const fs::path log = drive.Root() / "player.log";

  std::this_thread::sleep_for(seconds(1));
  ServerBaseline baseline;
  CpuMeter alone({server.Pid()});
  alone.Start();
  std::this_thread::sleep_for(kIdleWindow);
  alone.Stop();
  baseline.alone_percent = alone.PercentOfACore(0);
  std::printf("server_alone_cpu_percent_of_a_core: %.2f\n", baseline.alone_percent);

  MonitorRecorder recorder;
  std::string problem;
  if (!recorder.Start(problem)) {
    PrintFailed("sound_e2e", problem);
    return 1;
  }
  CpuMeter recording({server.Pid()});
  recording.Start();
  std::this_thread::sleep_for(kIdleWindow);
  recording.Stop();
  baseline.recorder_percent = recording.PercentOfACore(0);
  std::printf("server_with_recorder_only_cpu_percent_of_a_core: %.2f\n", baseline.recorder_percent);

  const Floor floor = PulseFloor(recorder, log, problem);
  if (floor.to_sample_ms.empty()) {
    PrintFailed("pulse_write_to_recording", problem);
  } else {
    PrintSpread("pulse_write_to_recorded_sample_ms", floor.to_sample_ms);
    PrintSpread("pulse_write_to_recorded_chunk_ms", floor.to_chunk_ms);
  }

  const QuendrelFigures quendrel = RunQuendrel(server, recorder, drive.Root());
  PrintQuendrel(quendrel, baseline);

  setenv("AUDIODRIVER", "pulseaudio", 1);      // SoX's choice of output
  setenv("SDL_AUDIODRIVER", "pulseaudio", 1);  // ffplay's
  RunPeers(drive.Root() / "PEER.VOC", kLongTone, server.Pid(), recorder, log, baseline);
  RunPeers(drive.Root() / "WHOLE.VOC", kWholeFile, server.Pid(), recorder, log, baseline);
  return quendrel.problem.empty() ? 0 : 1;
}
