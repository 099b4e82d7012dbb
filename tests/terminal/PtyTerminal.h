// A program under test in a pseudo-terminal, seen through a real terminal emulator.
//
// Start a binary (or run a function in a forked child) with the pty as its terminal, type at
// it as a terminal would, wait for the screen to show something (always with a time-out: a
// frame may come in several reads), and read the terminal's state after the program ended.
#pragma once

#include <sys/types.h>
#include <termios.h>
#include <vterm.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VtermScreen.h"

struct PtyOptions {
  int columns = 80;
  int rows = 25;
  std::string working_directory;         // empty: the test's own
  std::vector<std::string> environment;  // "NAME=value" added to TERM=xterm-256color
  // Run the program as a shell runs a job: in a process group of its own in the foreground,
  // so that Ctrl-Z stops it. The stand-in shell prints "[stopped]" when it stops, continues
  // it when the shell itself gets SIGCONT, and ends as the program ended.
  bool job_control = false;
  // The terminal answers palette queries (OSC 4 with "?"), as xterm, VTE and kitty do.
  bool answers_palette = false;
  // The terminal answers nothing at all; or answers only after this long (a slow link).
  bool silent = false;
  std::chrono::milliseconds answer_delay{0};
  // Or the terminal answers with these bytes, each part this long after the questions came
  // (another terminal's answers, cut and delayed as a slow link does, with keys between).
  struct TimedBytes {
    std::chrono::milliseconds after;
    std::string bytes;
  };
  std::vector<TimedBytes> answer_script;
  // What the terminal showed before the program started (a shell's earlier output, say).
  std::string shown_before;
};

struct ChildEnd {
  bool exited = false;  // ended with an exit code
  int exit_code = -1;
  int signal = 0;  // or killed by this signal
};

class PtyTerminal {
 public:
  using Condition = std::function<bool(const VtermScreen&)>;
  static constexpr std::chrono::milliseconds kPatience{5000};

  // Runs `binary` with `arguments`; nullptr when the pty or the process cannot be made.
  static std::unique_ptr<PtyTerminal> Start(const std::string& binary,
                                            const std::vector<std::string>& arguments,
                                            const PtyOptions& options = {});
  // Runs `body` in a forked child whose terminal is the pty; its result is the exit code.
  static std::unique_ptr<PtyTerminal> Fork(const std::function<int()>& body,
                                           const PtyOptions& options = {});
  ~PtyTerminal();

  // Reads what the program sent until `condition` holds; false after `timeout`.
  bool WaitFor(const Condition& condition, std::chrono::milliseconds timeout = kPatience);
  bool WaitForText(int row, const std::string& text, std::chrono::milliseconds timeout = kPatience);

  void Type(const std::string& bytes);  // raw bytes, as if typed
  void PressKey(VTermKey key, VTermModifier modifiers = VTERM_MOD_NONE);
  void TypeCharacter(uint32_t character, VTermModifier modifiers = VTERM_MOD_NONE);
  void MoveMouse(int column, int row);  // 1-based cells
  void ClickMouse(int button, bool pressed, int column, int row);
  void Resize(int columns, int rows);
  void SendSignal(int signal);  // to the program (the foreground job under job control)

  // Waits for the program to end (reading its last output); nullopt after `timeout`.
  std::optional<ChildEnd> WaitForEnd(std::chrono::milliseconds timeout = kPatience);
  // Under job control: waits until the program has stopped; ContinueJob() continues it.
  bool WaitForStop(std::chrono::milliseconds timeout = kPatience);
  void ContinueJob();

  const VtermScreen& Screen() const { return screen_; }
  const std::string& Transcript() const { return transcript_; }
  termios InitialModes() const { return initial_modes_; }
  termios ModesNow() const;  // the pty's line discipline as the program left it
  pid_t Pid() const { return pid_; }

 private:
  PtyTerminal(int master, pid_t pid, const PtyOptions& options);
  void ReadAvailable(std::chrono::milliseconds wait);
  void SendTerminalOutput();
  void AnswerProgram();

  int master_;
  pid_t pid_;
  VtermScreen screen_;
  std::string transcript_;
  termios initial_modes_{};
  std::optional<ChildEnd> end_;
  bool job_control_;
  std::size_t stops_seen_ = 0;
  bool silent_;
  std::chrono::milliseconds answer_delay_;
  std::vector<PtyOptions::TimedBytes> answer_script_;
  bool script_started_ = false;
  // Bytes the terminal sends at a time of its own: delayed answers, the answer script.
  std::vector<std::pair<std::chrono::steady_clock::time_point, std::string>> scheduled_;
};

// True when the two sets of terminal modes agree on everything a program may change.
bool SameModes(const termios& a, const termios& b);
