// The command-line player in a real terminal: the progress line as it is drawn, the keys, and
// the terminal as every way out leaves it.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <thread>

#include "cli/CliRun.h"
#include "support/VocWriter.h"
#include "terminal/PtyTerminal.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// The file sizes below turn into playing times at this rate: 250 bytes last 1/16 s, 1000 bytes
// 0.25 s.
constexpr uint8_t k4000Hz = 6;  // 1,000,000 / (256 - 6)

// The stream is a temporary, closed at the end of the statement, so the bytes are on their way to
// disk before the player is started.
void Write(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

class ProgressLineTest : public testing::Test {
 protected:
  void SetUp() override {
    // 8000 one-byte samples at 4000 Hz last 2.0 s, the total the tests look for as "0:02.0".
    Write(dir_.Root() / "TONE.VOC",
          VocFile({SoundBlock(k4000Hz, 0, Bytes(8000, 180)), EndBlock()}));
    // Half a second, then a quarter-second pass repeated without end, then a quarter second.
    Write(dir_.Root() / "LOOP.VOC",
          VocFile({SoundBlock(k4000Hz, 0, Bytes(2000, 180)), RepeatBlock(0xFFFF),
                   SoundBlock(k4000Hz, 0, Bytes(1000, 90)), RepeatEndBlock(),
                   SoundBlock(k4000Hz, 0, Bytes(1000, 180)), EndBlock()}));
  }

  // The player runs in the fixture's directory, so tests pass bare file names. `files` goes after
  // the audio option unchanged and may therefore hold options too, as "-q" in the quiet test.
  std::unique_ptr<PtyTerminal> Start(const std::vector<std::string>& files,
                                     bool job_control = false) {
    PtyOptions options;
    options.working_directory = dir_.Root().string();
    options.job_control = job_control;
    std::vector<std::string> arguments = {"--audio", "null"};
    arguments.insert(arguments.end(), files.begin(), files.end());
    return PtyTerminal::Start(QUENDREL_BINARY, arguments, options);
  }

  // Row and pattern are captured by value because the condition is called after this function has
  // returned. The search is unanchored, so a pattern that must start at the row's edge needs its
  // own "^".
  static PtyTerminal::Condition RowMatches(int row, const std::string& pattern) {
    return [row, pattern](const VtermScreen& screen) {
      return std::regex_search(screen.RowText(row), std::regex(pattern));
    };
  }

  // Call this once the program has ended. The checks are EXPECTs, so one failure still lets the
  // others report; an empty row and one of spaces alone both count as erased.
  static void ExpectTerminalGivenBack(const PtyTerminal& pty) {
    EXPECT_TRUE(SameModes(pty.ModesNow(), pty.InitialModes())) << "termios as before";
    EXPECT_TRUE(pty.Screen().CursorVisible()) << "cursor shown again";
    EXPECT_EQ(pty.Screen().RowText(1).find_first_not_of(' '), std::string::npos)
        << "the line erased: " << pty.Screen().RowText(1);
  }

  TestDrive dir_{"cli"};
};

TEST_F(ProgressLineTest, ShowsTimeAndBlockPausesWithSpaceAndLeavesNoTrace) {
  auto pty = Start({"TONE.VOC"});
  ASSERT_TRUE(pty);
  // A tenth of 1 to 9 means that time has already moved on from 0:00.0, and " +$" that nothing but
  // padding follows the codec, so neither a pass count nor other text is shown.
  ASSERT_TRUE(pty->WaitFor(
      RowMatches(1, R"(^TONE\.VOC  0:00\.[1-9] / 0:02\.0  block 1: 4000 Hz 8-bit PCM +$)")))
      << pty->Screen().RowText(1);
  EXPECT_FALSE(pty->Screen().CursorVisible()) << "no cursor blinking on the line";
  EXPECT_EQ(pty->ModesNow().c_lflag & (ICANON | ECHO), 0u) << "keys one at a time, unechoed";

  pty->Type(" ");
  ASSERT_TRUE(pty->WaitFor(RowMatches(1, R"(^TONE\.VOC  0:0[01]\.\d / 0:02\.0  paused  block 1)")))
      << pty->Screen().RowText(1);
  const std::string paused = pty->Screen().RowText(1);
  // Here the wait is meant to run out: false is the pass. The clock shows tenths, so 400 ms of
  // running time would have changed the row.
  EXPECT_FALSE(
      pty->WaitFor([&](const VtermScreen& s) { return s.RowText(1) != paused; }, milliseconds(400)))
      << "time stands still while paused: " << pty->Screen().RowText(1);
  pty->Type(" ");
  ASSERT_TRUE(pty->WaitFor([&](const VtermScreen& s) {
    return s.RowText(1).find("paused") == std::string::npos && s.RowText(1) != paused;
  })) << pty->Screen().RowText(1);

  // No key is sent to end the run; it finishes by playing TONE.VOC to its end.
  const std::optional<ChildEnd> end = pty->WaitForEnd();
  ASSERT_TRUE(end && end->exited);
  EXPECT_EQ(end->exit_code, 0);
  ExpectTerminalGivenBack(*pty);
}

TEST_F(ProgressLineTest, EndlessUntilBThenTheRestThenEnterSkips) {
  auto pty = Start({"LOOP.VOC", "TONE.VOC"});
  ASSERT_TRUE(pty);
  // Pass 3 begins after 0.5 s and two passes of 0.25 s, about 1.0 s in, so the repeat has already
  // gone back twice.
  ASSERT_TRUE(pty->WaitFor(RowMatches(
      1,
      R"(^1/2 LOOP\.VOC  \d:\d\d\.\d / endless  block 1: 4000 Hz 8-bit PCM  pass 3 of endless)")))
      << pty->Screen().RowText(1);
  pty->Type("b");
  // The back-reference \1 asks for the same number on both sides, as in "pass 4/4"; the total must
  // now be a time instead of "endless".
  ASSERT_TRUE(
      pty->WaitFor(RowMatches(1, R"(^1/2 LOOP\.VOC  \d:\d\d\.\d / \d:\d\d\.\d .* pass (\d+)/\1)")))
      << "the pass is the last and the total known: " << pty->Screen().RowText(1);

  ASSERT_TRUE(pty->WaitFor(RowMatches(1, R"(^2/2 TONE\.VOC  0:0\d\.\d / 0:02\.0)")))
      << pty->Screen().RowText(1);
  // The total after the break is what the play then lasted: the last line drawn for the file
  // shows nearly all of it played.
  const std::string& transcript = pty->Transcript();
  // Where the second file's line first appears bounds the search below to what was drawn for the
  // first.
  const std::size_t second = transcript.find("2/2 TONE.VOC");
  // Groups 1 and 2 are the minutes and seconds played, 3 and 4 those of the total. Lines drawn
  // before the break say "endless" and do not match.
  const std::regex line(R"(1/2 LOOP\.VOC  (\d):(\d\d\.\d) / (\d):(\d\d\.\d))");
  // A match holds iterators into the transcript, not copies, so it is read before more keys are
  // typed and more output comes in.
  std::smatch last;
  for (auto it = std::sregex_iterator(transcript.begin(), transcript.begin() + second, line);
       it != std::sregex_iterator(); ++it) {
    last = *it;
  }
  ASSERT_FALSE(last.empty());
  // If pass 3 is the last, the total is 0.5 + 3 * 0.25 + 0.25 = 1.5 s.
  const double played = std::stoi(last[1]) * 60 + std::stod(last[2]);
  const double total = std::stoi(last[3]) * 60 + std::stod(last[4]);
  // Both times are shown in tenths, so the bounds lie between steps: a difference of 0.0 to 0.3
  // passes, while -0.1 and 0.4 fail, whatever the rounding of the doubles.
  EXPECT_GE(total - played, -0.05) << last.str();
  EXPECT_LE(total - played, 0.35) << last.str();

  pty->Type("\r");
  // The limit is shorter than TONE.VOC's 2.0 s, so playing on to its end, when its line was caught
  // early, would miss it.
  const std::optional<ChildEnd> end = pty->WaitForEnd(milliseconds(1500));
  ASSERT_TRUE(end && end->exited) << "Enter skipped the two-second file";
  EXPECT_EQ(end->exit_code, 0);
  ExpectTerminalGivenBack(*pty);
}

TEST_F(ProgressLineTest, EveryWayOutGivesTheTerminalBack) {
  struct Case {
    const char* name;
    int signal;
    bool typed;  // Ctrl-C as typed, through the terminal
  };
  for (const Case& c : {Case{"Ctrl-C", SIGINT, true}, Case{"SIGTERM", SIGTERM, false},
                        Case{"SIGHUP", SIGHUP, false}, Case{"Ctrl-\\", SIGQUIT, true},
                        Case{"a crash", SIGSEGV, false}}) {
    // Each case needs a new process, as the one before was killed. LOOP.VOC repeats without end,
    // so the run cannot finish by itself first.
    auto pty = Start({"LOOP.VOC"});
    ASSERT_TRUE(pty);
    // Signalling before the line is drawn could hit a program that has not changed the terminal
    // yet, and the check would prove nothing.
    ASSERT_TRUE(pty->WaitForText(1, "LOOP.VOC  0:0")) << c.name;
    if (c.typed) {
      pty->Type(c.signal == SIGINT ? "\x03" : "\x1c");
    } else {
      pty->SendSignal(c.signal);
    }
    const std::optional<ChildEnd> end = pty->WaitForEnd();
    ASSERT_TRUE(end) << c.name;
    // A handler that tidied up and then called exit would set `exited`; the parent must see death
    // by the signal itself.
    EXPECT_FALSE(end->exited) << c.name << ": ends as the signal ends a program";
    EXPECT_EQ(end->signal, c.signal) << c.name;
    ExpectTerminalGivenBack(*pty);
  }
}

TEST_F(ProgressLineTest, CtrlZGivesTheTerminalBackUntilTheJobContinues) {
  auto pty = Start({"LOOP.VOC"}, true);
  ASSERT_TRUE(pty);
  ASSERT_TRUE(pty->WaitForText(1, "LOOP.VOC  0:0"));
  pty->Type("\x1a");
  ASSERT_TRUE(pty->WaitForStop());
  EXPECT_TRUE(SameModes(pty->ModesNow(), pty->InitialModes())) << "the shell's modes while stopped";
  EXPECT_TRUE(pty->Screen().CursorVisible());
  pty->ContinueJob();
  // Only output past this point counts, so the line drawn before the stop cannot satisfy the wait.
  const std::size_t drawn_before = pty->Transcript().size();
  ASSERT_TRUE(pty->WaitFor([&](const VtermScreen&) {
    return pty->Transcript().find("LOOP.VOC  0:0", drawn_before) != std::string::npos;
  })) << "the line drawn again";
  EXPECT_EQ(pty->ModesNow().c_lflag & (ICANON | ECHO), 0u) << "keys one at a time again";
  pty->Type("\x03");
  const std::optional<ChildEnd> end = pty->WaitForEnd();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->signal, SIGINT);
}

TEST_F(ProgressLineTest, QuietDrawsNoLineButStillTakesKeys) {
  auto pty = Start({"-q", "LOOP.VOC", "TONE.VOC"});
  ASSERT_TRUE(pty);
  // With no line drawn there is nothing to wait for, so a fixed time is slept: 700 ms reaches
  // beyond the 0.5 s sound before the repeat.
  std::this_thread::sleep_for(milliseconds(700));
  pty->Type("b");  // the endless repeat ends, then the rest and the next file play
  const std::optional<ChildEnd> end = pty->WaitForEnd();
  ASSERT_TRUE(end && end->exited);
  EXPECT_EQ(end->exit_code, 0);
  // Both file names contain "VOC", so a progress line for either would be found.
  EXPECT_EQ(pty->Transcript().find("VOC"), std::string::npos) << pty->Transcript();
}

}  // namespace
