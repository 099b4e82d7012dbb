/*
 * Starts SDL's audio by trial: each candidate system is brought up, a short-lived device is opened
 * on it, and the first system that passes stays running for the caller. A system that fails is
 * shut down again before the next is tried, and its reason is collected for the final error. A
 * successful start therefore has to be paired with a stop, as the device listing does for itself.
 * Standard error is redirected for the whole process during the attempts.
 */
#include "platform/host/audio/AudioSdlSystems.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/host/audio/AudioOutput.h"
#include "platform/host/audio/AudioThreads.h"

namespace {

// A trial device closes after SDL's two periods of draining: a short period keeps that short.
constexpr Uint16 kTrialPeriodFrames = 64;

// Empty items are dropped: "a,,b" gives "a" and "b". Without a comma, substr(0, npos) takes the
// whole rest and the list becomes empty, which ends the loop.
std::vector<std::string> SplitList(std::string_view list) {
  std::vector<std::string> items;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    if (!item.empty()) items.emplace_back(item);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  }
  return items;
}

std::string Join(const std::vector<std::string>& items, std::string_view between) {
  std::string text;
  for (const std::string& item : items) {
    if (!text.empty()) text += between;
    text += item;
  }
  return text;
}

// The hint goes in at override priority: SDL_AUDIODRIVER in the environment wins over a hint of
// normal priority, and the systems tried are then SDL_AUDIODRIVER's list one by one anyway.
bool StartSystem(const std::string& system, std::string& error) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the terminal host owns SIGINT and SIGTERM
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Quendrel");
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, system.c_str(), SDL_HINT_OVERRIDE);
  const bool started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (!started) error = SDL_GetError();
  // SDL reads the hint while the subsystem starts, so the override is needed only across that
  // call.
  SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  return started;
}

void SDLCALL FillSilence(void*, Uint8* stream, int length_bytes) {
  SDL_memset(stream, 0, static_cast<std::size_t>(length_bytes));
}

// Writes to `format` only on success, so the next system is tried with the caller's original
// request. Only the rate may differ from what was asked; SDL converts the rest.
bool TrialOpens(const std::string& device_name, SDL_AudioSpec& format, std::string& error) {
  SDL_AudioSpec wanted = format;
  wanted.samples = kTrialPeriodFrames;
  wanted.callback = &FillSilence;
  wanted.userdata = nullptr;
  SDL_AudioSpec obtained{};
  const SDL_AudioDeviceID device =
      SDL_OpenAudioDevice(device_name.empty() ? nullptr : device_name.c_str(), 0, &wanted,
                          &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device == 0) {
    error = SDL_GetError();
    return false;
  }
  SDL_CloseAudioDevice(device);
  format.freq = obtained.freq;
  format.channels = obtained.channels;
  return true;
}

std::vector<std::string> AudibleSystems() {
  std::vector<std::string> systems;
  for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
    const std::string_view name = SDL_GetAudioDriver(i);
    if (name != "disk" && name != "dummy") systems.emplace_back(name);
  }
  return systems;
}

std::string WaysOut() {
  return "run with --audio null for no sound, or choose the audio system with SDL_AUDIODRIVER=" +
         Join(AudibleSystems(), "|");
}

}  // namespace

// If either descriptor cannot be had, saved_stderr_ stays negative, standard error is left as it
// was and the destructor does nothing. Scopes may nest: the inner one saves and restores
// /dev/null, the outer one the real stream.
QuietLibraries::QuietLibraries() {
  std::fflush(stderr);
  const int null_device = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null_device < 0) return;
  saved_stderr_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (saved_stderr_ >= 0) ::dup2(null_device, STDERR_FILENO);
  ::close(null_device);
}

QuietLibraries::~QuietLibraries() {
  if (saved_stderr_ < 0) return;
  // Text still buffered goes to /dev/null before the real stream returns.
  std::fflush(stderr);
  ::dup2(saved_stderr_, STDERR_FILENO);
  ::close(saved_stderr_);
}

std::vector<std::string> SdlAudioSystems() {
  // A variable set to an empty value counts as unset.
  if (const char* chosen = std::getenv("SDL_AUDIODRIVER"); chosen != nullptr && *chosen != 0) {
    return SplitList(chosen);
  }
  return AudibleSystems();
}

bool StartSdlAudio(const std::string& device_name, SDL_AudioSpec& format, std::string& error) {
  const QuietLibraries quiet;
  const std::vector<std::string> systems = SdlAudioSystems();
  std::vector<std::string> failures;
  for (const std::string& system : systems) {
    std::string why;
    if (!StartSystem(system, why)) {
      failures.push_back(system + ": " + why);
      continue;
    }
    if (TrialOpens(device_name, format, why)) return true;
    failures.push_back(system + ": " + why);
    // SDL counts subsystem starts: without this, the next start would only raise the count and
    // keep the failed system.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  const std::string what = device_name.empty()
                               ? std::string("no audio device opens")
                               : "no audio device named \"" + device_name + "\" opens";
  error = what + "; tried " + Join(systems, ", ") + "; " + WaysOut() + " (" + Join(failures, "; ") +
          ")";
  return false;
}

void StopSdlAudio() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

// The devices of the system that a play would use: the first on which the default device opens.
std::vector<std::string> ListAudioDevices(std::string& error) {
  AsyncSignalsBlocked blocked;  // for SDL's and the sound server's threads
  SDL_AudioSpec format{};
  format.freq = 48000;
  format.format = AUDIO_S16SYS;
  format.channels = 2;
  if (!StartSdlAudio("", format, error)) return {};
  std::vector<std::string> names;
  // SDL returns -1 when it cannot list devices; the loop then does not run and the result is
  // empty, with `error` untouched.
  const int count = SDL_GetNumAudioDevices(0);
  for (int i = 0; i < count; ++i) {
    // The names belong to SDL, so they are copied before its audio stops.
    if (const char* name = SDL_GetAudioDeviceName(i, 0)) names.emplace_back(name);
  }
  StopSdlAudio();
  return names;
}
