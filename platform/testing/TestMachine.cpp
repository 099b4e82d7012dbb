/*
 * Runs a program against a scripted host and gathers what it left behind. TestMachine owns a
 * machine record and a ScriptHost, links the two and starts the machine; when the machine waits,
 * WaitForEvents hands over the scripted inputs that are due and moves the chosen clock on. The
 * script is a queue served strictly from the front, so an input that is not yet deliverable holds
 * back those behind it. Display and console state is read after the program returns or ends by
 * exception. Only the wake flag is guarded by the mutex; the script, console and status answers
 * are not.
 */
#include "platform/testing/TestMachine.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

#include "platform/bios/Display.h"
#include "platform/bios/Ports.h"
#include "platform/host/Clock.h"
#include "platform/host/files/HostFiles.h"
#include "platform/machine/EventPump.h"
#include "platform/machine/MachineParts.h"
#include "platform/machine/MachineState.h"
#include "platform/runtime/Program.h"
#include "platform/runtime/Speaker.h"

namespace {

// How long the program may wait for input once the script is used up before the run is ended.
constexpr uint64_t kOutOfInputMicros = 10'000'000;
constexpr uint8_t kOutOfInputExitCode = 254;
constexpr uint64_t kVirtualStepMicros = 1000;

// Key and Extended leave the event type at its default and differ in which half of PcKey is
// filled: Key('a') gives {97, 0}, while an extended key gives {0, scan code}, its zero character
// marking it as extended.
HostEvent ToEvent(const ScriptedInput& input) {
  HostEvent event;
  auto mouse = [&](MouseReport::Kind kind) {
    event.type = HostEvent::Type::Mouse;
    event.mouse = MouseReport{kind, input.value, input.column, input.row};
  };
  switch (input.kind) {
    case ScriptedInput::Kind::Key:
      event.key = PcKey{input.value, 0};
      break;
    case ScriptedInput::Kind::Extended:
      event.key = PcKey{0, input.value};
      break;
    case ScriptedInput::Kind::MouseMove:
      mouse(MouseReport::Kind::Motion);
      break;
    case ScriptedInput::Kind::MousePress:
      mouse(MouseReport::Kind::Press);
      break;
    case ScriptedInput::Kind::MouseRelease:
      mouse(MouseReport::Kind::Release);
      break;
    case ScriptedInput::Kind::Break:
      event.type = HostEvent::Type::Break;
      break;
    case ScriptedInput::Kind::Terminate:
      event.type = HostEvent::Type::Terminate;
      event.signal = input.value;
      break;
  }
  return event;
}

// Plays the script to the machine. With the virtual clock every wait jumps straight to its end
// (or to the next scripted input); with the real one it sleeps.
class ScriptHost final : public HostPort {
 public:
  // clock_ points at a member of this same object, and start_micros_ is read through it, so both
  // clocks must be declared before clock_, and clock_ before start_micros_.
  explicit ScriptHost(bool real_time)
      : clock_(real_time ? static_cast<Clock*>(&monotonic_) : &virtual_),
        start_micros_(clock_->NowMicros()) {}

  Clock& GetClock() override { return *clock_; }
  uint64_t ElapsedMicros() const { return clock_->NowMicros() - start_micros_; }
  VirtualClock* Virtual() { return clock_ == &virtual_ ? &virtual_ : nullptr; }

  // Adds behind whatever is still undelivered. Times still count from the host's construction, not
  // from this call, so an at_ms already past is due at once.
  void Script(std::vector<ScriptedInput> inputs) {
    script_.insert(script_.end(), inputs.begin(), inputs.end());
  }

  void WaitForEvents(uint64_t deadline_micros, const WaitReason& reason,
                     std::vector<HostEvent>& out) override {
    // Must be stored before DeliverDue, which decides on when_idle inputs by it. It is not
    // refreshed during the sleep, so both deliveries of this wait use the same answer.
    keys_waiting_ = reason.keys_waiting;
    DeliverDue(out);
    // Anything already due, or a wake that came before the wait, ends the call without moving the
    // clock.
    if (!out.empty() || TakeWake()) return;
    // Only waits for a key count as running out of input; a program waiting for time or sound to
    // pass is left alone.
    if (reason.for_key) CheckOutOfInput();
    uint64_t until = deadline_micros;
    // An input that is due but waits for the keyboard buffer to empty does not wake the wait.
    if (!script_.empty() && DueMicros(script_.front()) > Now()) {
      until = std::min(until, DueMicros(script_.front()));
    }
    SleepUntil(until);
    // Delivers the input whose due time cut the sleep short. With a deadline at 500 ms and the
    // next input due at 200 ms, the sleep ends at 200 ms and the input goes out in this same call.
    DeliverDue(out);
  }

  void Present(const TextFrame&) override { ++frames_; }

  void ConsoleOutput(std::string_view text) override { console_.append(text); }
  const std::string& Console() const { return console_; }

  std::optional<uint8_t> DisplayStatus() override {
    if (status_answers_.empty()) return std::nullopt;
    const uint8_t answer = status_answers_.front();
    status_answers_.pop_front();
    return answer;
  }
  // Replaces answers still unread, unlike Script, which appends.
  void ScriptStatus(std::vector<uint8_t> answers) {
    status_answers_.assign(answers.begin(), answers.end());
  }

  // The flag outlasts the notification, so a wake that comes while nobody is waiting is found by
  // the next wait instead of being lost.
  void Wake() override {
    std::lock_guard lock(mutex_);
    woken_ = true;
    wake_signal_.notify_all();
  }

  bool RanOutOfInput() const { return ran_out_; }

 private:
  uint64_t Now() const { return clock_->NowMicros(); }
  uint64_t DueMicros(const ScriptedInput& input) const {
    return start_micros_ + input.at_ms * 1000;
  }

  bool Deliverable(const ScriptedInput& input) const {
    if (DueMicros(input) > Now()) return false;
    return !input.when_idle || !keys_waiting_;
  }

  void DeliverDue(std::vector<HostEvent>& out) {
    // Inputs that wait for an idle program go one per wait, so each finds the program ready.
    bool idle_one_sent = false;
    while (!script_.empty() && Deliverable(script_.front())) {
      const ScriptedInput& input = script_.front();
      // Stopping here, rather than passing over the input, keeps the script in order. Three idle
      // keys due at 0 ms take three waits, but an input without when_idle right behind the first
      // goes out along with it.
      if (input.when_idle && idle_one_sent) break;
      idle_one_sent = idle_one_sent || input.when_idle;
      // The event is built before pop_front, because `input` refers to the front element and dies
      // with it.
      out.push_back(ToEvent(input));
      script_.pop_front();
      // Overwritten at each delivery, so once the script is empty it holds the time of the last
      // input.
      script_ended_at_ = Now();
    }
  }

  void CheckOutOfInput() {
    if (!script_.empty()) return;
    // With the last input delivered at 2 s, a key wait that begins at 12 s or later ends the run;
    // earlier ones go on as usual.
    if (Now() - script_ended_at_ < kOutOfInputMicros) return;
    ran_out_ = true;
    Halt(kOutOfInputExitCode);
  }

  // Looks at the flag without clearing it, where TakeWake consumes it.
  bool Woken() {
    std::lock_guard lock(mutex_);
    return woken_;
  }

  bool TakeWake() {
    std::lock_guard lock(mutex_);
    bool woken = woken_;
    woken_ = false;
    return woken;
  }

  void SleepUntil(uint64_t micros) {
    if (VirtualClock* clock = Virtual()) {
      // In steps of a millisecond, so that a wake (the sound ending) ends the wait on time.
      while (clock->NowMicros() < micros && !Woken()) {
        // The smaller value keeps the last step from passing the deadline: a wait of 2500
        // microseconds goes in steps of 1000, 1000 and 500.
        clock->AdvanceTo(std::min(micros, clock->NowMicros() + kVirtualStepMicros));
      }
      return;
    }
    std::unique_lock lock(mutex_);
    uint64_t now = Now();
    // The times are unsigned, so without this return a deadline already past would wrap round to
    // an enormous wait.
    if (micros <= now) return;
    // The predicate covers a wake set before the lock was taken, and keeps a spurious wakeup from
    // ending the wait early.
    wake_signal_.wait_for(lock, std::chrono::microseconds(micros - now), [&] { return woken_; });
    woken_ = false;
  }

  VirtualClock virtual_;
  RealClock monotonic_;
  Clock* clock_;
  uint64_t start_micros_;  // scripted times count from here
  std::deque<ScriptedInput> script_;
  uint64_t script_ended_at_ = 0;
  bool ran_out_ = false;
  uint64_t frames_ = 0;
  bool keys_waiting_ = false;  // as the machine last told
  std::string console_;
  std::deque<uint8_t> status_answers_;
  std::mutex mutex_;
  std::condition_variable wake_signal_;
  bool woken_ = false;
};

ScriptedInput Input(ScriptedInput::Kind kind, uint8_t value, int column = 0, int row = 0) {
  ScriptedInput input;
  input.kind = kind;
  input.value = value;
  input.column = column;
  input.row = row;
  return input;
}

}  // namespace

// The record holds a pointer to the host beside it, so the two live and die together.
struct TestMachine::Impl {
  explicit Impl(bool real_time) : host(real_time) {}
  MachineRecord record;
  ScriptHost host;
};

ScriptedInput Key(char character) {
  return Input(ScriptedInput::Kind::Key, static_cast<uint8_t>(character));
}
ScriptedInput ExtendedKey(uint8_t scan_code) {
  return Input(ScriptedInput::Kind::Extended, scan_code);
}
ScriptedInput MouseMove(int column, int row) {
  return Input(ScriptedInput::Kind::MouseMove, 0, column, row);
}
ScriptedInput MousePress(int button, int column, int row) {
  return Input(ScriptedInput::Kind::MousePress, static_cast<uint8_t>(button), column, row);
}
ScriptedInput MouseRelease(int button, int column, int row) {
  return Input(ScriptedInput::Kind::MouseRelease, static_cast<uint8_t>(button), column, row);
}
// The inputs keep the defaults, at_ms 0 and when_idle set, so the text is typed one key per wait
// as the program empties its keyboard buffer.
std::vector<ScriptedInput> Keys(const std::string& characters) {
  std::vector<ScriptedInput> inputs;
  for (char c : characters) inputs.push_back(Key(c));
  return inputs;
}

MachineConfig TestMachine::DefaultConfig() {
  MachineConfig config;
  std::string here = CurrentHostDirectory();
  // The drive's root and the starting directory are the same, so a program starts at the root of
  // its drive.
  config.drive_root = here;
  config.start_dir = here;
  config.data_dir = QUENDREL_BUILD_DATA_DIR;
  config.audio = "null";
  return config;
}

TestMachine::TestMachine(MachineConfig config, bool real_time)
    : impl_(std::make_unique<Impl>(real_time)) {
  // Configuration and host must be in the record before StartMachine receives it.
  impl_->record.config = std::move(config);
  impl_->record.host = &impl_->host;
  StartMachine(impl_->record);
}

// The body runs before impl_ is destroyed, so the machine is stopped while its record and host
// still exist.
TestMachine::~TestMachine() { StopMachine(); }

void TestMachine::Script(std::vector<ScriptedInput> inputs) {
  impl_->host.Script(std::move(inputs));
}

// Turns the ways a program ends into an exit code: a return gives 0, ProgramEnd its own code, and
// SignalEnd 128 plus the signal, so signal 15 gives 143. Other exceptions pass through to the
// test. Elapsed time counts from this call, but the console text and the out-of-input mark belong
// to the host and carry over from earlier runs on the same machine.
TestRun TestMachine::Run(const std::function<void()>& program) {
  TestRun run;
  uint64_t start = impl_->host.GetClock().NowMicros();
  try {
    program();
    run.exit_code = 0;
  } catch (const ProgramEnd& end) {
    run.exit_code = end.exit_code;
  } catch (const SignalEnd& end) {
    run.exit_code = 128 + end.signal;
  }
  run.page = Display().page;
  run.console = impl_->host.Console();
  run.elapsed_ms = (impl_->host.GetClock().NowMicros() - start) / 1000;
  run.ran_out_of_input = impl_->host.RanOutOfInput();
  return run;
}

std::array<uint8_t, kPageBytes> TestMachine::Page() const { return Display().page; }

// The page holds 80 cells a row, two bytes a cell, character first. Column 3 of row 2 is cell 82,
// so its character is byte 164 and its attribute byte 165. Column and row must lie on the page, as
// the index is not checked.
uint8_t TestMachine::CharAt(int column, int row) const {
  return Display().page[static_cast<std::size_t>(((row - 1) * 80 + column - 1) * 2)];
}

uint8_t TestMachine::AttrAt(int column, int row) const {
  return Display().page[static_cast<std::size_t>(((row - 1) * 80 + column - 1) * 2 + 1)];
}

// Bytes are copied as they stand, with trailing blanks and zero bytes kept, so the length is
// always kPageColumns.
std::string TestMachine::RowText(int row) const {
  std::string text;
  for (int column = 1; column <= kPageColumns; ++column)
    text.push_back(static_cast<char>(CharAt(column, row)));
  return text;
}

uint64_t TestMachine::NowMs() const { return impl_->host.ElapsedMicros() / 1000; }

void TestMachine::Idle() { PollMachine(PollFor::Sound); }

void TestMachine::ScriptStatusPort(std::vector<uint8_t> answers) {
  impl_->host.ScriptStatus(std::move(answers));
}
// The leading :: reaches the machine's own function; without it the name would find this member,
// which would call itself without end. The two below need it for the same reason.
uint32_t TestMachine::StatusPortReads() const { return ::StatusPortReads(); }
bool TestMachine::InterruptsEnabled() const { return ::InterruptsEnabled(); }
uint16_t TestMachine::SpeakerHertz() const { return ::SpeakerHertz(); }
std::vector<std::string> TestMachine::DeferredLines() const { return DeferredStderrLines(); }
