// The driver's functions and its outputs: initialisation and its failures, the status word's
// timing against the clock, the WAV files' names, and SDL's device path (its disk driver).
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "AudioTestSupport.h"
#include "platform/bios/Registers.h"
#include "platform/dos/Dos.h"
#include "platform/host/audio/AudioOutput.h"
#include "platform/host/audio/AudioWavFile.h"
#include "platform/sound/VoiceCard.h"

namespace {

// The time constant for 1,000,000 / (256 - 156) = 10,000 Hz.
constexpr uint8_t k10kHz = 156;

// 10,000 samples at 10,000 Hz last one second, and 0.044 cycles a sample make a 440 Hz tone.
Bytes OneSecondTone() { return VocFile({SoundBlock(k10kHz, 0, SineU8(10000, 0.044)), EndBlock()}); }

// Skips the 26-byte VOC file header, as the driver is given the blocks alone. The span points into
// `file`, so the caller keeps those bytes alive while they play.
std::span<const uint8_t> VoiceData(const Bytes& file) { return std::span(file).subspan(26); }

TEST(WavNames, LaterPlaysGetANumberBeforeTheExtension) {
  EXPECT_EQ(NumberedWavPath("out.wav", 1), "out.wav");
  EXPECT_EQ(NumberedWavPath("out.wav", 2), "out-2.wav");
  EXPECT_EQ(NumberedWavPath("/tmp/a.b/out.wav", 3), "/tmp/a.b/out-3.wav");
  // Only a dot in the last part of the path begins an extension: the one in the folder "a.b" does
  // not count, so the number goes at the end.
  EXPECT_EQ(NumberedWavPath("/tmp/a.b/out", 2), "/tmp/a.b/out-2");
  // A dot that begins the name is not an extension either.
  EXPECT_EQ(NumberedWavPath("/tmp/.hidden", 2), "/tmp/.hidden-2");
}

TEST(WavOutput, EveryPlayIsAFileOfItsOwn) {
  TestDrive dir{"audio"};
  const Bytes first = VocFile({SoundBlock(k10kHz, 0, SineU8(300, 0.01)), EndBlock()});
  // Another rate and two channels, so the second file cannot reuse the first one's header.
  const Bytes second = VocFile({NewSoundBlock(22050, 8, 2, 0, SineU8(400, 0.02)), EndBlock()});
  {
    DriverSession session("wav:" + (dir.Root() / "play.wav").string());
    // The first sound comes round again after the stereo one, to show that the format goes back to
    // what it was. The inner scope ends the session before any file is read.
    for (const Bytes* file : {&first, &second, &first}) {
      session.Start(VoiceData(*file));
      ASSERT_TRUE(session.WaitUntilSilent(1000));
    }
  }
  const Wav one = ReadWav(dir.Root() / "play.wav");
  const Wav two = ReadWav(dir.Root() / "play-2.wav");
  const Wav three = ReadWav(dir.Root() / "play-3.wav");
  EXPECT_EQ(one.rate_hz, 10000u);
  EXPECT_EQ(one.samples.size(), 300u);
  EXPECT_EQ(two.rate_hz, 22050u);
  EXPECT_EQ(two.channels, 2u);
  // The count is of single samples over both channels: 400 samples are 200 stereo frames.
  EXPECT_EQ(two.samples.size(), 400u);
  EXPECT_EQ(three.samples, one.samples);
}

TEST(WavOutput, APathThatIsNoFileIsRefusedAtTheStart) {
  TestDrive dir{"audio"};
  for (const auto& [path, why] :
       {std::pair<std::string, std::string>{"/dev/null", "not a regular file"},
        {dir.Root().string(), "is a directory"}}) {
    DriverSession session("wav:" + path);
    // The path is refused during initialisation, before any play, and exactly one line says why.
    EXPECT_EQ(session.init_result, 1) << path;
    ASSERT_EQ(session.DeferredLines().size(), 1u) << path;
    EXPECT_NE(session.DeferredLines()[0].find(why), std::string::npos)
        << session.DeferredLines()[0];
  }
}

// Reads four bytes, lowest first: 0x10 0x27 0 0 gives 16 + 39 * 256 = 10,000. The top byte is cast
// before its shift, as a byte of 128 or more moved up by 24 does not fit a signed int. Bytes `at`
// to `at + 3` must exist.
uint32_t LittleEndianAt(const Bytes& bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
         static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// A file size limit makes the writes fail part way through, as a full disk does.
TEST(WavOutput, AFailedWriteStillLeavesAFinishedHeader) {
  TestDrive dir{"audio"};
  const fs::path path = dir.Root() / "cut.wav";
  const Bytes tone = OneSecondTone();  // 20,000 bytes of samples
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limited = saved;
  // Only the soft limit is lowered, so the process may raise it again afterwards. It falls halfway
  // through the 20,000 bytes of samples.
  limited.rlim_cur = 10'000;
  // By default SIGXFSZ ends the process. With the signal ignored, the write past the limit fails
  // with EFBIG instead, which is the "File too large" expected below. It has to be ignored before
  // the limit is set.
  const auto saved_handler = std::signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &limited);
  std::vector<std::string> told;
  {
    DriverSession session("wav:" + path.string());
    session.Start(VoiceData(tone));
    // The failed write does not hold up the play: it still ends, and the status reads 0.
    EXPECT_TRUE(session.WaitUntilSilent(5000));
    EXPECT_EQ(session.ProgramReadsStatus(), 0);
    told = session.DeferredLines();
  }
  // The limit holds for the whole process, so it is lifted before whole.wav is written below. The
  // session has already ended by then, so the header was finished with the limit still in force.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, saved_handler);

  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "quendrel: cannot write " + path.string() + ": File too large");
  const Bytes file = ReadFile(path);
  // More than the 44 bytes of header, so some samples were written before the failure.
  ASSERT_GT(file.size(), 44u);
  // The RIFF size leaves out its own first 8 bytes, and the data size the 44 of the header: a file
  // of 10,000 bytes would hold 9,992 and 9,956.
  EXPECT_EQ(LittleEndianAt(file, 4), file.size() - 8) << "the RIFF size";
  EXPECT_EQ(LittleEndianAt(file, 40), file.size() - 44) << "the data size";
  const Wav heard = ReadWav(path);
  const Wav whole = PlayToWav(tone, dir.Root() / "whole.wav");
  ASSERT_LT(heard.samples.size(), whole.samples.size());
  // What was kept is the start of the full sound, unchanged: the failure cuts samples off the end
  // and alters none before it.
  EXPECT_TRUE(std::equal(heard.samples.begin(), heard.samples.end(), whole.samples.begin()));
}

TEST(NullOutput, StatusFollowsTheVirtualClock) {
  DriverSession session("null");
  const Bytes tone = OneSecondTone();
  const uint64_t start_ms = session.machine->NowMs();
  session.Start(VoiceData(tone));
  // The word is read before the session waits at all, so the start call itself must have set it to
  // busy.
  EXPECT_EQ(session.status.Peek(), 0xFFFF) << "not busy when start-output returned";
  ASSERT_TRUE(session.WaitUntilSilent(5000));
  const uint64_t took_ms = session.machine->NowMs() - start_ms;
  EXPECT_GE(took_ms, 1000u);
  // 10,000 samples at 10,000 Hz take 1,000 ms of the machine's clock. The end may be noticed up to
  // 3 ms late, but not early.
  EXPECT_LE(took_ms, 1003u);
}

TEST(NullOutput, RealTimePlayLastsAsLongAsItsSound) {
  DriverSession session("null", /*real_time=*/true);
  const Bytes tone = VocFile({SoundBlock(k10kHz, 0, SineU8(3000, 0.044)), EndBlock()});
  const auto start = std::chrono::steady_clock::now();
  session.Start(VoiceData(tone));
  ASSERT_TRUE(session.WaitUntilSilent(5000));
  const auto took = std::chrono::steady_clock::now() - start;
  // 3,000 samples at 10,000 Hz last 300 ms. The lower bound allows 5 ms for rounding between
  // clocks; the upper one is loose, as a busy computer may run the test late.
  EXPECT_GE(took, std::chrono::milliseconds(295)) << "the sound cannot end before it is heard";
  EXPECT_LT(took, std::chrono::milliseconds(1500));
}

// A first block at 4.29 GHz once made the pacing thread render without bound while it held
// the lock that stopping the play waits for.
TEST(NullOutput, AGigahertzPlayStopsAtOnce) {
  // The rate is the largest 32-bit value, at which 1,000 samples pass in under a microsecond. The
  // second block then lasts two seconds, so the play is still going when it is stopped.
  const Bytes file = VocFile({NewSoundBlock(4'294'967'295u, 8, 1, 0, SineU8(1000, 0.01)),
                              SoundBlock(k10kHz, 0, SineU8(20000, 0.044)), EndBlock()});
  // Held by pointer so that the destructor, which stops the play, can be run and timed on its own.
  auto session = std::make_unique<DriverSession>("null", /*real_time=*/true);
  session->Start(VoiceData(file));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_NE(session->status.Peek(), 0) << "two seconds of sound ended early";
  const auto stop = std::chrono::steady_clock::now();
  session.reset();
  // About 1.5 seconds of sound are left at this point, so a stop that waited for the play to end
  // by itself would fail here too.
  EXPECT_LT(std::chrono::steady_clock::now() - stop, std::chrono::seconds(1))
      << "stopping the play waited for the pacing thread";
}

TEST(Driver, SpeakerOffMutesButKeepsTime) {
  TestDrive dir{"audio"};
  const Bytes tone = OneSecondTone();
  {
    DriverSession session("wav:" + (dir.Root() / "muted.wav").string());
    // Function 4 with 0 turns the speaker off, here before the play starts.
    session.Call(4, 0);
    session.Start(VoiceData(tone));
    ASSERT_TRUE(session.WaitUntilSilent(5000));
  }
  const Wav wav = ReadWav(dir.Root() / "muted.wav");
  // All 10,000 samples are written, each of them zero: a muted play is as long as one that is
  // heard.
  ASSERT_EQ(wav.samples.size(), 10000u);
  EXPECT_EQ(std::count(wav.samples.begin(), wav.samples.end(), 0), 10000);
}

TEST(Driver, WrongSignatureRefusesToInitialise) {
  TestMachine machine;
  Registers regs;
  regs.SetAH(0x48);
  // DOS function 48h counts in paragraphs of 16 bytes, so this asks for 2,512 bytes. The segment
  // of the block comes back in ax.
  regs.bx = 157;
  DosInterrupt(regs);
  // The signature is looked for at offset 3. This one is wrong only in its case; the 8 bytes leave
  // out the terminating zero.
  std::memcpy(DosBlockMemory(regs.ax).data() + 3, "ct-voice", 8);
  DriverCall init;
  init.bx = 3;
  CallVoiceDriver(regs.ax, init);
  EXPECT_EQ(init.ax, 1);
  // Nor is there a block at segment 1.
  init.ax = 0;
  // ax was cleared first, so the 1 expected next can only come from this call.
  CallVoiceDriver(1, init);
  EXPECT_EQ(init.ax, 1);
}

TEST(Driver, CallsBeforeASuccessfulInitDoNothing) {
  DriverSession session("unknown-output");
  EXPECT_EQ(session.init_result, 1);
  ASSERT_EQ(session.DeferredLines().size(), 1u);
  EXPECT_EQ(session.DeferredLines()[0],
            "quendrel: no sound: unknown audio output \"unknown-output\"");
  DriverCall status;
  // Function 5 hands over the status word, as a program would that ignored the failed
  // initialisation. A start that went ahead would set the word to 0xFFFF.
  status.bx = 5;
  status.status_word = &session.status;
  CallVoiceDriver(session.segment, status);
  const Bytes tone = OneSecondTone();
  session.Start(VoiceData(tone));
  EXPECT_EQ(session.status.Peek(), 0);
}

TEST(Driver, UnknownFunctionsDoNothing) {
  DriverSession session("null");
  // The list leaves out 3 to 6 and 12, and ends with the highest number that bx can hold.
  for (uint16_t function : {0, 1, 2, 7, 8, 9, 10, 11, 13, 0xFFFF}) {
    // The second argument comes back as the result, which shows that ax was left alone.
    EXPECT_EQ(session.Call(function, 0x1234), 0x1234) << "function " << function;
  }
  EXPECT_EQ(session.status.Peek(), 0);
}

// No sound server to be reached, and no OSS device: every system tried is named with its
// reason, then the ways out.
TEST(SdlOutput, NoDeviceNamesEverySystemTriedAndTheWaysOut) {
  TestDrive dir{"audio"};
  // The socket named for PulseAudio is in the test's own empty folder, so a sound server running
  // on the computer is not reached.
  ScopedEnvironment environment({{"SDL_AUDIODRIVER", "pulseaudio,dsp,no-such-system"},
                                 {"PULSE_SERVER", "unix:" + (dir.Root() / "no-server").string()}});
  DriverSession session("sdl");
  EXPECT_EQ(session.init_result, 1);
  ASSERT_EQ(session.DeferredLines().size(), 1u);
  const std::string told = session.DeferredLines()[0];
  EXPECT_TRUE(
      told.starts_with("quendrel: no sound: no audio device opens; tried pulseaudio, dsp, "
                       "no-such-system; run with --audio null for no sound, or choose "
                       "the audio system with SDL_AUDIODRIVER="))
      << told;
  // Only the system's name before each reason is checked, as the wording of the reason may differ
  // between computers.
  for (const char* reason : {"(pulseaudio: ", "; dsp: ", "; no-such-system: "}) {
    EXPECT_NE(told.find(reason), std::string::npos) << reason << " in " << told;
  }
}

// SDL's disk output has one device, under SDL's name for a system's only output. (It opens
// any name given: a name that no device has is tried with the real sound server.)
TEST(SdlOutput, DevicesAreListedAndOpenedByName) {
  TestDrive dir{"audio"};
  const fs::path disk = dir.Root() / "device.raw";
  // The disk driver writes the device's samples to this file, and a delay of 0 keeps it from
  // pausing between writes.
  ScopedEnvironment environment({{"SDL_AUDIODRIVER", "disk"},
                                 {"SDL_DISKAUDIOFILE", disk.string()},
                                 {"SDL_DISKAUDIODELAY", "0"}});
  std::string error;
  const std::vector<std::string> devices = ListAudioDevices(error);
  // An ASSERT, because devices[0] is used below.
  ASSERT_EQ(devices, std::vector<std::string>{"System audio output device"}) << error;

  MachineConfig config = TestMachine::DefaultConfig();
  config.audio = "sdl";
  config.audio_device = devices[0];
  EXPECT_EQ(DriverSession(config, false).init_result, 0);
}

// Each call plays into a folder of its own. The samples are read into the result before `dir` is
// destroyed. The wait is checked with EXPECT, as an ASSERT cannot be used in a function that
// returns a value.
std::vector<int16_t> HeardAtVolume(uint8_t percent, const Bytes& file) {
  TestDrive dir{"audio"};
  MachineConfig config = TestMachine::DefaultConfig();
  config.audio = "wav:" + (dir.Root() / "heard.wav").string();
  config.volume_percent = percent;
  {
    DriverSession session(config, false);
    session.Start(VoiceData(file));
    EXPECT_TRUE(session.WaitUntilSilent(5000));
  }
  return ReadWav(dir.Root() / "heard.wav").samples;
}

TEST(Driver, VolumeScalesEverySampleTowardsSilence) {
  // Full scale both ways: 0 and 255 are -32768 and +32512.
  Bytes loud = SineU8(1000, 0.01, 127);
  loud[10] = 0;
  loud[20] = 255;
  const Bytes file = VocFile({SoundBlock(k10kHz, 0, loud), EndBlock()});
  const std::vector<int16_t> full = HeardAtVolume(100, file);
  ASSERT_EQ(full.size(), loud.size());
  EXPECT_EQ(HeardAtVolume(255, file), full) << "a volume above 100% is taken as 100%";
  for (const uint8_t percent : {0, 1, 50, 99}) {
    const std::vector<int16_t> heard = HeardAtVolume(percent, file);
    ASSERT_EQ(heard.size(), full.size());
    for (std::size_t i = 0; i < full.size(); ++i) {
      // Integer division drops the fraction towards zero on both sides: at 1%, -32768 becomes
      // -327, where rounding down would give -328.
      ASSERT_EQ(heard[i], full[i] * percent / 100) << percent << "%, sample " << i;
    }
  }
}

// Zero crossings per second of one channel of interleaved samples, over the loud part.
double ToneHz(const std::vector<int16_t>& samples, int channels, double rate_hz) {
  std::size_t first = 0, last = 0;
  for (std::size_t i = 0; i < samples.size(); i += channels) {
    if (std::abs(samples[i]) > 4000) {
      if (first == 0) first = i;
      last = i;
    }
  }
  int crossings = 0;
  // Starts one frame after the first loud one, so that both samples compared are in the loud part.
  // Stepping by `channels` stays on the first channel.
  for (std::size_t i = first + channels; i <= last; i += channels) {
    if ((samples[i - channels] < 0) != (samples[i] < 0)) ++crossings;
  }
  // A cycle crosses zero twice. For 440 crossings over 48,000 stereo samples at 48,000 Hz, that is
  // 220 cycles in 0.5 s: 440 Hz.
  return crossings / 2.0 / (static_cast<double>(last - first) / channels / rate_hz);
}

TEST(SdlOutput, DeviceHearsTheSoundAtTheVolumeAsked) {
  TestDrive dir{"audio"};
  const fs::path disk = dir.Root() / "device.raw";
  ScopedEnvironment environment({{"SDL_AUDIODRIVER", "disk"},
                                 {"SDL_DISKAUDIOFILE", disk.string()},
                                 {"SDL_DISKAUDIODELAY", "0"}});
  const Bytes tone = VocFile({SoundBlock(166, 0, SineU8(2000, 0.02, 127)), EndBlock()});
  MachineConfig config = TestMachine::DefaultConfig();
  config.audio = "sdl";
  config.volume_percent = 25;
  {
    DriverSession session(config, /*real_time=*/true);
    ASSERT_EQ(session.init_result, 0);
    session.Start(VoiceData(tone));
    ASSERT_TRUE(session.WaitUntilSilent(10'000));
  }
  const std::vector<int16_t> heard = ReadS16(disk);
  ASSERT_FALSE(heard.empty());
  const int peak = *std::max_element(heard.begin(), heard.end());
  // An amplitude of 127 peaks at 127 * 256 = 32,512, and a quarter of that is 8,128.
  EXPECT_NEAR(peak, 32512 / 4, 100);
}

TEST(SdlOutput, DeviceHearsTheSoundResampledToItsRate) {
  TestDrive dir{"audio"};
  const fs::path disk = dir.Root() / "device.raw";
  ScopedEnvironment environment({{"SDL_AUDIODRIVER", "disk"},
                                 {"SDL_DISKAUDIOFILE", disk.string()},
                                 {"SDL_DISKAUDIODELAY", "0"}});
  // 440 Hz at 11,111 Hz: the device (48 kHz stereo) must hear the same pitch.
  const Bytes tone = VocFile({SoundBlock(166, 0, SineU8(5555, 440.0 / 11111.1)), EndBlock()});
  {
    DriverSession session("sdl", /*real_time=*/true);
    ASSERT_EQ(session.init_result, 0)
        << (session.DeferredLines().empty() ? "" : session.DeferredLines()[0]);
    session.Start(VoiceData(tone));
    ASSERT_TRUE(session.WaitUntilSilent(10'000));
  }
  const std::vector<int16_t> heard = ReadS16(disk);
  // 5,555 samples at 11,111 Hz are half a second. Played at 48,000 Hz without resampling, the tone
  // would come out near 1,900 Hz.
  EXPECT_NEAR(ToneHz(heard, 2, 48000), 440, 4);
}

}  // namespace
