/*
 * Checks the picker's entry list from a single formatted line up to reading whole directories. The
 * formatting tests build a DirEntry by hand and call FormatEntry without a machine. The EntryList
 * tests start one and share state_, which Offer fills through AddEntry one match at a time and
 * ReadEntries fills from the scripted drive, one search pass after another. Names reads the list
 * back in display order. The heap tests take up memory with a filler block first, to fix how many
 * entries fit.
 */
#include <string>
#include <vector>

#include "PickerFixture.h"
#include "picker/DirList.h"
#include "platform/runtime/Heap.h"

namespace {

// Builds a DOS packed time: the date in the high word (year since 1980 from bit 9, month from bit
// 5, day), the time in the low word (hour from bit 11, minute from bit 5, seconds left 0). 30
// September 1991 gives (11 << 9) | (9 << 5) | 30 = 5950 as the date. The year must be 1980 or
// later.
uint32_t PackedTime(int year, int month, int day, int hour, int minute) {
  const uint32_t date = static_cast<uint32_t>(((year - 1980) << 9) | (month << 5) | day);
  const uint32_t time = static_cast<uint32_t>((hour << 11) | (minute << 5));
  return (date << 16) | time;
}

DirEntry Entry(const char* name, const char* ext, int32_t size, uint32_t time, uint8_t attr) {
  DirEntry entry;
  entry.Name = name;
  entry.Ext = ext;
  entry.Size = size;
  entry.Time = time;
  entry.Attr = attr;
  return entry;
}

// The pieces of the expected text are the fields of the line: name at offset 0, size at 12, date
// at 24, time at 39, attribute letters at 47, 51 characters in total. Other tests here cut the
// line at these offsets, so a changed width shifts them too.
TEST(FormatEntry, DetailedLines) {
  const DirEntry file = Entry("TEST", "VOC", 512, PackedTime(1991, 9, 30, 14, 5), 0x20);
  EXPECT_EQ(FormatEntry(file, true).Str(),
            "TEST.VOC    "
            "     512"
            "    "
            "Sep "
            "30"
            ","
            "1991"
            "    "
            " 2"
            ":"
            "05"
            "p"
            "  "
            "   A");
  // A directory shows "<DIR>" right-aligned in the eight columns of the size, and its attribute
  // bit 0x10 has no letter, so the last field is blank.
  const DirEntry dir = Entry("SUB", "", 0, PackedTime(1992, 1, 5, 11, 30), 0x10);
  EXPECT_EQ(FormatEntry(dir, true).Str(),
            "SUB         "
            "   <DIR>"
            "    "
            "Jan "
            "05"
            ","
            "1992"
            "    "
            "11"
            ":"
            "30"
            "a"
            "  "
            "    ");
  EXPECT_EQ(FormatEntry(file, true).Length(), 51u);
}

TEST(FormatEntry, ClockAndFieldEdges) {
  struct Case {
    const char* name;
    DirEntry entry;
    std::size_t at, length;
    std::string shown;
  };
  // Hours above 12 lose 12 and get "p", so 13:59 shows as 1:59p, while 0 and 12 are printed as
  // they are with "a". Attribute 0x3F sets six bits, but the field has just four letters: bits
  // 0x08 and 0x10 show nothing.
  const Case cases[] = {
      {"midnight", Entry("A", "", 1, PackedTime(1991, 1, 1, 0, 7), 0), 39, 6, " 0:07a"},
      {"noon stays a.m.", Entry("A", "", 1, PackedTime(1991, 1, 1, 12, 0), 0), 39, 6, "12:00a"},
      {"one p.m.", Entry("A", "", 1, PackedTime(1991, 1, 1, 13, 59), 0), 39, 6, " 1:59p"},
      {"nine digits show the first eight", Entry("BIG", "", 123456789, 0, 0), 12, 8, "12345678"},
      {"all letters", Entry("A", "", 1, PackedTime(1991, 1, 1, 1, 1), 0x3F), 47, 4, "RHSA"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatEntry(c.entry, true).Str().substr(c.at, c.length), c.shown) << c.name;
  }
}

// Month 0 has no name, so the four characters of "Sep " and its like drop out: 51 - 4 = 47, and
// the day moves up to offset 24.
TEST(FormatEntry, MonthZeroShortensTheLine) {
  const DirEntry entry = Entry("X", "", 1, PackedTime(1991, 0, 1, 1, 1), 0);
  EXPECT_EQ(FormatEntry(entry, true).Length(), 47u);
  EXPECT_EQ(FormatEntry(entry, true).Str().substr(24, 7), "01,1991");
}

// The name field is 12 wide, 8 + dot + 3, padded with blanks. The dot is added only with an
// extension, so ".." stays as it is.
TEST(FormatEntry, BriefLineIsTheNameField) {
  EXPECT_EQ(FormatEntry(Entry("TEST", "VOC", 1, 0, 0), false).Str(), "TEST.VOC    ");
  EXPECT_EQ(FormatEntry(Entry("..", "", 0, 0, 0x10), false).Str(), "..          ");
  EXPECT_EQ(FormatEntry(Entry("LONGNAME", "EXT", 0, 0, 0), false).Str(), "LONGNAME.EXT");
}

// Each letter has a fixed column and a clear bit leaves a blank there. IsDirectory tests bit 0x10
// alone: 0x31 passes with other bits set, 0x21 does not.
TEST(AttrLetters, OneLetterPerBit) {
  EXPECT_EQ(AttrLetters(0x00).Str(), "    ");
  EXPECT_EQ(AttrLetters(0x01).Str(), "R   ");
  EXPECT_EQ(AttrLetters(0x02).Str(), " H  ");
  EXPECT_EQ(AttrLetters(0x04).Str(), "  S ");
  EXPECT_EQ(AttrLetters(0x20).Str(), "   A");
  EXPECT_EQ(AttrLetters(0x10).Str(), "    ");
  EXPECT_TRUE(IsDirectory(0x10));
  EXPECT_TRUE(IsDirectory(0x31));
  EXPECT_FALSE(IsDirectory(0x21));
}

class EntryList : public PickerTest {
 protected:
  // WinLeft and ListTop place the notice that ReadEntries writes: with 13 and 5 it starts at
  // column 15, row 6. Dir ends with its backslash, as the search pattern follows it directly.
  void SetUp() override {
    StartMachine();
    state_.WinLeft = 13;
    state_.ListTop = 5;
    state_.Dir = "C:\\";
  }
  void TearDown() override { FreeEntries(state_); }

  // Hands AddEntry one match as a search would. pass_attr is the attribute the pass searches for,
  // and result is the search's outcome, where 0 means that a match was found.
  void Offer(const char* name, uint8_t attr, uint8_t pass_attr, uint16_t result = 0) {
    SearchRec match;
    match.name = name;
    match.attr = attr;
    AddEntry(state_, match, pass_attr, result);
  }
  // Entry numbers start at 1 and follow the display order, so the same list reads backwards once
  // Forward is false.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int16_t n = 1; n <= static_cast<int16_t>(state_.EntryCount); ++n) {
      names.push_back(EntryName(state_, n).Str());
    }
    return names;
  }

  PickerState state_;
};

TEST_F(EntryList, AddEntryFilters) {
  Offer(".", 0x10, 0x10);
  Offer("..", 0x10, 0x10);
  Offer("PLAIN", 0x10, 0x10);
  // In the directory pass a directory with a further bit (read-only, hidden, system or archive) is
  // dropped; the attribute has to be exactly 0x10.
  for (uint8_t attr : {0x11, 0x12, 0x14, 0x30}) Offer("MARKED", attr, 0x10);
  Offer("FILE", 0x20, 0x10);  // not a directory: not for the directory pass
  Offer("TEST.VOC", 0x20, 0x21);
  Offer("NOEXT", 0x01, 0x21);
  Offer("ENDED.VOC", 0x20, 0x21, 18);  // the end of the search
  EXPECT_EQ(Names(), (std::vector<std::string>{"..", "PLAIN", "TEST.VOC", "NOEXT"}));
  // The name is split at its dot into Name and Ext, but ".." is kept whole with an empty Ext.
  const DirEntry& file = *EntryAt(state_, 3);
  EXPECT_EQ(file.Name.Str(), "TEST");
  EXPECT_EQ(file.Ext.Str(), "VOC");
  EXPECT_EQ(EntryAt(state_, 1)->Ext.Str(), "");
}

TEST_F(EntryList, ListsBothWaysAndFreesEverything) {
  const int32_t free_before = MemAvail();
  for (const char* name : {"A", "B", "C"}) Offer(name, 0x20, 0x21);
  // Number 0 gives the first entry, just as 1 does.
  EXPECT_EQ(EntryAt(state_, 0), EntryAt(state_, 1));
  EXPECT_EQ(EntryAt(state_, 3)->Name.Str(), "C");
  EXPECT_EQ(EntryAt(state_, 2)->Prev, EntryAt(state_, 1));
  // Changing Forward alone turns the numbering round; the entries are not read again.
  state_.Forward = false;
  EXPECT_EQ(Names(), (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_LT(MemAvail(), free_before);
  FreeEntries(state_);
  EXPECT_EQ(state_.EntryCount, 0);
  EXPECT_EQ(state_.Head, nullptr);
  EXPECT_EQ(state_.Last, nullptr);
  EXPECT_EQ(MemAvail(), free_before);
}

TEST_F(EntryList, ReadEntriesSearchesTheDirectory) {
  File("B.VOC");
  File("A.VOC");
  File("NOTE.TXT");
  Drive().MakeDir("SUB");
  StartMachine();
  // The second pass appends to the first one's entries, which is what puts directories above
  // files.
  ReadEntries(state_, "*.*", 0x10);
  ReadEntries(state_, "*.VOC", 0x21);
  EXPECT_EQ(Names(), (std::vector<std::string>{"SUB", "A.VOC", "B.VOC"}));
  // Row returns a string counted from 0, so index 14 is column 15. In 0x8F the top bit is
  // blinking, the rest white on black.
  EXPECT_EQ(Row(6).substr(14, 13), "Reading files");
  EXPECT_EQ(Attr(15, 6), 0x8F) << "the notice blinks";
}

TEST_F(EntryList, SubDirectoryStartsWithItsParent) {
  File("SUB/X.VOC");
  StartMachine();
  state_.Dir = "C:\\SUB\\";
  ReadEntries(state_, "*.*", 0x10);
  ReadEntries(state_, "*.*", 0x21);
  EXPECT_EQ(Names(), (std::vector<std::string>{"..", "X.VOC"}));
}

TEST_F(EntryList, NoRoomForTwoEntriesReadsNothing) {
  File("A.VOC");
  StartMachine();
  // Leaves room for exactly one entry. That is too little to begin with, so the pass gives up
  // before it writes its notice.
  const std::size_t filler_size = static_cast<std::size_t>(MaxAvail()) - sizeof(DirEntry);
  void* filler = GetMem(filler_size);
  ASSERT_NE(filler, nullptr);
  PickOutOfMemory = false;
  ReadEntries(state_, "*.*", 0x21);
  EXPECT_TRUE(PickOutOfMemory);
  EXPECT_EQ(state_.EntryCount, 0);
  EXPECT_NE(Row(6).substr(14, 13), "Reading files") << "nothing is written";
  FreeMem(filler, filler_size);
}

TEST_F(EntryList, ReadingStopsWhenTheHeapRunsShort) {
  for (int i = 0; i < 50; ++i) File("F" + std::to_string(i) + ".VOC");
  StartMachine();
  // Ten and a half entries: enough to begin, and the tenth still goes in with one and a half left.
  // The half that remains cannot hold an eleventh, so the count stops at 10 of the 50 files.
  const std::size_t room = 10 * sizeof(DirEntry) + sizeof(DirEntry) / 2;
  const std::size_t filler_size = static_cast<std::size_t>(MaxAvail()) - room;
  void* filler = GetMem(filler_size);
  ASSERT_NE(filler, nullptr);
  PickOutOfMemory = false;
  ReadEntries(state_, "*.*", 0x21);
  EXPECT_TRUE(PickOutOfMemory);
  EXPECT_EQ(state_.EntryCount, 10);
  const uint16_t count = state_.EntryCount;
  ReadEntries(state_, "*.*", 0x21);  // a later pass stops at once
  EXPECT_EQ(state_.EntryCount, count);
  FreeEntries(state_);
  FreeMem(filler, filler_size);
}

}  // namespace
