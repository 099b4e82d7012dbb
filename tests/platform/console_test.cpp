// The run-time console and keyboard: writes land in the display page at the cursor, lines wrap
// and scroll, and a typed line is edited and echoed as the console does.
#include "platform/runtime/Console.h"

#include <gtest/gtest.h>

#include "platform/runtime/Program.h"
#include "platform/testing/TestMachine.h"

namespace {

// Takes blanks off the end only, so a comparison still notices text that starts in the wrong
// column. A row of nothing but blanks becomes the empty string.
std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

TEST(Console, WritesAtTheCursorInTheTextColours) {
  TestMachine machine;
  TextColor(14);
  TextBackground(1);
  ClrScr();
  GotoXY(5, 3);
  ConsoleWrite("Hi");
  EXPECT_EQ(machine.CharAt(5, 3), 'H');
  // The attribute byte holds the background in its high half and the foreground in its low half: 1
  // * 16 + 14 = 0x1E.
  EXPECT_EQ(machine.AttrAt(6, 3), 0x1E);
  EXPECT_EQ(machine.AttrAt(1, 1), 0x1E) << "ClrScr fills in the current colours";
  EXPECT_EQ(WhereX(), 7);
  EXPECT_EQ(WhereY(), 3);
}

TEST(Console, IgnoresPositionsOffTheScreen) {
  TestMachine machine;
  GotoXY(10, 10);
  // Each pair has just one coordinate outside 1..80 or 1..25. The whole move must be dropped:
  // clamping, or taking over the valid half, would change the 10, 10 set before the loop.
  for (auto [column, row] : {std::pair{81, 1}, {0, 5}, {5, 26}, {5, 0}}) {
    GotoXY(column, row);
    EXPECT_EQ(WhereX(), 10);
    EXPECT_EQ(WhereY(), 10);
  }
}

TEST(Console, WrapsAtColumn80AndScrollsAtTheBottom) {
  TestMachine machine;
  ClrScr();
  GotoXY(1, 1);
  ConsoleWrite("top");
  GotoXY(79, 25);
  // The a and b fill columns 79 and 80 of row 25, and c needs a row below the last. The page
  // therefore scrolls, which is why a and b are looked for on row 24 and c at the start of row 25.
  ConsoleWrite("abc");
  EXPECT_EQ(machine.CharAt(79, 24), 'a') << "the page scrolled up by one row";
  EXPECT_EQ(machine.CharAt(80, 24), 'b');
  EXPECT_EQ(machine.CharAt(1, 25), 'c');
  EXPECT_EQ(Trimmed(machine.RowText(1)), "") << "the top row scrolled away";
}

TEST(Console, WriteLineMovesToTheNextLine) {
  TestMachine machine;
  ClrScr();
  ConsoleWriteLine("one");
  ConsoleWriteLine("two");
  EXPECT_EQ(Trimmed(machine.RowText(1)), "one");
  EXPECT_EQ(Trimmed(machine.RowText(2)), "two");
  EXPECT_EQ(WhereY(), 3);
}

struct ReadLineCase {
  const char* name;
  std::vector<ScriptedInput> keys;
  std::string expected;
};

TEST(Console, ReadLineEditsAndEchoes) {
  const std::vector<ReadLineCase> cases = {
      {"plain", Keys("TEST\r"), "TEST"},
      {"backspace", Keys("TESX\bT\r"), "TEST"},
      {"escape clears", Keys("JUNK\x1bOK\r"), "OK"},
      {"extended keys ignored", {Key('A'), ExtendedKey(75), Key('B'), Key('\r')}, "AB"},
      {"empty", Keys("\r"), ""},
  };
  for (const auto& c : cases) {
    TestMachine machine;
    ClrScr();
    // Starting at column 18 leaves 17 blanks in front of the echo. The row comparison below
    // rebuilds them, so it proves both where the echo starts and that characters taken back by
    // backspace or escape are gone from the page.
    GotoXY(18, 23);
    machine.Script(c.keys);
    std::string line = ConsoleReadLine();
    EXPECT_EQ(line, c.expected) << c.name;
    EXPECT_EQ(Trimmed(machine.RowText(23)), Trimmed(std::string(17, ' ') + c.expected)) << c.name;
    EXPECT_EQ(WhereY(), 24) << c.name << ": Enter ends the line";
  }
}

TEST(Console, ReadLineTakesAtMost126Characters) {
  TestMachine machine;
  // Four characters more than the line can hold; they must not show up in the result.
  machine.Script(Keys(std::string(130, 'x') + "\r"));
  EXPECT_EQ(ConsoleReadLine().size(), 126u);
}

TEST(Console, CtrlBreakEndsTheProgramWithCaretC) {
  TestMachine machine;
  ScriptedInput brk;
  brk.kind = ScriptedInput::Kind::Break;
  machine.Script({Key('A'), brk});
  // The read never returns here, so it goes through Run, which hands back the exit code and
  // console text for checking. The text is searched rather than compared whole because the A typed
  // first may be echoed before the ^C.
  TestRun run = machine.Run([] { ConsoleReadLine(); });
  EXPECT_EQ(run.exit_code, 255);
  EXPECT_NE(run.console.find("^C\r\n"), std::string::npos);
}

TEST(Keyboard, ExtendedKeysComeAsZeroThenTheScanCode) {
  TestMachine machine;
  machine.Script({ExtendedKey(83), Key('s')});
  // A zero tells the caller to read once more for the scan code. Without that second read, 83
  // would be taken for an ordinary key, since it is also the character code of S.
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_TRUE(KeyPressed()) << "the scan code is still waiting";
  EXPECT_EQ(ReadKey(), 83);
  EXPECT_EQ(ReadKey(), 's');
}

TEST(Keyboard, KeysTypedAheadWaitInOrder) {
  TestMachine machine;
  std::vector<ScriptedInput> keys = Keys("abc");
  for (auto& key : keys) key.when_idle = false;
  machine.Script(keys);
  // The delay passes before the first read, so the keys have to be held in order until someone
  // asks for them.
  Delay(100);
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(ReadKey(), 'b');
  EXPECT_EQ(ReadKey(), 'c');
}

TEST(Keyboard, UpCaseChangesOnlyLetters) {
  EXPECT_EQ(UpCase('a'), 'A');
  EXPECT_EQ(UpCase('z'), 'Z');
  EXPECT_EQ(UpCase('S'), 'S');
  EXPECT_EQ(UpCase('='), '=');
  // Codes above 127 stay as they are. Both sides are cast because plain char may be signed, where
  // a bare 0x82 would compare as a different number.
  EXPECT_EQ(UpCase(static_cast<char>(0x82)), static_cast<char>(0x82));
}

TEST(Delay, TakesItsTimeOnTheClock) {
  TestMachine machine;
  uint64_t start = machine.NowMs();
  Delay(5000);
  EXPECT_EQ(machine.NowMs() - start, 5000u);
}

TEST(Program, RunErrorReportsTheErrorAndAStableAddress) {
  TestMachine machine;
  auto fail = [] { RunError(5); };
  TestRun first = machine.Run(fail);
  TestRun second = machine.Run(fail);
  EXPECT_EQ(first.exit_code, 5);
  // The zeros only give the length, four digits on each side of the colon; the real address is not
  // fixed by the test. The text before it has 19 characters, so the colon belongs at index 19 + 4
  // = 23.
  ASSERT_EQ(first.console.size(), std::string("Runtime error 5 at 0000:0000.\r\n").size());
  EXPECT_TRUE(first.console.starts_with("Runtime error 5 at "));
  EXPECT_EQ(first.console.substr(23, 1), ":");
  // The console text carries on from one run to the next, so the second message is what follows
  // the first run's length. Both runs use the same lambda because the address depends on the place
  // of the failure.
  EXPECT_EQ(second.console.substr(first.console.size()), first.console)
      << "the same place gives the same address";
}

TEST(Program, WaitingForInputAfterTheScriptEndsTheRun) {
  TestMachine machine;
  TestRun run = machine.Run([] { ReadKey(); });
  EXPECT_EQ(run.exit_code, 254);
  EXPECT_TRUE(run.ran_out_of_input);
}

}  // namespace
