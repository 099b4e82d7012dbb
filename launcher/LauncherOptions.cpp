/*
 * Turns the command line into a LauncherChoice in two passes, and builds the --help text from the
 * same option table. ParseLauncherArgs reads the arguments from left to right, finds an option's
 * row with FindOption and lets that row's function check and store the value. ResolveLaunch then
 * settles what depends on the whole line, through OpenFolder, ChooseMode and CheckOptionsFit in
 * that order, since the later ones build on what the earlier ones set. A failure in either pass
 * gives a fresh choice whose action is UsageError.
 */
#include "launcher/LauncherOptions.h"

#include <algorithm>
#include <array>

#include "converter/VocLayout.h"
#include "platform/host/VisibleText.h"

namespace {

// The LaunchMode values are 1, 2, 4 and 8, so a mode is its own bit and an option's modes are an
// OR of them: kPlaying is 2 | 1 = 3. A new mode needs the next free bit, and a place in kAnyRun if
// --help and its like are to apply to it.
constexpr uint8_t Bit(LaunchMode mode) { return static_cast<uint8_t>(mode); }
constexpr uint8_t kFullScreen = Bit(LaunchMode::FullScreen);
constexpr uint8_t kPlaying = Bit(LaunchMode::Play) | Bit(LaunchMode::FullScreen);
constexpr uint8_t kToVoc = Bit(LaunchMode::ToVoc);
constexpr uint8_t kAnyRun = kFullScreen | Bit(LaunchMode::Play) | Bit(LaunchMode::Info) | kToVoc;
// The lowest and highest rates --rate takes: from below any card's to far above them.
constexpr uint32_t kLowestRate = 1000;
// SetRate's error text spells both limits out in digits and its length check allows six digits,
// enough for this one, so they change together.
constexpr uint32_t kHighestRate = 192000;
constexpr int kHelpColumn = 25;

// An unset drive means that none was given; OpenFolder and ChooseMode rely on that to refuse a
// second source for drive C:.
bool SetDrive(LauncherChoice& choice, const std::string& value, std::string& error) {
  if (value.empty()) {
    error = "--drive needs a directory";
    return false;
  }
  choice.drive = value;
  return true;
}

bool SetNoAppend(LauncherChoice& choice, const std::string&, std::string&) {
  choice.append = false;
  return true;
}

bool SetAdapter(LauncherChoice& choice, const std::string& value, std::string& error) {
  static constexpr std::array<std::pair<std::string_view, Adapter>, 4> kAdapters{
      {{"vga", Adapter::Vga},
       {"ega", Adapter::Ega},
       {"cga", Adapter::Cga},
       {"mono", Adapter::Mono}}};
  // The match is exact and case counts: "vga" is taken, "VGA" is refused.
  for (const auto& [name, adapter] : kAdapters) {
    if (value == name) {
      choice.adapter = adapter;
      return true;
    }
  }
  error = "--adapter takes vga, ega, cga or mono";
  return false;
}

bool SetAudio(LauncherChoice& choice, const std::string& value, std::string& error) {
  // "wav:" with nothing after it has size 4 and is refused; "wav:a" passes. The prefix stays in
  // the stored string, where DefaultCard and CheckOptionsFit only ask whether it equals "sdl".
  if (value != "sdl" && value != "null" && !(value.starts_with("wav:") && value.size() > 4)) {
    error = "--audio takes sdl, null or wav:PATH";
    return false;
  }
  choice.audio = value;
  return true;
}

bool SetAudioDevice(LauncherChoice& choice, const std::string& value, std::string& error) {
  // An empty audio_device stands for "none given" in CheckOptionsFit, so an empty name must not be
  // stored as if it were a choice.
  if (value.empty()) {
    error = "--audio-device needs a device name (--list-audio-devices lists them)";
    return false;
  }
  choice.audio_device = value;
  return true;
}

// One trailing percent sign is dropped before the check, so "75" and "75%" both give 75, while "%"
// alone leaves no digits and is refused.
bool SetVolume(LauncherChoice& choice, const std::string& value, std::string& error) {
  const std::string_view digits =
      std::string_view(value).substr(0, value.ends_with('%') ? value.size() - 1 : value.size());
  // Digits only, and at most three of them, means that std::stoi can neither throw nor overflow.
  // Anything else becomes -1, which the range check below refuses with the same message as "101".
  const bool whole_number =
      !digits.empty() && digits.size() <= 3 &&
      std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  const int percent = whole_number ? std::stoi(std::string(digits)) : -1;
  if (percent < 0 || percent > 100) {
    error = "--volume takes a whole number of percent from 0 to 100, not \"" + value + "\"";
    return false;
  }
  choice.volume_percent = static_cast<uint8_t>(percent);
  return true;
}

bool SetScale(LauncherChoice& choice, const std::string& value, std::string& error) {
  if (ParseScale(value, choice.display)) return true;
  error = "--scale takes fit or integer, not \"" + value + "\"";
  return false;
}

// card_given is kept beside the card because Clean is also the field's initial value: without the
// flag, ResolveLaunch could not tell --card clean from no --card and would put the default card in
// its place.
bool SetCard(LauncherChoice& choice, const std::string& value, std::string& error) {
  const std::optional<CardModel> card = CardModelNamed(value);
  if (!card) {
    error = "--card takes sb1, sb2, sbpro, sb16 or clean, not \"" + value + "\"";
    return false;
  }
  choice.card = *card;
  choice.card_given = true;
  return true;
}

bool SetPalette(LauncherChoice& choice, const std::string& value, std::string& error) {
  if (value != "vga" && value != "terminal") {
    error = "--palette takes vga or terminal, not \"" + value + "\"";
    return false;
  }
  // Assigned for both values, so the last --palette on the line wins.
  choice.terminal_palette = value == "terminal";
  return true;
}

bool SetDisplay(LauncherChoice& choice, const std::string& value, std::string& error) {
  if (ParseDisplay(value, choice.display)) return true;
  error = "--display takes terminal or window, not \"" + value + "\"";
  return false;
}

bool SetAspect(LauncherChoice& choice, const std::string& value, std::string& error) {
  if (ParseAspect(value, choice.display)) return true;
  error = "--aspect takes square or 4:3, not \"" + value + "\"";
  return false;
}

bool SetOpen(LauncherChoice& choice, const std::string&, std::string&) {
  choice.open = true;
  return true;
}

// Only notes the wish. The mode waits for ChooseMode, because the operands it depends on may come
// later on the line.
bool SetInfo(LauncherChoice& choice, const std::string&, std::string&) {
  choice.info = true;
  return true;
}

// Having a value in to_voc is what makes ChooseMode pick the ToVoc mode.
bool SetToVoc(LauncherChoice& choice, const std::string& value, std::string& error) {
  if (value.empty()) {
    error = "--to-voc needs the name of the voice file to write";
    return false;
  }
  choice.to_voc = value;
  return true;
}

bool SetCodec(LauncherChoice& choice, const std::string& value, std::string& error) {
  const std::optional<VocCodec> codec = VocCodecByName(value);
  if (!codec) {
    error = "--codec takes u8, adpcm4, adpcm3, adpcm2, s16, alaw or mulaw, not \"" + value + "\"";
    return false;
  }
  choice.codec = *codec;
  return true;
}

// Works like SetVolume, with 0 as the mark for "not a number", which lies below kLowestRate.
// "44100" passes, "500" is a number but too low, and "0044100" is refused for its seven
// characters.
bool SetRate(LauncherChoice& choice, const std::string& value, std::string& error) {
  const bool whole_number =
      !value.empty() && value.size() <= 6 &&
      std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
  const uint32_t rate = whole_number ? static_cast<uint32_t>(std::stoul(value)) : 0;
  if (rate < kLowestRate || rate > kHighestRate) {
    error = "--rate takes a whole number of hertz from 1000 to 192000, not \"" + value + "\"";
    return false;
  }
  choice.rate_hz = rate;
  return true;
}

bool SetMono(LauncherChoice& choice, const std::string&, std::string&) {
  choice.mono = true;
  return true;
}

bool SetNameText(LauncherChoice& choice, const std::string&, std::string&) {
  choice.name_text = true;
  return true;
}

bool SetVerbose(LauncherChoice& choice, const std::string&, std::string&) {
  choice.verbose = true;
  return true;
}

bool SetQuiet(LauncherChoice& choice, const std::string&, std::string&) {
  choice.quiet = true;
  return true;
}

// The first such option wins: with "--version --help" the action is Version. Parsing still goes on
// after it, so an unknown option later on the line turns the result into a usage error. The action
// is a template parameter because a table row holds a plain function pointer, which can carry no
// data of its own.
template <LauncherChoice::Action action>
bool SetAction(LauncherChoice& choice, const std::string&, std::string&) {
  if (choice.action == LauncherChoice::Action::Launch) choice.action = action;
  return true;
}

using Action = LauncherChoice::Action;

// One row per option, in the order --help lists them. A help text of several lines has them
// separated by "\n".
constexpr std::array kOptions{
    LauncherOption{"--drive", "DIR", kFullScreen, "drive C: is DIR (the same as giving DIR alone)",
                   SetDrive},
    LauncherOption{"--no-append", "", kFullScreen,
                   "look for the data files in the current directory only", SetNoAppend},
    LauncherOption{"--adapter", "KIND", kFullScreen,
                   "the display adapter: vga (default), ega, cga or mono", SetAdapter},
    LauncherOption{"--display", "KIND", kFullScreen,
                   "terminal: the terminal started in (the default\n"
                   "there); window: a window on the desktop (the\n"
                   "default without a terminal; Alt-Enter: full screen)",
                   SetDisplay},
    LauncherOption{"--aspect", "SHAPE", kFullScreen,
                   "the window's picture: square dots (default) or\n"
                   "the 4:3 of a VGA monitor",
                   SetAspect},
    LauncherOption{"--scale", "HOW", kFullScreen,
                   "fit: the window's picture as large as the window\n"
                   "or screen allows (default); integer: at whole\n"
                   "multiples only, with wider black bars",
                   SetScale},
    LauncherOption{"--open", "", kFullScreen,
                   "in a window, drive C: on the folder of the one\n"
                   "voice file given (or on DIR): how the desktop\n"
                   "entry opens a file",
                   SetOpen},
    LauncherOption{"--palette", "KIND", kFullScreen,
                   "vga: the PC's colours wherever the terminal can\n"
                   "show them (default); terminal: its own 16 colours",
                   SetPalette},
    LauncherOption{"--audio", "KIND", kPlaying,
                   "sdl: the sound device (default); null: silent, in\n"
                   "real time; wav:PATH: plays written to PATH, PATH-2,\n"
                   "... as WAV (voice files: converted, not played: to\n"
                   "PATH for one, PATH-NAME.wav or DIR/NAME.wav for more)",
                   SetAudio},
    LauncherOption{"--audio-device", "NAME", kPlaying,
                   "the sound device to play on (default: the system's)", SetAudioDevice},
    LauncherOption{"--volume", "PERCENT", kPlaying, "the volume, 0 to 100 (default 100)",
                   SetVolume},
    LauncherOption{"--card", "MODEL", kPlaying,
                   "the sound card heard: sb1, sb2, sbpro, sb16 (the\n"
                   "DAC's hold and filter of that Sound Blaster) or\n"
                   "clean (none: the samples as they are); default\n"
                   "sb2 on a sound device, clean for null and wav:",
                   SetCard},
    LauncherOption{"--list-audio-devices", "", kAnyRun, "list the sound devices and end",
                   SetAction<Action::ListAudioDevices>},
    LauncherOption{"--info", "", Bit(LaunchMode::Info),
                   "list each voice file's blocks instead of playing it", SetInfo},
    LauncherOption{"--to-voc", "OUT.VOC", kToVoc,
                   "write the one sound file given (WAV, FLAC, Ogg,\n"
                   "AIFF, a voice file, ...) as the voice file OUT.VOC",
                   SetToVoc},
    LauncherOption{"--codec", "NAME", kToVoc,
                   "--to-voc's codec: u8 (default), adpcm4, adpcm3\n"
                   "(2.6 bits), adpcm2, s16, alaw or mulaw",
                   SetCodec},
    LauncherOption{"--rate", "HZ", kToVoc, "--to-voc's rate (default: the input's)", SetRate},
    LauncherOption{"--mono", "", kToVoc, "--to-voc mixes the channels to one", SetMono},
    LauncherOption{"--name-text", "", kToVoc, "--to-voc writes the input's name in a text block",
                   SetNameText},
    LauncherOption{"--verbose", "", kToVoc,
                   "--to-voc lists what it wrote, with the\n"
                   "signal-to-noise ratio (also -v)",
                   SetVerbose},
    LauncherOption{"--quiet", "", Bit(LaunchMode::Play),
                   "no progress line while voice files play (also -q)", SetQuiet},
    LauncherOption{"--help", "", kAnyRun, "this text (also -h)", SetAction<Action::Help>},
    LauncherOption{"--version", "", kAnyRun, "the version", SetAction<Action::Version>},
};

// The short forms are turned into long names first, so the table needs no rows for them. The
// pointer returned is into the static table and stays valid; it is null for an unknown name.
const LauncherOption* FindOption(std::string_view name) {
  if (name == "-h") name = "--help";
  if (name == "-v") name = "--verbose";
  if (name == "-q") name = "--quiet";
  for (const LauncherOption& option : kOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

// Starts from a new choice, so nothing that was parsed or half resolved before the error reaches
// the caller.
LauncherChoice UsageError(std::string message) {
  LauncherChoice choice;
  choice.action = LauncherChoice::Action::UsageError;
  choice.error = std::move(message);
  return choice;
}

// Each phrase completes CheckOptionsFit's message and must read on after "does not apply".
std::string_view ModePhrase(LaunchMode mode) {
  switch (mode) {
    case LaunchMode::FullScreen:
      return "to the full-screen program";
    case LaunchMode::Play:
      return "when playing files";
    case LaunchMode::Info:
      return "to --info";
    case LaunchMode::ToVoc:
      return "to --to-voc";
  }
  return "";
}

// The folder that holds `file`, as given: "." for a name without one.
std::string FolderOf(const std::string& file) {
  // "voices/a.voc" gives "voices" and "a.voc" gives ".". For "/a.voc" the slash is at 0, where the
  // substring would be empty, so the root is named outright.
  const std::size_t slash = file.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : file.substr(0, slash);
}

// --open, as a file manager starts it with the file a user opened: the full-screen program in a
// window (unless --display says otherwise), drive C: on the file's folder, where the picker
// shows it. A directory is opened as it is.
bool OpenFolder(LauncherChoice& choice, const std::function<bool(const std::string&)>& is_directory,
                std::string& error) {
  if (!choice.open) return true;
  // Runs after all options are read, so --display counts wherever it stands on the line.
  if (choice.display.kind == DisplayKind::Automatic) choice.display.kind = DisplayKind::Window;
  if (choice.operands.size() > 1 || choice.info) {
    error = choice.info ? "--open opens the full-screen program, which --info does not apply to"
                        : "--open takes one voice file or directory";
    return false;
  }
  // Nothing to convert here: ChooseMode handles no operand and a single directory the same way
  // with or without --open.
  if (choice.operands.empty() || is_directory(choice.operands.front())) return true;
  if (choice.drive) {
    error = "drive C: is given twice: --drive " + *choice.drive + " and the folder of " +
            choice.operands.front();
    return false;
  }
  // The file must leave the operands once its folder is taken: ChooseMode would otherwise see a
  // voice file and choose Play instead of the full-screen program. "--open voices/a.voc" ends as
  // drive "voices" with no operands.
  choice.drive = FolderOf(choice.operands.front());
  choice.operands.clear();
  return true;
}

// Sets the mode from the operands; false with the reason when they do not fit together.
bool ChooseMode(LauncherChoice& choice, const std::function<bool(const std::string&)>& is_directory,
                std::string& error) {
  // Tested before the operands are, because a sound file to convert would otherwise look like a
  // voice file to play. The returns below read error.empty(), so the caller must pass an empty
  // string in.
  if (choice.to_voc) {
    if (choice.info) {
      error = "--info and --to-voc do not go together (-v lists what --to-voc wrote)";
    } else if (choice.operands.empty()) {
      error = "--to-voc needs the sound file to convert";
    } else if (choice.operands.size() > 1) {
      error = "--to-voc converts one sound file, and " + std::to_string(choice.operands.size()) +
              " are given";
    } else if (is_directory(choice.operands[0])) {
      error = "--to-voc converts a sound file, and " + choice.operands[0] + " is a directory";
    }
    // Set even when an error was found; ResolveLaunch then drops the whole choice, so the value
    // does no harm.
    choice.mode = LaunchMode::ToVoc;
    return error.empty();
  }
  // A directory alone is drive C:; among voice files it is one that cannot be played.
  const auto directory = std::find_if(choice.operands.begin(), choice.operands.end(), is_directory);
  // Only a lone directory is taken here. With "a.voc dir" the size is 2, and both go on as files
  // to the Play or Info run.
  if (directory != choice.operands.end() && choice.operands.size() == 1) {
    if (choice.info) {
      error = "--info lists voice files, and " + *directory + " is a directory";
    } else if (choice.drive) {
      // The message quotes the --drive value, so it has to be built before the assignment below
      // replaces that value.
      error = "drive C: is given twice: --drive " + *choice.drive + " and " + *directory;
    }
    choice.mode = LaunchMode::FullScreen;
    choice.drive = *directory;
    return error.empty();
  }
  // No operand at all means the full-screen program, with drive left as --drive set it or unset.
  if (choice.operands.empty()) {
    if (choice.info) error = "--info needs the voice files to list";
    choice.mode = LaunchMode::FullScreen;
    return error.empty();
  }
  choice.mode = choice.info ? LaunchMode::Info : LaunchMode::Play;
  return true;
}

// Needs the final mode, so it runs after ChooseMode. The options are checked in the order given,
// and the first that does not fit is the one reported.
bool CheckOptionsFit(const LauncherChoice& choice, std::string& error) {
  for (std::string_view name : choice.options_given) {
    // Not null: options_given holds names copied from table rows, never text from the command
    // line.
    const LauncherOption* option = FindOption(name);
    // Options that serve --to-voc alone get a message that says what is missing: "--mono a.voc"
    // chooses Play and reports "--mono needs --to-voc".
    if (option->modes == kToVoc && choice.mode != LaunchMode::ToVoc) {
      error = std::string(name) + " needs --to-voc";
      return false;
    }
    // For example, "--volume 50 --info a.voc": the modes are 3, Info is 4, and 3 & 4 is 0, so
    // --volume is refused.
    if ((option->modes & Bit(choice.mode)) == 0) {
      error = std::string(name) + " does not apply " + std::string(ModePhrase(choice.mode));
      return false;
    }
  }
  // Compares two options with each other, which the table's mode bits cannot express. As parsing
  // is over, their order on the line does not matter.
  if (!choice.audio_device.empty() && choice.audio != "sdl") {
    error = "--audio-device needs --audio sdl (a sound device)";
    return false;
  }
  return true;
}

}  // namespace

std::span<const LauncherOption> LauncherOptions() { return kOptions; }

// Stops at the first bad argument. Operands may stand between options, and whether they exist or
// fit the options is not looked at here.
LauncherChoice ParseLauncherArgs(const std::vector<std::string>& args) {
  LauncherChoice choice;
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" counts as an operand, and so does an empty argument. After "--" everything does,
    // including a second "--".
    if (options_ended || arg == "-" || !arg.starts_with("-")) {
      choice.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    // Without an equals sign this is npos, and the substring below is then the whole argument.
    // Only the first sign splits, so a value may hold others.
    const std::size_t equals = arg.find('=');
    const std::string_view name = std::string_view(arg).substr(0, equals);
    const LauncherOption* option = FindOption(name);
    if (option == nullptr) return UsageError("unknown option " + arg);
    std::string value;
    if (option->value.empty()) {
      if (equals != std::string::npos) return UsageError(std::string(name) + " takes no value");
    } else if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      // Takes the next argument whatever it looks like, even one that starts with a dash, and
      // steps over it so that the loop does not read it again.
      value = args[++i];
    } else {
      return UsageError(std::string(name) + " needs a value: " + std::string(option->value));
    }
    std::string error;
    if (!option->apply(choice, value, error)) return UsageError(error);
    // Stores the row's name, not the typed one: "-v" is recorded as "--verbose", and the view
    // points into the static table, so it outlives args.
    choice.options_given.push_back(option->name);
  }
  return choice;
}

// "null" and every "wav:PATH" fall to Clean, since only "sdl" is heard.
CardModel DefaultCard(std::string_view audio) {
  return audio == "sdl" ? CardModel::Sb2 : CardModel::Clean;
}

LauncherChoice ResolveLaunch(LauncherChoice choice,
                             const std::function<bool(const std::string&)>& is_directory) {
  // Help, Version, the device listing and an earlier usage error need no mode, so they pass
  // through unchecked: "--help --mono" still prints the help.
  if (choice.action != LauncherChoice::Action::Launch) return choice;
  std::string error;
  // The || stops at the first step that fails, so error holds that step's reason alone.
  if (!OpenFolder(choice, is_directory, error) || !ChooseMode(choice, is_directory, error) ||
      !CheckOptionsFit(choice, error)) {
    return UsageError(error);
  }
  // Left until now because --audio may come after other options and decides the default.
  if (!choice.card_given) choice.card = DefaultCard(choice.audio);
  return choice;
}

std::string LauncherUsage(std::string_view data_dir) {
  std::string text =
      "Usage: quendrel [OPTION]... [DIR]\n"
      "       quendrel [OPTION]... FILE.VOC...\n"
      "       quendrel --open [OPTION]... [FILE.VOC | DIR]\n"
      "       quendrel --to-voc OUT.VOC [--codec NAME] [--rate HZ] [--mono] IN\n"
      "\n"
      "Plays, re-rates and saves Creative Voice (.voc) files in a full-screen text\n"
      "display, with drive C: on DIR (default: the current directory). Given voice\n"
      "files instead, it plays them one after the other on the command line, with a\n"
      "progress line. With --to-voc it writes a sound file as a voice file.\n"
      "\n"
      "Options:\n";
  // A row with an empty help text would print nothing, not even its name, because the lines are
  // written by the inner loop.
  for (const LauncherOption& option : kOptions) {
    std::string head = "  " + std::string(option.name);
    if (!option.value.empty()) head += " " + std::string(option.value);
    // "  --drive DIR" is 13 characters and is padded to 25. A head of 25 or more still gets one
    // blank, so the name and the help never run together.
    head.resize(std::max<std::size_t>(head.size() + 1, kHelpColumn), ' ');
    std::string_view help = option.help;
    while (!help.empty()) {
      // find gives npos on the last line; min turns that into the length of what is left.
      const std::size_t end = std::min(help.find('\n'), help.size());
      text += head + std::string(help.substr(0, end)) + "\n";
      // Further lines of the same option start with blanks alone, which lines them up under the
      // first.
      head.assign(kHelpColumn, ' ');
      // Clamped because the last line has no "\n" to skip, and removing more than the view holds
      // is undefined.
      help.remove_prefix(std::min(end + 1, help.size()));
    }
  }
  text +=
      "\n"
      "The full-screen program: Tab picks a voice file (at most 35,000 bytes), Enter\n"
      "plays it, + and - make it faster and slower, S saves it under a typed name,\n"
      "Escape quits once a play has ended, Ctrl-C ends at once. In the file picker\n"
      "the arrow keys, Home, End, PgUp and PgDn move the bar, Space switches the\n"
      "listing, Enter opens a directory or picks a file, Escape closes it; the mouse\n"
      "and its wheel move the bar, a left click acts like Enter, the right button\n"
      "closes.\n"
      "\n"
      "Playing files: Space pauses and resumes, Enter (or N) skips to the next file,\n"
      "B ends the repeat that is playing after its current pass, Ctrl-C stops at\n"
      "once. A repeat that never ends plays until B or Enter; converted to WAV it is\n"
      "written once.\n"
      "\n"
      "Writing voice files: 8-bit PCM (u8) and the ADPCMs are written in the original\n"
      "sound block where a time constant gives the rate within 0.3%, else in the\n"
      "newer block that holds any rate. The ADPCMs (half, a third or a quarter of\n"
      "u8's size) are encoded looking ahead, for the least error the card's decoder\n"
      "can give; they hold one channel only. 8 and 16 bits are dithered where the\n"
      "sound has more precision. Samples beyond full scale are clipped and counted.\n"
      "\n"
      "Sound: SDL plays through the system's sound server or ALSA; SDL_AUDIODRIVER\n"
      "chooses (pulseaudio, pipewire, alsa). When no device opens, the full-screen\n"
      "program runs silent and says why after it ends.\n"
      "\n"
      "Data files: CT-VOICE.DRV, Quendrel.Voc and By.Voc are looked for in the DOS\n"
      "current directory, then in " +
      VisibleText(data_dir) +
      ".\n"
      "\n"
      "Exit status: 0 done; 1 a fatal report, \"File Too Big!\" or a file that did\n"
      "not play; 2 a usage error, or no terminal for the full-screen program; 255\n"
      "after Ctrl-C in the full-screen program; N after \"Runtime error N\". See\n"
      "quendrel(1).\n";
  return text;
}
