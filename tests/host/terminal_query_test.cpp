// The terminal's answers picked out of its input, whole or byte by byte, with the keys typed
// meanwhile left in order; and the palette sequences built from them.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "display/terminal/TerminalQuery.h"

namespace {

// Feeds made-up terminal input to ReplyScanner and checks what it passes on as keys against what
// it takes as answers. Both Scan helpers use a new scanner, call Close to end the wait and return
// the results as a Scanned. One hands over the input whole and the other a byte at a time, so a
// result that depends on where a read ends shows up as a difference. Other tests drive the scanner
// directly, to cut the input at random or to see what it holds between reads, or check the palette
// sequences.
struct Scanned {
  std::string keys;
  TerminalAnswers answers;
  std::array<std::string, 16> palette;
};

// The span views the string's own storage. A temporary string, as in ScanByteByByte, lasts until
// the end of the full expression, so the result can go straight into Scan but must not be kept in
// a variable.
std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

Scanned ScanWhole(const std::string& input) {
  ReplyScanner scanner;
  std::vector<uint8_t> keys;
  scanner.Scan(Bytes(input), keys);
  // Close has to come before the results are read: it settles what is still held, giving out a
  // lone ESC as a key and dropping an unfinished answer.
  scanner.Close(keys);
  return {std::string(keys.begin(), keys.end()), scanner.Answers(), scanner.Palette()};
}

Scanned ScanByteByByte(const std::string& input) {
  ReplyScanner scanner;
  std::vector<uint8_t> keys;
  for (const char c : input) scanner.Scan(Bytes(std::string(1, c)), keys);
  scanner.Close(keys);
  return {std::string(keys.begin(), keys.end()), scanner.Answers(), scanner.Palette()};
}

// The device attributes answer, ended by its c, is what sets complete; the shorter ESC [ ? 1 ; 2 c
// in the cases below does the same.
const std::string kDa1 = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";

TEST(TerminalQueryTest, AnswersComeOutAndKeysStayInOrder) {
  struct Case {
    const char* name;
    std::string input;
    std::string keys;
    int palette_entries;
    bool direct_colour;
    // -1 when no answer about the mode came, otherwise the number the terminal gave: 2026;2 gives
    // 2, and 2026;0 gives 0.
    int synchronized_mode;
    std::string version;
    bool complete;
  };
  // In the rxvt-unicode case the first ESC after a colour is used up as the end of the string, so
  // ESC ESC [ A leaves a whole Up key. Its last answer ends in an ESC with nothing behind it and
  // still counts as the fourth entry once Close has run. In the broken-answer case the tab ends
  // the colour and is itself input, so the bytes before it vanish and tab, x remain.
  const Case cases[] = {
      {"xterm's answers with keys between them",
       "a\x1b]4;1;rgb:cdcd/0000/0000\x1b\\\x1b[A\x1bP1$r0;48:2::1:2:3m\x1b\\b\x1b[?2026;0$y"
       "\x1bP>|XTerm(379)\x1b\\" +
           kDa1 + "c",
       "a\x1b[Ab"
       "c",
       1, true, 0, "XTerm(379)", true},
      {"BEL ends a string too; libvterm's colour answer",
       "\x1b]4;0;rgb:0000/0000/0000\a"
       "\x1bP1$r48:2:1:2:3m\x1b\\\x1b[?1;2c",
       "", 1, true, -1, "", true},
      {"a terminal that rounds the probe colour", "\x1bP1$r48;5;16m\x1b\\", "", 0, false, -1, "",
       false},
      {"tmux: its version, and a palette answer without the entry's number",
       "\x1b]4;rgb:0000/0000/aaaa\x1b\\\x1bP>|tmux 3.3a\x1b\\\x1b[?1;2c", "", 0, false, -1,
       "tmux 3.3a", true},
      {"a refused status request", "\x1bP0$r\x1b\\x", "x", 0, false, -1, "", false},
      {"synchronized updates known and reset", "\x1b[?2026;2$y", "", 0, false, 2, "", false},
      {"keys that begin like answers", "\x1bPx\x1b]x\x1b]4x\x1b[1;5A\x1b\x1b[B",
       "\x1bPx\x1b]x\x1b]4x\x1b[1;5A\x1b\x1b[B", 0, false, -1, "", false},
      {"rxvt-unicode ends a string with a lone ESC, before the next answer or a key",
       "\x1b]4;1;rgb:cdcd/0000/0000\x1b\x1b]4;2;rgb:0000/cdcd/0000\x1bk\x1b]4;3;rgb:cdcd/cdcd/0000"
       "\x1b\x1b[A\x1b]4;4;rgb:0000/0000/cdcd\x1b",
       "k\x1b[A", 4, false, -1, "", false},
      {"a control ends a broken answer and is input; an answer too long is dropped whole",
       "\x1b]4;1;rgb:cd\tx\x1b[?1;2\x03y\x1bP>|" + std::string(300, 'v') + "\x1b\\z", "\tx\x03yz",
       0, false, -1, "", false},
      {"an answer never finished is dropped when the wait ends", "q\x1b[?64;1;2", "q", 0, false, -1,
       "", false},
      {"a colour that is not fit to be sent back", "\x1b]4;2;rgb:00/00/00;7;?\x1b\\", "", 0, false,
       -1, "", false},
  };
  for (const Case& c : cases) {
    for (const bool byte_by_byte : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (byte_by_byte ? ", byte by byte" : ", whole"));
      const Scanned scanned = byte_by_byte ? ScanByteByByte(c.input) : ScanWhole(c.input);
      EXPECT_EQ(scanned.keys, c.keys);
      EXPECT_EQ(scanned.answers.palette_entries, c.palette_entries);
      EXPECT_EQ(scanned.answers.direct_colour, c.direct_colour);
      EXPECT_EQ(scanned.answers.synchronized_mode, c.synchronized_mode);
      EXPECT_EQ(scanned.answers.version, c.version);
      EXPECT_EQ(scanned.answers.complete, c.complete);
    }
  }
}

// Whatever keys come between the answers and however the bytes are cut into reads, the keys
// come out whole and in order, and every answer is taken.
TEST(TerminalQueryTest, KeysSurviveAnyMixAndAnyCutting) {
  // Some keys are the first bytes of an answer, and the last is one character of two bytes that a
  // cut can split. None contains 4, $, > or ?, which the answers need near their start, so keys in
  // a row cannot spell an answer; a new key must keep to that.
  const std::vector<std::string> keys = {"a",         "Z",         "1",
                                         ";",         "\r",        "\x7f",
                                         "\x1b[A",    "\x1b[1;5C", "\x1b[<0;10;5M",
                                         "\x1b[200~", "\x1bP",     "\x1b]",
                                         "\x1b",      "\xc3\xa9"};
  const std::vector<std::string> answers = {
      "\x1b]4;5;rgb:cdcd/0000/cdcd\x1b\\", "\x1b]4;6;rgb:0000/cdcd/cdcd\a",
      "\x1bP1$r48:2:1:2:3m\x1b\\", "\x1bP>|XTerm(379)\x1b\\", "\x1b[?2026;2$y"};
  // The standard fixes the numbers this generator gives for a seed, so a failing round comes back
  // on the next run. Plain remainders are used below because the results of the library's
  // distributions may differ between implementations.
  std::mt19937 random(437);
  for (int round = 0; round < 500; ++round) {
    std::string input;
    std::string expected_keys;
    for (const std::string& answer : answers) {
      for (int k = static_cast<int>(random() % 4); k > 0; --k) {
        const std::string& key = keys[random() % keys.size()];
        input += key;
        expected_keys += key;
      }
      input += answer;
    }
    input += kDa1;
    ReplyScanner scanner;
    std::vector<uint8_t> out;
    for (std::size_t at = 0; at < input.size();) {
      // Reads of 1 to 12 bytes, cut to what is left: with 5 bytes to go, a draw of 9 gives 5. The
      // length is at least 1, so the loop ends.
      const std::size_t length = std::min<std::size_t>(1 + random() % 12, input.size() - at);
      scanner.Scan(Bytes(input.substr(at, length)), out);
      at += length;
    }
    scanner.Close(out);
    ASSERT_EQ(std::string(out.begin(), out.end()), expected_keys)
        << "round " << round << ": " << testing::PrintToString(input);
    ASSERT_EQ(scanner.Answers().palette_entries, 2);
    ASSERT_TRUE(scanner.Answers().direct_colour);
    ASSERT_EQ(scanner.Answers().synchronized_mode, 2);
    ASSERT_EQ(scanner.Answers().version, "XTerm(379)");
    ASSERT_TRUE(scanner.Answers().complete);
  }
}

TEST(TerminalQueryTest, TheReportedPaletteIsKeptForTheRestore) {
  const Scanned scanned = ScanWhole(
      "\x1b]4;0;rgb:0000/0000/0000\x1b\\\x1b]4;15;rgb:ffff/ffff/ffff\x1b\\"
      "\x1b]4;15;rgb:fefe/fefe/fefe\x1b\\");
  EXPECT_EQ(scanned.answers.palette_entries, 2) << "an entry answered twice counts once";
  EXPECT_EQ(scanned.palette[0], "rgb:0000/0000/0000");
  EXPECT_EQ(scanned.palette[15], "rgb:fefe/fefe/fefe");
  // The reset comes first, since after the colours it would undo them. Entries 1 to 14 were not
  // reported, are empty strings and add nothing.
  EXPECT_EQ(PaletteRestoreSequence(scanned.palette),
            "\x1b]104\x1b\\\x1b]4;0;rgb:0000/0000/0000\x1b\\\x1b]4;15;rgb:fefe/fefe/fefe\x1b\\");
  EXPECT_EQ(PaletteRestoreSequence({}), "\x1b]104\x1b\\") << "nothing reported: only the reset";
}

TEST(TerminalQueryTest, AnAnswerCutByTheEndWaitsForItsRest) {
  ReplyScanner scanner;
  std::vector<uint8_t> keys;
  scanner.Scan(Bytes("k\x1b]4;3;rgb:cd"), keys);
  EXPECT_EQ(std::string(keys.begin(), keys.end()), "k");
  EXPECT_TRUE(scanner.Holding());
  scanner.Scan(Bytes("cd/cdcd/0000\x1b\\"), keys);
  EXPECT_FALSE(scanner.Holding());
  EXPECT_EQ(scanner.Palette()[3], "rgb:cdcd/cdcd/0000");

  // A lone ESC may be the start of an answer, or the Escape key: what follows tells, and at
  // the end of the wait nothing did.
  EXPECT_EQ(scanner.Scan(Bytes("\x1b"), keys), 0u);
  EXPECT_TRUE(scanner.HoldsLoneEscape());
  EXPECT_EQ(scanner.Scan(Bytes("]"), keys), 0u);
  // The return value counts the bytes held over from earlier calls that turned out to be keys. The
  // x is appended too but not counted, so three bytes arrive and 2 is returned.
  EXPECT_EQ(scanner.Scan(Bytes("x"), keys), 2u) << "the ESC and ] held from before are keys";
  EXPECT_EQ(std::string(keys.begin(), keys.end()), "k\x1b]x");
  scanner.Scan(Bytes("\x1b"), keys);
  // At the end of the wait a lone ESC is given out as the Escape key, unlike an answer already
  // begun, which is dropped.
  scanner.Close(keys);
  EXPECT_EQ(std::string(keys.begin(), keys.end()), "k\x1b]x\x1b");
}

TEST(TerminalQueryTest, TheVgaPaletteGoesIntoTheAnsiEntries) {
  // The two numberings swap the bits for red and blue: ANSI 4 is binary 100 and PC 1 is 001, ANSI
  // 3 is 011 and PC 6 is 110. The bright bit stays, so 9 becomes 12, and 15 stays 15.
  const std::string sequence = VgaPaletteSequence();
  // ANSI 4 is blue, PC 1; ANSI 3 is yellow, PC 6, the VGA's brown; ANSI 9 is bright red, PC 12.
  EXPECT_NE(sequence.find("\x1b]4;4;rgb:00/00/aa\x1b\\"), std::string::npos);
  EXPECT_NE(sequence.find("\x1b]4;3;rgb:aa/55/00\x1b\\"), std::string::npos);
  EXPECT_NE(sequence.find("\x1b]4;9;rgb:ff/55/55\x1b\\"), std::string::npos);
  EXPECT_NE(sequence.find("\x1b]4;15;rgb:ff/ff/ff\x1b\\"), std::string::npos);
  EXPECT_EQ(sequence.find("\x1b]4;16;"), std::string::npos);
  EXPECT_TRUE(StartupQuestions().ends_with("\x1b[c")) << "DA1 last: its answer ends the wait";
}

}  // namespace
