/*
 * Checks how raw terminal bytes become key, mouse and break events. Bytes wait in a pending
 * buffer; DecodeAvailable takes what it can from the front, appends events and leaves an
 * unfinished sequence for the next call, until a call that says the time-out has passed settles
 * the rest. Describe turns events into short strings, so that one table of cases can be run both
 * whole and byte by byte. The later tests feed random, very long and endless input, and check that
 * the result does not depend on the reads and that the decoder neither hoards bytes nor keeps
 * reading them again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "display/terminal/InputDecoder.h"

namespace {

// Copies by length, so a zero byte in the text is kept; the Ctrl-2 case depends on that.
std::vector<uint8_t> BytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// Events in a form that reads well in a table: "a/30" a character with its scan code, "X72"
// an extended key, "press0@10,5" a mouse report, "break", "term1".
std::string Describe(const HostEvent& event) {
  switch (event.type) {
    case HostEvent::Type::Key:
      // Character 0 marks an extended key, which is known by its scan code alone: Up is "X72",
      // while "a" is "97/30".
      if (event.key.character == 0) return "X" + std::to_string(event.key.scan);
      return std::to_string(event.key.character) + "/" + std::to_string(event.key.scan);
    case HostEvent::Type::Mouse: {
      // Indexed by the value of mouse.kind, so the words must stay in the order of that
      // enumeration.
      static const char* const kKinds[] = {"motion", "press", "release", "wheelup", "wheeldown"};
      const MouseReport& mouse = event.mouse;
      std::string text = kKinds[static_cast<int>(mouse.kind)];
      // Motion and wheel reports leave the button out, so a drag and a plain move read the same in
      // the table.
      if (mouse.kind == MouseReport::Kind::Press || mouse.kind == MouseReport::Kind::Release) {
        text += std::to_string(mouse.button);
      }
      return text + "@" + std::to_string(mouse.column) + "," + std::to_string(mouse.row);
    }
    case HostEvent::Type::Break:
      return "break";
    case HostEvent::Type::Terminate:
      return "term" + std::to_string(event.signal);
  }
  // Reached only by a type outside the cases above.
  return "?";
}

// Gives the whole text in one read. The first call must leave anything that could still grow, such
// as a lone ESC; the second, with the time-out passed, must settle it and empty the buffer.
std::vector<std::string> DecodeAtOnce(const std::string& text) {
  InputDecoder decoder;
  std::vector<uint8_t> pending = BytesOf(text);
  std::vector<HostEvent> events;
  decoder.DecodeAvailable(pending, false, events);
  decoder.DecodeAvailable(pending, true, events);  // the time-out passes after the last byte
  EXPECT_TRUE(pending.empty()) << "bytes left after the time-out";
  std::vector<std::string> described;
  for (const HostEvent& event : events) described.push_back(Describe(event));
  return described;
}

// Decodes after every single byte, so each prefix of a sequence is seen once as if it were all
// that had arrived. The time-out passes only at the end; a prefix taken too early would show up as
// extra or wrong events.
std::vector<std::string> DecodeByteByByte(const std::string& text) {
  InputDecoder decoder;
  std::vector<uint8_t> pending;
  std::vector<HostEvent> events;
  for (char byte : text) {
    pending.push_back(static_cast<uint8_t>(byte));
    decoder.DecodeAvailable(pending, false, events);
  }
  decoder.DecodeAvailable(pending, true, events);
  std::vector<std::string> described;
  for (const HostEvent& event : events) described.push_back(Describe(event));
  return described;
}

struct DecodeCase {
  const char* name;
  // A std::string rather than a C string, so that it can hold a zero byte and the long runs built
  // with std::string(100, '1').
  std::string bytes;
  // An empty list means the bytes are used up without any event, not that they are left waiting.
  std::vector<std::string> events;
};

// Macros, so that the compiler joins them with the literal that follows: CSI "1;5A" is one string.
// Keeping ESC in a literal of its own also matters where a hex digit follows, because "\x1ba"
// would be read as a single, longer escape.
#define CSI "\x1b["
#define SS3 "\x1bO"

// The modifier number is 1 plus bits: 1 Shift, 2 Alt, 4 Ctrl, 8 Meta. So 5 is Ctrl, 7 is Ctrl with
// Alt, and 69 is 1 + 64 + 4, Ctrl with a lock bit that is ignored. In the legacy mouse form "M *%"
// is button 0, column 42 - 32 = 10, row 37 - 32 = 5. Its release, "#", names no button, so the
// decoder has to remember which one was pressed: a right press followed by "#" gives release2.
const std::vector<DecodeCase> kCases = {
    // Typed characters, with the scan code of their key.
    {"letter", "a", {"97/30"}},
    {"capital", "A", {"65/30"}},
    {"digit", "1", {"49/2"}},
    {"space", " ", {"32/57"}},
    {"plus", "+", {"43/13"}},
    {"several", "aZ", {"97/30", "90/44"}},
    {"enter is cr", "\r", {"13/28"}},
    {"enter is lf too", "\n", {"13/28"}},
    {"backspace 127", "\x7f", {"8/14"}},
    {"backspace 8", "\x08", {"8/14"}},
    {"tab", "\t", {"9/15"}},
    {"ctrl-a", "\x01", {"1/30"}},
    {"ctrl-z", "\x1a", {"26/44"}},
    {"ctrl-c is the break", "\x03", {"break"}},
    {"ctrl-2", std::string(1, '\0'), {"X3"}},
    {"lone escape after the time-out", "\x1b", {"27/1"}},
    // Code page 437 from UTF-8.
    {"e acute", "\xc3\xa9", {"130/0"}},
    {"block", "\xe2\x96\x88", {"219/0"}},
    {"no-break space", "\xc2\xa0", {"255/0"}},
    {"euro is not in the code page", "\xe2\x82\xac", {}},
    {"cjk is not in the code page", "\xe6\x97\xa5", {}},
    {"smiley is a glyph, not a key", "\xe2\x98\xba", {}},
    {"stray continuation byte", "\x80z", {"122/44"}},
    {"invalid lead byte", "\xff", {}},
    {"cut utf-8 then a letter", "\xc3z", {"122/44"}},
    {"overlong slash", "\xc0\xaf", {}},
    // Alt with a key: ESC followed at once by its bytes.
    {"alt-a",
     "\x1b"
     "a",
     {"X30"}},
    {"alt-shift-q", "\x1bQ", {"X16"}},
    {"alt-1",
     "\x1b"
     "1",
     {"X120"}},
    {"alt-9",
     "\x1b"
     "9",
     {"X128"}},
    {"alt-0",
     "\x1b"
     "0",
     {"X129"}},
    {"alt-minus", "\x1b-", {"X130"}},
    {"alt-equals", "\x1b=", {"X131"}},
    {"alt-exclamation is alt-1", "\x1b!", {"X120"}},
    {"alt-backspace", "\x1b\x7f", {"X14"}},
    {"alt-enter", "\x1b\r", {"X28"}},
    {"alt-escape", "\x1b\x1b", {"X1"}},
    {"alt-tab", "\x1b\t", {"X165"}},
    {"alt-left-bracket after the time-out", "\x1b[", {"X26"}},
    {"alt-right-bracket", "\x1b]", {"X27"}},
    {"alt-semicolon", "\x1b;", {"X39"}},
    {"alt-quote", "\x1b'", {"X40"}},
    {"alt-backquote", "\x1b`", {"X41"}},
    {"alt-backslash", "\x1b\\", {"X43"}},
    {"alt-comma", "\x1b,", {"X51"}},
    {"alt-period", "\x1b.", {"X52"}},
    {"alt-slash", "\x1b/", {"X53"}},
    {"alt-o after the time-out", "\x1bO", {"X24"}},
    {"alt-space", "\x1b ", {"32/57"}},
    {"alt with a non-pc character", "\x1b\xc3\xa9", {}},
    {"esc then ctrl-c: the break stays", "\x1b\x03", {"break"}},
    {"alt-up from rxvt", "\x1b" CSI "A", {"X152"}},
    {"alt-up from rxvt in application mode", "\x1b" SS3 "A", {"X152"}},
    // Alt goes with one key only: a further ESC starts a key of its own.
    {"two alt-escapes", "\x1b\x1b\x1b\x1b", {"X1", "X1"}},
    {"alt-escape then escape", "\x1b\x1b\x1b", {"X1", "27/1"}},
    {"alt-escape then a letter",
     "\x1b\x1b"
     "a",
     {"X1", "97/30"}},
    {"alt-escape then up", "\x1b\x1b" CSI "A", {"X1", "X72"}},
    {"alt-escape then the break", "\x1b\x1b\x03", {"X1", "break"}},
    {"alt twice with [ after the time-out", "\x1b" CSI, {"X26"}},
    // Cursor keys.
    {"up", CSI "A", {"X72"}},
    {"down", CSI "B", {"X80"}},
    {"right", CSI "C", {"X77"}},
    {"left", CSI "D", {"X75"}},
    {"up in application mode", SS3 "A", {"X72"}},
    {"shift-up", CSI "1;2A", {"X72"}},
    {"ctrl-up", CSI "1;5A", {"X141"}},
    {"ctrl-down", CSI "1;5B", {"X145"}},
    {"ctrl-right", CSI "1;5C", {"X116"}},
    {"ctrl-left", CSI "1;5D", {"X115"}},
    {"alt-up", CSI "1;3A", {"X152"}},
    {"alt-left", CSI "1;3D", {"X155"}},
    {"ctrl-alt-up: alt wins", CSI "1;7A", {"X152"}},
    {"meta-right", CSI "1;9C", {"X157"}},
    {"kitty lock bits ignored", CSI "1;69A", {"X141"}},
    {"home", CSI "H", {"X71"}},
    {"end", CSI "F", {"X79"}},
    {"home ss3", SS3 "H", {"X71"}},
    {"end ss3", SS3 "F", {"X79"}},
    {"home vt220", CSI "1~", {"X71"}},
    {"end vt220", CSI "4~", {"X79"}},
    {"home rxvt", CSI "7~", {"X71"}},
    {"end rxvt", CSI "8~", {"X79"}},
    {"ctrl-home", CSI "1;5H", {"X119"}},
    {"alt-end", CSI "1;3F", {"X159"}},
    {"insert", CSI "2~", {"X82"}},
    {"delete", CSI "3~", {"X83"}},
    {"page up", CSI "5~", {"X73"}},
    {"page down", CSI "6~", {"X81"}},
    {"ctrl-delete", CSI "3;5~", {"X147"}},
    {"ctrl-page-up", CSI "5;5~", {"X132"}},
    {"ctrl-page-down", CSI "6;5~", {"X118"}},
    {"alt-insert", CSI "2;3~", {"X162"}},
    {"alt-page-down", CSI "6;3~", {"X161"}},
    {"ctrl-insert", CSI "2;5~", {"X146"}},
    {"shift-tab", CSI "Z", {"X15"}},
    // Function keys.
    {"f1", SS3 "P", {"X59"}},
    {"f2", SS3 "Q", {"X60"}},
    {"f3", SS3 "R", {"X61"}},
    {"f4", SS3 "S", {"X62"}},
    {"f1 linux console", CSI "[A", {"X59"}},
    {"f5 linux console", CSI "[E", {"X63"}},
    {"f1 rxvt", CSI "11~", {"X59"}},
    {"f4 rxvt", CSI "14~", {"X62"}},
    {"f5", CSI "15~", {"X63"}},
    {"f6", CSI "17~", {"X64"}},
    {"f7", CSI "18~", {"X65"}},
    {"f8", CSI "19~", {"X66"}},
    {"f9", CSI "20~", {"X67"}},
    {"f10", CSI "21~", {"X68"}},
    {"f11", CSI "23~", {"X133"}},
    {"f12", CSI "24~", {"X134"}},
    {"shift-f1", CSI "1;2P", {"X84"}},
    {"ctrl-f2", CSI "1;5Q", {"X95"}},
    {"alt-f4", CSI "1;3S", {"X107"}},
    {"shift-f1 old xterm", SS3 "2P", {"X84"}},
    {"shift-f5", CSI "15;2~", {"X88"}},
    {"ctrl-f10", CSI "21;5~", {"X103"}},
    {"alt-f10", CSI "21;3~", {"X113"}},
    {"shift-f11", CSI "23;2~", {"X135"}},
    {"ctrl-f11", CSI "23;5~", {"X137"}},
    {"ctrl-f12", CSI "24;5~", {"X138"}},
    {"alt-f12", CSI "24;3~", {"X140"}},
    // rxvt and the Linux console.
    {"shift-f3 rxvt", CSI "25~", {"X86"}},
    {"shift-f10 rxvt", CSI "34~", {"X93"}},
    {"shift-f11 rxvt", CSI "23$", {"X135"}},
    {"shift-insert rxvt", CSI "2$", {"X82"}},
    {"ctrl-delete rxvt", CSI "3^", {"X147"}},
    {"ctrl-f1 rxvt", CSI "11^", {"X94"}},
    {"ctrl-shift-home rxvt", CSI "7@", {"X119"}},
    {"shift-up rxvt", CSI "a", {"X72"}},
    {"ctrl-left rxvt", SS3 "d", {"X115"}},
    {"keypad enter", SS3 "M", {"13/28"}},
    {"keypad 7", SS3 "w", {"55/8"}},
    // Mouse, SGR form.
    {"left press", CSI "<0;10;5M", {"press0@10,5"}},
    {"left release", CSI "<0;10;5m", {"release0@10,5"}},
    {"right press", CSI "<2;80;25M", {"press2@80,25"}},
    {"middle press", CSI "<1;1;1M", {"press1@1,1"}},
    {"shift-left press", CSI "<4;3;3M", {"press0@3,3"}},
    {"drag", CSI "<32;20;7M", {"motion@20,7"}},
    {"move", CSI "<35;20;7M", {"motion@20,7"}},
    {"wheel up", CSI "<64;3;4M", {"wheelup@3,4"}},
    {"wheel down", CSI "<65;3;4M", {"wheeldown@3,4"}},
    {"sideways wheel", CSI "<66;3;4M", {}},
    {"button 8", CSI "<128;3;4M", {}},
    {"far right", CSI "<35;300;90M", {"motion@300,90"}},
    {"sgr mouse with two numbers", CSI "<0;10M", {}},
    // Mouse, X10 form: each number plus 32.
    {"legacy press and release", CSI "M *%" CSI "M#*%", {"press0@10,5", "release0@10,5"}},
    {"legacy right release", CSI "M\"!!" CSI "M#!!", {"press2@1,1", "release2@1,1"}},
    {"legacy motion", CSI "MC+&", {"motion@11,6"}},
    {"legacy wheel", CSI "Ma!!", {"wheeldown@1,1"}},
    // Bracketed paste: the markers go, the text is typed.
    {"paste", CSI "200~hi\r" CSI "201~", {"104/35", "105/23", "13/28"}},
    // Kitty's CSI u.
    {"kitty ctrl-a", CSI "97;5u", {"1/30"}},
    {"kitty alt-a", CSI "97;3u", {"X30"}},
    {"kitty shift-a", CSI "97;2u", {"65/30"}},
    {"kitty shift-1", CSI "49;2u", {"33/2"}},
    {"kitty escape", CSI "27u", {"27/1"}},
    {"kitty alt-enter", CSI "13;3u", {"X28"}},
    {"kitty shift-tab", CSI "9;2u", {"X15"}},
    {"kitty ctrl-tab", CSI "9;5u", {"X148"}},
    {"kitty backspace", CSI "127u", {"8/14"}},
    {"kitty e acute", CSI "233u", {"130/0"}},
    {"kitty shifted alternate key", CSI "97:65;2u", {"65/30"}},
    {"kitty keypad key", CSI "57399u", {}},
    {"kitty release", CSI "97;1:3u", {}},
    {"kitty ctrl-alt-a", CSI "97;7u", {}},
    // Unknown or broken sequences go whole.
    {"unknown tilde key", CSI "99~", {}},
    {"device attributes reply", CSI "?1;2c", {}},
    {"focus in", CSI "I", {}},
    {"keypad 5", CSI "E", {}},
    {"many parameters", CSI "1;2;3;4;5;6q", {}},
    {"intermediate byte", CSI "1 q", {}},
    {"unfinished at the time-out", CSI "1;5", {}},
    {"cut by another sequence", CSI "1" CSI "A", {"X72"}},
    {"cut by a control", CSI "1\r", {"13/28"}},
    {"unknown linux console key", CSI "[Z", {}},
    {"unknown ss3 key", SS3 "z", {}},
    {"ss3 cut at the time-out", SS3 "5", {}},
    {"unfinished legacy mouse", CSI "M ", {}},
    {"paste marker alone", CSI "200~", {}},
    {"between keys", "a" CSI "99~b", {"97/30", "98/48"}},
    {"endless parameters", CSI + std::string(100, '1') + "A", {}},
    {"endless parameters then a key", CSI + std::string(100, '1') + "A;b", {"59/39", "98/48"}},
    {"endless ss3 modifier", SS3 + std::string(100, '5') + "P", {}},
    {"endless alt sequence", "\x1b" CSI + std::string(100, '1') + "A", {}},
    {"endless parameters cut by a control", CSI + std::string(100, '1') + "\r", {"13/28"}},
};

TEST(InputDecoderTest, DecodesTheTableAtOnce) {
  for (const DecodeCase& c : kCases) {
    EXPECT_EQ(DecodeAtOnce(c.bytes), c.events) << c.name;
  }
}

TEST(InputDecoderTest, DecodesTheTableOneByteAtATime) {
  // Uses the same expected events as the test above: where the reads fall must not matter.
  for (const DecodeCase& c : kCases) {
    EXPECT_EQ(DecodeByteByByte(c.bytes), c.events) << c.name;
  }
}

// Calls Decode directly, one step at a time, to see the status and byte count that DecodeAvailable
// hides.
TEST(InputDecoderTest, WaitsForTheRestOfASequenceUntilTheTimeOut) {
  // Each entry is the start of something longer. Even ESC ESC has to wait: alone it is Alt-Escape,
  // but with "[A" after it, it is the Alt-Up that rxvt sends.
  const std::vector<std::string> unfinished = {
      "\x1b", CSI, CSI "1;5", "\xc3", "\xe2\x96", CSI "<0;10", CSI "M ", SS3, CSI "[", "\x1b\x1b",
  };
  for (const std::string& text : unfinished) {
    InputDecoder decoder;
    const std::vector<uint8_t> bytes = BytesOf(text);
    const DecodeResult waiting = decoder.Decode(bytes, false);
    EXPECT_EQ(waiting.status, DecodeStatus::NeedMore)
        << "waits on " << testing::PrintToString(text);
    // Nothing may be consumed while waiting, because the caller offers the same bytes again with
    // the next ones added.
    EXPECT_EQ(waiting.consumed, 0u);
    const DecodeResult final = decoder.Decode(bytes, true);
    // Any settled status will do, since some of these end as a key and others are dropped. What
    // matters is that no byte stays behind to be taken for typing later.
    EXPECT_NE(final.status, DecodeStatus::NeedMore) << "ends at the time-out " << text;
    EXPECT_EQ(final.consumed, bytes.size()) << "uses all of " << testing::PrintToString(text);
  }
}

TEST(InputDecoderTest, KeepsAnUnfinishedSequenceForTheNextRead) {
  InputDecoder decoder;
  // The "x" is complete and must come out at once; the sequence behind it must not hold it back.
  std::vector<uint8_t> pending = BytesOf("x" CSI "1;");
  std::vector<HostEvent> events;
  decoder.DecodeAvailable(pending, false, events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(pending, BytesOf(CSI "1;"));
  // Completes ESC [ 1 ; 5 A, which is Ctrl-Up. It only works if the first four bytes were still in
  // the buffer, in order.
  pending.push_back('5');
  pending.push_back('A');
  // New events are appended, so the "x" from the first call is still events[0].
  decoder.DecodeAvailable(pending, false, events);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(Describe(events[1]), "X141");
  EXPECT_TRUE(pending.empty());
}

// Whatever arrives, splitting it into reads must not change what it means, and no byte of a
// sequence may be left behind or taken twice.
TEST(InputDecoderTest, RandomInputDecodesTheSameWhateverTheReads) {
  // The seed is fixed, so every run tries the same 2000 texts and a failure comes back.
  std::mt19937 random(1991);
  // Mostly bytes that start, continue or end a sequence, with a few plain characters and UTF-8
  // pieces, so that short random texts often form cut, nested or broken sequences.
  const std::string alphabet = "\x1b[O;<>?0123456789~$^@uMmABCDHFPQRSZa\r\x7f\xc3\xa9\x80";
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    // From 1 to 24 bytes; an empty text would test nothing.
    const int length = 1 + static_cast<int>(random() % 24);
    for (int i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    EXPECT_EQ(DecodeAtOnce(text), DecodeByteByByte(text)) << testing::PrintToString(text);
  }
}

// A burst of input read the way the terminal host reads it, with what the decoder cost.
struct Burst {
  std::vector<HostEvent> events;
  std::size_t most_waiting = 0;  // bytes the decoder left unresolved after a call, at most
  uint64_t waiting_total = 0;    // the same, added up over the calls
  // Copied from the decoder's own running count at the end, so it covers the whole burst, the
  // time-out call included.
  uint64_t bytes_examined = 0;
};

// Uses a fresh decoder for each burst, so that neither its count nor a half-read sequence carries
// over. read_size must not be zero, or the loop would never move on.
Burst DecodeInReads(const std::string& text, std::size_t read_size) {
  InputDecoder decoder;
  std::vector<uint8_t> pending;
  Burst burst;
  const auto decode = [&](bool timed_out) {
    decoder.DecodeAvailable(pending, timed_out, burst.events);
    burst.most_waiting = std::max(burst.most_waiting, pending.size());
    // Bytes left waiting are fairly looked at again by the next call, so the tests add this total
    // to what the decoder may examine.
    burst.waiting_total += pending.size();
  };
  for (std::size_t at = 0; at < text.size(); at += read_size) {
    // substr stops at the end of the text, so the last read may be shorter than the others.
    const std::string read = text.substr(at, read_size);
    pending.insert(pending.end(), read.begin(), read.end());
    decode(false);
  }
  decode(true);
  EXPECT_TRUE(pending.empty()) << "bytes left after the time-out";
  burst.bytes_examined = decoder.bytes_examined;
  return burst;
}

// Pass 0 as the character to count an extended key: 0 with scan 1 is Alt-Escape, 27 with scan 1 is
// Escape.
int CountKeys(const std::vector<HostEvent>& events, uint8_t character, uint8_t scan) {
  return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const HostEvent& e) {
    return e.type == HostEvent::Type::Key && e.key.character == character && e.key.scan == scan;
  }));
}

// A terminal sends Escape as ESC and Alt-Escape as ESC ESC; a burst of ESCs that arrives
// together is read as Alt-Escapes, with a last odd one the Escape key once the time-out
// passes. The decoder must neither hold the burst nor read it again for every byte.
TEST(InputDecoderTest, BurstOfEscapesIsAltEscapesAndNeverHeld) {
  // Even and odd lengths, because an odd one leaves a last ESC without a partner: 35,001 bytes
  // give 17,500 Alt-Escapes and one Escape, 17,501 events in all.
  for (const std::size_t length : {35'000u, 35'001u, 100'000u}) {
    const std::string text(length, '\x1b');
    // One read for everything, one byte per read, and a size in between that cuts the burst at
    // many places.
    for (const std::size_t read_size : {length, std::size_t{1}, std::size_t{4096}}) {
      SCOPED_TRACE(std::to_string(length) + " ESCs in reads of " + std::to_string(read_size));
      const Burst burst = DecodeInReads(text, read_size);
      ASSERT_EQ(burst.events.size(), (length + 1) / 2);
      EXPECT_EQ(CountKeys(burst.events, 0, 1), static_cast<int>(length / 2)) << "Alt-Escape";
      EXPECT_EQ(CountKeys(burst.events, 27, 1), static_cast<int>(length % 2)) << "Escape";
      EXPECT_LE(burst.most_waiting, 2u) << "ESC ESC is all that waits for the next byte";
      // The limit grows in step with the input. A decoder that looked through the rest of the
      // burst again for each pair would go far beyond it.
      EXPECT_LE(burst.bytes_examined, 2 * length + burst.waiting_total) << "bytes read again";
    }
  }
}

// A sequence that never ends is dropped whole, and what follows it is typed as sent; the
// decoder holds no more of it than the longest sequence and reads each byte a bounded number
// of times.
TEST(InputDecoderTest, EndlessSequenceIsDroppedWholeWithoutHoldingIt) {
  for (const std::string& start : {std::string(CSI), std::string(SS3), std::string("\x1b" CSI)}) {
    // The "A" finally ends the runaway sequence and is dropped with it; only the "b" after it is a
    // key.
    const std::string text = start + std::string(100'000, '1') + "Ab";
    for (const std::size_t read_size : {text.size(), std::size_t{1}, std::size_t{4096}}) {
      SCOPED_TRACE(testing::PrintToString(start) + " in reads of " + std::to_string(read_size));
      const Burst burst = DecodeInReads(text, read_size);
      ASSERT_EQ(burst.events.size(), 1u);
      EXPECT_EQ(Describe(burst.events[0]), "98/48");
      // The buffer stays short although the end comes 100,000 bytes later, so the decoder itself
      // must remember between calls that it is still skipping a sequence.
      EXPECT_LT(burst.most_waiting, kLongestSequence);
      EXPECT_LE(burst.bytes_examined, 2 * text.size() + burst.waiting_total);
    }
  }
}

// The escape time-out ends a sequence, even one too long to know: what is typed after the
// pause is not taken for the rest of it, however long the sequence had grown.
TEST(InputDecoderTest, TimeOutEndsAnEndlessSequence) {
  // Lengths just below, at and above the limit, and well past it. Below it the sequence may still
  // sit in the buffer; beyond it only the decoder's memory of skipping is left, and the time-out
  // has to clear either one.
  for (const std::size_t length : {kLongestSequence - 1, kLongestSequence, kLongestSequence + 1,
                                   2 * kLongestSequence, std::size_t{1000}}) {
    SCOPED_TRACE("a sequence of " + std::to_string(length) + " bytes");
    InputDecoder decoder;
    // CSI is two bytes, so the digits make up the rest and the sequence is exactly length bytes
    // long.
    std::vector<uint8_t> pending = BytesOf(CSI + std::string(length - 2, '1'));
    std::vector<HostEvent> events;
    decoder.DecodeAvailable(pending, false, events);
    decoder.DecodeAvailable(pending, true, events);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(pending.empty());
    // Chosen because both characters could belong to the old sequence: "5" as one more digit and
    // "a" as its last byte. If the decoder were still inside it, both would vanish instead of
    // being typed.
    pending = BytesOf("5a");
    decoder.DecodeAvailable(pending, false, events);
    decoder.DecodeAvailable(pending, true, events);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(Describe(events[0]), "53/6");
    EXPECT_EQ(Describe(events[1]), "97/30");
  }
}

}  // namespace
