// A whole session as a new user has it, in a real terminal: the intro, the main screen, Tab and
// the arrows to a sample, Enter to pick it, Enter to play it (the sound captured and compared
// with the file's own samples), a faster rate, a save under a typed name, and Escape.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "PtyTerminal.h"
#include "support/TestDrive.h"
#include "support/VocWriter.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr milliseconds kIntroPatience{20000};
constexpr milliseconds kQuitPatience{15000};
constexpr uint8_t kRateByte = 131;  // 1,000,000 / (256 - 131) = 8,000 Hz

std::vector<uint8_t> ToneFile(std::size_t samples) {
  Bytes tone;
  for (std::size_t i = 0; i < samples; ++i) {
    tone.push_back(static_cast<uint8_t>(128 + std::lround(100 * std::sin(i * 2 * M_PI / 16))));
  }
  return VocFile({SoundBlock(kRateByte, 0, tone), EndBlock()}, 0x010A);
}

std::vector<int16_t> WavSamples(const fs::path& path) {
  std::vector<uint8_t> bytes = ReadHostFile(path);
  std::vector<int16_t> samples;
  for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
    samples.push_back(static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8)));
  }
  return samples;
}

TEST(FullSession, PickPlayReRateSaveAndQuit) {
  const TestDrive session("session");  // removed also when an assertion ends the test early
  const fs::path& drive = session.Root();
  std::vector<uint8_t> tone = ToneFile(4000);  // half a second
  session.Write("ALPHA.VOC", ToneFile(100));
  session.Write("TONE.VOC", tone);
  fs::path capture = drive / "heard.wav";

  PtyOptions options;
  options.working_directory = drive.string();
  auto pty = PtyTerminal::Start(
      QUENDREL_BINARY, {"--audio", "wav:" + capture.string(), "--drive", drive.string()}, options);
  ASSERT_TRUE(pty);
  const VtermScreen& screen = pty->Screen();

  // The intro's panel and banner, then the main screen.
  ASSERT_TRUE(
      pty->WaitForText(2, std::string(20, ' ') + "Q   U   E   N   D   R   E   L", kIntroPatience))
      << screen.RowText(2);
  EXPECT_EQ(screen.Cell(1, 10).background, screen.Cell(40, 12).background) << "the blue panel";
  ASSERT_TRUE(pty->WaitForText(25, "Select-TAB  Play-ENTER", kIntroPatience));
  ASSERT_TRUE(pty->WaitForText(1, "Quendrel Ver 1.0"));

  // Tab, Down to the second file, Enter picks it.
  pty->PressKey(VTERM_KEY_TAB);
  ASSERT_TRUE(pty->WaitFor([](const VtermScreen& s) {
    return s.RowText(5).find("C:\\*.voc") != std::string::npos;
  })) << screen.RowText(5);
  pty->PressKey(VTERM_KEY_DOWN);
  ASSERT_TRUE(pty->WaitFor([](const VtermScreen& s) {
    return s.RowText(7).find("TONE.VOC") != std::string::npos &&
           s.Cell(15, 7).background != s.Cell(15, 6).background;
  })) << "the bar moved to TONE.VOC";
  pty->PressKey(VTERM_KEY_ENTER);
  ASSERT_TRUE(pty->WaitForText(1, "C:\\TONE.VOC     Speed 13100")) << screen.RowText(1);

  // Enter plays it: "Playing" while the sound lasts, then "Not Playing".
  pty->PressKey(VTERM_KEY_ENTER);
  ASSERT_TRUE(pty->WaitFor(
      [](const VtermScreen& s) { return s.RowText(1).substr(68, 11) == "Playing    "; }));
  ASSERT_TRUE(pty->WaitFor(
      [](const VtermScreen& s) { return s.RowText(1).substr(68, 11) == "Not Playing"; }));
  // The intro's two sounds were the first and second plays.
  std::vector<int16_t> heard = WavSamples(drive / "heard-3.wav");
  ASSERT_EQ(heard.size(), 4000u) << "every sample of the file, at its own rate";
  for (std::size_t i = 0; i < heard.size(); ++i) {
    ASSERT_EQ(heard[i], (tone[32 + i] - 128) * 256) << "sample " << i;
  }

  // Faster, then save under a typed name.
  pty->Type("+");
  ASSERT_TRUE(pty->WaitForText(1, "C:\\TONE.VOC     Speed 13200"));
  pty->Type("s");
  ASSERT_TRUE(pty->WaitForText(23, "Enter File Name:"));
  pty->Type("FASTER\r");
  ASSERT_TRUE(pty->WaitFor([&](const VtermScreen&) { return fs::exists(drive / "FASTER.voc"); }));

  pty->PressKey(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(pty->WaitForText(1, "Quendrel Ver1.0", kQuitPatience));
  std::optional<ChildEnd> end = pty->WaitForEnd(kQuitPatience);
  ASSERT_TRUE(end && end->exited);
  EXPECT_EQ(end->exit_code, 0);
  EXPECT_TRUE(SameModes(pty->ModesNow(), pty->InitialModes()));
  EXPECT_FALSE(screen.AlternateScreen());
  EXPECT_TRUE(screen.CursorVisible());
  EXPECT_FALSE(screen.AnyMouseReporting());

  std::vector<uint8_t> saved = session.Read("FASTER.voc");
  ASSERT_EQ(saved.size(), tone.size());
  for (std::size_t i = 0; i < saved.size(); ++i) {
    if (i != 30) {
      ASSERT_EQ(saved[i], tone[i]) << "byte " << i;
    }
  }
  EXPECT_EQ(saved[30], kRateByte + 1);
}

}  // namespace
