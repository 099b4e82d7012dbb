// The machine's audio device through SDL's audio subsystem (no video). The device is opened
// once and runs from then on, silent between plays, so that a play starts at the next device
// callback instead of waiting for a device to open.
#include <SDL.h>

#include <chrono>
#include <cstring>
#include <utility>

#include "platform/host/audio/AudioOutput.h"
#include "platform/host/audio/AudioThreads.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// About 43 ms at 48 kHz. Measured through PulseAudio: 1024 frames started a play in 4-24 ms but
// underran on a busy machine and woke the sound threads twice as often (0.29 s of CPU for a
// 30 s play against SoX's 0.23 s); 2048 start it in a steady 21 ms with no underrun and 0.17 s.
constexpr int kBufferFrames = 2048;

class SdlAudioOutput final : public AudioOutput {
 public:
  bool Open(std::string& error) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the terminal host owns SIGINT and SIGTERM
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Quendrel");
    AsyncSignalsBlocked blocked;  // for SDL's and the sound server's threads
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      error = SDL_GetError();
      return false;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = 48000;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = kBufferFrames;
    wanted.callback = &SdlAudioOutput::Fill;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) {
      error = SDL_GetError();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    format_ = {static_cast<double>(obtained.freq), obtained.channels};
    // SDL does not tell the device's latency; the buffer queued ahead of the one being filled
    // is the part it does let us know.
    latency_ = FramesToDuration(obtained.samples);
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

  ~SdlAudioOutput() override {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  AudioFormat FormatFor(AudioFormat) const override { return format_; }

  void Play(AudioSource& source, AudioFormat) override {
    SDL_LockAudioDevice(device_);
    source_ = &source;
    source_ended_ = false;
    SDL_UnlockAudioDevice(device_);
  }

  void Stop() override {
    SDL_LockAudioDevice(device_);
    source_ = nullptr;
    SDL_UnlockAudioDevice(device_);
  }

  std::string TakeProblem() override { return {}; }

 private:
  SteadyClock::duration FramesToDuration(std::size_t frames) const {
    return std::chrono::duration_cast<SteadyClock::duration>(
        std::chrono::duration<double>(static_cast<double>(frames) / format_.rate_hz));
  }

  // On SDL's audio thread, with the device locked.
  static void SDLCALL Fill(void* self, Uint8* stream, int length_bytes) {
    static_cast<SdlAudioOutput*>(self)->FillFrames(reinterpret_cast<int16_t*>(stream),
                                                   static_cast<std::size_t>(length_bytes) / 2);
  }

  void FillFrames(int16_t* samples, std::size_t sample_count) {
    const auto now = SteadyClock::now();
    const std::size_t frames = sample_count / format_.channels;
    std::size_t got = 0;
    if (source_ != nullptr && !source_ended_) {
      got = source_->PullFrames({samples, frames * format_.channels});
      if (got < frames) {
        source_ended_ = true;
        heard_at_ = now + latency_ + FramesToDuration(got);
      }
    }
    std::memset(samples + got * format_.channels, 0,
                (sample_count - got * format_.channels) * sizeof(int16_t));
    if (source_ != nullptr && source_ended_ && now >= heard_at_) {
      std::exchange(source_, nullptr)->PlayHeard();
    }
  }

  SDL_AudioDeviceID device_ = 0;
  AudioFormat format_;
  SteadyClock::duration latency_{};
  AudioSource* source_ = nullptr;
  bool source_ended_ = false;
  SteadyClock::time_point heard_at_;
};

}  // namespace

std::unique_ptr<AudioOutput> OpenSdlAudioOutput(std::string& error) {
  auto output = std::make_unique<SdlAudioOutput>();
  if (!output->Open(error)) return nullptr;
  return output;
}
