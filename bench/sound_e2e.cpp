// The sound as a user meets it. The real binary runs in an 80x25 pseudo-terminal and plays through
// SDL's pulseaudio backend into the null sink of a PulseAudio server of our own, whose monitor is
// recorded with each chunk's arrival time. Figures:
// - Enter, and "Playing" on screen, to the tone's first sample at the sink; the last sample to
//   "Not Playing" on screen; and what the server and the recording add by themselves (pacat);
// - the idle program (scroller moving, device open) against the server alone, in CPU;
// - ten 3-second plays by the program, by `quendrel FILE` (its command-line player, through its
//   default card and through the clean and sb16 ones), `play` (SoX), `aplay` and `ffplay` on
//   the same sink and file: CPU of the player and of the server, peak memory; gaps in the
//   program's plays;
// - the command-line players alone (also with --player, which runs this part only): a 30 s
//   file of 8-bit PCM, of 4-bit ADPCM and of 16-bit PCM (CPU of player and server); a 200 MB
//   file (start to its first sample at the sink, peak memory); three files in one run, of one
//   format and of three (the silence added at the joins); Space and Enter to silence at the sink
//   (also with --keys, which runs this alone); and converting the 200 MB file to WAV beside
//   ffmpeg and sox.
// "At the sink" is when the null sink takes the sample. It takes samples as soon as they come, up
// to its latency (about 10 ms here) ahead of where a sound card would be: with a card, first
// samples come that much later, and last samples are heard that much closer to "Not Playing".
#include <cstdio>
#include <cstring>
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

// The command-line players' own figures.
namespace player_figures {

constexpr uint8_t kPlayerTimeConstant = 211;  // 22,222 Hz, as game sound effects often are
constexpr double kPlayerRate = 1e6 / (256 - kPlayerTimeConstant);
constexpr uint64_t kBigFileBytes = uint64_t{200} << 20;
constexpr double kJoinedToneS = 3;
constexpr auto kBigFilePlay = seconds(3);

Bytes SquareU8(double seconds, double rate) {
  Bytes samples(static_cast<std::size_t>(seconds * rate));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = (i / (2 * kHalfPeriod)) % 2 ? 28 : 228;
  }
  return samples;
}

// 30 s of the square tone at 22,222 Hz in each of the three kinds of data a game has.
std::vector<std::pair<std::string, Bytes>> ThirtySecondFiles() {
  const Bytes square = SquareU8(kWholeFileS, kPlayerRate);
  Bytes pcm16;
  for (std::size_t i = 0; i < static_cast<std::size_t>(kWholeFileS * 22050); ++i) {
    PutLe(pcm16, static_cast<uint16_t>((i / (2 * kHalfPeriod)) % 2 ? -25600 : 25600), 2);
  }
  return {
      {"8_bit", VocFile({SoundBlock(kPlayerTimeConstant, 0, square), EndBlock()}, 0x010A)},
      {"adpcm4",
       VocFile({SoundBlock(kPlayerTimeConstant, 1, EncodeAdpcm(1, square)), EndBlock()}, 0x010A)},
      {"16_bit", VocFile({NewSoundBlock(22050, 16, 1, 4, pcm16), EndBlock()})},
  };
}

// A file of `bytes`: the tone for 3 s, then 8-bit blocks whose bodies are holes on disk (a
// level of -1 when played: loud, so that it keeps the tone's "heard" going).
void WriteBigFile(const fs::path& path, uint64_t bytes) {
  const Bytes start = VocFile({SoundBlock(kPlayerTimeConstant, 0, SquareU8(3, kPlayerRate))});
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(start.data()),
            static_cast<std::streamsize>(start.size()));
  while (static_cast<uint64_t>(out.tellp()) + 32 < bytes) {
    const auto body = static_cast<uint32_t>(std::min<uint64_t>(0xFFFFFF, bytes - out.tellp() - 5));
    Bytes head{2};
    PutLe(head, body, 3);
    out.write(reinterpret_cast<const char*>(head.data()), 4);
    out.seekp(body, std::ios::cur);
  }
  out.put(0);
}

using Players = std::vector<std::pair<std::string, std::vector<std::string>>>;

Players PlayersOf(const std::vector<std::string>& files) {
  Players players = {{"quendrel_cli", {QUENDREL_BINARY}},
                     {"sox_play", {"play", "-q"}},
                     {"aplay", {"aplay", "-q", "-D", "pulse"}},
                     {"ffplay", {"ffplay", "-nodisp", "-autoexit", "-loglevel", "error"}}};
  for (auto& [name, argv] : players) argv.insert(argv.end(), files.begin(), files.end());
  return players;
}

// Start to the first sample at the sink and peak memory, on a 200 MB file, for a few seconds
// of its play.
void BigFile(const fs::path& dir, MonitorRecorder& recorder, const fs::path& log) {
  const fs::path big = dir / "BIG.VOC";
  WriteBigFile(big, kBigFileBytes);
  for (const auto& [name, argv] : PlayersOf({big.string()})) {
    const auto start = Steady::now();
    const pid_t pid = bench_usage::SpawnLogged(argv, log);
    if (pid == 0) {
      PrintFailed(name + "_200_mb", argv[0] + " is not installed");
      continue;
    }
    long peak_kb = 0;
    std::optional<double> first_ms;
    while (Steady::now() - start < kBigFilePlay && waitpid(pid, nullptr, WNOHANG) == 0) {
      peak_kb = std::max(peak_kb, bench_usage::PeakKilobytesOf(pid));
      if (!first_ms) {
        const Excerpt heard = recorder.Since(start);
        if (const auto tone = FindTone(heard))
          first_ms = MsBetween(start, heard.ArrivalOf(tone->first));
      }
      std::this_thread::sleep_for(milliseconds(5));
    }
    const bool ran = kill(pid, SIGTERM) == 0;
    waitpid(pid, nullptr, 0);
    // What the server still held of it plays out before the next player starts.
    std::this_thread::sleep_for(kSettle + milliseconds(300));
    if (!ran || !first_ms) {
      PrintFailed(name + "_200_mb", ran ? "the sink heard nothing" : "it ended: " + LastLine(log));
      continue;
    }
    std::printf("%s_200_mb_start_to_first_sample_ms: %.1f\n", name.c_str(), *first_ms);
    std::printf("%s_200_mb_peak_memory_kb: %ld\n", name.c_str(), peak_kb);
  }
  fs::remove(big);
}

// One run of `files` by each player.
void JoinedRun(const std::string& run_name, const std::vector<std::string>& files,
               MonitorRecorder& recorder, const fs::path& log) {
  for (const auto& [player, argv] : PlayersOf(files)) {
    const std::string name = player + "_" + run_name;
    const auto start = Steady::now();
    const bench_usage::ChildRun run = bench_usage::RunMeasured(argv, log);
    std::this_thread::sleep_for(kSettle);
    if (!run.started || run.exit_code != 0) {
      PrintFailed(name, run.started ? "exit " + std::to_string(run.exit_code) + ": " + LastLine(log)
                                    : argv[0] + " is not installed");
      continue;
    }
    const Excerpt heard = recorder.Since(start);
    const std::optional<Tone> tone = FindTone(heard);
    if (!tone || tone->Seconds() < 2.5 * kJoinedToneS) {
      PrintFailed(name, "the sink did not hear the three files (" +
                            std::to_string(tone ? tone->Seconds() : 0) +
                            " s of tone); it may play one file a run");
      continue;
    }
    std::printf("%s_wall_s: %.2f\n", name.c_str(), run.wall_s);
    std::printf("%s_silence_added_ms: %.1f\n", name.c_str(),
                1000 * (tone->Seconds() - 3 * kJoinedToneS));
    std::printf("%s_gaps: %d\n", name.c_str(), CountGaps(heard, *tone));
  }
}

// A 3 s square tone of 16-bit stereo at `rate`, both channels loud.
Bytes StereoSquare16(double rate) {
  Bytes frames;
  for (std::size_t i = 0; i < static_cast<std::size_t>(kJoinedToneS * rate); ++i) {
    const auto level = static_cast<uint16_t>((i / (2 * kHalfPeriod)) % 2 ? -25600 : 25600);
    PutLe(frames, level, 2);
    PutLe(frames, level, 2);
  }
  return frames;
}

// Three files of a 3 s tone in one run, of one format ("3_files": 8-bit mono at 22,222 Hz),
// and of three ("3_mixed_files": 8-bit mono at 8 kHz and 22,222 Hz, 16-bit stereo at
// 44.1 kHz): the silence the player adds at the joins, from the first sample of the first to
// the last of the third, and the gaps inside.
std::vector<std::pair<std::string, std::vector<Bytes>>> JoinedRuns() {
  const Bytes same =
      VocFile({SoundBlock(kPlayerTimeConstant, 0, SquareU8(kJoinedToneS, kPlayerRate)), EndBlock()},
              0x010A);
  return {
      {"3_files", {same, same, same}},
      {"3_mixed_files",
       {VocFile({NewSoundBlock(8000, 8, 1, 0, SquareU8(kJoinedToneS, 8000)), EndBlock()}), same,
        VocFile({NewSoundBlock(44100, 16, 2, 4, StereoSquare16(44100)), EndBlock()})}},
  };
}

void JoinedFiles(const fs::path& dir, MonitorRecorder& recorder, const fs::path& log) {
  for (const auto& [run_name, contents] : JoinedRuns()) {
    std::vector<std::string> files;
    for (std::size_t i = 0; i < contents.size(); ++i) {
      files.push_back((dir / ("JOINED" + std::to_string(i + 1) + ".VOC")).string());
      WriteFile(files.back(), contents[i]);
    }
    JoinedRun(run_name, files, recorder, log);
  }
}

constexpr int kKeyTrials = 10;
constexpr double kKeyToneS = 5;
constexpr milliseconds kKeyLookBack{100};

// How long after Space (pause) and Enter (next: the file was the only one, so the play ends)
// the sink hears the tone stop: `quendrel FILE` in a pseudo-terminal, the key pressed at no
// fixed moment once the tone is heard, the answer the arrival of the tone's last loud sample
// after it. A sound card hears it the null sink's latency (about 10 ms) later.
void KeyAnswers(const fs::path& dir, MonitorRecorder& recorder) {
  const fs::path file = dir / "KEYS.VOC";
  WriteFile(file, VocFile({SoundBlock(kPlayerTimeConstant, 0, SquareU8(kKeyToneS, kPlayerRate)),
                           EndBlock()},
                          0x010A));
  std::mt19937 random(2024);
  for (const auto& [key, name] : {std::pair{' ', "space_pause"}, std::pair{'\r', "enter_next"}}) {
    std::vector<double> answers;
    std::string problem;
    for (int trial = 0; trial < kKeyTrials && problem.empty(); ++trial) {
      PtyOptions options;
      options.environment = {"SDL_AUDIODRIVER=pulseaudio"};
      const auto start = Steady::now();
      auto pty = PtyTerminal::Start(QUENDREL_BINARY, {file.string()}, options);
      if (!pty) {
        problem = "no pseudo-terminal for " QUENDREL_BINARY;
        break;
      }
      while (!FindTone(recorder.Since(start)) && Steady::now() - start < seconds(3)) {
        KeepReading(*pty, milliseconds(10));
      }
      KeepReading(*pty, milliseconds(std::uniform_int_distribution<>(300, 900)(random)));
      const auto pressed = Steady::now();
      pty->Type(std::string(1, key));
      KeepReading(*pty, milliseconds(400) + kSettle);
      // From a little before the key: an output that silences the sink at once (a cork, a
      // flush) may have sent its last loud sample to the recorder before the key was read. Its
      // answer is then 0.
      const Excerpt heard = recorder.Since(pressed - kKeyLookBack);
      const std::optional<Tone> tone = FindTone(heard);
      if (!tone || tone->last + 1 >= heard.End()) {
        problem = tone ? "the tone went on" : "the sink heard nothing";
        break;
      }
      answers.push_back(std::max(0.0, MsBetween(pressed, heard.ArrivalOf(tone->last))));
      pty->SendSignal(SIGTERM);
      pty->WaitForEnd();
      std::this_thread::sleep_for(kSettle);
    }
    if (!problem.empty()) {
      PrintFailed(std::string("quendrel_cli_") + name, problem);
      continue;
    }
    PrintSpread(std::string("quendrel_cli_") + name + "_to_silence_at_the_sink_ms", answers);
  }
  fs::remove(file);
}

// Converting the 200 MB file to WAV, each converter in turn on the same file.
void Conversion(const fs::path& dir, const fs::path& log) {
  const fs::path big = dir / "BIG.VOC";
  WriteBigFile(big, kBigFileBytes);
  const std::string out = (dir / "OUT.wav").string();
  const std::vector<std::pair<std::string, std::vector<std::string>>> converters = {
      {"quendrel_cli", {QUENDREL_BINARY, "--audio", "wav:" + out, big.string()}},
      {"ffmpeg", {"ffmpeg", "-y", "-loglevel", "error", "-i", big.string(), out}},
      {"sox", {"sox", "-q", big.string(), out}},
  };
  std::vector<std::pair<std::string, double>> times;
  for (const auto& [name, argv] : converters) {
    const bench_usage::ChildRun run = bench_usage::RunMeasured(argv, log);
    if (!run.started || run.exit_code != 0) {
      PrintFailed(name + "_convert_200_mb",
                  run.started ? "exit " + std::to_string(run.exit_code) + ": " + LastLine(log)
                              : argv[0] + " is not installed");
      continue;
    }
    std::printf("%s_convert_200_mb_wall_s: %.2f\n", name.c_str(), run.wall_s);
    std::printf("%s_convert_200_mb_cpu_s: %.2f\n", name.c_str(), run.cpu_s);
    times.emplace_back(name, run.wall_s);
    fs::remove(out);
  }
  for (const auto& [name, wall_s] : times) {
    if (name != "quendrel_cli" && !times.empty() && times.front().first == "quendrel_cli") {
      std::printf("quendrel_cli_convert_200_mb_time_ratio_to_%s: %.2f\n", name.c_str(),
                  times.front().second / wall_s);
    }
  }
  fs::remove(big);
}

}  // namespace player_figures

// The command-line players on the 30 s files, the 200 MB file, three files in a run, and a
// conversion.
void RunPlayerFigures(const fs::path& dir, pid_t server, MonitorRecorder& recorder,
                      const fs::path& log, const ServerBaseline& baseline) {
  for (const auto& [kind, bytes] : player_figures::ThirtySecondFiles()) {
    const fs::path path = dir / ("WHOLE_" + kind + ".VOC");
    WriteFile(path, bytes);
    const std::string suffix = "_30_s_" + kind;
    for (const auto& [name, argv] : player_figures::PlayersOf({path.string()})) {
      PrintCost(name + suffix, RunPeer(argv, 1, kWholeFileS, server, recorder, log), baseline);
    }
    fs::remove(path);
  }
  player_figures::BigFile(dir, recorder, log);
  player_figures::JoinedFiles(dir, recorder, log);
  player_figures::KeyAnswers(dir, recorder);
  player_figures::Conversion(dir, log);
}

int main(int argc, char** argv) {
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
  std::printf("recorder_latency_ms: %d\n", MonitorRecorder::LatencyMs());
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

  setenv("AUDIODRIVER", "pulseaudio", 1);      // SoX's choice of output
  setenv("SDL_AUDIODRIVER", "pulseaudio", 1);  // ffplay's and the command-line player's
  if (argc > 1 && std::strcmp(argv[1], "--keys") == 0) {
    player_figures::KeyAnswers(drive.Root(), recorder);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--player") == 0) {
    RunPlayerFigures(drive.Root(), server.Pid(), recorder, log, baseline);
    return 0;
  }

  const Floor floor = PulseFloor(recorder, log, problem);
  if (floor.to_sample_ms.empty()) {
    PrintFailed("pulse_write_to_recording", problem);
  } else {
    PrintSpread("pulse_write_to_recorded_sample_ms", floor.to_sample_ms);
    PrintSpread("pulse_write_to_recorded_chunk_ms", floor.to_chunk_ms);
  }

  const QuendrelFigures quendrel = RunQuendrel(server, recorder, drive.Root());
  PrintQuendrel(quendrel, baseline);

  RunPeers(drive.Root() / "PEER.VOC", kLongTone, server.Pid(), recorder, log, baseline);
  RunPlayerFigures(drive.Root(), server.Pid(), recorder, log, baseline);
  return quendrel.problem.empty() ? 0 : 1;
}
