// Where the sound card's output goes: the machine's audio device through SDL, or a paced output
// without a device (`null`), which can also write every play as a WAV file (`wav:PATH`).
//
// An output pulls its frames from an AudioSource on a thread of its own (the device callback, a
// pacing thread) or, paced by a virtual clock, on the clock's listener. The source is called
// with the output's lock held, so Stop() returning means no call into it runs or will run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/Clock.h"

struct AudioFormat {
  double rate_hz = 48000;  // frames per second
  uint8_t channels = 2;    // 1 or 2, interleaved left, right
};

class AudioSource {
 public:
  // Fills `samples` with interleaved 16-bit frames and returns how many frames it wrote; fewer
  // than fit means the sound has ended, and the output pulls no more. Must not block.
  virtual std::size_t PullFrames(std::span<int16_t> samples) = 0;
  // The last frame pulled has been heard (as closely as the output can tell).
  virtual void PlayHeard() = 0;

 protected:
  ~AudioSource() = default;
};

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;

  // The format a play runs at: the device's own, or for paced outputs the play's (the rate and
  // channels of its first sound) so that nothing is resampled that need not be.
  virtual AudioFormat FormatFor(AudioFormat play) const = 0;
  // Starts pulling `source` in `format` (as FormatFor gave it); a running play is stopped first.
  virtual void Play(AudioSource& source, AudioFormat format) = 0;
  // Ends the running play at once; its source hears nothing more, PlayHeard included.
  virtual void Stop() = 0;
  // Holds the running play where it is heard (true) or lets it go on; returns false when this
  // output cannot hold a play, and its source must then give silence for as long.
  virtual bool Pause(bool paused) = 0;
  // Runs `change`, which changes what the source gives next (a skip to the next file), and drops
  // what was queued before it and not heard yet, so that the change is heard at once. No frame
  // is pulled while `change` runs.
  virtual void Flush(const std::function<void()>& change) = 0;
  // A problem met since the last call (a WAV file that could not be written, the device lost
  // during a play), or "". One sentence, the most important words first.
  virtual std::string TakeProblem() = 0;
};

// No output renders faster than this: a play whose first sound is faster (a type 9 block may
// say 4.29 GHz) is resampled down to it, as the device output resamples every play to its own.
inline constexpr double kMaxOutputRateHz = 192000;
// Nor slower than the slowest rate a time constant can give: a play whose first sound is slower
// (a type 9 block may say 1 Hz) is resampled up, so that the sound after it, at any rate, keeps
// its frames and the play its pace.
inline constexpr double kMinOutputRateHz = 1e6 / 256;

// `play` as an output that takes any format runs it: one or two channels, the rate within the
// floor and the ceiling.
inline AudioFormat ClampedOutputFormat(AudioFormat play) {
  play.channels = play.channels == 2 ? 2 : 1;
  play.rate_hz = play.rate_hz < kMinOutputRateHz   ? kMinOutputRateHz
                 : play.rate_hz > kMaxOutputRateHz ? kMaxOutputRateHz
                                                   : play.rate_hz;
  return play;
}

// Where the sound goes and how loud, as the command line chose it.
struct AudioChoice {
  std::string output = "sdl";  // "sdl", "null" or "wav:PATH"
  // The output device; empty: the system's default. A player on PulseAudio takes a sink's name
  // or description (SDL's name for it); any other goes to SDL.
  std::string device_name;
  int volume_percent = 100;  // the player's own gain, 0-100, for every output
  // The device output opens in each play's own format (the sound server resamples where the
  // device needs it) with a buffer of about 50 ms, for a player of files: a play then runs as
  // long as its source gives frames, across files. Otherwise it takes the device's format with
  // the machine's buffer, as the full-screen program's card needs.
  bool plays_in_own_format = false;
};

// On failure returns null with `error` saying why, for the device every audio system tried and
// the ways out.
std::unique_ptr<AudioOutput> OpenAudioOutput(const AudioChoice& choice, Clock& clock,
                                             std::string& error);

// The device output alone, for tests and benchmarks that measure it.
std::unique_ptr<AudioOutput> OpenSdlAudioOutput(const AudioChoice& choice, std::string& error);
// A player's device output straight on a PulseAudio server (or PipeWire's pulse server), with a
// buffer of about 250 ms that a pause corks and a skip flushes. Null with `error` when no server
// answers or `choice.device_name` names none of its sinks (by name or description).
std::unique_ptr<AudioOutput> OpenPulseAudioOutput(const AudioChoice& choice, std::string& error);
std::unique_ptr<AudioOutput> OpenPacedAudioOutput(Clock& clock, std::string wav_path,
                                                  int volume_percent);

// Whether a WAV file can be written at `path`: a regular file or none, in a directory that
// takes files; false with `error` ("cannot write PATH: ...") otherwise.
bool CanWriteWavAt(const std::string& path, std::string& error);

// SDL's output devices by name, as `device_name` takes them, on the audio system a play would
// use; empty with `error` saying why when there is none. Not while a machine's device output
// is open.
std::vector<std::string> ListAudioDevices(std::string& error);
