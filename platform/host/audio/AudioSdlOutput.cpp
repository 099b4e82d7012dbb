// The machine's audio device through SDL's audio subsystem (no video).
//
// The device is open only while a play runs. SDL 2's pause does not stop the stream: its audio
// thread goes on writing silence, so a device left open keeps the sound server and Quendrel busy
// all the time, and a play started on it waits behind the silence already queued. A play opens
// the device afresh instead (about 2 ms through PulseAudio), so that its first sample is the
// first the server gets, and the device is closed once the play has been heard.
//
// SDL's calls block for as long as the sound server does not answer (one stopped with SIGSTOP
// blocks them for good), so they are made on a thread of the output's own, and the machine's
// thread never waits for that thread longer than a bounded time. While a play runs the device
// thread watches it: when SDL reports the device gone, or the device stops asking for frames,
// the play ends at once, the loss is told, and the next play starts SDL's audio afresh.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/host/audio/AudioOutput.h"
#include "platform/host/audio/AudioSdlSystems.h"
#include "platform/host/audio/AudioThreads.h"
#include "platform/host/audio/AudioVolume.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// About 43 ms at 48 kHz: the sound server holds up to one period, the callback fills the next. A
// play starts at once whatever the period, since the device opens for it with nothing queued; the
// period sets what a play costs. Measured end to end (bench/sound_e2e, 3-second plays on a loaded
// machine, CPU per play of Quendrel and of the server): 2048 frames 35 and 44 ms, against SoX's
// play 46 and 56 ms; 1024 frames 41 and 88 ms; 512 frames 75 and 215 ms. None underran.
constexpr Uint16 kPeriodFrames = 2048;
// A player of files opens the device in each play's own format with a period of this long: the
// server holds about one and the callback fills the next, so that a pause or a skip is heard within
// 100 ms, with as few wake-ups as that allows. SDL asks PulseAudio for a latency of one period P,
// and the server runs the sink at P/4 and asks for sound every P/4: the longer the period, the less
// often it wakes. A pause is heard after what was queued, up to about 1.5 P, and the sink's P/4: at
// most 100 ms up to a period of about 57 ms. Measured (bench/sound_e2e --keys, Space to silence at
// a null sink that runs at 10 ms, ten keys): 45 ms median 54 and at most 77 ms, 50 ms 56-67 and
// 79-87, 55 ms 65 and 92, 70 ms 81 and 119. The server's CPU on a 30 s file with no other client:
// 45 ms 0.54 s, 60 ms 0.37 s, 90 ms 0.25 s (SoX's play, which asks for 250 ms, 0.10 s).
constexpr double kOwnFormatPeriodSeconds = 0.05;
constexpr milliseconds kStartPatience{3000};  // for SDL's audio to start, at the machine's start
constexpr milliseconds kOpenPatience{1000};   // for the device to open when a play starts
// A device that asks for no frames for this long during a play has been lost: normally it asks
// every period. Its first periods may take longer: a sound server wakes a sink that was idle
// (a null sink with nothing recording it took 0.25-0.6 s, a sound card resuming from suspend
// takes up to a few hundred ms).
constexpr milliseconds kSilentDeviceLimit{500};
constexpr milliseconds kWakingDeviceLimit{3000};
constexpr int kWakingFills = 3;
constexpr milliseconds kEndPatience{1000};  // for the device thread when the output goes

// What the machine's thread, the device thread and SDL's audio thread (the callback) share,
// under `mutex`. The device thread owns a reference of its own, so that one still stuck in SDL
// when the output goes away finds this record where it was.
struct SdlDevice {
  explicit SdlDevice(const AudioChoice& choice)
      : device_name(choice.device_name),
        volume_percent(choice.volume_percent),
        own_format(choice.plays_in_own_format) {}

  std::mutex mutex;
  std::condition_variable changed;
  const std::string device_name;  // empty: the system's default
  const int volume_percent;
  const bool own_format;    // each device opens in its play's format (AudioChoice)
  AudioFormat play_format;  // of the latest play asked for

  enum class Start { Pending, Done, Failed } start = Start::Pending;
  std::string start_error;
  std::string system;      // SDL's audio system that started
  SDL_AudioSpec format{};  // what the callback is given, for every device opened

  // The play the callback pulls. Play sets it; Stop, PlayHeard and a lost device clear it.
  AudioSource* source = nullptr;
  uint64_t plays_asked = 0;
  uint64_t plays_served = 0;  // the latest play the device was opened for, or failed to open
  bool source_ended = false;
  SteadyClock::time_point heard_at;
  // When the last frame handed to the device is due at the sink (see DueAfter).
  SteadyClock::time_point queued_until;
  SteadyClock::time_point last_fill;
  int fills = 0;  // since the device opened

  SDL_AudioDeviceID device = 0;       // open; 0 while none is, and from the start of a close
  SDL_AudioDeviceID fill_device = 0;  // the callback's device, until its close has ended
  bool restart = false;               // SDL's audio starts afresh before the next open
  bool in_sdl = false;                // the device thread is inside an SDL call
  SteadyClock::time_point in_sdl_since;
  bool quit = false;
  bool finished = false;  // the device thread has ended
  std::string problem;    // for TakeProblem
};

using Lock = std::unique_lock<std::mutex>;

SteadyClock::duration FramesToDuration(const SdlDevice& d, std::size_t frames) {
  return std::chrono::duration_cast<SteadyClock::duration>(
      std::chrono::duration<double>(static_cast<double>(frames) / d.format.freq));
}

void Tell(SdlDevice& d, std::string problem) {
  if (d.problem.empty()) d.problem = std::move(problem);
}

void EndPlay(SdlDevice& d) {
  if (d.source != nullptr) std::exchange(d.source, nullptr)->PlayHeard();
  d.changed.notify_all();
}

void LoseDevice(SdlDevice& d, const std::string& what) {
  Tell(d, "sound: the audio device " + what + " (" + d.system + "); the next play opens it again");
  d.restart = true;
  EndPlay(d);
}

// When a frame `frames` into the fill being made now is due at the sink. SDL tells nothing of the
// device's latency, and its period is not it: PulseAudio, asked for 2048 frames at 48 kHz (43 ms),
// asks for the next fill when it still holds 32-41 ms. What is known is that the device opens with
// nothing queued, so that its first frame is due as soon as it is handed over, and that every
// frame after it follows at the device's rate: the frames handed over so far are due until
// `queued_until`. A fill that comes after that moment found the device run dry, and its frames
// follow from the fill on (or later: a server that waits to fill its buffer again plays them
// later, and the status may then fall before the last of them is heard).
SteadyClock::time_point DueAfter(const SdlDevice& d, SteadyClock::time_point now,
                                 std::size_t frames) {
  return std::max(d.queued_until, now) + FramesToDuration(d, frames);
}

// On SDL's audio thread, with SDL's lock of the device held.
void FillFrames(SdlDevice& d, int16_t* samples, std::size_t sample_count) {
  const auto now = SteadyClock::now();
  d.last_fill = now;
  ++d.fills;
  // Lost, or closing: the device thread is about to close it, and a play started meanwhile
  // waits for the next device.
  if (d.restart || d.device != d.fill_device) {
    std::memset(samples, 0, sample_count * sizeof(int16_t));
    return;
  }
  // A device SDL has given up on is still called, into a buffer of its own, at the pace of
  // the sound: the play would go on unheard.
  if (d.source != nullptr && SDL_GetAudioDeviceStatus(d.fill_device) == SDL_AUDIO_STOPPED) {
    LoseDevice(d, "was lost during a play");
  }
  const std::size_t frames = sample_count / d.format.channels;
  std::size_t got = 0;
  if (d.source != nullptr && !d.source_ended) {
    got = d.source->PullFrames({samples, frames * d.format.channels});
    ApplyVolume({samples, got * d.format.channels}, d.volume_percent);
    if (got < frames) {
      d.source_ended = true;
      d.heard_at = DueAfter(d, now, got);
      d.changed.notify_all();  // the device thread ends the play when it has been heard
    }
  }
  std::memset(samples + got * d.format.channels, 0,
              (sample_count - got * d.format.channels) * sizeof(int16_t));
  d.queued_until = DueAfter(d, now, frames);
  if (d.source != nullptr && d.source_ended && now >= d.heard_at) EndPlay(d);
}

void SDLCALL Fill(void* device, Uint8* stream, int length_bytes) {
  SdlDevice& d = *static_cast<SdlDevice*>(device);
  const std::lock_guard lock(d.mutex);
  FillFrames(d, reinterpret_cast<int16_t*>(stream), static_cast<std::size_t>(length_bytes) / 2);
}

// Runs `call` with the record unlocked: SDL may block, and its audio thread needs the lock.
template <typename Call>
void CallSdl(SdlDevice& d, Lock& lock, Call call) {
  d.in_sdl = true;
  d.in_sdl_since = SteadyClock::now();
  lock.unlock();
  call();
  lock.lock();
  d.in_sdl = false;
}

void StartAudio(SdlDevice& d, Lock& lock) {
  SDL_AudioSpec format{};
  format.freq = 48000;
  format.format = AUDIO_S16SYS;
  format.channels = 2;
  std::string error;
  bool started = false;
  CallSdl(d, lock, [&] { started = StartSdlAudio(d.device_name, format, error); });
  if (started) {
    d.format = format;
    d.format.samples = kPeriodFrames;
    d.format.callback = &Fill;
    d.format.userdata = &d;
    d.system = SDL_GetCurrentAudioDriver();
    d.start = SdlDevice::Start::Done;
  } else {
    d.start_error = error;
    d.start = SdlDevice::Start::Failed;
  }
  d.changed.notify_all();
}

// SDL's audio started afresh: after a lost device, its connection to the sound server and its
// list of devices are of a server that may be gone.
bool RestartSdlAudio(const std::string& device_name, const SDL_AudioSpec& wanted,
                     std::string& error) {
  StopSdlAudio();
  SDL_AudioSpec trial = wanted;
  return StartSdlAudio(device_name, trial, error);
}

// Every device opened takes the format of the first, so that a play set up for it stays right
// even when SDL's audio started afresh on another device: SDL converts where need be. A device
// that does not open is tried once more after a restart: the sound server may have been started
// again since the last play.
void OpenDevice(SdlDevice& d, Lock& lock) {
  const uint64_t play = d.plays_asked;
  const bool restart = std::exchange(d.restart, false);
  SDL_AudioSpec wanted = d.format;
  if (d.own_format) {
    wanted.freq = static_cast<int>(std::lround(d.play_format.rate_hz));
    wanted.channels = d.play_format.channels;
    wanted.samples = static_cast<Uint16>(
        std::clamp(std::lround(d.play_format.rate_hz * kOwnFormatPeriodSeconds), 128L, 16384L));
  }
  const char* name = d.device_name.empty() ? nullptr : d.device_name.c_str();
  std::string error, system = d.system;
  SDL_AudioDeviceID id = 0;
  CallSdl(d, lock, [&] {
    const QuietLibraries quiet;
    const auto restarted = [&] {
      if (!RestartSdlAudio(d.device_name, wanted, error)) return false;
      system = SDL_GetCurrentAudioDriver();
      return true;
    };
    const auto opened = [&] {
      id = SDL_OpenAudioDevice(name, 0, &wanted, nullptr, 0);
      if (id == 0)
        error = "the audio device does not open (" + system + ": " + SDL_GetError() + ")";
      return id != 0;
    };
    if (restart) {
      if (restarted()) opened();
    } else if (!opened() && restarted()) {
      opened();
    }
  });
  d.plays_served = play;
  if (id == 0) {
    Tell(d, "no sound: " + error);
    d.restart = true;
    if (d.plays_asked == play) EndPlay(d);
    return;
  }
  d.system = system;
  if (d.own_format) {
    d.format.freq = wanted.freq;
    d.format.channels = wanted.channels;
    d.format.samples = wanted.samples;
  }
  d.device = d.fill_device = id;
  d.last_fill = SteadyClock::now();
  d.queued_until = {};
  d.fills = 0;
  d.changed.notify_all();
  CallSdl(d, lock, [id] { SDL_PauseAudioDevice(id, 0); });
}

void CloseDevice(SdlDevice& d, Lock& lock) {
  const SDL_AudioDeviceID id = std::exchange(d.device, 0);
  CallSdl(d, lock, [id] { SDL_CloseAudioDevice(id); });
  d.fill_device = 0;
  d.changed.notify_all();
}

// Wakes at least every kSilentDeviceLimit while a play runs, and when the last sound pulled is
// due at the sink: the status falls then, not at the device's next call, a period later.
void WatchPlay(SdlDevice& d, Lock& lock) {
  const auto now = SteadyClock::now();
  if (d.source != nullptr && d.source_ended) {
    if (now >= d.heard_at) {
      EndPlay(d);
    } else {
      d.changed.wait_until(lock, d.heard_at);
    }
    return;
  }
  const auto limit = d.fills < kWakingFills ? kWakingDeviceLimit : kSilentDeviceLimit;
  if (now >= d.last_fill + limit) {
    LoseDevice(d, "stopped taking sound");
    return;
  }
  d.changed.wait_until(lock, std::min(d.last_fill + limit, now + kSilentDeviceLimit));
}

// The device thread: opens the device for a play, watches it, closes it after; waits for the
// next play without waking.
void RunDevice(std::shared_ptr<SdlDevice> shared) {
  SdlDevice& d = *shared;
  Lock lock(d.mutex);
  StartAudio(d, lock);
  while (d.start == SdlDevice::Start::Done && !(d.quit && d.device == 0)) {
    // A device in its own format serves one play: the next opens one in its format.
    const bool stale = d.own_format && d.plays_served < d.plays_asked;
    if (d.device != 0 && (d.source == nullptr || d.quit || d.restart || stale)) {
      CloseDevice(d, lock);
    } else if (d.device == 0 && d.source != nullptr && d.plays_served < d.plays_asked) {
      OpenDevice(d, lock);
    } else if (d.device != 0) {
      WatchPlay(d, lock);
    } else {
      d.changed.wait(lock);
    }
  }
  if (d.start == SdlDevice::Start::Done) CallSdl(d, lock, [] { StopSdlAudio(); });
  // SDL keeps an error text for each thread that called it, and frees it at a thread's end only
  // for the threads it made itself.
  SDL_TLSCleanup();
  d.finished = true;
  d.changed.notify_all();
}

class SdlAudioOutput final : public AudioOutput {
 public:
  explicit SdlAudioOutput(const AudioChoice& choice)
      : shared_(std::make_shared<SdlDevice>(choice)) {}

  bool Open(std::string& error) {
    {
      AsyncSignalsBlocked blocked;  // for this thread, SDL's and the sound server's
      thread_ = std::thread(RunDevice, shared_);
    }
    SdlDevice& d = *shared_;
    Lock lock(d.mutex);
    if (!d.changed.wait_for(lock, kStartPatience,
                            [&] { return d.start != SdlDevice::Start::Pending; })) {
      error =
          "the audio system does not answer (SDL's audio did not start within 3 s); run with "
          "--audio null for no sound, or choose the audio system with SDL_AUDIODRIVER";
      return false;
    }
    if (d.start == SdlDevice::Start::Failed) error = d.start_error;
    return d.start == SdlDevice::Start::Done;
  }

  ~SdlAudioOutput() override {
    SdlDevice& d = *shared_;
    Lock lock(d.mutex);
    d.source = nullptr;
    d.quit = true;
    d.changed.notify_all();
    // A start that never answered is stuck for good.
    const bool ended = d.start != SdlDevice::Start::Pending &&
                       d.changed.wait_for(lock, kEndPatience, [&] { return d.finished; });
    lock.unlock();
    // A thread stuck in SDL keeps its record; the process may end without it.
    if (ended)
      thread_.join();
    else
      thread_.detach();
  }

  AudioFormat FormatFor(AudioFormat play) const override {
    if (shared_->own_format) return ClampedOutputFormat(play);
    return {static_cast<double>(shared_->format.freq), shared_->format.channels};
  }

  void Play(AudioSource& source, AudioFormat format) override {
    SdlDevice& d = *shared_;
    Lock lock(d.mutex);
    d.source = nullptr;
    d.play_format = format;
    if (d.in_sdl && SteadyClock::now() - d.in_sdl_since > kOpenPatience) {
      NotAnswering(d, source);
      return;
    }
    const uint64_t play = ++d.plays_asked;
    d.source = &source;
    d.source_ended = false;
    d.last_fill = SteadyClock::now();
    d.changed.notify_all();
    if (!d.changed.wait_for(lock, kOpenPatience, [&] {
          return d.source == nullptr || d.plays_served >= play ||
                 (!d.own_format && d.device != 0 && !d.restart);
        })) {
      d.source = nullptr;
      NotAnswering(d, source);
    }
  }

  void Stop() override {
    SdlDevice& d = *shared_;
    const std::lock_guard lock(d.mutex);
    d.source = nullptr;
    d.changed.notify_all();
  }

  // SDL's pause writes silence after what is queued, and SDL cannot drop what is queued: a pause
  // is silence from the source, heard after the period or so that is queued, as is a skip.
  bool Pause(bool /*paused*/) override { return false; }
  void Flush(const std::function<void()>& change) override {
    const std::lock_guard lock(shared_->mutex);
    change();
  }

  std::string TakeProblem() override {
    const std::lock_guard lock(shared_->mutex);
    return std::exchange(shared_->problem, {});
  }

 private:
  static void NotAnswering(SdlDevice& d, AudioSource& source) {
    Tell(d, "no sound: the audio device does not answer (" + d.system +
                "); the play ends, and the next one tries again");
    source.PlayHeard();
  }

  std::shared_ptr<SdlDevice> shared_;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<AudioOutput> OpenSdlAudioOutput(const AudioChoice& choice, std::string& error) {
  auto output = std::make_unique<SdlAudioOutput>(choice);
  if (!output->Open(error)) return nullptr;
  return output;
}
