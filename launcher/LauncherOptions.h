// The launcher's command line: what the host that starts the program reads (the program itself
// reads none). The options are one table; each row names an option, its value, the runs it
// applies to, its line of help and what it sets, so that an option is added in one place and
// the parser, the help text and the checks follow. Pure: no file is looked at here.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/WindowLaunch.h"
#include "platform/machine/MachineConfig.h"
#include "platform/sound/CardModel.h"
#include "platform/sound/VocCodecs.h"

// What a run does with its operands: none or one directory run the full-screen program,
// voice files are played one after the other, or listed with --info, or one sound file is
// written as a voice file with --to-voc.
enum class LaunchMode : uint8_t { FullScreen = 1, Play = 2, Info = 4, ToVoc = 8 };

struct LauncherChoice {
  enum class Action { Launch, Help, Version, ListAudioDevices, UsageError };
  Action action = Action::Launch;
  std::string error;  // for UsageError: what was wrong, in one line
  LaunchMode mode = LaunchMode::FullScreen;
  std::optional<std::string> drive;
  bool append = true;
  Adapter adapter = Adapter::Vga;
  std::string audio = "sdl";
  std::string audio_device;
  uint8_t volume_percent = 100;
  // Whose sound card plays: given with --card, else chosen by where the sound goes (ResolveLaunch).
  CardModel card = CardModel::Clean;
  bool card_given = false;
  bool terminal_palette = false;  // --palette terminal: the terminal's own colours, not the VGA's
  DisplayChoice display;
  bool info = false;
  bool open = false;  // --open: a file manager's way, a voice file opens its folder in the window
  // --to-voc and its options.
  std::optional<std::string> to_voc;  // the voice file to write
  VocCodec codec = VocCodec::Pcm8;
  std::optional<uint32_t> rate_hz;
  bool mono = false;
  bool name_text = false;
  bool verbose = false;
  bool quiet = false;                 // -q: no progress line while files play
  std::vector<std::string> operands;  // as given: a directory, or voice files
  std::vector<std::string_view> options_given;
};

struct LauncherOption {
  std::string_view name;
  std::string_view value;  // how the help names the value; empty for a switch
  uint8_t modes;           // the LaunchMode bits it applies to
  std::string_view help;
  // Sets what the option says; false with `error` when the value is not one it takes.
  bool (*apply)(LauncherChoice& choice, const std::string& value, std::string& error);
};

std::span<const LauncherOption> LauncherOptions();

// Reads the options and operands. "--name value" and "--name=value" are the same; "--" ends
// the options, so that a file may be named "-x".
LauncherChoice ParseLauncherArgs(const std::vector<std::string>& args);

// The card a run plays through when --card does not say: an SB 2.0 wherever the sound is heard,
// as the 8-bit voice files of the early nineties were heard; none (clean) where it is written
// or not heard at all, so that a WAV file holds the voice's own samples at its own rate.
CardModel DefaultCard(std::string_view audio);

// Decides the mode from the operands (one directory: the full-screen program on it; files:
// play or --info; with --open, one voice file: the full-screen program in a window on the
// folder that holds it; with --to-voc, the one sound file to convert), the card when none was
// given, and refuses what does not fit together.
LauncherChoice ResolveLaunch(LauncherChoice choice,
                             const std::function<bool(const std::string&)>& is_directory);

// The --help text; `data_dir` is where this copy looks for its data files.
std::string LauncherUsage(std::string_view data_dir);
