// Input and crashes that once left the terminal raw: a burst of ESC bytes into the running
// program, and a stack overflow under the terminal host and under the command line's terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "PtyTerminal.h"
#include "TerminalRestored.h"
#include "hosts/terminal/LineTerminal.h"
#include "hosts/terminal/TerminalHost.h"
#include "platform/host/Clock.h"
#include "support/TestDrive.h"

namespace {

using std::chrono::milliseconds;

// 35,000 ESC bytes in one burst once overflowed the decoder's stack. Ctrl-C after them is
// the break, which needs no room in the keyboard buffer (that the burst fills): the program
// must read the whole burst, see the break after it and end as a break ends it.
TEST(CrashRestoreTest, QuendrelReadsPastABurstOfEscapes) {
  // The intro plays two sounds, paced in real time with --audio null.
  constexpr milliseconds kIntroPatience{20000};
  const TestDrive drive("crash-restore");
  PtyOptions options;
  options.working_directory = drive.Root().string();
  auto pty = PtyTerminal::Start(QUENDREL_BINARY,
                                {"--audio", "null", "--drive", drive.Root().string()}, options);
  ASSERT_TRUE(pty);
  ASSERT_TRUE(pty->WaitForText(25, "Select-TAB  Play-ENTER", kIntroPatience))
      << pty->Screen().RowText(25);

  pty->Type(std::string(35'000, '\x1b') + "\x03");
  const std::optional<ChildEnd> end = pty->WaitForEnd(milliseconds(15000));
  ASSERT_TRUE(end);
  EXPECT_TRUE(end->exited) << "killed by signal " << end->signal;
  EXPECT_EQ(end->exit_code, 255) << "the break";
  ExpectTerminalRestored(*pty);
  const std::string& transcript = pty->Transcript();
  EXPECT_NE(transcript.find("^C", transcript.rfind("\x1b[?1049l")), std::string::npos)
      << "the break's ^C after the restore";
}

// The probe's way down: every frame keeps an array the compiler cannot drop, and the end that
// the recursion never reaches keeps the compiler from calling it endless.
volatile int g_never = -1;

int Descend(int depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  if (depth == g_never) return 0;
  return Descend(depth + 1) + frame[0];
}

// A bounded stack, whatever the test was started with: an unlimited one would grow into all of
// memory before it overflowed.
void BoundStack() {
  rlimit stack{};
  ::getrlimit(RLIMIT_STACK, &stack);
  stack.rlim_cur = 8 * 1024 * 1024;
  ::setrlimit(RLIMIT_STACK, &stack);
}

// Opens the host, shows "probe ready" and, at the key 'o', overflows its stack.
int OverflowProbe() {
  BoundStack();
  RealClock clock;
  std::string error;
  std::unique_ptr<TerminalHost> host = TerminalHost::Open(clock, error);
  if (!host) return 2;
  TextFrame frame;
  const std::string ready = "probe ready";
  for (std::size_t i = 0; i < ready.size(); ++i) {
    frame.cells[i * 2] = static_cast<uint8_t>(ready[i]);
    frame.cells[i * 2 + 1] = 0x07;
  }
  host->Present(frame);
  for (;;) {
    std::vector<HostEvent> events;
    host->WaitForEvents(clock.NowMicros() + 100'000, {}, events);
    for (const HostEvent& event : events) {
      if (event.type == HostEvent::Type::Key && event.key.character == 'o') return Descend(0);
    }
  }
}

// The fatal-signal handler runs on a stack of its own, so even an overflowed stack restores
// the terminal before the program dies of the signal.
TEST(CrashRestoreTest, StackOverflowRestoresTheTerminal) {
  auto pty = PtyTerminal::Fork(OverflowProbe);
  ASSERT_TRUE(pty);
  ASSERT_TRUE(pty->WaitForText(1, "probe ready")) << pty->Transcript();
  ASSERT_TRUE(pty->Screen().AlternateScreen());
  ASSERT_TRUE(pty->Screen().AnyMouseReporting());
  pty->Type("o");
  const std::optional<ChildEnd> end = pty->WaitForEnd();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->signal, SIGSEGV);
  ExpectTerminalRestored(*pty);
}

// The same under the command-line player's terminal: its line shown, keys one at a time.
int LineOverflowProbe() {
  BoundStack();
  RealClock clock;
  std::string error;
  std::unique_ptr<LineTerminal> terminal = LineTerminal::Open(clock, error);
  if (!terminal || !terminal->ReadsKeys()) return 2;
  terminal->ShowLine("probe ready");
  for (;;) {
    std::vector<HostEvent> events;
    terminal->WaitForEvents(100'000, events);
    for (const HostEvent& event : events) {
      if (event.type == HostEvent::Type::Key && event.key.character == 'o') return Descend(0);
    }
  }
}

TEST(CrashRestoreTest, StackOverflowGivesTheLineTerminalBack) {
  auto pty = PtyTerminal::Fork(LineOverflowProbe);
  ASSERT_TRUE(pty);
  ASSERT_TRUE(pty->WaitForText(1, "probe ready")) << pty->Transcript();
  ASSERT_FALSE(pty->Screen().CursorVisible());
  pty->Type("o");
  const std::optional<ChildEnd> end = pty->WaitForEnd();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->signal, SIGSEGV);
  EXPECT_TRUE(SameModes(pty->ModesNow(), pty->InitialModes())) << "termios as before";
  EXPECT_TRUE(pty->Screen().CursorVisible()) << "cursor visible";
  EXPECT_EQ(pty->Screen().RowText(1).find("probe ready"), std::string::npos) << "line erased";
}

}  // namespace
