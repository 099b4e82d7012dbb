// The built program in a pseudo-terminal with a sound server of its own, or none: what it tells
// about the sound, and that no state of the server keeps it from ending with the terminal
// restored.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>

#include "AudioTestSupport.h"
#include "PulseServer.h"
#include "terminal/PtyTerminal.h"
#include "terminal/TerminalRestored.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr milliseconds kIntroPatience{30000};
// The output waits a second for a device thread stuck in a stopped server, then lets it be.
constexpr milliseconds kEndPatience{4000};

Bytes ThreeSecondTone() {
  const double rate_hz = 1e6 / (256 - 166);
  return VocFile(
      {SoundBlock(166, 0, SineU8(static_cast<std::size_t>(3 * rate_hz), 1000 / rate_hz, 110)),
       EndBlock()});
}

class RealAudioTerminal : public testing::Test {
 protected:
  std::unique_ptr<PtyTerminal> StartQuendrel(std::vector<std::string> environment) {
    PtyOptions options;
    options.environment = std::move(environment);
    return PtyTerminal::Start(QUENDREL_BINARY, {"--drive", drive_.Root().string()}, options);
  }

  static void WaitForMainScreen(PtyTerminal& pty) {
    ASSERT_TRUE(pty.WaitForText(25, "Select-TAB  Play-ENTER", kIntroPatience))
        << pty.Screen().RowText(25);
  }

  static bool IsPlaying(const VtermScreen& screen) {
    return screen.RowText(1).substr(68, 11) == "Playing    ";
  }
  static bool IsNotPlaying(const VtermScreen& screen) {
    return screen.RowText(1).substr(68, 11) == "Not Playing";
  }

  // Tab, Enter on the picker's only file, then Enter to play it.
  static void PlayTheOnlyFile(PtyTerminal& pty) {
    pty.PressKey(VTERM_KEY_TAB);
    ASSERT_TRUE(pty.WaitFor([](const VtermScreen& s) {
      return s.RowText(6).find("TONE.VOC") != std::string::npos;
    })) << pty.Screen().RowText(6);
    pty.PressKey(VTERM_KEY_ENTER);
    ASSERT_TRUE(pty.WaitForText(1, "C:\\TONE.VOC")) << pty.Screen().RowText(1);
    pty.PressKey(VTERM_KEY_ENTER);
    ASSERT_TRUE(pty.WaitFor(IsPlaying)) << pty.Screen().RowText(1);
  }

  // The server's sink recorded, the program started on it, and a three-second tone playing.
  void PlayTheToneOn(PulseServer& pulse, std::unique_ptr<PtyTerminal>& pty) {
    ASSERT_TRUE(pulse.StartRecording(48000));
    WriteFile(drive_.Root() / "TONE.VOC", ThreeSecondTone());
    pty = StartQuendrel({"SDL_AUDIODRIVER=pulseaudio"});
    ASSERT_TRUE(pty);
    WaitForMainScreen(*pty);
    PlayTheOnlyFile(*pty);
  }

  // What the program wrote after it gave the terminal back: its last words, a sanitizer's report.
  static std::string AfterRestore(const PtyTerminal& pty) {
    const std::string& transcript = pty.Transcript();
    const std::size_t restore = transcript.rfind("\x1b[?1049l");
    return restore == std::string::npos ? transcript : transcript.substr(restore);
  }

  // The title is set from the terminal's title stack, and the user's put back at the end.
  static void ExpectTitleSetAndPutBack(const PtyTerminal& pty, const std::string& title) {
    const std::string& transcript = pty.Transcript();
    const std::size_t set = transcript.find("\x1b[22;2t\x1b]2;Quendrel: ");
    ASSERT_NE(set, std::string::npos) << "no title set";
    EXPECT_NE(transcript.find("\x1b]2;Quendrel: " + title), std::string::npos)
        << transcript.substr(set, 300);
    EXPECT_NE(transcript.find("\x1b[23;2t", set), std::string::npos) << "the title not put back";
  }

  TestDrive drive_{"audio"};
};

TEST_F(RealAudioTerminal, NoSoundIsToldInTheTitleAtOnceAndAfterTheEnd) {
  const std::vector<std::string> environment = {
      "SDL_AUDIODRIVER=pulseaudio,dsp",
      "PULSE_SERVER=unix:" + (drive_.Root() / "no-server").string()};
  auto pty = StartQuendrel(environment);
  ASSERT_TRUE(pty);
  WaitForMainScreen(*pty);
  const std::string told =
      "no sound: no audio device opens; tried pulseaudio, dsp; run with --audio null for no "
      "sound, or choose the audio system with SDL_AUDIODRIVER=";
  EXPECT_NE(pty->Transcript().find("\x1b]2;Quendrel: " + told), std::string::npos)
      << "not told at the start";
  pty->SendSignal(SIGTERM);
  ASSERT_TRUE(pty->WaitForEnd(kEndPatience));
  ExpectTerminalRestored(*pty);
  ExpectTitleSetAndPutBack(*pty, told);
  const std::string after = AfterRestore(*pty);
  EXPECT_NE(after.find("quendrel: no sound: no audio device opens; tried pulseaudio, dsp"),
            std::string::npos)
      << after;
}

// A stopped server blocks SDL's calls for good: the play still ends, the loss is told, and a
// signal still ends the program at once.
TEST_F(RealAudioTerminal, StoppedServerEndsThePlayAndThenSigtermEndsTheProgram) {
  PulseServer pulse;
  if (!pulse.Running()) GTEST_SKIP() << "no PulseAudio server: " << pulse.Problem();
  std::unique_ptr<PtyTerminal> pty;
  ASSERT_NO_FATAL_FAILURE(PlayTheToneOn(pulse, pty));
  // Past the device's first periods, which may take longer while a sink wakes.
  pty->WaitFor([](const VtermScreen&) { return false; }, milliseconds(400));
  pulse.Freeze();
  EXPECT_TRUE(pty->WaitFor(IsNotPlaying, milliseconds(2000)))
      << "the play did not end: " << pty->Screen().RowText(1);
  pty->SendSignal(SIGTERM);
  const std::optional<ChildEnd> end = pty->WaitForEnd(kEndPatience);
  ASSERT_TRUE(end) << "SIGTERM did not end the program with the server stopped";
  EXPECT_EQ(end->signal, SIGTERM);
  ExpectTerminalRestored(*pty);
  ExpectTitleSetAndPutBack(*pty, "sound: the audio device stopped taking sound (pulseaudio)");
}

TEST_F(RealAudioTerminal, CtrlCDuringAPlayOnAStoppedServerEndsTheProgram) {
  PulseServer pulse;
  if (!pulse.Running()) GTEST_SKIP() << "no PulseAudio server: " << pulse.Problem();
  std::unique_ptr<PtyTerminal> pty;
  ASSERT_NO_FATAL_FAILURE(PlayTheToneOn(pulse, pty));
  pulse.Freeze();
  pty->Type("\x03");
  const std::optional<ChildEnd> end = pty->WaitForEnd(kEndPatience);
  ASSERT_TRUE(end) << "Ctrl-C did not end the program with the server stopped";
  EXPECT_EQ(end->exit_code, 255) << AfterRestore(*pty);
  ExpectTerminalRestored(*pty);
}

}  // namespace
