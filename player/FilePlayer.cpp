#include "player/FilePlayer.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "platform/host/Clock.h"
#include "platform/host/LinePort.h"
#include "platform/host/Signals.h"
#include "platform/host/audio/AudioOutput.h"
#include "player/PlayFeed.h"
#include "player/ProgressLine.h"
#include "player/VoiceFiles.h"

namespace {

constexpr int kSomeFileFailed = 1;
constexpr uint64_t kRedrawMicros = 100'000;
// With no line to redraw, the play's end or a key wakes the loop; this only bounds the wait.
constexpr uint64_t kUndrawnWaitMicros = 1'000'000;
// A conversion runs on a clock of its own that jumps ahead by this much at a time, so that the
// file is written as fast as it can be, with the keys and signals looked at in between.
constexpr uint64_t kConversionStepMicros = 1'000'000;

void Report(LinePort& terminal, const std::string& file, const std::string& reason) {
  terminal.ClearLine();
  std::fprintf(stderr, "quendrel: %s: %s\n", file.c_str(), reason.c_str());
}

enum class PlayEnd { Heard, Skipped, Signalled };

// The files' one play loop: the terminal, the output and what feeds it, and the clock the
// output runs on (a virtual one for a conversion).
struct Session {
  Session(LinePort& terminal, RealClock& real_clock) : terminal(terminal), real_clock(real_clock) {}

  LinePort& terminal;
  RealClock& real_clock;
  VirtualClock* conversion_clock = nullptr;
  CardModel card = CardModel::Clean;
  std::unique_ptr<AudioOutput> output;
  std::unique_ptr<PlayFeed> feed;
  AudioFormat format;
  PlayProgress progress;
  unsigned breaks_seen = 0;
  uint64_t drawn_at_micros = 0;
  int end_signal = 0;
  bool no_sound = false;  // the output cannot be opened: nothing more can play

  void ShowProgress() {
    if (!terminal.ShowsLine()) return;
    const PlaySnapshot snapshot = feed->Snapshot();
    if (snapshot.breaks != breaks_seen) {
      // The break shortened the play: what is left is known again.
      breaks_seen = snapshot.breaks;
      progress.total = VocTimeLeft(snapshot.break_player);
      progress.total.seconds += static_cast<double>(snapshot.break_frames) / format.rate_hz +
                                snapshot.break_waiting_seconds;
    }
    progress.played_seconds = static_cast<double>(snapshot.frames) / format.rate_hz;
    progress.player = snapshot.player;
    progress.paused = feed->Paused();
    terminal.ShowLine(ProgressText(progress, terminal.Columns()));
    drawn_at_micros = real_clock.NowMicros();
  }

  // Space pauses (not a conversion, which takes no time), Enter or N skips, B breaks.
  std::optional<PlayEnd> HandleKey(const PcKey& key) {
    switch (key.character) {  // 0 for the extended keys, which do nothing here
      case ' ':
        if (conversion_clock == nullptr) feed->SetPaused(!feed->Paused());
        break;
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

  // Lets the play go on for a while: until the next redraw or a key in real time; a step of
  // the conversion's own clock otherwise.
  void Advance(std::vector<HostEvent>& events) {
    if (conversion_clock == nullptr) {
      terminal.WaitForEvents(terminal.ShowsLine() ? kRedrawMicros : kUndrawnWaitMicros, events);
      return;
    }
    conversion_clock->AdvanceTo(conversion_clock->NowMicros() + kConversionStepMicros);
    terminal.WaitForEvents(0, events);
  }

  PlayEnd Play(const VoiceFile& file) {
    const VocFormat first = VocPlayFormat(file.Data());
    format = output->FormatFor({CardPlayRate(card, first.rate_hz), first.channels});
    feed->Start(file.Data(), format, card, conversion_clock != nullptr);
    // The whole time is found by decoding the file once more, for the line alone.
    if (terminal.ShowsLine()) progress.total = VocTimeLeft(feed->Snapshot().player);
    breaks_seen = 0;
    output->Play(*feed, format);
    std::optional<PlayEnd> end;
    std::vector<HostEvent> events;
    while (!end && !feed->Heard()) {
      if (real_clock.NowMicros() - drawn_at_micros >= kRedrawMicros) ShowProgress();
      events.clear();
      Advance(events);
      end = HandleEvents(events);
    }
    output->Stop();
    return end.value_or(PlayEnd::Heard);
  }
};

// Plays `file`; false when it did not all play (reported).
bool PlayFile(Session& session, const AudioChoice& audio, const std::string& name) {
  std::string reason;
  const std::optional<VoiceFile> file = ReadVoiceFile(name, reason);
  if (!file) {
    Report(session.terminal, name, reason);
    return false;
  }
  if (!session.output) {
    Clock& clock = session.conversion_clock != nullptr
                       ? static_cast<Clock&>(*session.conversion_clock)
                       : static_cast<Clock&>(session.real_clock);
    session.output = OpenAudioOutput(audio, clock, reason);
    if (!session.output) {
      session.terminal.ClearLine();
      std::fprintf(stderr, "quendrel: no sound: %s\n", reason.c_str());
      session.no_sound = true;
      return false;
    }
    session.feed = std::make_unique<PlayFeed>(session.terminal);
  }
  session.progress.name = name;
  const PlayEnd end = session.Play(*file);
  session.terminal.ClearLine();
  if (end == PlayEnd::Signalled) return false;
  const std::string problem = session.output->TakeProblem();
  if (!problem.empty()) {
    Report(session.terminal, name, problem);
    return false;
  }
  if (!file->listing.damage.empty()) {
    Report(session.terminal, name, "damaged: " + file->listing.damage);
    return false;
  }
  return true;
}

// Gives the terminal back before anything that may wait on the audio system, then ends the
// process as the signal would have; returns only for a signal that does not end it.
int EndBySignalNow(Session& session) {
  session.terminal.Restore();
  session.output.reset();
  std::fflush(nullptr);
  EndBySignal(session.end_signal);
  return 128 + session.end_signal;
}

}  // namespace

int PlayVoiceFiles(const std::vector<std::string>& files, const AudioChoice& audio, CardModel card,
                   LinePort& terminal, RealClock& real_clock) {
  VirtualClock conversion_clock;
  Session session(terminal, real_clock);
  session.card = card;
  if (audio.output.starts_with("wav:")) session.conversion_clock = &conversion_clock;
  session.progress.count = files.size();
  int status = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    session.progress.number = i + 1;
    if (!PlayFile(session, audio, files[i])) status = kSomeFileFailed;
    if (session.end_signal != 0) return EndBySignalNow(session);
    if (session.no_sound) break;
  }
  terminal.Restore();
  return status;
}

int ListVoiceFiles(const std::vector<std::string>& files) {
  int status = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string reason;
    const std::optional<VoiceFile> file = ReadVoiceFile(files[i], reason);
    if (!file) {
      std::fprintf(stderr, "quendrel: %s: %s\n", files[i].c_str(), reason.c_str());
      status = kSomeFileFailed;
      continue;
    }
    const VocTime time = VocDataTime(file->Data());
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f s", time.seconds);
    const std::string total =
        time.endless ? "endless (a repeat without end)" : std::string(seconds);
    if (i > 0) std::fputs("\n", stdout);
    std::fputs(FormatVocListing(files[i], file->bytes, file->header, file->listing, total).c_str(),
               stdout);
    if (!file->listing.damage.empty()) {
      std::fflush(stdout);
      std::fprintf(stderr, "quendrel: %s: damaged: %s\n", files[i].c_str(),
                   file->listing.damage.c_str());
      status = kSomeFileFailed;
    }
  }
  return status;
}
