// A player's device output straight on PulseAudio's asynchronous API (a threaded main loop and
// one playback stream a play), for what SDL cannot give a player of files: a buffer of about a
// quarter of a second, so that the server wakes a few times a second rather than every 12 ms,
// with a pause and a skip still heard at once. SDL asks the server for a total latency of one
// period, so that the sink runs at a quarter of it; its pause writes silence after what is queued,
// and it cannot drop what is queued. Here a pause corks the stream and a skip flushes it: the
// server takes what it had sent to the sink back (a rewind), and the change is heard within the
// sink's own latency.
//
// Everything the output keeps is guarded by the main loop's lock, under which libpulse calls
// every callback on the loop's thread: the source is pulled there, and Stop() returning under
// that lock means no call into it runs or will run.
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "platform/host/audio/AudioOutput.h"
#include "platform/host/audio/AudioThreads.h"
#include "platform/host/audio/AudioVolume.h"

namespace {

// The stream's buffer on the server: as long as SoX's play asks for, so that the server wakes
// about as seldom. A pause or a skip does not wait behind it (the server rewinds).
constexpr pa_usec_t kBufferMicros = 250'000;
// How much the server asks for at a time. Measured (the server's CPU over a 20 s file at
// 22,050 Hz, the null sink recorded at 250 ms): 50 ms 50-60 ms of CPU, 100 ms 100-110, 200 ms
// 2.7-2.9 s (a request that leaves the buffer nearly dry); SoX's play 80-100 ms.
constexpr pa_usec_t kRequestMicros = 50'000;
// For the server to answer a connection, a look-up of its sinks.
constexpr pa_usec_t kAnswerMicros = 1'000'000;
// A stream asks for sound every request, and drains within its buffer: a play that has asked
// for nothing for this long while it was not paused is on a server that stopped taking sound.
constexpr pa_usec_t kSilentServerMicros = 2'000'000;
constexpr pa_usec_t kWatchMicros = 500'000;

class PulseAudioOutput final : public AudioOutput {
 public:
  explicit PulseAudioOutput(const AudioChoice& choice)
      : device_name_(choice.device_name), volume_percent_(choice.volume_percent) {}

  bool Open(std::string& error) {
    loop_ = pa_threaded_mainloop_new();
    if (loop_ == nullptr) {
      error = "PulseAudio's main loop cannot be made";
      return false;
    }
    {
      AsyncSignalsBlocked blocked;  // for the loop's thread
      if (pa_threaded_mainloop_start(loop_) < 0) {
        error = "PulseAudio's main loop does not start";
        return false;
      }
    }
    pa_threaded_mainloop_lock(loop_);
    const bool connected = Connect(error) && FindSink(error);
    pa_threaded_mainloop_unlock(loop_);
    return connected;
  }

  ~PulseAudioOutput() override {
    if (loop_ == nullptr) return;
    pa_threaded_mainloop_lock(loop_);
    source_ = nullptr;
    EndStream();
    Disconnect();
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
  }

  AudioFormat FormatFor(AudioFormat play) const override { return ClampedOutputFormat(play); }

  void Play(AudioSource& source, AudioFormat format) override {
    pa_threaded_mainloop_lock(loop_);
    EndStream();
    source_ = nullptr;
    std::string error;
    const bool ready = (ContextReady() || Connect(error)) && StartStream(format, error);
    if (ready) source_ = &source;
    if (!ready) Tell("no sound: " + error + "; the play ends, and the next one tries again");
    pa_threaded_mainloop_unlock(loop_);
    if (!ready) source.PlayHeard();
  }

  void Stop() override {
    pa_threaded_mainloop_lock(loop_);
    source_ = nullptr;
    EndStream();
    pa_threaded_mainloop_unlock(loop_);
  }

  bool Pause(bool paused) override {
    pa_threaded_mainloop_lock(loop_);
    corked_ = paused;
    last_request_ = pa_rtclock_now();
    if (stream_ != nullptr) Forget(pa_stream_cork(stream_, paused ? 1 : 0, nullptr, nullptr));
    pa_threaded_mainloop_unlock(loop_);
    return true;
  }

  void Flush(const std::function<void()>& change) override {
    pa_threaded_mainloop_lock(loop_);
    change();
    if (stream_ != nullptr && !source_ended_) {
      Forget(pa_stream_flush(stream_, nullptr, nullptr));
    }
    pa_threaded_mainloop_unlock(loop_);
  }

  std::string TakeProblem() override {
    pa_threaded_mainloop_lock(loop_);
    std::string problem = std::exchange(problem_, {});
    pa_threaded_mainloop_unlock(loop_);
    return problem;
  }

 private:
  static void Forget(pa_operation* operation) {
    if (operation != nullptr) pa_operation_unref(operation);
  }

  void Tell(std::string problem) {
    if (problem_.empty()) problem_ = std::move(problem);
  }

  std::string ServerError() const {
    return std::string("PulseAudio: ") + pa_strerror(pa_context_errno(context_));
  }

  bool ContextReady() const {
    return context_ != nullptr && pa_context_get_state(context_) == PA_CONTEXT_READY;
  }

  // Waits on the loop until `done` or for kAnswerMicros; false when the time ran out.
  template <typename Done>
  bool WaitFor(Done done) {
    struct Timeout {
      pa_threaded_mainloop* loop;
      bool late = false;
    } timeout{loop_};
    pa_time_event* timer = pa_context_rttime_new(
        context_, pa_rtclock_now() + kAnswerMicros,
        [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
          auto& timeout = *static_cast<Timeout*>(data);
          timeout.late = true;
          pa_threaded_mainloop_signal(timeout.loop, 0);
        },
        &timeout);
    while (!done() && !timeout.late) pa_threaded_mainloop_wait(loop_);
    if (timer != nullptr) pa_threaded_mainloop_get_api(loop_)->time_free(timer);
    return !timeout.late;
  }

  bool Connect(std::string& error) {
    Disconnect();
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Quendrel");
    pa_context_set_state_callback(context_, &ContextChanged, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      error = "no sound server answers (" + ServerError() + ")";
      return false;
    }
    const bool answered = WaitFor([&] {
      const pa_context_state_t state = pa_context_get_state(context_);
      return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
    if (ContextReady()) {
      watch_ = pa_context_rttime_new(context_, pa_rtclock_now() + kWatchMicros, &Watch, this);
      return true;
    }
    error = answered ? "no sound server answers (" + ServerError() + ")"
                     : "the sound server does not answer (PulseAudio)";
    return false;
  }

  void Disconnect() {
    if (context_ == nullptr) return;
    if (watch_ != nullptr) pa_threaded_mainloop_get_api(loop_)->time_free(watch_);
    watch_ = nullptr;
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
  }

  // The device name as a sink's name, or the description SDL lists it by.
  bool FindSink(std::string& error) {
    if (device_name_.empty()) return true;
    struct Search {
      PulseAudioOutput* output;
      bool done = false;
    } search{this};
    Forget(pa_context_get_sink_info_list(
        context_,
        [](pa_context*, const pa_sink_info* sink, int end, void* data) {
          auto& found = *static_cast<Search*>(data);
          if (end != 0) {
            found.done = true;
            pa_threaded_mainloop_signal(found.output->loop_, 0);
          } else if (sink != nullptr && found.output->sink_.empty() &&
                     (found.output->device_name_ == sink->name ||
                      (sink->description != nullptr &&
                       found.output->device_name_ == sink->description))) {
            found.output->sink_ = sink->name;
          }
        },
        &search));
    WaitFor([&] { return search.done; });
    if (!sink_.empty()) return true;
    error = "the sound server has no sink named \"" + device_name_ + "\"";
    return false;
  }

  bool StartStream(AudioFormat format, std::string& error) {
    const pa_sample_spec spec{PA_SAMPLE_S16NE, static_cast<uint32_t>(std::lround(format.rate_hz)),
                              format.channels};
    stream_ = pa_stream_new(context_, "Quendrel", &spec, nullptr);
    if (stream_ == nullptr) {
      error = "the sound server refuses the stream (" + ServerError() + ")";
      return false;
    }
    frame_bytes_ = pa_frame_size(&spec);
    source_ended_ = false;
    corked_ = false;
    last_request_ = pa_rtclock_now();
    pa_stream_set_write_callback(stream_, &WriteRequested, this);
    pa_stream_set_state_callback(stream_, &StreamChanged, this);
    pa_buffer_attr buffer{};
    buffer.maxlength = static_cast<uint32_t>(-1);
    buffer.tlength = static_cast<uint32_t>(pa_usec_to_bytes(kBufferMicros, &spec));
    buffer.prebuf = static_cast<uint32_t>(-1);
    buffer.minreq = static_cast<uint32_t>(pa_usec_to_bytes(kRequestMicros, &spec));
    buffer.fragsize = static_cast<uint32_t>(-1);
    if (pa_stream_connect_playback(stream_, sink_.empty() ? nullptr : sink_.c_str(), &buffer,
                                   PA_STREAM_NOFLAGS, nullptr, nullptr) < 0) {
      error = "the sound server refuses the stream (" + ServerError() + ")";
      EndStream();
      return false;
    }
    return true;
  }

  void EndStream() {
    if (stream_ == nullptr) return;
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
  }

  void EndPlay() {
    if (source_ != nullptr) std::exchange(source_, nullptr)->PlayHeard();
  }

  void Lose(const std::string& what) {
    Tell("sound: " + what + "; the next play connects again");
    EndStream();
    EndPlay();
  }

  void Fill(std::size_t bytes) {
    last_request_ = pa_rtclock_now();
    if (source_ == nullptr || source_ended_) return;
    void* buffer = nullptr;
    if (pa_stream_begin_write(stream_, &buffer, &bytes) < 0 || buffer == nullptr) return;
    const std::size_t frames = bytes / frame_bytes_;
    const std::size_t channels = frame_bytes_ / sizeof(int16_t);
    auto* samples = static_cast<int16_t*>(buffer);
    const std::size_t got = source_->PullFrames({samples, frames * channels});
    ApplyVolume({samples, got * channels}, volume_percent_);
    if (got > 0) {
      pa_stream_write(stream_, buffer, got * frame_bytes_, nullptr, 0, PA_SEEK_RELATIVE);
    } else {
      pa_stream_cancel_write(stream_);
    }
    if (got < frames) {
      source_ended_ = true;
      Forget(pa_stream_drain(stream_, &Drained, this));
    }
  }

  static void WriteRequested(pa_stream*, std::size_t bytes, void* output) {
    static_cast<PulseAudioOutput*>(output)->Fill(bytes);
  }

  static void Drained(pa_stream* stream, int /*success*/, void* data) {
    auto& output = *static_cast<PulseAudioOutput*>(data);
    if (stream == output.stream_ && output.source_ended_) output.EndPlay();
  }

  // A stream takes a cork only once it is ready: a pause asked for before then is applied then.
  static void StreamChanged(pa_stream* stream, void* data) {
    auto& output = *static_cast<PulseAudioOutput*>(data);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_READY && output.corked_) {
      Forget(pa_stream_cork(stream, 1, nullptr, nullptr));
    } else if (state == PA_STREAM_FAILED) {
      output.Lose("the sound server ended the play (" + output.ServerError() + ")");
    }
  }

  static void ContextChanged(pa_context* context, void* data) {
    auto& output = *static_cast<PulseAudioOutput*>(data);
    pa_threaded_mainloop_signal(output.loop_, 0);
    if (PA_CONTEXT_IS_GOOD(pa_context_get_state(context)) || output.source_ == nullptr) return;
    output.Lose("the sound server was lost during a play (" + output.ServerError() + ")");
  }

  // Every kWatchMicros while connected: a play on a server that stopped asking for sound
  // (stopped, or hung) ends rather than wait for good.
  static void Watch(pa_mainloop_api*, pa_time_event* event, const struct timeval*, void* data) {
    auto& output = *static_cast<PulseAudioOutput*>(data);
    const pa_usec_t now = pa_rtclock_now();
    if (output.source_ != nullptr && !output.corked_ &&
        now - output.last_request_ > kSilentServerMicros) {
      output.Lose("the sound server stopped taking sound (PulseAudio)");
    }
    pa_context_rttime_restart(output.context_, event, now + kWatchMicros);
  }

  const std::string device_name_;
  const int volume_percent_;
  std::string sink_;  // the sink the device name names; empty: the server's default
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_time_event* watch_ = nullptr;
  pa_stream* stream_ = nullptr;
  std::size_t frame_bytes_ = 4;
  AudioSource* source_ = nullptr;
  bool source_ended_ = false;  // the source gave its last frames; the stream drains
  bool corked_ = false;
  pa_usec_t last_request_ = 0;
  std::string problem_;  // for TakeProblem
};

}  // namespace

std::unique_ptr<AudioOutput> OpenPulseAudioOutput(const AudioChoice& choice, std::string& error) {
  auto output = std::make_unique<PulseAudioOutput>(choice);
  if (!output->Open(error)) return nullptr;
  return output;
}
