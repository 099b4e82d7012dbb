// The voice driver's five functions, served by the machine itself: the block interpreter feeds
// the audio output chosen for the machine, and the status word follows the play.
#include "platform/sound/VoiceCard.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos/Dos.h"
#include "platform/host/audio/AudioOutput.h"
#include "platform/machine/EventPump.h"
#include "platform/machine/MachineParts.h"
#include "platform/machine/MachineState.h"
#include "platform/sound/VocStream.h"

namespace {

using namespace VoiceDriverFunction;

constexpr uint16_t kStatusPlaying = 0xFFFF;
constexpr std::string_view kSignature = "CT-VOICE";
constexpr std::size_t kSignatureOffset = 3;
// What the output thread pulls: the interpreter, and the switches the program may flip while
// it plays.
struct VoiceFeed final : AudioSource {
  VocStream stream;
  StatusWord* status_word = nullptr;
  HostPort* host = nullptr;
  std::atomic<bool> speaker_on{false};
  std::atomic<bool> break_requested{false};
  std::atomic<bool> play_over{false};  // the machine's thread has not looked since it ended

  std::size_t PullFrames(std::span<int16_t> samples) override {
    if (break_requested.exchange(false)) BreakVocStream(stream);
    const std::size_t frames = RenderVocStream(stream, samples, &WriteMarker, this);
    if (!speaker_on.load(std::memory_order_relaxed)) {
      std::fill_n(samples.begin(), frames * stream.resampler.out_channels, int16_t{0});
    }
    return frames;
  }

  void PlayHeard() override {
    if (status_word != nullptr) status_word->Store(0);
    play_over = true;
    host->Wake();
  }

  static void WriteMarker(void* feed, uint16_t value) {
    auto* status = static_cast<VoiceFeed*>(feed)->status_word;
    if (status != nullptr) status->Store(value);
  }
};

struct VoiceCardState {
  bool ready = false;
  StatusWord* status_word = nullptr;
  std::unique_ptr<AudioOutput> output;
  VoiceFeed feed;
  std::string trouble;         // the sound problem told last, until a play goes well again
  bool play_troubled = false;  // the current or last play met a problem
};

VoiceCardState& Card() {
  static VoiceCardState card;
  return card;
}

bool HoldsDriverImage(uint16_t driver_segment) {
  const std::span<uint8_t> block = DosBlockMemory(driver_segment);
  if (block.size() < kSignatureOffset + kSignature.size()) return false;
  return std::equal(kSignature.begin(), kSignature.end(), block.begin() + kSignatureOffset);
}

// A sound problem is told while it matters, without touching the PC's screen: in the title of
// the terminal (or window) at once, and on standard error after the end. The title is the
// program's own again once a play goes well.
void TellTrouble(const std::string& problem) {
  VoiceCardState& card = Card();
  card.play_troubled = true;
  if (problem == card.trouble) return;
  card.trouble = problem;
  Host().SetTitle("Quendrel: " + problem);
  DeferStderrLine("quendrel: " + problem);
}

void TellProblems() {
  if (!Card().output) return;
  const std::string problem = Card().output->TakeProblem();
  if (!problem.empty()) TellTrouble(problem);
}

void AfterPlay() {
  VoiceCardState& card = Card();
  TellProblems();
  if (card.play_troubled || card.trouble.empty()) return;
  card.trouble.clear();
  Host().SetTitle("Quendrel");
}

uint16_t Initialise(uint16_t driver_segment) {
  VoiceCardState& card = Card();
  if (card.ready) return 0;
  if (!HoldsDriverImage(driver_segment)) return 1;
  std::string error;
  const AudioChoice choice{Config().audio, Config().audio_device, Config().volume_percent};
  card.output = OpenAudioOutput(choice, MachineClock(), error);
  if (!card.output) {
    TellTrouble("no sound: " + error);
    return 1;
  }
  card.feed.host = &Host();
  card.ready = true;
  return 0;
}

void StartOutput(std::span<const uint8_t> voice_data) {
  VoiceCardState& card = Card();
  card.output->Stop();
  const VocFormat play = VocPlayFormat(voice_data);
  const CardModel model = Config().card;
  const AudioFormat format =
      card.output->FormatFor({CardPlayRate(model, play.rate_hz), play.channels});
  StartVocStream(card.feed.stream, voice_data, {format.rate_hz, format.channels}, model);
  card.feed.status_word = card.status_word;
  card.feed.break_requested = false;
  if (card.status_word != nullptr) card.status_word->Store(kStatusPlaying);
  card.feed.play_over = false;
  card.play_troubled = false;
  card.output->Play(card.feed, format);
  // A play may end at once: no device opens, say.
  if (card.feed.play_over.exchange(false))
    AfterPlay();
  else
    TellProblems();
}

}  // namespace

StatusWord::operator uint16_t() const {
  const bool polling = value_.load() != 0;
  if (polling) PollMachine(PollFor::Sound);
  // The first look after a play ended tells what went wrong with it, or that all went well.
  if (Card().feed.play_over.exchange(false)) AfterPlay();
  const uint16_t value = value_.load();
  if (polling && value == 0) PollAnswered();
  return value;
}

void StartVoiceCard() { StopVoiceCard(); }

void StopVoiceCard() {
  VoiceCardState& card = Card();
  if (card.output) {
    card.output->Stop();
    TellProblems();
    card.output.reset();
  }
  card.ready = false;
  card.status_word = nullptr;
  card.trouble.clear();
  card.play_troubled = false;
  card.feed.status_word = nullptr;
  card.feed.speaker_on = false;
  card.feed.break_requested = false;
  card.feed.play_over = false;
}

void CallVoiceDriver(uint16_t driver_segment, DriverCall& call) {
  VoiceCardState& card = Card();
  if (call.bx == kInitialise) {
    call.ax = Initialise(driver_segment);
    return;
  }
  if (!card.ready) return;
  switch (call.bx) {
    case kSetStatusAddress:
      card.status_word = call.status_word;
      break;
    case kSpeaker:
      card.feed.speaker_on = call.ax != 0;
      break;
    case kStartOutput:
      StartOutput(call.voice_data);
      call.ax = 0;
      break;
    case kBreakLoop:
      // Only the break at the end of the current pass (AX = 0) is served.
      if (call.ax == 0) card.feed.break_requested = true;
      break;
    default:
      break;
  }
}
