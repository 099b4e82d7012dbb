// SDL's audio systems (its drivers: pulseaudio, alsa, pipewire, ...): which are tried, in what
// order, starting the first one whose output device opens, and the devices a system lists.
//
// SDL's own choice stops at the first system that starts, even when its device then fails to
// open, and its error names only the last one tried; here every system is tried until a device
// opens, and a failure names them all. Every function here calls into SDL: call them from one
// thread at a time, with the terminal's signals blocked (SDL's threads inherit the mask).
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

// The audio systems' libraries write their failures to standard error (ALSA's a dozen lines
// when there is no sound card), over a command line's own output or the program's line: while
// one of these lives they go to /dev/null, and Quendrel says what failed in its own words.
class QuietLibraries {
 public:
  QuietLibraries();
  ~QuietLibraries();
  QuietLibraries(const QuietLibraries&) = delete;
  QuietLibraries& operator=(const QuietLibraries&) = delete;

 private:
  int saved_stderr_ = -1;
};

// The systems to try, in order: SDL_AUDIODRIVER's comma-separated list where it is set, else
// every one SDL was built with except its disk and dummy outputs, which play nothing a person
// hears and are used only when asked for by name.
std::vector<std::string> SdlAudioSystems();

// Starts SDL's audio on the first system on which `device_name` (empty: the system's default
// device) opens in `format` (its rate may change to the device's own), and sets `format` to what
// the device took. The trial device is closed again at once. On failure returns false with
// `error` naming every system tried, why each failed, and the ways out.
bool StartSdlAudio(const std::string& device_name, SDL_AudioSpec& format, std::string& error);
void StopSdlAudio();
