// The player's streaming: the interpreter fed through a window that moves as it plays gives
// the sound it gives with the whole data in memory; the files of a run join without a gap; the
// playing time is found without decoding, exactly.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>

#include "platform/host/Clock.h"
#include "platform/host/LinePort.h"
#include "platform/host/audio/AudioOutput.h"
#include "platform/sound/VocStream.h"
#include "player/FilePlayer.h"
#include "player/PlayFeed.h"
#include "player/VocTime.h"
#include "player/VoiceFiles.h"
#include "support/TestDrive.h"
#include "support/VocWriter.h"
#include "support/WavReading.h"

namespace {

namespace fs = std::filesystem;
using Samples = std::vector<int16_t>;

// Skips the 26 bytes of the VOC header, so offsets below count from the first block. The span
// borrows from `file`, which must outlive it and hold at least those 26 bytes.
std::span<const uint8_t> DataOf(const Bytes& file) { return std::span(file).subspan(26); }

// Every kind of block and codec, repeats going back, a block cut by the file's end.
std::vector<std::pair<std::string, Bytes>> Files() {
  std::vector<std::pair<std::string, Bytes>> files;
  for (const char* name : {"SPEECH", "LOOPTONE", "ADPCM4", "STEREO", "MARKERS"}) {
    files.emplace_back(name, ReadHostFile(fs::path(QUENDREL_SOURCE_DIR "/samples") /
                                          (std::string(name) + ".VOC")));
  }
  const Bytes tone = SineU8(3001, 0.01);
  Bytes pcm16;
  // The cast wraps values past 65535: the last, 2000 * 37 = 74000, is stored as 8464. The 2001
  // values make 4002 bytes, which is 1000 stereo frames of four bytes and half a frame over.
  for (int i = 0; i < 2001; ++i) PutLe(pcm16, static_cast<uint16_t>(i * 37), 2);
  files.emplace_back(
      "every codec and a repeat",
      VocFile({SoundBlock(156, 0, tone), RepeatBlock(2), MoreSoundBlock(tone),
               SoundBlock(156, 1, EncodeAdpcm(1, tone)), SoundBlock(156, 2, EncodeAdpcm(2, tone)),
               SilenceBlock(700, 156), TextBlock("in the middle"),
               SoundBlock(156, 3, EncodeAdpcm(3, tone)), RepeatEndBlock(),
               NewSoundBlock(11025, 16, 2, 4, pcm16), NewSoundBlock(8000, 8, 1, 6, tone),
               NewSoundBlock(8000, 4, 1, 0x200, RandomBytes(999, 3)), EndBlock()}));
  Bytes cut = VocFile({SoundBlock(156, 0, tone), NewSoundBlock(9000, 16, 1, 4, pcm16)});
  // An odd number of bytes goes, so the last block keeps 3001 of its 4002 and ends in the middle
  // of a 16-bit sample, while its header still states the full length.
  cut.resize(cut.size() - 1001);
  files.emplace_back("a block cut by the end", cut);
  return files;
}

Samples RenderWhole(const Bytes& file, VocFormat output) {
  VocStream stream;
  StartVocStream(stream, DataOf(file), output);
  // Rendering takes a single call, so the buffer has to hold the whole result. The longest here is
  // the 6,000,000 samples of the PlayFeed test, against room for 16,777,216.
  Samples out(1 << 24);
  // RenderVocStream returns frames, hence the multiplication to get samples.
  out.resize(RenderVocStream(stream, out, nullptr, nullptr) * output.channels);
  return out;
}

// The same through a window of `window` bytes, moved to what the interpreter asks for.
Samples RenderThroughWindow(const Bytes& file, VocFormat output, std::size_t window) {
  const std::span<const uint8_t> data = DataOf(file);
  VocStream stream;
  StartVocStream(stream, {}, output);
  // Marks the empty span as data still to come, so that the first render asks for bytes instead of
  // taking it for the end.
  stream.player.data_open = true;
  Samples out;
  std::vector<int16_t> chunk(700 * output.channels);
  // The limit on moves turns an interpreter that keeps asking without getting on into a failed
  // test rather than a hang.
  for (int moves = 0; moves < 1'000'000; ++moves) {
    const std::size_t got = RenderVocStream(stream, chunk, nullptr, nullptr);
    out.insert(out.end(), chunk.begin(), chunk.begin() + got * output.channels);
    // Only a chunk that came back short can mean that the window ran out or the sound ended;
    // `needs_data` below tells the two apart.
    if (got * output.channels == chunk.size()) continue;
    if (!stream.chunk.needs_data) return out;
    VocPlayer& player = stream.player;
    // The window starts at the lower of the two offsets, because bytes before the wanted ones may
    // still be needed, as when a repeat goes back.
    const std::size_t start = std::min(VocLowestNeeded(player), player.wanted_from);
    // The window grows past its nominal size when the request is longer. With a window of 16 and a
    // start of 100, a `wanted_to` of 110 gives an end of 116, and one of 130 gives 130. The data's
    // size caps both.
    const std::size_t end = std::min(data.size(), std::max(start + window, player.wanted_to));
    // A start beyond the data is clamped, which gives an empty span at the end instead of an
    // invalid subspan.
    player.data = data.subspan(std::min(start, data.size()), end - std::min(start, data.size()));
    player.data_start = start;
    // Once the window reaches the last byte no more can come, and the interpreter has to finish
    // with what it holds.
    player.data_open = end < data.size();
  }
  ADD_FAILURE() << "the window never ended";
  return out;
}

TEST(StreamedInterpreter, MakesWhatTheWholeDataMakesThroughAnyWindow) {
  for (const auto& [name, file] : Files()) {
    for (const VocFormat output : {VocFormat{10000, 1}, VocFormat{48000, 2}}) {
      const Samples whole = RenderWhole(file, output);
      // Without this check, two empty renders would count as equal.
      ASSERT_FALSE(whole.empty()) << name;
      for (const std::size_t window : {16, 17, 100, 4097}) {
        const Samples streamed = RenderThroughWindow(file, output, window);
        // With both ends given, mismatch also catches a difference in length: the streams are
        // equal only if both iterators reach their ends. The first difference is kept for the
        // message.
        const auto differ =
            std::mismatch(streamed.begin(), streamed.end(), whole.begin(), whole.end());
        EXPECT_TRUE(differ.first == streamed.end() && differ.second == whole.end())
            << name << " at " << output.rate_hz << " Hz through " << window
            << " bytes: " << streamed.size() << " samples against " << whole.size()
            << ", first differs at " << (differ.first - streamed.begin());
      }
    }
  }
}

// The time found by decoding every frame, against which the walk without decoding is held.
double DecodedSeconds(const Bytes& file) {
  VocPlayer player;
  StartVocPlayer(player, DataOf(file));
  std::vector<int16_t> scratch(4096);
  double seconds = 0;
  while (!player.ended) {
    const VocChunk chunk = DecodeVoc(player, scratch);
    // Each chunk is divided by its own rate, since a file may change rate between blocks. Chunks
    // without frames add nothing, and their format is not read.
    if (chunk.frames > 0) seconds += static_cast<double>(chunk.frames) / chunk.format.rate_hz;
  }
  return seconds;
}

TEST(PlayingTime, IsWhatDecodingGivesWithoutDecoding) {
  for (const auto& [name, file] : Files()) {
    // The tolerance leaves room only for rounding in the sums; one sample more or less, even at
    // 44100 Hz, would be about 2e-5 seconds.
    EXPECT_NEAR(VocDataTime(DataOf(file)).seconds, DecodedSeconds(file), 1e-9) << name;
  }
}

TEST(PlayingTime, CountsARepeatAsOnePassTimesItsPasses) {
  // 100,000 blocks of one sample each, 65,535 times: a walk over every pass would not end.
  Bytes blocks;
  for (int i = 0; i < 100'000; ++i) {
    const Bytes block = SoundBlock(156, 0, {200});
    blocks.insert(blocks.end(), block.begin(), block.end());
  }
  // A count of 65534 means 65535 passes and is the largest that ends, since 65535 stands for an
  // endless repeat. The divisor 156 gives 1000000 / (256 - 156) = 10000 Hz, so the total is
  // 6,553,500,000 samples or 655,350 seconds, a count that does not fit in 32 bits.
  const Bytes file =
      Concat({VocHeader(), RepeatBlock(65534), blocks, RepeatEndBlock(), EndBlock()});
  const VocTime time = VocDataTime(DataOf(file));
  EXPECT_FALSE(time.endless);
  EXPECT_NEAR(time.seconds, 100'000.0 * 65535 / 10000, 1e-3);
  // A few passes decoded agree with the walk.
  const Bytes short_file =
      Concat({VocHeader(), SoundBlock(156, 1, EncodeAdpcm(1, SineU8(99, 0.02))), RepeatBlock(6),
              MoreSoundBlock(EncodeAdpcm(1, SineU8(51, 0.02))), SilenceBlock(9, 156),
              RepeatEndBlock(), EndBlock()});
  // This file has sound before the repeat and both sound and silence within it, so only the
  // repeated part may be multiplied, here by seven.
  EXPECT_NEAR(VocDataTime(DataOf(short_file)).seconds, DecodedSeconds(short_file), 1e-9);
}

// A terminal that shows nothing and has no keys, whose waits sleep until woken.
class SleepingLine final : public LinePort {
 public:
  bool ShowsLine() const override { return false; }
  bool ReadsKeys() const override { return false; }
  int Columns() const override { return 80; }
  void ShowLine(std::string_view) override {}
  void ClearLine() override {}
  void WaitForEvents(uint64_t timeout_micros, std::vector<HostEvent>&) override {
    std::unique_lock lock(mutex_);
    // The predicate lets a Wake that came before the wait end it at once, and sends a spurious
    // wakeup back to sleep.
    woken_.wait_for(lock, std::chrono::microseconds(timeout_micros), [&] { return woke_; });
    // Clearing the flag makes it serve one wait. Several Wakes before a wait count as one.
    woke_ = false;
  }
  void Wake() override {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so that it cannot change between the waiter's check and its sleep,
    // where the notification would be lost.
    woke_ = true;
    woken_.notify_all();
  }
  void Restore() override {}

 private:
  std::mutex mutex_;
  std::condition_variable woken_;
  bool woke_ = false;
};

std::unique_ptr<VoiceInput> OpenInput(const fs::path& path) {
  std::string reason;
  auto input = VoiceInput::Open(path.string(), {}, reason);
  EXPECT_TRUE(input) << reason;
  // A player that has decoded nothing stands for the start of the file, so a first read that fails
  // is reported here with its reason and not later as wrong sound.
  VocPlayer probe;
  StartVocPlayer(probe, {});
  EXPECT_TRUE(input->Fill(probe, 0, reason)) << reason;
  return input;
}

TEST(PlayFeed, JoinsTheNextFileToTheEndOfTheOneBeforeAndReadsPastItsWindow) {
  TestDrive drive{"feed"};
  // The first is larger than the window, with a repeat that goes back across it.
  const Bytes big_sound = RandomBytes(1'500'000, 9);
  // The count 1 plays both blocks twice: 2 * 2 * 1,500,000 = 6,000,000 samples, and the second
  // pass must return to bytes read long before.
  const Bytes first = VocFile({RepeatBlock(1), SoundBlock(156, 0, big_sound),
                               MoreSoundBlock(big_sound), RepeatEndBlock(), EndBlock()});
  const Bytes second = VocFile({SoundBlock(156, 0, SineU8(5000, 0.01)), EndBlock()});
  drive.Write("A.VOC", first);
  drive.Write("B.VOC", second);
  // The files' own rate, so the samples are not resampled and can be compared exactly.
  const AudioFormat format{10000, 1};
  Samples expected = RenderWhole(first, {format.rate_hz, format.channels});
  const Samples then = RenderWhole(second, {format.rate_hz, format.channels});
  expected.insert(expected.end(), then.begin(), then.end());

  SleepingLine line;
  PlayFeed feed(line, CardModel::Clean);
  feed.Start(OpenInput(drive.Root() / "A.VOC"), 1, format, false);
  // Queued before the first pull, so the second file is already there when the first ends.
  ASSERT_TRUE(feed.Queue(OpenInput(drive.Root() / "B.VOC"), 2));
  Samples heard;
  // The first file's length is no multiple of 4410: it ends 2,400 samples into the 1,361st pull,
  // so one period has to hold the end of one file and the start of the next.
  std::vector<int16_t> period(4410);
  for (int pulls = 0; pulls < 100'000; ++pulls) {
    // Refilling before each pull, on this same thread, keeps the window ahead of the reading
    // without depending on timing.
    feed.Refill(0);
    const std::size_t got = feed.PullFrames(period);
    // `got` counts frames, which equal samples only because the format is mono.
    heard.insert(heard.end(), period.begin(), period.begin() + got);
    if (got < period.size()) break;
  }
  EXPECT_EQ(feed.StarvedFrames(), 0u);
  ASSERT_EQ(heard.size(), expected.size());
  // Compared as a bool so that a failure does not print the vectors; the sizes were asserted
  // above.
  EXPECT_TRUE(heard == expected) << "every sample of both, in order, nothing between them";
  const std::vector<FinishedFile> finished = feed.TakeFinished();
  ASSERT_EQ(finished.size(), 2u);
  EXPECT_EQ(finished[0].number, 1u);
  EXPECT_EQ(finished[1].number, 2u);
}

TEST(PlayFeed, WaitsInSilenceForAFileStillToComeAndEndsWhenNoneWill) {
  TestDrive drive{"feed"};
  const Bytes file = VocFile({SoundBlock(156, 0, Bytes(300, 200)), EndBlock()});
  drive.Write("A.VOC", file);
  const AudioFormat format{10000, 1};
  SleepingLine line;
  PlayFeed feed(line, CardModel::Clean);
  feed.Start(OpenInput(drive.Root() / "A.VOC"), 1, format, false);
  // Has to come before the first pull, which would otherwise end short after the file's 300
  // frames.
  feed.ExpectMore(true);
  std::vector<int16_t> period(1000);
  ASSERT_EQ(feed.PullFrames(period), period.size()) << "the stream goes on past the file";
  EXPECT_EQ(period[299], (200 - 128) * 256);
  // Frame 300 is the first after the file. The other 700 of the period are filled with silence,
  // and the pull still counts as full.
  EXPECT_EQ(period[300], 0);
  ASSERT_TRUE(feed.Queue(OpenInput(drive.Root() / "A.VOC"), 2));
  ASSERT_EQ(feed.PullFrames(period), period.size());
  EXPECT_EQ(period[0], (200 - 128) * 256) << "the next file at once";
  // The second file's 300 frames were used up by the pull before, so with nothing more expected
  // the next one comes back short, which is how the feed tells of its end.
  feed.ExpectMore(false);
  EXPECT_LT(feed.PullFrames(period), period.size()) << "the end, when no file will come";
}

// Files played in one run through the paced output, which writes each play it is given as a
// WAV file of its own: out.wav for the first, out-2.wav for a second.
struct PlayedRun {
  // Neither 0 nor 1, the statuses the tests expect, so a run that set nothing cannot pass.
  int status = -1;
  std::string errors;
  Wav wav;
  bool played_again = false;
};

PlayedRun PlayThroughWav(const TestDrive& drive, const std::vector<std::string>& names,
                         CardModel card = CardModel::Clean) {
  std::vector<std::string> files;
  for (const std::string& name : names) files.push_back((drive.Root() / name).string());
  PlayChoice choice;
  choice.audio.output = "null";
  choice.card = card;
  SleepingLine line;
  RealClock clock;
  const fs::path wav = drive.Root() / "out.wav";
  PlayedRun run;
  // Capturing has to start before the run and be collected after it, as the messages about files
  // that cannot be played go to stderr.
  testing::internal::CaptureStderr();
  run.status = PlayVoiceFiles(files, choice, line, clock, [&](std::string&) {
    return OpenPacedAudioOutput(clock, wav.string(), 100);
  });
  run.errors = testing::internal::GetCapturedStderr();
  // Read into the result at once, because another run on the same drive writes out.wav again.
  run.wav = ReadWav(wav);
  run.played_again = fs::exists(drive.Root() / "out-2.wav");
  return run;
}

// Frames whose every channel is within 2% of full scale of `levels`.
std::size_t FramesAt(const Wav& wav, std::vector<int> levels) {
  std::size_t count = 0;
  // Steps over whole frames. `channels` must not be 0, or `at` would never advance, and `levels`
  // needs an entry for each channel.
  for (std::size_t at = 0; at + wav.channels <= wav.samples.size(); at += wav.channels) {
    bool all = true;
    for (std::size_t c = 0; c < wav.channels; ++c)
      all &= std::abs(wav.samples[at + c] - levels[c]) < 655;
    count += all;
  }
  return count;
}

TEST(PlayedRun, JoinsFilesOfEveryFormatIntoOneStreamInTheWidestOfThem) {
  TestDrive drive{"feed"};
  // A quarter of a second each, at one level each, so that every file's frames can be counted.
  drive.Write("A8K.VOC", VocFile({NewSoundBlock(8000, 8, 1, 0, Bytes(2000, 200)), EndBlock()}));
  // The divisor 211 gives 1000000 / 45, about 22222 Hz, of which a quarter of a second is 5555.5
  // samples. The 5556 written are slightly more, which the expected count below allows for. Byte
  // 160 becomes (160 - 128) * 256 = 8192.
  drive.Write("B22K.VOC", VocFile({SoundBlock(211, 0, Bytes(5556, 160)), EndBlock()}));
  Bytes stereo;
  for (int i = 0; i < 11025; ++i) {
    // Left and right differ, so swapped or mixed channels would not be counted at these levels.
    PutLe(stereo, static_cast<uint16_t>(28000), 2);
    PutLe(stereo, static_cast<uint16_t>(4000), 2);
  }
  drive.Write("C44K.VOC", VocFile({NewSoundBlock(44100, 16, 2, 4, stereo), EndBlock()}));

  // The missing file stands in the middle, to show that it sets the status to 1 and leaves a
  // message while the files after it still play and join.
  const PlayedRun run = PlayThroughWav(drive, {"A8K.VOC", "NONE.VOC", "B22K.VOC", "C44K.VOC"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find("NONE.VOC: no such file"), std::string::npos) << run.errors;
  EXPECT_FALSE(run.played_again) << "the output was given one play for the whole run";
  ASSERT_EQ(run.wav.rate_hz, 44100u);
  // Asserted, since the halving below and the pairs of levels hold only for stereo.
  ASSERT_EQ(run.wav.channels, 2u);
  // Each file whole at the output's rate, the mono ones in both channels.
  const std::size_t frames = run.wav.samples.size() / 2;
  // 2000 samples at 8000 Hz last 0.25 s, or 11025 frames at 44100 Hz. The margin of 2 is for
  // frames at a join, which may fall between two levels.
  EXPECT_NEAR(FramesAt(run.wav, {18432, 18432}), 11025, 2);
  EXPECT_NEAR(FramesAt(run.wav, {8192, 8192}), 11025 * 5556 / 5555.5, 2);
  EXPECT_NEAR(FramesAt(run.wav, {28000, 4000}), 11025, 2);
  EXPECT_NEAR(frames, 3 * 11025, 6) << "nothing between the files";
  // Only the left channel is tested: its lowest level is 8192, while the right one of the last
  // file is 4000 and would fail. The first and last frames are left out.
  for (std::size_t frame = 1; frame + 1 < frames; ++frame) {
    ASSERT_GT(run.wav.samples[2 * frame], 4000) << "silence at frame " << frame;
  }
}

TEST(PlayedRun, KeepsTheFilesOwnFormatWhenTheyShareItAndTheCardsRate) {
  TestDrive drive{"feed"};
  drive.Write("A.VOC", VocFile({SoundBlock(156, 0, Bytes(3000, 200)), EndBlock()}));
  drive.Write("B.VOC", VocFile({SoundBlock(156, 0, Bytes(2000, 60)), EndBlock()}));
  const PlayedRun same = PlayThroughWav(drive, {"A.VOC", "B.VOC"});
  EXPECT_EQ(same.status, 0) << same.errors;
  EXPECT_EQ(same.wav.rate_hz, 10000u);
  EXPECT_EQ(same.wav.channels, 1u);
  // 3000 and 2000 samples make exactly 5000, so even one frame added at the join would show.
  EXPECT_EQ(same.wav.samples.size(), 5000u) << "sample for sample, nothing resampled";

  const PlayedRun card = PlayThroughWav(drive, {"A.VOC", "B.VOC"}, CardModel::Sb16);
  EXPECT_EQ(card.status, 0) << card.errors;
  EXPECT_FALSE(card.played_again);
  EXPECT_EQ(card.wav.rate_hz, 48000u);
  // At the card's rate the same 5000 samples become 5000 * 48000 / 10000 = 24000, within a few
  // frames for resampling.
  EXPECT_NEAR(card.wav.samples.size(), 24000, 4);
}

TEST(ProbedFormat, IsTheFirstSoundsWhereverItLiesAndNoneForWhatIsNotARegularFile) {
  TestDrive drive{"feed"};
  drive.Write("STEREO.VOC", VocFile({NewSoundBlock(44100, 16, 2, 4, Bytes(400, 1)), EndBlock()}));
  // The sound lies behind 100,000 bytes of text, so reading only the file's beginning would miss
  // it. The silence before it has a rate of its own, 10000 Hz, which must not be taken for the
  // sound's.
  drive.Write("FARIN.VOC", VocFile({TextBlock(std::string(100'000, 'x')), SilenceBlock(99, 156),
                                    NewSoundBlock(8000, 8, 1, 0, Bytes(10, 1)), EndBlock()}));
  // A valid file without sound still gets a format, 22050 Hz mono, unlike one that is no VOC file.
  drive.Write("SILENT.VOC", VocFile({TextBlock("nothing to hear"), EndBlock()}));
  drive.Write("NOTVOC.VOC", Bytes(100, 'x'));
  fs::create_directory(drive.Root() / "DIR.VOC");
  // Opening a FIFO for reading normally blocks until a writer comes, so a probe that simply opened
  // it would hang the test.
  ASSERT_EQ(::mkfifo((drive.Root() / "FIFO.VOC").c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::optional<VocFormat> format;
  };
  const std::vector<Case> cases = {
      {"STEREO.VOC", VocFormat{44100, 2}}, {"FARIN.VOC", VocFormat{8000, 1}},
      {"SILENT.VOC", VocFormat{22050, 1}}, {"NOTVOC.VOC", std::nullopt},
      {"DIR.VOC", std::nullopt},           {"FIFO.VOC", std::nullopt},
      {"NONE.VOC", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<VocFormat> format = ProbeVocPlayFormat((drive.Root() / c.name).string());
    // Asserts that both have a value or neither has, which makes the dereferences below valid.
    ASSERT_EQ(format.has_value(), c.format.has_value()) << c.name;
    if (!format) continue;
    EXPECT_EQ(format->rate_hz, c.format->rate_hz) << c.name;
    EXPECT_EQ(format->channels, c.format->channels) << c.name;
  }
}

TEST(Conversion, NamesEachWavAfterItsSource) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    std::string target;
    // Tells of a directory whose name lacks the slash; a target that ends in one is taken for a
    // directory even when this is false.
    bool target_is_directory;
    std::vector<std::string> paths;
  };
  const std::vector<Case> cases = {
      {"one file: the path given", {"a/SPEECH.VOC"}, "out.wav", false, {"out.wav"}},
      {"into a directory",
       {"a/SPEECH.VOC", "B.voc"},
       "dir/",
       false,
       {"dir/SPEECH.wav", "dir/B.wav"}},
      {"a directory without its slash", {"X.VOC"}, "dir", true, {"dir/X.wav"}},
      {"several beside a path", {"A.VOC", "B"}, "o/out.wav", false, {"o/out-A.wav", "o/out-B.wav"}},
      {"two of one name, and standard input",
       {"x/A.VOC", "y/A.VOC", "-"},
       "w/",
       false,
       {"w/A.wav", "w/A-2.wav", "w/stdin.wav"}},
  };
  for (const Case& c : cases) {
    // Paths are compared in the order of the sources, so the second of two equal names is the one
    // that gets "-2".
    EXPECT_EQ(WavPathsFor(c.files, c.target, c.target_is_directory), c.paths) << c.name;
  }
}

}  // namespace
