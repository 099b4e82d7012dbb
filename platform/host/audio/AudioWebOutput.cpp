// The sound card's output in a web page, through Web Audio: built for the web alone, in place
// of the SDL and paced outputs (browsers give a page neither threads nor a device of its own).
//
// A play runs an AudioContext at the play's own rate (within the rates every browser takes), so
// that the samples the card makes are the samples heard; a ScriptProcessorNode pulls them on the
// page's one thread while the program waits (it waits by yielding to the browser). Browsers let
// a page make sound only after a key or a click on it: until then a play runs silently, paced
// by the clock, so that the program goes on as it would with sound; from the first key or click
// on, the plays are heard.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "platform/host/audio/AudioOutput.h"

namespace {

// The rates that every browser's AudioContext accepts; a play outside them is resampled.
constexpr double kLowestContextRate = 8000;
constexpr double kHighestContextRate = 192000;

AudioSource* g_source = nullptr;  // the running play's; null when none runs
int g_channels = 2;

}  // namespace

// The page's audio code calls these while the program waits.
extern "C" {

EMSCRIPTEN_KEEPALIVE int quendrel_audio_pull(int16_t* samples, int frames) {
  if (g_source == nullptr || frames <= 0) return 0;
  const std::size_t asked = static_cast<std::size_t>(frames);
  return static_cast<int>(g_source->PullFrames(
      std::span<int16_t>(samples, asked * static_cast<std::size_t>(g_channels))));
}

EMSCRIPTEN_KEEPALIVE void quendrel_audio_heard() {
  AudioSource* source = g_source;
  g_source = nullptr;
  if (source != nullptr) source->PlayHeard();
}

}  // extern "C"

namespace {

// The page's JavaScript: clang-format would take it for C++.
// clang-format off
// The page's side: one object on Module, made once. A play pulls in blocks of about 50 ms.
EM_JS(void, web_audio_install, (), {
  if (Module.quendrelAudio) return;
  var audio = {
    context: null,
    node: null,
    rate: 0,
    channels: 2,
    playing: false,
    ended: false,
    blocksAfterEnd: 0,
    unlocked: false,
    scratch: 0,
    scratchFrames: 0,
    pacer: 0,
    pacedUntil: 0,
    capture: null,  // an array a test sets: the graph's output is copied into it
    recorder: null,
    problem: "",
    onlyRate: 0  // the one rate this browser's contexts run at, once one refused a play's own
  };
  Module.quendrelAudio = audio;

  audio.ensureScratch = function(frames) {
    if (audio.scratchFrames >= frames) return;
    if (audio.scratch) _free(audio.scratch);
    audio.scratch = _malloc(frames * 2 * 2);
    audio.scratchFrames = frames;
  };
  // Frames of the play, or fewer at its end; written to `out` (arrays per channel) if given.
  audio.pull = function(frames, out) {
    audio.ensureScratch(frames);
    var got = _quendrel_audio_pull(audio.scratch, frames);
    if (out) {
      var first = audio.scratch >> 1;
      var samples = HEAP16.subarray(first, first + got * audio.channels);
      for (var c = 0; c < out.length; ++c) {
        var channel = out[c];
        var from = Math.min(c, audio.channels - 1);
        for (var i = 0; i < got; ++i) channel[i] = samples[i * audio.channels + from] / 32768;
        channel.fill(0, got);
      }
    }
    return got;
  };
  audio.blockFrames = function(rate) {
    var frames = 256;
    while (frames < 4096 && frames < rate * 0.05) frames *= 2;
    return frames;
  };
  audio.finish = function() {
    audio.playing = false;
    audio.detach();
    _quendrel_audio_heard();
  };
  audio.process = function(event) {
    var out = [];
    var buffer = event.outputBuffer;
    for (var c = 0; c < buffer.numberOfChannels; ++c) out.push(buffer.getChannelData(c));
    if (!audio.playing || audio.ended) {
      for (var k = 0; k < out.length; ++k) out[k].fill(0);
      // The node hands on each block while it fills the next: the block with the last frames
      // has been heard when the node asks for the second block after it.
      if (audio.playing && ++audio.blocksAfterEnd === 2) audio.finish();
      return;
    }
    if (audio.pull(out[0].length, out) < out[0].length) audio.ended = true;
  };
  audio.record = function(event) {
    var input = event.inputBuffer;
    if (audio.capture) {
      var frames = [];
      for (var c = 0; c < input.numberOfChannels; ++c) {
        frames.push(Array.from(input.getChannelData(c)));
      }
      audio.capture.push({rate: input.sampleRate, channels: frames});
    }
    var output = event.outputBuffer;
    for (var k = 0; k < output.numberOfChannels; ++k) output.getChannelData(k).fill(0);
  };
  audio.makeContext = function(rate) {
    if (audio.context && audio.context.sampleRate === rate) return true;
    if (audio.context) audio.context.close();
    audio.context = null;
    audio.node = null;
    audio.recorder = null;
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) {
      audio.problem = "this browser has no Web Audio: the sound is not heard";
      return false;
    }
    try {
      audio.context = new Context({sampleRate: rate, latencyHint: "interactive"});
    } catch (error) {
      audio.context = null;
    }
    if (audio.context && audio.context.sampleRate === rate) return true;
    // A browser that runs its contexts at its own rate alone: this play goes on silently, and
    // the card resamples the next ones to that rate.
    try {
      if (!audio.context) audio.context = new Context({latencyHint: "interactive"});
    } catch (error) {
      audio.problem = "the browser gives the page no sound: " + error.message;
      return false;
    }
    audio.onlyRate = audio.context.sampleRate;
    audio.problem = "the browser plays sound only at " + audio.onlyRate + " Hz, not at " + rate +
                    " Hz: this play is not heard, the next ones are resampled";
    return true;
  };
  audio.attach = function() {
    if (!audio.makeContext(audio.rate)) return;
    var frames = audio.blockFrames(audio.rate);
    if (!audio.node || audio.node.bufferSize !== frames) {
      audio.node = audio.context.createScriptProcessor(frames, 0, 2);
      audio.node.onaudioprocess = audio.process;
    }
    audio.node.connect(audio.context.destination);
    if (audio.capture) {
      if (!audio.recorder) {
        audio.recorder = audio.context.createScriptProcessor(frames, 2, 2);
        audio.recorder.onaudioprocess = audio.record;
      }
      audio.node.connect(audio.recorder);
      audio.recorder.disconnect();
      audio.recorder.connect(audio.context.destination);
    }
    if (audio.context.state !== "running") audio.context.resume();
  };
  // The recorder stays: it hands on what it holds a block after the play's node has stopped.
  audio.detach = function() {
    if (audio.node) audio.node.disconnect();
  };
  audio.heardByContext = function() {
    return audio.unlocked && audio.context && audio.context.state === "running" &&
           audio.context.sampleRate === audio.rate;
  };
  // While the page may not sound (before the first key or click, or while the browser holds the
  // context back) the play goes on silently, at its own pace.
  audio.pace = function() {
    var now = performance.now();
    if (!audio.playing) return;
    if (audio.heardByContext()) {
      audio.pacedUntil = now;
      return;
    }
    var frames = Math.floor((now - audio.pacedUntil) * audio.rate / 1000);
    if (frames <= 0) return;
    audio.pacedUntil += frames * 1000 / audio.rate;
    if (audio.pull(frames, null) < frames) audio.finish();
  };
  audio.play = function(rate, channels) {
    audio.stop();
    audio.rate = rate;
    audio.channels = channels;
    audio.playing = true;
    audio.ended = false;
    audio.blocksAfterEnd = 0;
    audio.pacedUntil = performance.now();
    if (audio.unlocked) audio.attach();
    audio.pacer = setInterval(audio.pace, 20);
  };
  audio.stop = function() {
    audio.playing = false;
    if (audio.pacer) clearInterval(audio.pacer);
    audio.pacer = 0;
    audio.detach();
  };
  audio.unlock = function() {
    if (audio.unlocked) return;
    audio.unlocked = true;
    document.removeEventListener("keydown", audio.unlock, true);
    document.removeEventListener("mousedown", audio.unlock, true);
    document.removeEventListener("touchstart", audio.unlock, true);
    if (audio.playing) {
      audio.attach();
    } else if (audio.makeContext(audio.rate || 22050)) {
      audio.context.resume();
    }
  };
  document.addEventListener("keydown", audio.unlock, true);
  document.addEventListener("mousedown", audio.unlock, true);
  document.addEventListener("touchstart", audio.unlock, true);
});

EM_JS(void, web_audio_play, (double rate, int channels), {
  Module.quendrelAudio.play(rate, channels);
});
EM_JS(void, web_audio_stop, (), { Module.quendrelAudio.stop(); });

// The rate a play at `rate` runs at: its own, unless the browser has shown it takes only one.
EM_JS(double, web_audio_rate_for, (double rate), {
  return Module.quendrelAudio.onlyRate || rate;
});

// The first problem the page met since the last look, copied into `out` (up to `size` bytes).
EM_JS(int, web_audio_take_problem, (char* out, int size), {
  var problem = Module.quendrelAudio.problem;
  Module.quendrelAudio.problem = "";
  if (!problem) return 0;
  stringToUTF8(problem, out, size);
  return 1;
});
// clang-format on

class WebAudioOutput final : public AudioOutput {
 public:
  WebAudioOutput() { web_audio_install(); }
  ~WebAudioOutput() override { Stop(); }

  AudioFormat FormatFor(AudioFormat play) const override {
    return AudioFormat{
        web_audio_rate_for(std::clamp(play.rate_hz, kLowestContextRate, kHighestContextRate)),
        play.channels};
  }

  void Play(AudioSource& source, AudioFormat format) override {
    Stop();
    g_source = &source;
    g_channels = format.channels;
    web_audio_play(format.rate_hz, format.channels);
  }

  void Stop() override {
    web_audio_stop();
    g_source = nullptr;
  }

  // The page's buffer is short: a pause is silence from the source, a skip heard after it.
  bool Pause(bool /*paused*/) override { return false; }
  void Flush(const std::function<void()>& change) override { change(); }

  std::string TakeProblem() override {
    char problem[256];
    return web_audio_take_problem(problem, sizeof problem) != 0 ? std::string(problem) : "";
  }
};

}  // namespace

// In the web page there is one output, whatever the configuration names.
std::unique_ptr<AudioOutput> OpenAudioOutput(const AudioChoice&, Clock&, std::string&) {
  return std::make_unique<WebAudioOutput>();
}
