// A machine for tests: no terminal, a virtual clock that jumps ahead whenever the program
// waits, scripted keys and mouse events, and the display page, console text and exit code read
// back afterwards. Everything a test sees is what the program would have shown on a PC.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/HostPort.h"
#include "platform/machine/MachineConfig.h"

// One scripted input, delivered once the virtual clock reaches `at_ms` (counted from the start)
// and, when `when_idle` is set, not before the program next waits for something with the
// keyboard buffer empty (so that keys are not all typed ahead at once).
struct ScriptedInput {
  enum class Kind { Key, Extended, MouseMove, MousePress, MouseRelease, Break, Terminate };
  Kind kind = Kind::Key;
  uint8_t value = 0;  // the character, the scan code, the button (0 left, 2 right) or the signal
  int column = 0;     // mouse cell, 1-based
  int row = 0;
  uint64_t at_ms = 0;
  bool when_idle = true;
};

ScriptedInput Key(char character);
ScriptedInput ExtendedKey(uint8_t scan_code);
ScriptedInput MouseMove(int column, int row);
ScriptedInput MousePress(int button, int column, int row);
ScriptedInput MouseRelease(int button, int column, int row);
std::vector<ScriptedInput> Keys(const std::string& characters);

struct TestRun {
  int exit_code = -1;
  std::array<uint8_t, kPageBytes> page{};  // the display page at the end
  std::string console;                     // everything written through the console, in order
  uint64_t elapsed_ms = 0;                 // virtual time taken
  bool ran_out_of_input = false;           // the program waited for input after the script ended
};

// Sets up a machine with `config`, installs it for the calls made while it lives, and takes it
// down again. Tests of single modules create one and call the modules directly.
class TestMachine {
 public:
  // With `real_time` the machine runs on the real clock (for benchmarks); otherwise virtual.
  explicit TestMachine(MachineConfig config = DefaultConfig(), bool real_time = false);
  ~TestMachine();
  TestMachine(const TestMachine&) = delete;
  TestMachine& operator=(const TestMachine&) = delete;

  static MachineConfig DefaultConfig();  // null audio, VGA, mouse, drive C: on the current dir

  void Script(std::vector<ScriptedInput> inputs);
  // Runs `program` to its end (Halt, RunError or return, which is exit code 0). When the
  // program waits for input after the script is used up, it is ended with exit code 254.
  TestRun Run(const std::function<void()>& program);

  std::array<uint8_t, kPageBytes> Page() const;
  uint8_t CharAt(int column, int row) const;  // 1-based
  uint8_t AttrAt(int column, int row) const;
  std::string RowText(int row) const;  // the 80 characters of a row
  uint64_t NowMs() const;              // since the machine was set up

  // Lets the machine run for a moment, as one look of a program's poll loop does.
  void Idle();

  // The colour status port answers these first, then as a drawing display would.
  void ScriptStatusPort(std::vector<uint8_t> answers);
  uint32_t StatusPortReads() const;
  bool InterruptsEnabled() const;
  uint16_t SpeakerHertz() const;
  // What the machine will write to standard error after the end.
  std::vector<std::string> DeferredLines() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};
