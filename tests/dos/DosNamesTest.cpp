/*
 * Checks the naming rules of the DOS layer on plain strings and numbers, with no machine or drive
 * started: which host names already fit eight plus three, what alias the others get, how typed
 * names are cut, how wildcards match, how paths split and how times are packed. The tests on short
 * names, typed names and wildcards loop over tables of cases. The alias tests pass a whole list at
 * once, because an alias depends on the other names beside it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/DosNames.h"

namespace {

struct NameCase {
  const char* host;
  bool short_name;
};

// Letter case does not count here: "test.voc" is as short as "TEST.VOC". A trailing dot does
// count, although TypedShortName accepts "TEST." and drops the dot.
TEST(DosNames, TellsWhichHostNamesAreShortNames) {
  const NameCase cases[] = {
      {"TEST.VOC", true},
      {"test.voc", true},
      {"A", true},
      {"ABCDEFGH.ABC", true},
      {"CT-VOICE.DRV", true},
      {"!#$%&'()", true},
      {"@^_`{}~.-", true},
      {"ABCDEFGHI", false},
      {"A.ABCD", false},
      {".hidden", false},
      {"a.b.c", false},
      {"my file.voc", false},
      {"TEST.", false},
      {"", false},
      {"caf\xC3\xA9.voc", false},
      {"bell\x07.voc", false},
      {"esc\x1B[0m", false},
      {"a+b.voc", false},
      {"a[1].voc", false},
      {"x;y", false},
      {"q\"", false},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(IsShortName(c.host), c.short_name) << "host name \"" << c.host << "\"";
  }
}

// The result at each index belongs to the host name at the same index, whatever order the aliases
// were numbered in.
std::vector<std::string> NamesOf(const std::vector<std::string>& hosts) {
  return ShortNamesOf(hosts);
}

TEST(DosNames, ShowsShortNamesInCapitalsAndAliasesTheRest) {
  // "My Recording (take 2)" is the longer name but sorts first; "myrecx" shares five letters;
  // another extension numbers its own aliases.
  std::vector<std::string> hosts = {"readme.txt",       "My Recording.voc",
                                    "myrecording2.voc", ".bashrc",
                                    "caf\xC3\xA9.voc",  "a.b.c",
                                    "esc\x1B[31m.wav",  "...",
                                    "verylongname",     "My Recording (take 2).voc",
                                    "myrecx take.voc",  "my recording.wav"};
  // Spaces and all dots but the last are dropped, so "a.b.c" gives AB~1.C. Each other unusable
  // character becomes one underscore: the two-byte e acute gives CAF_, and ESC and "[" give ESC__3
  // before the cut to six. "..." leaves nothing, so a lone underscore stands in.
  std::vector<std::string> expected = {"README.TXT",   "MYRECO~2.VOC", "MYRECO~3.VOC",
                                       "BASHRC~1",     "CAF_~1.VOC",   "AB~1.C",
                                       "ESC__3~1.WAV", "_~1",          "VERYLO~1",
                                       "MYRECO~1.VOC", "MYRECX~1.VOC", "MYRECO~1.WAV"};
  EXPECT_EQ(NamesOf(hosts), expected);
}

TEST(DosNames, SecondNameDifferingOnlyInCaseGetsAnAlias) {
  std::vector<std::string> names = NamesOf({"test.voc", "TEST.VOC", "Test.Voc"});
  // Sorted bytewise, "TEST.VOC" comes first and keeps its name.
  EXPECT_EQ(names[1], "TEST.VOC");
  // After the capital T, "E" sorts before "e", and "T" before "t", so "Test.Voc" is numbered
  // before "test.voc".
  EXPECT_EQ(names[2], "TEST~1.VOC");
  EXPECT_EQ(names[0], "TEST~2.VOC");
}

TEST(DosNames, AliasAvoidsAValidNameThatLooksLikeOne) {
  // Both real names keep themselves, so the alias for the third counts past 1 and 2.
  std::vector<std::string> names = NamesOf({"MYRECO~1.VOC", "MYRECO~2.VOC", "myrecording.voc"});
  EXPECT_EQ(names[0], "MYRECO~1.VOC");
  EXPECT_EQ(names[1], "MYRECO~2.VOC");
  EXPECT_EQ(names[2], "MYRECO~3.VOC");
}

TEST(DosNames, AliasesStayUniqueAndShortPastNineAndNinetyNine) {
  std::vector<std::string> hosts;
  // The names share their first letters, so they all compete for one run of numbers up to four
  // digits.
  for (int i = 0; i < 1200; ++i) hosts.push_back("recording number " + std::to_string(i) + ".voc");
  std::vector<std::string> names = NamesOf(hosts);
  std::set<std::string> unique(names.begin(), names.end());
  EXPECT_EQ(unique.size(), hosts.size());
  for (const std::string& name : names) {
    EXPECT_TRUE(IsShortName(name)) << name;
    // IsShortName also accepts small letters, so capitals need a check of their own.
    EXPECT_EQ(name.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << name;
  }
  // The tilde and number take their room from the base: one digit leaves six letters, 10 leaves
  // five, 100 four and 1000 three, eight characters in all.
  EXPECT_TRUE(unique.count("RECOR~10.VOC"));
  EXPECT_TRUE(unique.count("RECO~100.VOC"));
  EXPECT_TRUE(unique.count("REC~1000.VOC"));
}

TEST(DosNames, AliasesDependOnTheSetOfNamesNotTheirOrder) {
  // Three of these compete for LONGNA aliases with the extension VOC, and a real file already
  // holds the first one.
  std::vector<std::string> hosts = {
      "long name one.voc", "long name two.voc", "LONGNA~1.VOC", "long name.VOC", "x",
      "Long Name Three"};
  std::vector<std::string> first = NamesOf(hosts);
  // A fixed seed repeats the same shuffles on every run, so a failure can be reproduced.
  std::mt19937 shuffle(7);
  for (int round = 0; round < 10; ++round) {
    std::vector<std::size_t> order(hosts.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), shuffle);
    std::vector<std::string> shuffled;
    for (std::size_t i : order) shuffled.push_back(hosts[i]);
    std::vector<std::string> names = NamesOf(shuffled);
    for (std::size_t i = 0; i < order.size(); ++i) {
      // Entry i of the shuffled list came from hosts[order[i]], so its alias is compared with the
      // one that host name got the first time.
      EXPECT_EQ(names[i], first[order[i]]) << "host name " << hosts[order[i]];
    }
  }
}

struct TypedCase {
  const char* typed;
  const char* result;  // nullptr: DOS could not form a name
};

// Long parts are cut, not refused, and the typed case is kept. Wildcards, spaces, a second dot or
// an empty base give no name at all.
TEST(DosNames, CutsTypedNamesToEightThree) {
  const TypedCase cases[] = {
      {"test.voc", "test.voc"}, {"TEST", "TEST"},         {"LongFileName.Voice", "LongFile.Voi"},
      {"TEST.", "TEST"},        {".voc", nullptr},        {"", nullptr},
      {"a.b.c", nullptr},       {"my file", nullptr},     {"a*b", nullptr},
      {"wh?", nullptr},         {"caf\xC3\xA9", nullptr}, {"x\x1B", nullptr},
      {"a|b", nullptr},         {"~$#.@!", "~$#.@!"},
  };
  for (const TypedCase& c : cases) {
    std::optional<std::string> result = TypedShortName(c.typed);
    if (c.result) {
      EXPECT_EQ(result.value_or("<none>"), c.result) << "typed \"" << c.typed << "\"";
    } else {
      // The message is only built when the check fails, which is when result holds a value to
      // print.
      EXPECT_FALSE(result) << "typed \"" << c.typed << "\" gave " << *result;
    }
  }
}

struct MatchCase {
  const char* pattern;
  const char* name;
  bool matches;
};

// Base and extension are matched apart. A star takes the rest of its part, so the X in "T*X.VOC"
// is ignored. A question mark also matches past the end of a part, but a letter does not: "v?c"
// against "VC" pairs ? with C and leaves c unmatched.
TEST(DosNames, MatchesWildcardsTheWayDosDoes) {
  const MatchCase cases[] = {
      {"*.*", "TEST.VOC", true},
      {"*.*", "README", true},
      {"*.*", ".", true},
      {"*.*", "..", true},
      {"*.voc", "TEST.VOC", true},
      {"*.VOC", "TEST.WAV", false},
      {"*.voc", "VOC", false},
      {"*", "README", true},
      {"*", "TEST.VOC", false},
      {"TEST?.VOC", "TEST.VOC", true},
      {"TEST?.VOC", "TEST1.VOC", true},
      {"TEST?.VOC", "TEST12.VOC", false},
      {"T*X.VOC", "TANGO.VOC", true},
      {"????????.???", "ABCDEFGH.ABC", true},
      {"*.v?c", "A.VXC", true},
      {"*.v?c", "A.VC", false},
      {"A.*", "A", true},
      {"A.*", "AB", false},
      {"*.voc", ".", false},
      {"", "TEST", false},
      {"A B", "A", false},
      {"longfilename.voc", "LONGFILE.VOC", true},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(MatchesDosPattern(c.pattern, c.name), c.matches)
        << "pattern \"" << c.pattern << "\" against " << c.name;
  }
}

TEST(DosNames, SplitsDosPaths) {
  DosPath path = SplitDosPath("c:\\VOICES\\sub/X.VOC");
  EXPECT_EQ(path.drive, 'C');
  EXPECT_TRUE(path.absolute);
  EXPECT_EQ(path.components, (std::vector<std::string>{"VOICES", "sub", "X.VOC"}));

  path = SplitDosPath("A:*.voc");
  EXPECT_EQ(path.drive, 'A');
  EXPECT_FALSE(path.absolute);
  EXPECT_EQ(path.components, std::vector<std::string>{"*.voc"});

  path = SplitDosPath("..\\OUT.voc");
  EXPECT_EQ(path.drive, 0);
  EXPECT_EQ(path.components, (std::vector<std::string>{"..", "OUT.voc"}));

  EXPECT_TRUE(SplitDosPath("\\").components.empty());
  // A digit before the colon is no drive letter.
  EXPECT_FALSE(SplitDosPath("1:X").valid_drive);
  // Doubled and trailing separators stay visible as empty components, so a caller can tell "A\\B"
  // from "A\B".
  EXPECT_EQ(SplitDosPath("A\\\\B\\").components, (std::vector<std::string>{"A", "", "B", ""}));
}

TEST(DosNames, PacksDateAndTimeWithinWhatDosCanStore) {
  // 30 September 1991, 14:05:07: date (11 << 9 | 9 << 5 | 30), time (14 << 11 | 5 << 5 | 3).
  EXPECT_EQ(PackDosDateTime({1991, 9, 30, 14, 5, 7}), (0x173Eu << 16) | 0x70A3u);
  // Times before 1980 become the first moment of 1980, hour included.
  EXPECT_EQ(PackDosDateTime({1970, 1, 1, 1, 0, 0}), PackDosDateTime({1980, 1, 1, 0, 0, 0}));
  // Year 0, month 1 and day 1 pack to 1 << 5 | 1, or 0x21, in the upper half.
  EXPECT_EQ(PackDosDateTime({1980, 1, 1, 0, 0, 0}), 0x00210000u);
  // Seven bits of year end at 1980 + 127 = 2107. Seconds are stored in pairs, so 58 is the last
  // value.
  EXPECT_EQ(PackDosDateTime({2200, 5, 5, 5, 5, 5}), PackDosDateTime({2107, 12, 31, 23, 59, 58}));
  // Sixty seconds would halve to 30, which is held down to 29.
  EXPECT_EQ(PackDosDateTime({2000, 1, 1, 0, 0, 60}) & 0x1F, 29u);  // a leap second
}

}  // namespace
