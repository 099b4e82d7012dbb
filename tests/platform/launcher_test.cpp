// The launcher's pure parts: the option table and the operands, the progress line's text, and
// the time a play lasts as the interpreter finds it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "launcher/LauncherOptions.h"
#include "player/ProgressLine.h"
#include "player/VocTime.h"
#include "support/VocWriter.h"

namespace {

using Args = std::vector<std::string>;
using Action = LauncherChoice::Action;

// Stands in for the file system: these two paths are directories, and whatever else a test names
// is a file or missing. No test here depends on what is on the disk.
const std::set<std::string> kDirectories = {"/music", "samples"};

// Runs both stages as the launcher does. Parsing works on the words alone; resolving then asks the
// given function which operands are directories, and from that settles the mode and drive C:.
LauncherChoice Launch(const Args& args) {
  return ResolveLaunch(ParseLauncherArgs(args),
                       [](const std::string& path) { return kDirectories.contains(path); });
}

TEST(LauncherOptions, EachFormOfTheCommandLine) {
  struct Case {
    const char* name;
    Args args;
    LaunchMode mode;
    std::string drive;  // "" when none
    std::vector<std::string> files;
  };
  // A directory becomes drive C: just when it is the sole operand, and it stays in the operands as
  // well. With a file beside it the mode is Play and the directory is one more thing to play.
  // After a lone -- even --info is a file name.
  const std::vector<Case> cases = {
      {"nothing: the full-screen program here", {}, LaunchMode::FullScreen, "", {}},
      {"a directory is drive C:", {"samples"}, LaunchMode::FullScreen, "samples", {"samples"}},
      {"--drive", {"--drive", "/music"}, LaunchMode::FullScreen, "/music", {}},
      {"--drive=", {"--drive=/music"}, LaunchMode::FullScreen, "/music", {}},
      {"files are played", {"A.VOC", "b.voc"}, LaunchMode::Play, "", {"A.VOC", "b.voc"}},
      {"a missing path is a file", {"nowhere/X.VOC"}, LaunchMode::Play, "", {"nowhere/X.VOC"}},
      {"--info lists files", {"--info", "A.VOC"}, LaunchMode::Info, "", {"A.VOC"}},
      {"-- ends the options",
       {"--", "-odd.voc", "--info"},
       LaunchMode::Play,
       "",
       {"-odd.voc", "--info"}},
      {"a lone - is a file", {"-"}, LaunchMode::Play, "", {"-"}},
      {"--to-voc writes one file",
       {"--to-voc", "OUT.VOC", "in.wav"},
       LaunchMode::ToVoc,
       "",
       {"in.wav"}},
      {"a directory among files is one of them",
       {"A.VOC", "samples"},
       LaunchMode::Play,
       "",
       {"A.VOC", "samples"}},
      {"--info of a directory among files",
       {"--info", "samples", "A.VOC"},
       LaunchMode::Info,
       "",
       {"samples", "A.VOC"}},
  };
  for (const Case& c : cases) {
    const LauncherChoice choice = Launch(c.args);
    ASSERT_EQ(choice.action, Action::Launch) << c.name << ": " << choice.error;
    EXPECT_EQ(choice.mode, c.mode) << c.name;
    // No drive and an empty drive look alike here. They cannot be confused, because an empty
    // --drive= is refused as a usage error.
    EXPECT_EQ(choice.drive.value_or(""), c.drive) << c.name;
    EXPECT_EQ(choice.operands, c.files) << c.name;
  }
}

// A file manager opens a voice file with --open FILE: the full-screen program in a window, drive
// C: on the file's folder.
TEST(LauncherOptions, OpenRunsTheFullScreenProgramOnTheFilesFolderInAWindow) {
  struct Case {
    Args args;
    std::string drive;  // "" when none
    DisplayKind display;
  };
  // A path outside kDirectories counts as a file and gives its parent: /music/Take 1.voc gives
  // /music. The edge cases are a bare name, whose folder is the current directory and must come
  // out as a dot, and a file in the root, whose folder is a single slash. A directory is used as
  // it is. The window is just the default of --open: an explicit --display wins, even when it
  // stands before it.
  const std::vector<Case> cases = {
      {{"--open", "/music/Take 1.voc"}, "/music", DisplayKind::Window},
      {{"--open", "nowhere/X.VOC"}, "nowhere", DisplayKind::Window},
      {{"--open", "A.VOC"}, ".", DisplayKind::Window},
      {{"--open", "/TOP.VOC"}, "/", DisplayKind::Window},
      {{"--open", "samples"}, "samples", DisplayKind::Window},
      {{"--open"}, "", DisplayKind::Window},
      {{"--open", "--drive=/music"}, "/music", DisplayKind::Window},
      {{"--display", "terminal", "--open", "x/A.VOC"}, "x", DisplayKind::Terminal},
  };
  for (const Case& c : cases) {
    const LauncherChoice choice = Launch(c.args);
    ASSERT_EQ(choice.action, Action::Launch) << c.args.back() << ": " << choice.error;
    EXPECT_EQ(choice.mode, LaunchMode::FullScreen) << c.args.back();
    EXPECT_EQ(choice.drive.value_or(""), c.drive) << c.args.back();
    EXPECT_EQ(choice.display.kind, c.display) << c.args.back();
  }
}

TEST(LauncherOptions, EveryOptionSetsWhatItSays) {
  // Mixes the two ways to give a value, as the next word and after an equals sign. The directory
  // operand matters: with a file in its place the mode would be Play, where --no-append and
  // --adapter are refused. The volume may carry a percent sign, so 40% gives 40.
  const LauncherChoice full = Launch(
      {"--no-append", "--adapter", "mono", "--audio=wav:/tmp/x.wav", "--volume", "40%", "/music"});
  ASSERT_EQ(full.action, Action::Launch) << full.error;
  EXPECT_FALSE(full.append);
  EXPECT_EQ(full.adapter, Adapter::Mono);
  EXPECT_EQ(full.audio, "wav:/tmp/x.wav");
  EXPECT_EQ(full.volume_percent, 40);
  // 0 is the lowest volume allowed and must arrive as a real value, not be mistaken for one that
  // was not given.
  const LauncherChoice play = Launch({"--audio-device", "USB Speaker", "--volume=0", "A.VOC"});
  ASSERT_EQ(play.action, Action::Launch) << play.error;
  EXPECT_EQ(play.audio_device, "USB Speaker");
  EXPECT_EQ(play.volume_percent, 0);
  EXPECT_EQ(play.mode, LaunchMode::Play);

  // The codec names on the command line are not those of the enum: adpcm3 selects Adpcm26, the
  // format the progress line calls 2.6-bit ADPCM.
  const LauncherChoice write = Launch({"--to-voc=OUT.VOC", "--codec", "adpcm3", "--rate", "11025",
                                       "--mono", "--name-text", "-v", "song.flac"});
  ASSERT_EQ(write.action, Action::Launch) << write.error;
  EXPECT_EQ(write.mode, LaunchMode::ToVoc);
  EXPECT_EQ(write.to_voc, "OUT.VOC");
  EXPECT_EQ(write.codec, VocCodec::Adpcm26);
  EXPECT_EQ(write.rate_hz, 11025u);
  EXPECT_TRUE(write.mono);
  EXPECT_TRUE(write.name_text);
  EXPECT_TRUE(write.verbose);
  // The same mode with no options, to pin the defaults: 8-bit PCM, no rate asked for and the three
  // switches off.
  const LauncherChoice plain = Launch({"--to-voc", "OUT.VOC", "in.wav"});
  EXPECT_EQ(plain.codec, VocCodec::Pcm8);
  EXPECT_FALSE(plain.rate_hz);
  EXPECT_FALSE(plain.mono || plain.name_text || plain.verbose);
  const LauncherChoice card = Launch({"--card", "sbpro", "--audio", "null", "A.VOC"});
  ASSERT_EQ(card.action, Action::Launch) << card.error;
  EXPECT_EQ(card.card, CardModel::SbPro);

  EXPECT_EQ(Launch({"--help"}).action, Action::Help);
  // Help needs no sensible rest of the line: the file beside it does not turn the action into
  // Launch.
  EXPECT_EQ(Launch({"-h", "A.VOC"}).action, Action::Help);
  EXPECT_EQ(Launch({"--version"}).action, Action::Version);
  EXPECT_EQ(Launch({"--list-audio-devices"}).action, Action::ListAudioDevices);
  EXPECT_EQ(Launch({"--version", "--help"}).action, Action::Version) << "the first action counts";
}

// Heard on a device, the sound is an SB 2.0's; written or not heard, it is the voice's own.
TEST(LauncherOptions, TheCardFollowsWhereTheSoundGoesUnlessGiven) {
  struct Case {
    Args args;
    CardModel card;
  };
  // Without --card the output decides: no --audio or sdl gives Sb2, null or a WAV file gives
  // Clean. A given card wins over that in both directions, so clean can be heard on a device and
  // sb1 written to a file.
  const std::vector<Case> cases = {
      {{}, CardModel::Sb2},
      {{"A.VOC"}, CardModel::Sb2},
      {{"--audio", "sdl", "A.VOC"}, CardModel::Sb2},
      {{"--audio", "null"}, CardModel::Clean},
      {{"--audio", "wav:x.wav", "A.VOC"}, CardModel::Clean},
      {{"--card", "clean", "A.VOC"}, CardModel::Clean},
      {{"--card=sb1", "--audio", "wav:x.wav", "A.VOC"}, CardModel::Sb1},
      {{"--card", "sb16"}, CardModel::Sb16},
  };
  for (const Case& c : cases) {
    const LauncherChoice choice = Launch(c.args);
    ASSERT_EQ(choice.action, Action::Launch) << choice.error;
    // The names are compared, not the enum values, so that a failure prints which card was chosen.
    EXPECT_EQ(CardModelName(choice.card), CardModelName(c.card)) << testing::PrintToString(c.args);
  }
}

TEST(LauncherOptions, EachErrorSaysWhatWasWrong) {
  struct Case {
    Args args;
    std::string error;
  };
  // The texts are compared whole, so a change of wording has to be made here too. The numbers sit
  // at the edges: 101 is just past the highest volume, 999 and 192001 just outside the rates. A
  // value may begin with a dash, as -5 does, and is then judged as a value and not as an unknown
  // option. The last cases name no input file and still get the complaint about the value: a bad
  // value is reported before a missing operand.
  const std::vector<Case> cases = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"-x", "A.VOC"}, "unknown option -x"},
      {{"--drive"}, "--drive needs a value: DIR"},
      {{"--drive="}, "--drive needs a directory"},
      {{"--audio", "alsa"}, "--audio takes sdl, null or wav:PATH"},
      {{"--audio", "wav:"}, "--audio takes sdl, null or wav:PATH"},
      {{"--adapter", "hercules"}, "--adapter takes vga, ega, cga or mono"},
      {{"--card", "awe32"}, "--card takes sb1, sb2, sbpro, sb16 or clean, not \"awe32\""},
      {{"--info", "--card", "sb1", "A.VOC"}, "--card does not apply to --info"},
      {{"--volume", "101"}, "--volume takes a whole number of percent from 0 to 100, not \"101\""},
      {{"--volume", "-5"}, "--volume takes a whole number of percent from 0 to 100, not \"-5\""},
      {{"--volume", "1e2"}, "--volume takes a whole number of percent from 0 to 100, not \"1e2\""},
      {{"--volume", ""}, "--volume takes a whole number of percent from 0 to 100, not \"\""},
      {{"--audio-device="}, "--audio-device needs a device name (--list-audio-devices lists them)"},
      {{"--info=yes", "A.VOC"}, "--info takes no value"},
      {{"--no-append=1"}, "--no-append takes no value"},
      {{"--drive", "/music", "samples"}, "drive C: is given twice: --drive /music and samples"},
      {{"--info"}, "--info needs the voice files to list"},
      {{"--info", "samples"}, "--info lists voice files, and samples is a directory"},
      {{"--adapter", "cga", "A.VOC"}, "--adapter does not apply when playing files"},
      {{"--drive", "/music", "A.VOC"}, "--drive does not apply when playing files"},
      {{"--no-append", "A.VOC"}, "--no-append does not apply when playing files"},
      {{"--info", "--volume", "50", "A.VOC"}, "--volume does not apply to --info"},
      {{"--info", "--audio", "null", "A.VOC"}, "--audio does not apply to --info"},
      {{"--audio", "null", "--audio-device", "X"},
       "--audio-device needs --audio sdl (a sound device)"},
      {{"--open", "A.VOC", "B.VOC"}, "--open takes one voice file or directory"},
      {{"--open", "--drive", "/music", "A.VOC"},
       "drive C: is given twice: --drive /music and the folder of A.VOC"},
      {{"--open", "--info", "A.VOC"},
       "--open opens the full-screen program, which --info does not apply to"},
      {{"--open=yes"}, "--open takes no value"},
      {{"--to-voc", "OUT.VOC"}, "--to-voc needs the sound file to convert"},
      {{"--to-voc", "OUT.VOC", "a.wav", "b.wav"},
       "--to-voc converts one sound file, and 2 are given"},
      {{"--to-voc", "OUT.VOC", "samples"},
       "--to-voc converts a sound file, and samples is a directory"},
      {{"--to-voc="}, "--to-voc needs the name of the voice file to write"},
      {{"--info", "--to-voc", "OUT.VOC", "A.VOC"},
       "--info and --to-voc do not go together (-v lists what --to-voc wrote)"},
      {{"--to-voc", "OUT.VOC", "--volume", "50", "a.wav"}, "--volume does not apply to --to-voc"},
      {{"--codec", "adpcm4", "A.VOC"}, "--codec needs --to-voc"},
      {{"--mono"}, "--mono needs --to-voc"},
      {{"-v", "A.VOC"}, "--verbose needs --to-voc"},
      {{"--to-voc", "O.VOC", "--codec", "adpcm"},
       "--codec takes u8, adpcm4, adpcm3, adpcm2, s16, alaw or mulaw, not \"adpcm\""},
      {{"--to-voc", "O.VOC", "--rate", "999"},
       "--rate takes a whole number of hertz from 1000 to 192000, not \"999\""},
      {{"--to-voc", "O.VOC", "--rate", "192001"},
       "--rate takes a whole number of hertz from 1000 to 192000, not \"192001\""},
      {{"--to-voc", "O.VOC", "--rate", "8k"},
       "--rate takes a whole number of hertz from 1000 to 192000, not \"8k\""},
  };
  for (const Case& c : cases) {
    const LauncherChoice choice = Launch(c.args);
    // The first word serves as the label, so a case needs at least one argument.
    EXPECT_EQ(choice.action, Action::UsageError) << c.args[0];
    EXPECT_EQ(choice.error, c.error) << c.args[0];
  }
}

TEST(LauncherOptions, HelpListsEveryOptionWithinEightyColumns) {
  const std::string help = LauncherUsage("/opt/quendrel/share/quendrel");
  for (const LauncherOption& option : LauncherOptions()) {
    // The line start, two spaces and the space after the name are part of the search. Without them
    // --audio would be found inside --audio-device, and an option mentioned in some other entry's
    // text would pass for listed.
    EXPECT_NE(help.find("\n  " + std::string(option.name) + " "), std::string::npos) << option.name;
  }
  for (const char* topic : {"Ctrl-C", "mouse", "SDL_AUDIODRIVER", "/opt/quendrel/share/quendrel",
                            "Space pauses", "Exit status"}) {
    EXPECT_NE(help.find(topic), std::string::npos) << topic;
  }
  std::size_t start = 0;
  // Walks from newline to newline, with end minus start as the line's length without its newline;
  // exactly 80 still passes. The length is in bytes, which equals columns as long as the help is
  // ASCII.
  for (std::size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LE(end - start, 80u) << help.substr(start, end - start);
  }
}

// Sets the state of a player by hand, so the text can be tested without voice data. Sound and
// silence get the same format because the player keeps one for each, and the line shows the one
// that belongs to the current run.
VocPlayer PlayerAt(uint8_t block_type, VocPlayer::Run run, VocFormat format,
                   VocCodec codec = VocCodec::Pcm8) {
  VocPlayer player;
  player.block_type = block_type;
  player.run = run;
  player.sound_format = player.silence_format = format;
  player.codec = codec;
  return player;
}

TEST(ProgressLine, ShowsFileTimeBlockAndPass) {
  VocPlayer repeating = PlayerAt(1, VocPlayer::Run::Sound, {11111.1, 1});
  repeating.repeat_active = true;
  repeating.repeat_pass = 2;
  // The passes still to come after the current one: pass 2 with 4 left makes the 2/6 expected
  // below.
  repeating.repeat_passes_left = 4;
  // Copied after the repeat fields are set, so it differs in the endless flag alone. The 4 passes
  // left are still in it, and the line must ignore them.
  VocPlayer endless = repeating;
  endless.repeat_endless = true;
  struct Case {
    const char* name;
    PlayProgress progress;
    std::string line;
  };
  // Times are cut to tenths, not rounded: 1.26 seconds shows as 0:01.2. Hours appear when needed,
  // as 3725 seconds is 1 hour, 2 minutes and 5 seconds. The 2/3 in front appears when there is
  // more than one file, stereo is named while mono is not, and 11111.1 Hz loses its fraction. A
  // player with no block yet adds nothing after the times.
  const std::vector<Case> cases = {
      {"before the first block",
       {"A.VOC", 1, 1, 0, {4.25, false}, VocPlayer{}, false},
       "A.VOC  0:00.0 / 0:04.2"},
      {"a sound block",
       {"A.VOC",
        1,
        1,
        1.26,
        {4.25, false},
        PlayerAt(9, VocPlayer::Run::Sound, {44100, 2}, VocCodec::Pcm16),
        false},
       "A.VOC  0:01.2 / 0:04.2  block 9: 44100 Hz 16-bit PCM stereo"},
      {"silence, paused, second of three files",
       {"B.VOC", 2, 3, 61.5, {3725, false}, PlayerAt(3, VocPlayer::Run::Silence, {8000, 1}), true},
       "2/3 B.VOC  1:01.5 / 1:02:05.0  paused  block 3: silence 8000 Hz"},
      {"a counted repeat",
       {"L.VOC", 1, 1, 0.5, {9, false}, repeating, false},
       "L.VOC  0:00.5 / 0:09.0  block 1: 11111 Hz 8-bit PCM  pass 2/6"},
      {"an endless repeat",
       {"L.VOC", 1, 1, 0.5, {0, true}, endless, false},
       "L.VOC  0:00.5 / endless  block 1: 11111 Hz 8-bit PCM  pass 2 of endless"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgressText(c.progress, 80), c.line) << c.name;
}

TEST(ProgressLine, ShortensTheNameFromItsStartThenCutsTheEnd) {
  // A name too long for the line, with a letter of two bytes near its end, to show that lengths
  // are counted in characters and that no letter is cut in half.
  PlayProgress progress{"/home/someone/recordings/" + std::string(30, 'x') + "/KL\xc3\x84NGE.VOC",
                        1,
                        1,
                        0,
                        {1, false},
                        PlayerAt(1, VocPlayer::Run::Sound, {8000, 1}, VocCodec::Adpcm26),
                        false};
  // The times and the block take 49 characters here, which leaves 30 of the 79 for the name: three
  // dots and its last 27 characters. The end is kept because that is where the file's own name
  // stands.
  EXPECT_EQ(
      ProgressText(progress, 80),
      "...xxxxxxxxxxxxxxxx/KL\xc3\x84NGE.VOC  0:00.0 / 0:01.0  block 1: 8000 Hz 2.6-bit ADPCM")
      << "79 characters, the name's start left out";
  // The name stops shrinking at 12 characters, the dots included. With the 17 of the times that
  // makes 29, one less than the width, so the block text is what falls away.
  const std::string narrow = ProgressText(progress, 30);
  EXPECT_EQ(narrow, "...L\xc3\x84NGE.VOC  0:00.0 / 0:01.0") << "12 characters of name at least";
}

// The level of the samples has no effect on the time; their number and the block's rate decide it.
Bytes Tone(std::size_t samples) { return Bytes(samples, 200); }

TEST(VocTime, CountsRepeatsSilenceAndRatesAndFindsEndlessRepeats) {
  struct Case {
    const char* name;
    Bytes data;  // the blocks after the header
    VocTime time;
  };
  // The rate byte stands for 1000000 / (256 - byte) samples a second: 156 gives 10000 Hz and 206
  // gives 20000 Hz, so 1000 samples at 156 last 0.1 seconds. A silence block stores its length
  // less one, so 99 means 100 samples, 0.005 seconds at 206. A repeat block stores the passes
  // after the first, so 2 means three times 500 samples, 0.15 seconds, and 0xFFFF means without
  // end. A pass without sound must not loop forever, which is why the marker case comes to an end.
  const std::vector<Case> cases = {
      {"one block", Concat({SoundBlock(156, 0, Tone(1000)), EndBlock()}), {0.1, false}},
      {"a rate change and silence",
       Concat({SoundBlock(156, 0, Tone(1000)), SilenceBlock(99, 206), SoundBlock(206, 0, Tone(200)),
               EndBlock()}),
       {0.1 + 0.005 + 0.01, false}},
      {"a repeat of 3 passes",
       Concat({RepeatBlock(2), SoundBlock(156, 0, Tone(500)), RepeatEndBlock(), EndBlock()}),
       {0.15, false}},
      {"an endless repeat",
       Concat({RepeatBlock(0xFFFF), SoundBlock(156, 0, Tone(500)), RepeatEndBlock(), EndBlock()}),
       {0, true}},
      {"an endless repeat that never ends its pass plays once",
       Concat({RepeatBlock(0xFFFF), SoundBlock(156, 0, Tone(500)), EndBlock()}),
       {0.05, false}},
      {"an endless repeat of nothing ends",
       Concat({RepeatBlock(0xFFFF), MarkerBlock(1), RepeatEndBlock(), SoundBlock(156, 0, Tone(100)),
               EndBlock()}),
       {0.01, false}},
  };
  for (const Case& c : cases) {
    const VocTime time = VocDataTime(c.data);
    EXPECT_EQ(time.endless, c.time.endless) << c.name;
    // An endless time has no meaningful seconds, so they are compared just for the others, with a
    // small tolerance because the sums are floating point.
    if (!c.time.endless) {
      EXPECT_NEAR(time.seconds, c.time.seconds, 1e-9) << c.name;
    }
  }

  // Once endless repeats play once, or after a break in the second pass, a total exists again.
  const Bytes endless =
      Concat({SoundBlock(156, 0, Tone(100)), RepeatBlock(0xFFFF), SoundBlock(156, 0, Tone(500)),
              RepeatEndBlock(), SoundBlock(156, 0, Tone(200)), EndBlock()});
  VocPlayer once;
  StartVocPlayer(once, endless);
  // Called on a player that has already started, and it changes what is left: 100 + 500 + 200
  // samples at 10000 Hz, 0.08 seconds, where the untouched repeat would have no total.
  PlayEndlessVocRepeatsOnce(once);
  EXPECT_NEAR(VocTimeLeft(once).seconds, 0.08, 1e-9);
  VocPlayer broken;
  StartVocPlayer(broken, endless);
  // The size of this buffer is part of the expected result below. The call that enters pass 2
  // decodes 300 of its 500 samples, so 200 remain; another size would stop at another place.
  std::vector<int16_t> scratch(300);
  while (broken.repeat_pass < 2) DecodeVoc(broken, scratch);
  // The break does not cut the pass short: its remaining 200 samples still play, then the 200 of
  // the tail, 0.04 seconds together.
  BreakVocRepeat(broken);
  const VocTime left = VocTimeLeft(broken);
  EXPECT_FALSE(left.endless);
  EXPECT_NEAR(left.seconds, (500.0 - 300 + 200) / 10000, 1e-9) << "the rest of pass 2, the tail";
}

}  // namespace
