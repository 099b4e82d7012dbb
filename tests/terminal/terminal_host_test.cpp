// The terminal host in a real pseudo-terminal: a small program of the test's own (run in a
// forked child) opens the host, shows frames and echoes the events it gets onto the screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "PtyTerminal.h"
#include "TerminalRestored.h"
#include "hosts/terminal/TerminalHost.h"
#include "platform/host/Clock.h"

namespace {

// Text is cut at column 80. The line of typed keys on row 6 grows with each key and would
// otherwise run on into row 7. Columns and rows count from 1, and too small a value is not caught.
void WriteText(TextFrame& frame, int column, int row, const std::string& text,
               uint8_t attribute = 0x07) {
  for (std::size_t i = 0; i < text.size() && column + i <= 80; ++i) {
    const int index = ((row - 1) * 80 + column - 1 + static_cast<int>(i)) * 2;
    frame.cells[index] = static_cast<uint8_t>(text[i]);
    frame.cells[index + 1] = attribute;
  }
}

// A start line after the end line hides the cursor. Its row still counts, because PrintFinalScreen
// goes by it, so the tests that look at the final print set cursor_row first.
TextFrame BlankFrame() {
  TextFrame frame;
  for (int i = 0; i < 2000; ++i) {
    frame.cells[i * 2] = ' ';
    frame.cells[i * 2 + 1] = 0x07;
  }
  frame.cursor_start = 14;  // hidden
  frame.cursor_end = 0;
  return frame;
}

// Turns an event into text that the parent can look for on the screen. A key is its character and
// scan code, so Up, which has no character, is "key 0/72". A mouse event is its kind, button,
// column and row; in the events expected below, kind 0 is a move, 1 a press and 2 a release.
std::string Describe(const HostEvent& event) {
  switch (event.type) {
    case HostEvent::Type::Key:
      return "key " + std::to_string(event.key.character) + "/" + std::to_string(event.key.scan);
    case HostEvent::Type::Mouse:
      return "mouse " + std::to_string(static_cast<int>(event.mouse.kind)) + " " +
             std::to_string(event.mouse.button) + " " + std::to_string(event.mouse.column) + "," +
             std::to_string(event.mouse.row);
    case HostEvent::Type::Break:
      return "break";
    case HostEvent::Type::Terminate:
      return "terminate " + std::to_string(event.signal);
  }
  return "?";
}

// The exit code tells the parent how the probe ended. 0 is taken by 'q' and 2 by a host that did
// not open, so these two differ from both.
constexpr int kEndedByTerminate = 3;
constexpr int kEndedByBreak = 4;

constexpr int kVgaColumn = 70;  // yellow on blue, to tell the palettes apart

// "probe ready" with a yellow-on-blue "VGA" on row 1, and "bottom" on row 25, so that a
// 24-row terminal leaves out row 24.
TextFrame ReadyFrame() {
  TextFrame frame = BlankFrame();
  WriteText(frame, 1, 1, "probe ready");
  WriteText(frame, kVgaColumn, 1, "VGA", 0x1E);
  WriteText(frame, 1, 25, "bottom");
  return frame;
}

// Shows the ready frame, then each event on row 2, a count on row 3 and the characters typed
// on row 6. 'q' quits, 's' crashes.
int EchoProbe(const TerminalOptions& options = {}) {
  // Declared before the host and so destroyed after it: the host is given this clock and must not
  // outlive it.
  RealClock clock;
  std::string error;
  std::unique_ptr<TerminalHost> host = TerminalHost::Open(clock, error, options);
  if (!host) {
    std::printf("open failed: %s\n", error.c_str());
    // Flushed at once, so that the message is in the transcript however the child ends.
    std::fflush(stdout);
    return 2;
  }
  TextFrame frame = ReadyFrame();
  host->Present(frame);
  int count = 0;
  std::string typed;
  for (;;) {
    std::vector<HostEvent> events;
    // The deadline is a point in time, here 100 ms from now, and running into it just starts
    // another round. The host also does work of its own in this call: after a resize, a resume or
    // late palette answers the page is redrawn although the probe presents nothing.
    host->WaitForEvents(clock.NowMicros() + 100'000, {}, events);
    for (const HostEvent& event : events) {
      if (event.type == HostEvent::Type::Terminate) {
        // The terminal is given back and nothing is printed after it, unlike the two other ways
        // out below.
        host->Restore();
        return kEndedByTerminate;
      }
      if (event.type == HostEvent::Type::Break) {
        // Restore has to come first: text printed while the alternate screen is up would vanish
        // with it. The frame is still the one presented last.
        host->Restore();
        host->PrintFinalScreen(frame);
        return kEndedByBreak;
      }
      if (event.type == HostEvent::Type::Key && event.key.character == 'q') {
        // A fresh frame leaves out the lines about events, so rows 2 and 3 are empty in the final
        // print. It is not presented and reaches the terminal through PrintFinalScreen alone.
        frame = ReadyFrame();
        WriteText(frame, 1, 4, "the final words");
        // Rows count from 0 here, so this is the fifth row, and page rows 1 to 4 are printed above
        // it.
        frame.cursor_row = 4;  // where the console would stand after writing them
        host->Restore();
        host->PrintFinalScreen(frame);
        return 0;
      }
      // The full screen is up at this point and nothing in the probe restores it, so the host's
      // handling of the signal has to.
      if (event.type == HostEvent::Type::Key && event.key.character == 's') ::raise(SIGSEGV);
      // Leaves out "key " to save room: after a, Up and b the line reads "97/30 0/72 98/48 ".
      if (event.type == HostEvent::Type::Key) typed += Describe(event).substr(4) + " ";
      // Starting over from the ready frame wipes what a longer event left on row 2; the keys typed
      // so far are written again from the string.
      frame = ReadyFrame();
      WriteText(frame, 1, 2, Describe(event));
      // Row 2 looks the same after two equal events, but the count differs, so the parent can tell
      // that a new one has arrived.
      WriteText(frame, 1, 3, "events " + std::to_string(++count));
      WriteText(frame, 1, 6, typed);
      host->Present(frame);
    }
  }
}

bool ShowsReady(const VtermScreen& screen) { return screen.RowText(1).starts_with("probe ready"); }

// A terminal that answers palette queries, as xterm does: the probe sets the VGA palette.
PtyOptions AnsweringPalette() {
  PtyOptions options;
  options.answers_palette = true;
  return options;
}

bool ShowsVgaYellowOnBlue(const VtermScreen& screen) {
  const CellLook cell = screen.Cell(kVgaColumn, 1);
  // The exact fields say which VGA colour the cell really shows. The plain colour numbers would be
  // 14 and 1 with the terminal's own palette as well.
  return cell.text == "V" && cell.exact_foreground == 14 && cell.exact_background == 1;
}

TEST(TerminalHostTest, EntersFullScreenAtTheFirstFrameAndRestoresAtTheEnd) {
  auto pty = PtyTerminal::Fork([] { return EchoProbe(); });
  ASSERT_TRUE(pty);
  ASSERT_TRUE(pty->WaitFor(ShowsReady)) << pty->Transcript();
  EXPECT_TRUE(pty->Screen().AlternateScreen());
  EXPECT_TRUE(pty->Screen().PrivateMode(1003)) << "any-motion tracking";
  EXPECT_TRUE(pty->Screen().PrivateMode(1006)) << "SGR mouse form";
  EXPECT_TRUE(pty->Screen().PrivateMode(2004)) << "bracketed paste";
  // Both flags must be off: with ICANON the keys would wait for Enter, and with ECHO they would be
  // written over the page.
  EXPECT_EQ(pty->ModesNow().c_lflag & (ICANON | ECHO), 0u) << "raw mode";
  pty->Type("q");
  const std::optional<ChildEnd> end = pty->WaitForEnd();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->exit_code, 0);
  ExpectTerminalRestored(*pty);
  // The last screen stays on the normal screen down to the cursor's row, trailing blanks
  // trimmed: "bottom" on row 25 is below it.
  const std::string after = pty->Transcript().substr(pty->Transcript().rfind("\x1b[?1049l"));
  EXPECT_NE(after.find("probe ready"), std::string::npos) << after;
  // "VGA" ends row 1 at column 72, the two bare line ends after it are rows 2 and 3, and row 4
  // follows.
  EXPECT_NE(after.find("VGA\r\n\r\n\r\nthe final words\r\n"), std::string::npos) << after;
  EXPECT_EQ(after.find("bottom"), std::string::npos) << after;
}

TEST(TerminalHostTest, ProgramThatShowsNothingNeverLeavesTheNormalScreen) {
  PtyOptions options;
  // One line as a shell would leave it, so the cursor stands on row 2 when the program starts.
  options.shown_before = "$ quendrel\r\n";
  auto pty = PtyTerminal::Fork(
      [] {
        RealClock clock;
        std::string error;
        std::unique_ptr<TerminalHost> host = TerminalHost::Open(clock, error);
        if (!host) return 2;
        // Nothing has been presented, so there is no full screen to leave, and Restore must not
        // send the sequence for it.
        host->Restore();
        TextFrame frame = BlankFrame();
        WriteText(frame, 1, 1, "Cannot Open CT-VOICE.DRV!");
        // One page row is printed. It lands on terminal row 2, below the command, and the cursor
        // ends on row 3.
        frame.cursor_row = 1;
        host->PrintFinalScreen(frame);
        return 1;
      },
      options);
  ASSERT_TRUE(pty);
  const std::optional<ChildEnd> end = pty->WaitForEnd();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->exit_code, 1);
  EXPECT_EQ(pty->Screen().RowText(2).find("Cannot Open CT-VOICE.DRV!"), 0u)
      << "the report right below the command";
  EXPECT_EQ(pty->Screen().CursorRow(), 3);
  EXPECT_EQ(pty->Transcript().find("\x1b[?1049h"), std::string::npos) << "no full screen";
  EXPECT_FALSE(pty->Screen().AnyMouseReporting());
  EXPECT_TRUE(SameModes(pty->ModesNow(), pty->InitialModes()));
}

TEST(TerminalHostTest, OpenFailsClearlyWithoutATerminal) {
  auto pty = PtyTerminal::Fork([] {
    // Standard input alone is replaced. Standard output is still the pseudo-terminal, so the
    // probe's error message gets into the transcript.
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, STDIN_FILENO);
    return EchoProbe();
  });
  ASSERT_TRUE(pty);
  const std::optional<ChildEnd> end = pty->WaitForEnd();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->exit_code, 2);
  EXPECT_NE(pty->Transcript().find("open failed: standard input is not a terminal"),
            std::string::npos)
      << pty->Transcript();
}

TEST(TerminalHostTest, KeysAndMouseArriveAsPcEvents) {
  auto pty = PtyTerminal::Fork([] { return EchoProbe(); });
  ASSERT_TRUE(pty);
  ASSERT_TRUE(pty->WaitFor(ShowsReady));
  struct Step {
    std::function<void(PtyTerminal&)> act;
    std::string shows;
  };
  // The expected numbers are the PC's: F1 and Up have character 0 and a scan code, Alt-X is scan
  // code 45 without a character, and 0xE9, an e with an acute accent, is 130 in code page 437.
  // Mouse buttons 1 and 3 of the terminal arrive as 0 and 2.
  const std::vector<Step> steps = {
      {[](PtyTerminal& p) { p.PressKey(VTERM_KEY_UP); }, "key 0/72"},
      {[](PtyTerminal& p) { p.PressKey(static_cast<VTermKey>(VTERM_KEY_FUNCTION(1))); },
       "key 0/59"},
      {[](PtyTerminal& p) { p.PressKey(VTERM_KEY_DEL, VTERM_MOD_CTRL); }, "key 0/147"},
      {[](PtyTerminal& p) { p.TypeCharacter('x', VTERM_MOD_ALT); }, "key 0/45"},
      {[](PtyTerminal& p) { p.TypeCharacter(0xE9); }, "key 130/0"},
      {[](PtyTerminal& p) { p.PressKey(VTERM_KEY_ESCAPE); }, "key 27/1"},
      {[](PtyTerminal& p) { p.PressKey(VTERM_KEY_ENTER); }, "key 13/28"},
      {[](PtyTerminal& p) { p.ClickMouse(1, true, 30, 12); }, "mouse 1 0 30,12"},
      {[](PtyTerminal& p) { p.ClickMouse(1, false, 30, 12); }, "mouse 2 0 30,12"},
      {[](PtyTerminal& p) { p.ClickMouse(3, true, 31, 12); }, "mouse 1 2 31,12"},
      {[](PtyTerminal& p) { p.ClickMouse(3, false, 31, 12); }, "mouse 2 2 31,12"},
      {[](PtyTerminal& p) { p.MoveMouse(5, 6); }, "mouse 0 0 5,6"},
  };
  std::string count_before = pty->Screen().RowText(3);
  // The next step is sent once the last one is on the screen or its wait has run out. Without the
  // wait, the Escape key's byte could join the bytes of the step after it into one sequence.
  for (const Step& step : steps) {
    step.act(*pty);
    const std::string& shows = step.shows;
    // The changed count proves that row 2 belongs to this step and is not left from the one
    // before.
    EXPECT_TRUE(pty->WaitFor([&](const VtermScreen& screen) {
      return screen.RowText(3) != count_before && screen.RowText(2).starts_with(shows);
    })) << "expected "
        << shows << ", screen shows " << pty->Screen().RowText(2);
    // Read again even if the wait failed, so that one lost event does not upset the steps after
    // it.
    count_before = pty->Screen().RowText(3);
  }
  pty->Type("q");
  ASSERT_TRUE(pty->WaitForEnd());
}

// Echoes each key on row 2; after a 'b' the probe is busy for 100 ms before it waits again, as
// the program is while it draws.
int BusyProbe() {
  RealClock clock;
  std::string error;
  std::unique_ptr<TerminalHost> host = TerminalHost::Open(clock, error);
  if (!host) return 2;
  TextFrame frame = ReadyFrame();
  host->Present(frame);
  for (;;) {
    std::vector<HostEvent> events;
    host->WaitForEvents(clock.NowMicros() + 100'000, {}, events);
    for (const HostEvent& event : events) {
      if (event.type != HostEvent::Type::Key) continue;
      if (event.key.character == 'q') return 0;
      // This probe keeps its frame from key to key, so the blanks are needed: "key 0/72" is
      // shorter than the "key 98/48" it replaces.
      WriteText(frame, 1, 2, Describe(event) + "        ");
      host->Present(frame);
      // The input is not read during this pause, which is longer than the 30 ms the test lets pass
      // between the two halves of its sequence.
      if (event.key.character == 'b') usleep(100'000);
    }
  }
}

TEST(TerminalHostTest, TheRestOfASequenceThatCameWhileBusyIsNotALoneEscape) {
  auto pty = PtyTerminal::Fork([] { return BusyProbe(); });
  ASSERT_TRUE(pty);
  ASSERT_TRUE(pty->WaitFor(ShowsReady));
  pty->Type("b\x1b");  // the ESC is held while the probe is busy...
  usleep(30'000);
  pty->Type("[A");  // ...and the rest of the Up key comes after the escape time-out
  // Were the ESC taken as a key of its own once its time is up, "[" and "A" would follow as
  // ordinary keys and row 2 would end with the character 65.
  EXPECT_TRUE(pty->WaitFor([](const VtermScreen& screen) {
    return screen.RowText(2).starts_with("key 0/72");
  })) << "the screen shows "
      << pty->Screen().RowText(2);
  pty->Type("q");
  ASSERT_TRUE(pty->WaitForEnd());
}

TEST(TerminalHostTest, CtrlCIsTheBreakKey) {
  auto pty = PtyTerminal::Fork([] { return EchoProbe(); });
  ASSERT_TRUE(pty);
  ASSERT_TRUE(pty->WaitFor(ShowsReady));
  pty->Type("\x03");
  const std::optional<ChildEnd> end = pty->WaitForEnd();
  ASSERT_TRUE(end);
  // Exit code 4 means that Ctrl-C came in as an event and the probe ended by itself; the default
  // action of SIGINT would have killed it.
  EXPECT_EQ(end->exit_code, kEndedByBreak);
  ExpectTerminalRestored(*pty);
}

TEST(TerminalHostTest, SignalsEndTheProgramWithTheTerminalRestored) {
  struct Case {
    int signal;
    bool exits;  // through the program's own end, or killed by the signal
    // Looked at when exits is true; a killed child has no exit code to compare.
    int code;
  };
  // Of the four requests to end, SIGINT comes as the break key, hence its own code, and the others
  // as Terminate. The last three signals stand for crashes and must still be what kills the child.
  for (const Case& c :
       {Case{SIGTERM, true, kEndedByTerminate}, Case{SIGHUP, true, kEndedByTerminate},
        Case{SIGQUIT, true, kEndedByTerminate}, Case{SIGINT, true, kEndedByBreak},
        Case{SIGSEGV, false, 0}, Case{SIGABRT, false, 0}, Case{SIGFPE, false, 0}}) {
    auto pty = PtyTerminal::Fork([] { return EchoProbe(); }, AnsweringPalette());
    ASSERT_TRUE(pty);
    // Waits for the VGA colours and not just for the page, so that the palette is among the things
    // to give back when the signal comes.
    ASSERT_TRUE(pty->WaitFor(ShowsVgaYellowOnBlue));
    pty->SendSignal(c.signal);
    const std::optional<ChildEnd> end = pty->WaitForEnd();
    ASSERT_TRUE(end) << strsignal(c.signal);
    if (c.exits) {
      EXPECT_EQ(end->exit_code, c.code) << strsignal(c.signal);
    } else {
      EXPECT_EQ(end->signal, c.signal) << "re-raised with the default action";
    }
    // Names the signal in failures from the shared check below, which does not know which case it
    // is in.
    SCOPED_TRACE(strsignal(c.signal));
    ExpectTerminalRestored(*pty);
  }
}

TEST(TerminalHostTest, CrashInsideTheProgramRestoresTheTerminal) {
  auto pty = PtyTerminal::Fork([] { return EchoProbe(); }, AnsweringPalette());
  ASSERT_TRUE(pty);
  ASSERT_TRUE(pty->WaitFor(ShowsVgaYellowOnBlue));
  // The signal comes from the program's own code while it handles an event; the test above sends
  // it from outside.
  pty->Type("s");
  const std::optional<ChildEnd> end = pty->WaitForEnd();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->signal, SIGSEGV);
  ExpectTerminalRestored(*pty);
}

TEST(TerminalHostTest, SuspendRestoresAndResumeRedraws) {
  PtyOptions options = AnsweringPalette();
  // The child has to be a job that can be stopped and continued, or Ctrl-Z would have no effect to
  // test.
  options.job_control = true;
  auto pty = PtyTerminal::Fork([] { return EchoProbe(); }, options);
  ASSERT_TRUE(pty);
  ASSERT_TRUE(pty->WaitFor(ShowsReady));
  // Puts an event on row 2, so that the redraw after the resume has more to bring back than the
  // ready frame.
  pty->Type("a");
  ASSERT_TRUE(pty->WaitForText(2, "key 97/30"));
  pty->Type("\x1a");  // Ctrl-Z: the terminal's suspend character
  ASSERT_TRUE(pty->WaitForStop()) << testing::PrintToString(pty->Transcript());
  // Checked while the program is stopped, when a shell would be using the terminal.
  ExpectTerminalRestored(*pty);
  pty->ContinueJob();
  // The old key still on row 2 shows that the probe got no event for the resume, as that would
  // have replaced the line. The host has redrawn the last frame by itself.
  ASSERT_TRUE(pty->WaitFor([](const VtermScreen& screen) {
    return screen.AlternateScreen() && screen.RowText(2).starts_with("key 97/30") &&
           ShowsVgaYellowOnBlue(screen);
  })) << "full redraw after the resume, in the VGA palette again";
  EXPECT_EQ(pty->ModesNow().c_lflag & (ICANON | ECHO), 0u) << "raw mode again";
  pty->Type("q");
  ASSERT_TRUE(pty->WaitForEnd());
  // The second restore counts as much as the first: the resume has set the modes and the palette
  // again.
  ExpectTerminalRestored(*pty);
}

TEST(TerminalHostTest, ResizeRedrawsForTheNewSize) {
  auto pty = PtyTerminal::Fork([] { return EchoProbe(); });
  ASSERT_TRUE(pty);
  ASSERT_TRUE(pty->WaitFor(ShowsReady));
  // Columns come first here, unlike in VtermScreen's Resize.
  pty->Resize(60, 20);
  EXPECT_TRUE(pty->WaitForText(20, "Quendrel needs 80 columns; this terminal has 60."))
      << pty->Screen().RowText(20);
  // Page row 24 is blank and is left out, so page row 25 with "bottom" moves up to terminal row
  // 24.
  pty->Resize(80, 24);
  EXPECT_TRUE(pty->WaitFor([](const VtermScreen& screen) {
    return ShowsReady(screen) && screen.RowText(24).starts_with("bottom");
  })) << "a short terminal needs no notice: the blank row 24 goes";
  // At full height "bottom" is back on row 25, and row 24 must be empty again, not still showing
  // it from the shorter page.
  pty->Resize(80, 25);
  EXPECT_TRUE(pty->WaitFor([](const VtermScreen& screen) {
    return ShowsReady(screen) && screen.RowText(25).starts_with("bottom") &&
           screen.RowText(24).find_first_not_of(' ') == std::string::npos;
  }));
  pty->Type("q");
  ASSERT_TRUE(pty->WaitForEnd());
}

// A program that draws as fast as it can gets at most 60 frames a second, and its last frame
// is shown even though it presents nothing after it.
TEST(TerminalHostTest, FramesAreLimitedAndTheLastOneIsShown) {
  auto pty = PtyTerminal::Fork([] {
    RealClock clock;
    std::string error;
    std::unique_ptr<TerminalHost> host = TerminalHost::Open(clock, error);
    if (!host) return 2;
    const uint64_t start = clock.NowMicros();
    TextFrame frame = BlankFrame();
    int presented = 0;
    while (clock.NowMicros() - start < 300'000) {
      WriteText(frame, 1, 1, "frame " + std::to_string(++presented));
      host->Present(frame);
      std::vector<HostEvent> events;
      host->WaitForEvents(clock.NowMicros() + 100, {}, events);
    }
    const uint64_t drawing_micros = clock.NowMicros() - start;
    std::vector<HostEvent> events;
    host->WaitForEvents(clock.NowMicros() + 100'000, {}, events);  // the pending frame goes out
    const uint64_t frames = host->FramesWritten();
    host->Restore();
    std::printf("presented %d written %llu in %llu us\n", presented,
                static_cast<unsigned long long>(frames),
                static_cast<unsigned long long>(drawing_micros));
    std::fflush(stdout);
    return 0;
  });
  ASSERT_TRUE(pty);
  ASSERT_TRUE(pty->WaitForEnd());
  const std::string& transcript = pty->Transcript();
  const std::size_t at = transcript.find("presented ");
  ASSERT_NE(at, std::string::npos) << transcript;
  int presented = 0;
  unsigned long long written = 0;
  unsigned long long micros = 0;
  ASSERT_EQ(std::sscanf(transcript.c_str() + at, "presented %d written %llu in %llu us", &presented,
                        &written, &micros),
            3);
  EXPECT_GT(presented, 100) << "the probe presented too few frames to tell";
  // Two at once at the start, then 60 a second, and the one still pending at the end.
  EXPECT_LE(written, 3 + micros * 60 / 1'000'000) << "more than 60 frames a second";
  // What the full screen showed just before the restore (which turns the mouse off first).
  VtermScreen shown;
  shown.Feed(transcript.substr(0, transcript.find("\x1b[?1003l")));
  EXPECT_TRUE(shown.RowText(1).starts_with("frame " + std::to_string(presented) + " "))
      << "the last frame was never shown: " << shown.RowText(1);
}

// The three ways to the PC's colours, and the terminal's own: what the terminal shows in each,
// and its palette given back at the end.
TEST(TerminalHostTest, ColoursFollowWhatTheTerminalCanDo) {
  struct Case {
    const char* name;
    PtyOptions options;
    PaletteChoice choice;
    bool palette_set;  // OSC 4 sets the terminal's palette
    bool exact;        // the cell shows the VGA's yellow on blue exactly
    bool direct;       // in 24-bit colour codes
  };
  PtyOptions silent;
  silent.silent = true;
  const Case cases[] = {
      {"answers palette queries: the palette is set, drawn in 16 colours", AnsweringPalette(),
       PaletteChoice::Vga, true, true, false},
      {"keeps a 24-bit colour when asked (libvterm): 24-bit colour", PtyOptions{},
       PaletteChoice::Vga, false, true, true},
      {"answers nothing: the 16 ANSI colours of the terminal", silent, PaletteChoice::Vga, false,
       false, false},
      {"--palette terminal: the terminal's own colours", AnsweringPalette(),
       PaletteChoice::Terminal, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A plain local copy for the lambda to capture by value, which carries the choice into the
    // child.
    const PaletteChoice choice = c.choice;
    auto pty =
        PtyTerminal::Fork([choice] { return EchoProbe(TerminalOptions{choice}); }, c.options);
    ASSERT_TRUE(pty);
    // Waits for the letter and not for its exact colours, which the last two cases do not show.
    ASSERT_TRUE(pty->WaitFor([](const VtermScreen& screen) {
      return ShowsReady(screen) && screen.Cell(kVgaColumn, 1).text == "V";
    }));
    const CellLook cell = pty->Screen().Cell(kVgaColumn, 1);
    // The colour numbers are the same in all four cases; the exact fields, checked next, tell
    // whether the shades are the VGA's.
    EXPECT_EQ(cell.foreground, 14) << "yellow, whatever the palette";
    EXPECT_EQ(cell.background, 1) << "on blue";
    EXPECT_EQ(cell.exact_foreground == 14 && cell.exact_background == 1, c.exact);
    EXPECT_EQ(pty->Screen().PaletteChanges() > 0, c.palette_set);
    // "38;2;" begins a 24-bit foreground colour, so finding it shows that colours were sent as
    // values and not as numbers of the palette.
    EXPECT_EQ(pty->Transcript().find("38;2;") != std::string::npos, c.direct);
    pty->Type("q");
    ASSERT_TRUE(pty->WaitForEnd());
    ExpectTerminalRestored(*pty);
  }
}

// The Linux console is not asked anything (it would show an unknown OSC's text), has no
// alternate screen and shows the bright colours by bold.
TEST(TerminalHostTest, TheLinuxConsoleGetsWhatItCanShow) {
  PtyOptions options;
  options.environment = {"TERM=linux"};
  options.shown_before = "$ earlier output\r\n$ quendrel\r\n";
  auto pty = PtyTerminal::Fork([] { return EchoProbe(); }, options);
  ASSERT_TRUE(pty);
  ASSERT_TRUE(pty->WaitFor([](const VtermScreen& screen) {
    return ShowsReady(screen) && screen.Cell(kVgaColumn, 1).text == "V";
  }));
  const CellLook cell = pty->Screen().Cell(kVgaColumn, 1);
  // With eight colours, 14 is sent as 14 - 8 = 6 with bold. The emulator is not told here to
  // brighten bold text, so the cell shows the two separately.
  EXPECT_TRUE(cell.bold && cell.foreground == 6) << "yellow is bold brown";
  EXPECT_EQ(cell.background, 1);
  pty->Type("q");
  ASSERT_TRUE(pty->WaitForEnd());
  const std::string& transcript = pty->Transcript();
  // ESC ] opens an OSC and ESC P a DCS, so neither may occur anywhere in what the program sent.
  EXPECT_EQ(transcript.find("\x1b]"), std::string::npos) << "no OSC";
  EXPECT_EQ(transcript.find("\x1bP"), std::string::npos) << "no DCS";
  EXPECT_EQ(transcript.find("1049"), std::string::npos) << "no alternate screen";
  EXPECT_EQ(transcript.find(" q"), std::string::npos) << "no cursor shapes";
  // The page is erased at the end, and what stays is printed from the top.
  EXPECT_TRUE(pty->Screen().RowText(1).starts_with("probe ready"));
  // Without an alternate screen the page was drawn over the earlier output, so the final print
  // takes its place from row 1 on.
  EXPECT_TRUE(pty->Screen().RowText(4).starts_with("the final words"));
  EXPECT_TRUE(SameModes(pty->ModesNow(), pty->InitialModes()));
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// The way out turns off what the way in turned on, and nothing else: no end of a synchronized
// update that never began (kitty logs one), no mouse modes for a terminal without a mouse.
TEST(TerminalHostTest, TheEndUndoesOnlyWhatWasTurnedOn) {
  struct Case {
    const char* name;
    std::vector<std::string> environment;
    bool mouse;
  };
  // Kitty takes synchronized updates; the probe's small frames need none.
  const Case cases[] = {
      {"kitty", {"TERM=xterm-kitty", "KITTY_WINDOW_ID=1"}, true},
      {"the Linux console", {"TERM=linux"}, false},
      {"a VT100", {"TERM=vt100"}, false},
      {"GNU screen", {"TERM=screen"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyOptions options;
    options.environment = c.environment;
    options.silent = true;  // so that kitty's synchronized updates come from its name
    auto pty = PtyTerminal::Fork([] { return EchoProbe(); }, options);
    ASSERT_TRUE(pty);
    ASSERT_TRUE(pty->WaitFor(ShowsReady));
    pty->Type("x");
    ASSERT_TRUE(pty->WaitForText(2, "key 120/45"));
    pty->Type("q");
    ASSERT_TRUE(pty->WaitForEnd());
    const std::string& transcript = pty->Transcript();
    EXPECT_EQ(Occurrences(transcript, "\x1b[?2026l"), Occurrences(transcript, "\x1b[?2026h"));
    for (const char* mode : {"1000", "1002", "1003", "1006"}) {
      const std::string on = std::string("\x1b[?") + mode + "h";
      const std::string off = std::string("\x1b[?") + mode + "l";
      EXPECT_EQ(Occurrences(transcript, on), c.mouse ? 1u : 0u) << mode;
      EXPECT_EQ(Occurrences(transcript, off), Occurrences(transcript, on)) << mode;
    }
    EXPECT_EQ(Occurrences(transcript, "\x1b[?2004l"), Occurrences(transcript, "\x1b[?2004h"));
    EXPECT_EQ(transcript.find('\x18'), std::string::npos) << "no frame was cut";
    EXPECT_TRUE(SameModes(pty->ModesNow(), pty->InitialModes()));
  }
}

// On a slow link the answers come after start has stopped waiting for them; they are still
// taken out of the input, and the VGA palette comes with them.
TEST(TerminalHostTest, LateAnswersAreNoKeysAndStillBringThePalette) {
  PtyOptions options = AnsweringPalette();
  options.answer_delay = std::chrono::milliseconds(300);
  auto pty = PtyTerminal::Fork([] { return EchoProbe(); }, options);
  ASSERT_TRUE(pty);
  // The page is up before the answers are in. No key is typed before the next check, so the change
  // of colours is the host's own doing.
  ASSERT_TRUE(pty->WaitFor(ShowsReady));
  EXPECT_TRUE(pty->WaitFor(ShowsVgaYellowOnBlue)) << "redrawn in the VGA palette";
  pty->Type("k");
  ASSERT_TRUE(pty->WaitForText(2, "key 107/37"));
  // An answer taken for keys would have raised the count before the k. The space after the 1 keeps
  // 10 and more from matching.
  EXPECT_TRUE(pty->Screen().RowText(3).starts_with("events 1 ")) << "the answers were no keys";
  pty->Type("q");
  ASSERT_TRUE(pty->WaitForEnd());
  ExpectTerminalRestored(*pty);
}

// rxvt-unicode ends each palette answer with a lone ESC; a slow link cuts the answers in the
// middle of one and brings the rest late. None of it is a key, the keys typed before and after
// come out in order, and one Escape is one Escape.
TEST(TerminalHostTest, AnswersCutAndLateAreNoKeysInAnyTerminalsForm) {
  std::string answers;
  for (int entry = 0; entry < 16; ++entry) {
    answers += "\x1b]4;" + std::to_string(entry) + ";rgb:cdcd/0000/0000\x1b";
  }
  answers += "\x1b[?2026;0$y\x1b[?1;2c";
  const std::size_t cut = answers.find("\x1b]4;9;") + 1;  // right after an answer's ESC
  PtyOptions options;
  options.answer_script = {{std::chrono::milliseconds(0), "a" + answers.substr(0, cut)},
                           {std::chrono::milliseconds(150), answers.substr(cut)},
                           {std::chrono::milliseconds(160), "\t"}};
  auto pty = PtyTerminal::Fork([] { return EchoProbe(); }, options);
  ASSERT_TRUE(pty);
  ASSERT_TRUE(pty->WaitFor(ShowsReady));
  EXPECT_TRUE(pty->WaitFor(ShowsVgaYellowOnBlue)) << "the palette answers were taken";
  ASSERT_TRUE(pty->WaitForText(6, "97/30 9/15 ")) << pty->Screen().RowText(6);
  pty->Type("\x1b");
  ASSERT_TRUE(pty->WaitForText(2, "key 27/1"));
  EXPECT_TRUE(pty->Screen().RowText(3).starts_with("events 3 ")) << pty->Screen().RowText(3);
  pty->Type("q");
  ASSERT_TRUE(pty->WaitForEnd());
  EXPECT_TRUE(SameModes(pty->ModesNow(), pty->InitialModes()));
  EXPECT_NE(pty->Transcript().find("\x1b]4;15;rgb:cdcd/0000/0000\x1b\\"), std::string::npos)
      << "the palette it reported is given back";
}

// Keys typed before the program asked its questions come out after, and in order.
TEST(TerminalHostTest, KeysTypedAheadSurviveTheQuestions) {
  auto pty = PtyTerminal::Fork([] { return EchoProbe(); }, AnsweringPalette());
  ASSERT_TRUE(pty);
  // Typed without waiting for the page, so these bytes can stand in the input before the answers.
  // The Up key begins with ESC as the answers do, so the host has to tell the two apart.
  pty->Type("a\x1b[Ab");
  // Row 6 is used because it keeps all the keys in order, while row 2 shows just the last one.
  EXPECT_TRUE(pty->WaitForText(6, "97/30 0/72 98/48 ")) << pty->Screen().RowText(6);
  EXPECT_TRUE(pty->Screen().RowText(3).starts_with("events 3 ")) << pty->Screen().RowText(3);
  pty->Type("q");
  ASSERT_TRUE(pty->WaitForEnd());
}

TEST(TerminalHostTest, MouseRowsFollowTheRowsShown) {
  PtyOptions options;
  options.rows = 24;
  auto pty = PtyTerminal::Fork([] { return EchoProbe(); }, options);
  ASSERT_TRUE(pty);
  // Once "bottom" is on row 24, the page row above it has been left out and the clicks below have
  // a fixed meaning.
  ASSERT_TRUE(pty->WaitFor([](const VtermScreen& screen) {
    return ShowsReady(screen) && screen.RowText(24).starts_with("bottom");
  }));
  pty->ClickMouse(1, true, 30, 24);
  EXPECT_TRUE(pty->WaitForText(2, "mouse 1 0 30,25")) << "terminal row 24 shows page row 25";
  // Page row 24 is the one left out, so terminal rows 1 to 23 still have the numbers of the page.
  pty->ClickMouse(1, false, 30, 23);
  EXPECT_TRUE(pty->WaitForText(2, "mouse 2 0 30,23")) << "the rows above it are as they were";
  pty->Type("q");
  ASSERT_TRUE(pty->WaitForEnd());
}

TEST(TerminalHostTest, ATerminalThatCannotMoveItsCursorIsRefused) {
  // An empty TERM is tried as well as "dumb": neither names a terminal that the host can draw on.
  for (const char* term : {"TERM=dumb", "TERM="}) {
    PtyOptions options;
    options.environment = {term};
    auto pty = PtyTerminal::Fork([] { return EchoProbe(); }, options);
    ASSERT_TRUE(pty);
    const std::optional<ChildEnd> end = pty->WaitForEnd();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->exit_code, 2) << term;
    EXPECT_NE(pty->Transcript().find("open failed: "), std::string::npos) << term;
    // Not one ESC in the transcript means that the refusal came before a question or a change of
    // mode was sent.
    EXPECT_EQ(pty->Transcript().find("\x1b"), std::string::npos) << "nothing sent to it";
  }
}

}  // namespace
