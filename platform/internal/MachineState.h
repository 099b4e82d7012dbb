// The state of the one machine that exists at a time: the display page and its cursor, the
// keyboard buffer, the mouse driver, the console's colours, and the host it is connected to.
// Set up by RunMachine or by a TestMachine, and reached only by the platform's own modules.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/MachineConfig.h"
#include "platform/host/HostPort.h"

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;
inline constexpr std::size_t kPageBytes = kColumns * kRows * 2;

struct VideoState {
  std::array<uint8_t, kPageBytes> page{};
  uint8_t cursor_column = 0;  // 0-based, as the BIOS keeps it
  uint8_t cursor_row = 0;
  uint8_t cursor_start = 6;
  uint8_t cursor_end = 7;
  bool changed = true;  // the page or cursor changed since the host last saw it
  uint32_t status_reads = 0;
  std::deque<uint8_t> scripted_status;  // test-given answers of the status port, used first
  bool interrupts_enabled = true;
};

struct MouseState {
  int x = 320;  // driver units, 8 per text cell
  int y = 100;
  bool down[3] = {false, false, false};  // left, right, middle (driver button numbers)
  uint16_t presses[3] = {0, 0, 0};
  // A press the program has not yet read as "down": its release waits for that read.
  bool unseen_press[3] = {false, false, false};
  bool release_waiting[3] = {false, false, false};
  bool have_terminal_cell = false;  // the terminal's pointer cell is known
  int terminal_column = 0;
  int terminal_row = 0;
};

struct MachineRecord {
  MachineConfig config;
  HostPort* host = nullptr;
  VideoState video;
  std::deque<PcKey> keyboard;
  int pending_scan = -1;  // the scan code ReadKey returns after the 0 of an extended key
  MouseState mouse;
  uint8_t text_attr = 0x07;
  std::string console_transcript;
  std::vector<std::string> deferred_stderr;
  uint16_t speaker_hertz = 0;  // the PC speaker's tone, 0 when silent
  bool waiting_for_input = false;  // set while KeyPressed or ReadKey wait on the host
};

MachineRecord& TheMachine();
bool MachineExists();
void InstallMachine(MachineRecord* machine);  // nullptr takes it down

// The display as the host sees it.
TextFrame CurrentFrame();
uint16_t DisplaySegment();

// Gives the host the current frame when it changed, then waits on it until `deadline_micros`
// (or earlier: see HostPort::WaitForEvents) and handles what arrived.
void PumpHost(uint64_t deadline_micros);
void HandleHostEvent(const HostEvent& event);

// Mouse driver side of the host's reports.
void MouseFromHost(const MouseReport& report);

// Heap arena: emptied when a machine is set up.
void ResetHeap();

// Test hooks for the colour status port.
void ScriptStatusPort(std::vector<uint8_t> answers);
uint32_t StatusPortReads();
bool InterruptsEnabled();

// What ends the program when the host was told to terminate by a signal.
struct SignalEnd {
  int signal;
};
