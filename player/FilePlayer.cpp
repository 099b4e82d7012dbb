#include "player/FilePlayer.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>

#include "platform/host/Clock.h"
#include "platform/host/LinePort.h"
#include "platform/host/Signals.h"
#include "platform/host/VisibleText.h"
#include "platform/host/audio/AudioOutput.h"
#include "platform/host/audio/AudioVolume.h"
#include "platform/host/audio/AudioWavFile.h"
#include "platform/host/files/HostFiles.h"
#include "player/PlayFeed.h"
#include "player/ProgressLine.h"
#include "player/VoiceFiles.h"

namespace {

constexpr int kSomeFileFailed = 1;
constexpr uint64_t kRedrawMicros = 100'000;
// With no line to redraw, the play's end, a key or a low window wakes the loop; this only
// bounds the wait.
constexpr uint64_t kUndrawnWaitMicros = 1'000'000;
// A stream's bytes are looked for this often while it plays: nothing wakes the loop for them.
constexpr uint64_t kStreamWaitMicros = 20'000;
// A stream's play starts once this much of its blocks has come (or all of them), so that the
// format of its first sound is known.
constexpr std::size_t kFirstWindowBytes = 64 << 10;
// A conversion renders this many frames at a time, and looks at the keys and signals every
// so many of them.
constexpr std::size_t kConversionFrames = 4096;
constexpr int kConversionRendersBetweenLooks = 64;

void Report(LinePort& terminal, const std::string& file, const std::string& reason) {
  terminal.ClearLine();
  // A reason may hold a path that came from the command line.
  std::fprintf(stderr, "quendrel: %s: %s\n", VisibleText(file).c_str(),
               VisibleText(reason).c_str());
}

enum class PlayEnd { Heard, Skipped, Signalled };

// What is known of a file of the run once it is open.
struct FileFacts {
  VocListing listing;  // a seekable file's, for its damage
  VocTime total;
};

// The run's one play loop: the terminal, the output and what feeds it.
struct Session {
  Session(const std::vector<std::string>& files, const PlayChoice& choice, LinePort& terminal,
          RealClock& clock, const AudioOutputOpener& open_output)
      : files(files),
        choice(choice),
        terminal(terminal),
        clock(clock),
        open_output(open_output),
        shows_line(terminal.ShowsLine() && !choice.quiet),
        facts(files.size()) {}

  const std::vector<std::string>& files;
  const PlayChoice& choice;
  LinePort& terminal;
  RealClock& clock;
  const AudioOutputOpener& open_output;
  const bool shows_line;
  std::vector<FileFacts> facts;
  std::size_t next_index = 0;  // of the next file to open
  int status = 0;
  std::unique_ptr<AudioOutput> output;
  std::unique_ptr<PlayFeed> feed;
  PlayProgress progress;
  std::size_t shown_number = 0;
  unsigned breaks_seen = 0;
  uint64_t drawn_at_micros = 0;
  int end_signal = 0;
  bool no_sound = false;  // the output cannot be opened: nothing more can play

  void Fail(std::size_t number, const std::string& reason) {
    Report(terminal, files[number - 1], reason);
    status = kSomeFileFailed;
  }

  // Looks at the keys and signals while a stream is waited for: only a signal ends the wait.
  bool KeepWaiting() {
    std::vector<HostEvent> events;
    terminal.WaitForEvents(0, events);
    for (const HostEvent& event : events) {
      if (event.type == HostEvent::Type::Break || event.type == HostEvent::Type::Terminate) {
        end_signal = event.signal;
        return false;
      }
    }
    return true;
  }

  // Reads the start of the file's blocks, where its first sound (the play's format) is: a
  // stream is waited for until enough of it has come, or its end.
  bool FillFirstWindow(VoiceInput& input, std::string& reason) {
    VocPlayer probe;
    StartVocPlayer(probe, {});
    if (!input.Fill(probe, 0, reason)) return false;
    while (!input.Seekable() && !input.Ended() && input.WindowEnd() < kFirstWindowBytes) {
      if (!KeepWaiting()) return false;
      if (!input.Fill(probe, kRedrawMicros, reason)) return false;
    }
    return true;
  }

  // The next file of the run that opens, with its window filled; none at the end of the run.
  std::unique_ptr<VoiceInput> OpenNext(std::size_t& number) {
    while (next_index < files.size() && end_signal == 0) {
      number = ++next_index;
      std::string reason;
      auto input = VoiceInput::Open(
          files[number - 1], [this] { return KeepWaiting(); }, reason);
      if (input && FillFirstWindow(*input, reason)) {
        FileFacts& fact = facts[number - 1];
        if (input->Seekable()) fact.listing = input->List();
        fact.total.known = false;
        if (shows_line && input->Seekable()) fact.total = input->Time();
        return input;
      }
      if (end_signal == 0) Fail(number, reason);
    }
    return nullptr;
  }

  // The output's format for a stream that starts with `input`: the highest rate and the most
  // channels among it and the regular files still to come, so that none of them loses rate or
  // channels when it joins. Standard input is known only when it is reached, and joins
  // resampled; a file that cannot be probed tells why in its turn.
  AudioFormat StreamFormat(VoiceInput& input) {
    VocPlayer probe;
    StartVocPlayer(probe, {});
    input.SetWindowOf(probe);
    VocFormat widest = VocPlayFormat(probe);
    for (std::size_t later = next_index; later < files.size(); ++later) {
      const std::optional<VocFormat> format = ProbeVocPlayFormat(files[later]);
      if (!format) continue;
      widest.rate_hz = std::max(widest.rate_hz, format->rate_hz);
      widest.channels = std::max(widest.channels, format->channels);
    }
    return output->FormatFor({CardPlayRate(choice.card, widest.rate_hz), widest.channels});
  }

  bool OpenOutput() {
    if (output) return true;
    std::string reason;
    output = open_output(reason);
    if (!output) {
      terminal.ClearLine();
      std::fprintf(stderr, "quendrel: no sound: %s\n", VisibleText(reason).c_str());
      no_sound = true;
      status = kSomeFileFailed;
      return false;
    }
    feed = std::make_unique<PlayFeed>(terminal, choice.card);
    return true;
  }

  // Opens the file after the one that plays and joins it on, in the stream's format whatever
  // its own: the device is not opened again, which would leave a gap.
  void QueueNext() {
    if (feed->HasQueued() || next_index >= files.size()) return;
    std::size_t number = 0;
    if (std::unique_ptr<VoiceInput> input = OpenNext(number)) {
      feed->Queue(std::move(input), number);
    }
  }

  void ReportFinished() {
    for (const FinishedFile& file : feed->TakeFinished()) {
      const std::string& damage = facts[file.number - 1].listing.damage;
      if (!file.problem.empty()) {
        Fail(file.number, file.problem);
      } else if (!damage.empty()) {
        Fail(file.number, "damaged: " + damage);
      }
    }
    const std::string problem = output->TakeProblem();
    if (!problem.empty()) Fail(std::max<std::size_t>(progress.number, 1), problem);
  }

  void ShowProgress() {
    if (!shows_line) return;
    const PlaySnapshot snapshot = feed->Snapshot();
    if (snapshot.number == 0) return;
    const AudioFormat format = feed->Format();
    if (snapshot.number != shown_number) {
      shown_number = snapshot.number;
      breaks_seen = 0;
      progress.name = VisibleText(files[snapshot.number - 1]);
      progress.number = snapshot.number;
      progress.total = facts[snapshot.number - 1].total;
    }
    if (snapshot.breaks != breaks_seen && progress.total.known) {
      // The break shortened the play: what is left is known again.
      breaks_seen = snapshot.breaks;
      progress.total = feed->TimeLeft(snapshot.break_player, snapshot.number);
      progress.total.seconds += static_cast<double>(snapshot.break_frames) / format.rate_hz +
                                snapshot.break_waiting_seconds;
    }
    progress.played_seconds = static_cast<double>(snapshot.frames) / format.rate_hz;
    progress.player = snapshot.player;
    progress.paused = feed->Paused();
    terminal.ShowLine(ProgressText(progress, terminal.Columns()));
    drawn_at_micros = clock.NowMicros();
  }

  // Space pauses, Enter or N skips, B breaks.
  std::optional<PlayEnd> HandleKey(const PcKey& key) {
    switch (key.character) {  // 0 for the extended keys, which do nothing here
      case ' ': {
        const bool paused = !feed->Paused();
        feed->SetPaused(paused, output->Pause(paused));
        break;
      }
      case '\r':
      case 'n':
      case 'N':
        return PlayEnd::Skipped;
      case 'b':
      case 'B':
        feed->AskBreak();
        break;
      default:
        break;
    }
    return std::nullopt;
  }

  std::optional<PlayEnd> HandleEvents(const std::vector<HostEvent>& events) {
    for (const HostEvent& event : events) {
      if (event.type == HostEvent::Type::Break || event.type == HostEvent::Type::Terminate) {
        end_signal = event.signal;
        return PlayEnd::Signalled;
      }
      if (event.type == HostEvent::Type::Key) {
        if (auto end = HandleKey(event.key)) return end;
        ShowProgress();  // a pause shows at once
      }
    }
    return std::nullopt;
  }

  uint64_t WaitMicros() {
    if (feed->ReadsStream()) return kStreamWaitMicros;
    return shows_line ? kRedrawMicros : kUndrawnWaitMicros;
  }

  // The next file is heard at once, not after what the output had queued of this one; false
  // when none follows.
  bool SkipFile() {
    bool more = false;
    output->Flush([&] { more = feed->SkipFile(); });
    return more;
  }

  // Plays from `input` on, with the files that join it, until the output has played them all,
  // the last is skipped, or a signal comes.
  void PlayStream(std::unique_ptr<VoiceInput> input, std::size_t number) {
    const AudioFormat format = StreamFormat(*input);
    feed->Start(std::move(input), number, format, false);
    progress.number = number;
    output->Play(*feed, format);
    std::vector<HostEvent> events;
    while (!feed->Heard() && end_signal == 0) {
      QueueNext();
      feed->ExpectMore(next_index < files.size());
      if (clock.NowMicros() - drawn_at_micros >= kRedrawMicros) ShowProgress();
      events.clear();
      terminal.WaitForEvents(WaitMicros(), events);
      const std::optional<PlayEnd> end = HandleEvents(events);
      if (end == PlayEnd::Signalled) break;
      if (end == PlayEnd::Skipped && !SkipFile()) break;
      feed->Refill(0);
      ReportFinished();
    }
    feed->ExpectMore(false);
    output->Stop();
    if (end_signal != 0) return;
    feed->SkipFile();  // whatever was left unplayed by a skip is over
    ReportFinished();
    terminal.ClearLine();
    shown_number = 0;
  }

  void PlayAll() {
    while (end_signal == 0) {
      std::size_t number = 0;
      std::unique_ptr<VoiceInput> input = OpenNext(number);
      if (!input || !OpenOutput()) return;
      PlayStream(std::move(input), number);
    }
  }
};

// A conversion: each file rendered as fast as it can be into a WAV file of its own.
struct Conversion {
  Session& session;
  std::vector<std::string> paths;

  // Enter or N skips the rest of the file, B breaks; a signal ends everything.
  std::optional<PlayEnd> LookAtEvents(VocStream& stream) {
    std::vector<HostEvent> events;
    session.terminal.WaitForEvents(0, events);
    for (const HostEvent& event : events) {
      if (event.type == HostEvent::Type::Break || event.type == HostEvent::Type::Terminate) {
        session.end_signal = event.signal;
        return PlayEnd::Signalled;
      }
      if (event.type != HostEvent::Type::Key) continue;
      const char key = static_cast<char>(event.key.character);
      if (key == '\r' || key == 'n' || key == 'N') return PlayEnd::Skipped;
      if (key == 'b' || key == 'B') BreakVocStream(stream);
    }
    return std::nullopt;
  }

  void ShowProgress(const VocStream& stream, uint64_t frames, AudioFormat format) {
    if (!session.shows_line) return;
    const uint64_t now = session.clock.NowMicros();
    if (now - session.drawn_at_micros < kRedrawMicros) return;
    session.progress.played_seconds = static_cast<double>(frames) / format.rate_hz;
    session.progress.player = stream.player;
    session.terminal.ShowLine(ProgressText(session.progress, session.terminal.Columns()));
    session.drawn_at_micros = now;
  }

  // Renders `input` into `wav`; returns a problem met, or "".
  std::string Render(VoiceInput& input, AudioFormat format, WavFile& wav) {
    VocStream stream;
    StartVocStream(stream, {}, {format.rate_hz, format.channels}, session.choice.card);
    input.SetWindowOf(stream.player);
    PlayEndlessVocRepeatsOnce(stream.player);  // a file cannot wait for B
    std::vector<int16_t> samples(kConversionFrames * format.channels);
    const int volume = session.choice.audio.volume_percent;
    uint64_t frames = 0;
    for (int renders = 0;; ++renders) {
      const std::size_t got = RenderVocStream(stream, samples, nullptr, nullptr);
      const auto sound = std::span(samples).first(got * format.channels);
      ApplyVolume(sound, volume);
      wav.Append(sound);
      frames += got;
      bool starved = false;
      if (got < kConversionFrames) {
        if (!stream.chunk.needs_data) return "";
        std::string error;
        const std::size_t before = input.WindowEnd();
        if (!input.Fill(stream.player, kRedrawMicros, error)) return error;
        starved = input.WindowEnd() == before && !input.Ended();
      }
      if (starved || renders % kConversionRendersBetweenLooks == 0) {
        ShowProgress(stream, frames, format);
        if (LookAtEvents(stream)) return "";
      }
    }
  }

  void ConvertOne(std::unique_ptr<VoiceInput> input, std::size_t number) {
    VocPlayer probe;
    StartVocPlayer(probe, {});
    input->SetWindowOf(probe);
    const VocFormat first = VocPlayFormat(probe);
    const AudioFormat format =
        ClampedOutputFormat({CardPlayRate(session.choice.card, first.rate_hz), first.channels});
    session.progress.name = VisibleText(session.files[number - 1]);
    session.progress.number = number;
    session.progress.total = session.facts[number - 1].total;
    WavFile wav;
    std::string error;
    if (!CanWriteWavAt(paths[number - 1], error) || !wav.Open(paths[number - 1], format, error)) {
      session.Fail(number, error);
      return;
    }
    std::string problem = Render(*input, format, wav);
    const std::string closed = wav.Close();
    if (problem.empty()) problem = closed;
    session.terminal.ClearLine();
    const std::string& damage = session.facts[number - 1].listing.damage;
    if (!problem.empty()) {
      session.Fail(number, problem);
    } else if (!damage.empty() && session.end_signal == 0) {
      session.Fail(number, "damaged: " + damage);
    }
  }

  void ConvertAll() {
    while (session.end_signal == 0) {
      std::size_t number = 0;
      std::unique_ptr<VoiceInput> input = session.OpenNext(number);
      if (!input) return;
      ConvertOne(std::move(input), number);
    }
  }
};

// Gives the terminal back before anything that may wait on the audio system, then ends the
// process as the signal would have; returns only for a signal that does not end it.
int EndBySignalNow(Session& session) {
  session.terminal.Restore();
  session.output.reset();
  std::fflush(nullptr);
  EndBySignal(session.end_signal);
  return 128 + session.end_signal;
}

bool IsDirectory(const std::string& path) {
  HostEntry entry;
  return StatHostPath(path, entry) == HostError::None && entry.is_directory;
}

// The name a conversion gives the WAV of `file`: its name without directory or extension.
std::string SourceStem(const std::string& file) {
  if (file == "-") return "stdin";
  std::string name =
      file.substr(file.find_last_of('/') == std::string::npos ? 0 : file.find_last_of('/') + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name.empty() ? "voice" : name;
}

}  // namespace

std::vector<std::string> WavPathsFor(const std::vector<std::string>& files,
                                     const std::string& target, bool target_is_directory) {
  const bool into_directory = target_is_directory || target.ends_with('/');
  if (!into_directory && files.size() == 1) return {target};
  std::string before, after = ".wav";
  if (into_directory) {
    before = target.ends_with('/') ? target : target + "/";
  } else {
    const std::size_t slash = target.rfind('/');
    const std::size_t dot = target.rfind('.');
    const bool has_extension =
        dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash + 1);
    before = target.substr(0, has_extension ? dot : target.size()) + "-";
    if (has_extension) after = target.substr(dot);
  }
  std::vector<std::string> paths;
  std::set<std::string> taken;
  for (const std::string& file : files) {
    const std::string stem = before + SourceStem(file);
    std::string path = stem + after;
    for (int number = 2; taken.contains(path); ++number) {
      path = stem + "-" + std::to_string(number) + after;
    }
    taken.insert(path);
    paths.push_back(path);
  }
  return paths;
}

int PlayVoiceFiles(const std::vector<std::string>& files, const PlayChoice& choice,
                   LinePort& terminal, RealClock& clock) {
  return PlayVoiceFiles(files, choice, terminal, clock, [&](std::string& error) {
    return OpenAudioOutput(choice.audio, clock, error);
  });
}

int PlayVoiceFiles(const std::vector<std::string>& files, const PlayChoice& choice,
                   LinePort& terminal, RealClock& clock, const AudioOutputOpener& open_output) {
  Session session(files, choice, terminal, clock, open_output);
  session.progress.count = files.size();
  const std::string& output = choice.audio.output;
  if (output.starts_with("wav:")) {
    const std::string target = output.substr(4);
    const bool into_directory = IsDirectory(target) || target.ends_with('/');
    std::string error;
    // Names are made beside a target that is a file, never beside a device ("/dev/null-A.wav").
    if (!into_directory && files.size() > 1 && !CanWriteWavAt(target, error)) {
      std::fprintf(stderr, "quendrel: %s\n", VisibleText(error).c_str());
      terminal.Restore();
      return kSomeFileFailed;
    }
    Conversion conversion{session, WavPathsFor(files, target, into_directory)};
    conversion.ConvertAll();
  } else {
    session.PlayAll();
  }
  if (session.end_signal != 0) return EndBySignalNow(session);
  terminal.Restore();
  return session.status;
}

int ListVoiceFiles(const std::vector<std::string>& files) {
  int status = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string name = VisibleText(files[i]);
    std::string reason;
    std::unique_ptr<VoiceInput> input = VoiceInput::Open(files[i], {}, reason);
    std::optional<std::vector<uint8_t>> whole;
    if (input && !input->Seekable()) {
      whole = input->ReadWhole(kLargestListedStream, {}, reason);
      if (!whole) input.reset();
    }
    if (!input) {
      std::fprintf(stderr, "quendrel: %s: %s\n", name.c_str(), reason.c_str());
      status = kSomeFileFailed;
      continue;
    }
    const VocHeader& header = input->Header();
    const VocListing listing = whole ? ListVocBlocks(*whole, header) : input->List();
    const VocTime time =
        whole ? VocDataTime(std::span(*whole).subspan(header.first_block)) : input->Time();
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f s", time.seconds);
    const std::string total =
        time.endless ? "endless (a repeat without end)" : std::string(seconds);
    const std::size_t size = whole ? whole->size() : input->FileSize();
    if (i > 0) std::fputs("\n", stdout);
    std::fputs(FormatVocListing(name, size, header, listing, total).c_str(), stdout);
    if (!listing.damage.empty()) {
      std::fflush(stdout);
      std::fprintf(stderr, "quendrel: %s: damaged: %s\n", name.c_str(), listing.damage.c_str());
      status = kSomeFileFailed;
    }
  }
  return status;
}
