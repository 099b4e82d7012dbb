/*
 * Searches a temporary drive C: of real host files through FindFirst and FindNext, and checks what
 * a DOS program would see of them: short upper-case names, attributes, sizes, times, order and
 * result codes. A test lays out its files on the host, calls Start() to bring up a machine on that
 * drive, and then searches. Listing runs a search to its end and gives the names; the test keeps a
 * SearchRec itself where one field or one result code matters. Passing that record to FindNext
 * continues its search, so a test can change the drive or run another search halfway.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include "dos/DriveFixture.h"
#include "platform/dos/DosNames.h"

namespace {

using namespace DosErrors;
using Names = std::vector<std::string>;

class DosSearch : public DriveTest {};

// Sets a host file's modification time to a local calendar time.
void SetLocalTime(const fs::path& path, int year, int month, int day, int hour, int minute,
                  int second) {
  // std::tm counts years from 1900 and months from 0, so 1991 and 9 are stored as 91 and 8.
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // With -1 mktime works out for itself whether daylight saving applies on that date; a fixed 0
  // could move a summer time by an hour.
  local.tm_isdst = -1;
  timespec times[2] = {{std::mktime(&local), 0}, {std::mktime(&local), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST_F(DosSearch, FollowsDosAttributeRules) {
  drive_.WriteText("plain.voc", "1");
  drive_.WriteText("locked.voc", "22");
  drive_.MakeReadOnly("locked.voc");
  // The leading dot alone makes this file hidden to DOS; no attribute is set for it.
  drive_.WriteText(".secret.voc", "333");
  drive_.MakeDir("dir");
  drive_.MakeDir(".hiddendir");
  Start();
  // The attribute widens a search rather than filtering it: 0x00 already finds read-only files,
  // and the directory and hidden bits each add their kind. A hidden directory needs both bits, so
  // HIDDEN~1 appears in one row only. The volume bit alone finds nothing, not even plain files.
  const struct {
    uint8_t attr;
    Names names;
  } cases[] = {
      {0x00, {"LOCKED.VOC", "PLAIN.VOC"}},
      {kAttrArchive | kAttrReadOnly, {"LOCKED.VOC", "PLAIN.VOC"}},
      {kAttrDirectory, {"DIR", "LOCKED.VOC", "PLAIN.VOC"}},
      {kAttrHidden, {"LOCKED.VOC", "PLAIN.VOC", "SECRET~1.VOC"}},
      {kAttrHidden | kAttrDirectory,
       {"DIR", "HIDDEN~1", "LOCKED.VOC", "PLAIN.VOC", "SECRET~1.VOC"}},
      {kAttrVolume, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Listing("*.*", c.attr), c.names) << "search attribute " << int{c.attr};
  }
}

TEST_F(DosSearch, ReportsAttributesSizesAndLocalTimes) {
  drive_.WriteText("test.voc", std::string(512, 'x'));
  SetLocalTime(root_ / "test.voc", 1991, 9, 30, 14, 5, 6);
  drive_.WriteText("old.voc", "x");
  SetLocalTime(root_ / "old.voc", 1975, 6, 1, 12, 0, 0);
  drive_.WriteText("locked.voc", "x");
  drive_.MakeReadOnly("locked.voc");
  drive_.MakeDir("sub");
  drive_.WriteText(".dot", "x");
  Start();
  SearchRec rec;
  ASSERT_EQ(FindFirst("TEST.VOC", 0, rec), 0);
  EXPECT_EQ(rec.name, "TEST.VOC");
  EXPECT_EQ(rec.attr, kAttrArchive);
  EXPECT_EQ(rec.size, 512);
  EXPECT_EQ(rec.time, PackDosDateTime({1991, 9, 30, 14, 5, 6}));
  ASSERT_EQ(FindFirst("old.voc", 0, rec), 0);
  // DOS dates start in 1980, so the file's 1975 time is raised to the first moment that can be
  // stored.
  EXPECT_EQ(rec.time, PackDosDateTime({1980, 1, 1, 0, 0, 0}));
  ASSERT_EQ(FindFirst("locked.voc", 0, rec), 0);
  EXPECT_EQ(rec.attr, kAttrArchive | kAttrReadOnly);
  ASSERT_EQ(FindFirst("sub", kAttrDirectory, rec), 0);
  EXPECT_EQ(rec.attr, kAttrDirectory);
  EXPECT_EQ(rec.size, 0);
  ASSERT_EQ(FindFirst("DOT~1", kAttrHidden, rec), 0);
  EXPECT_EQ(rec.attr, kAttrArchive | kAttrHidden);
}

TEST_F(DosSearch, ListsInNameOrderWithDotEntriesFirstInSubDirectoriesOnly) {
  // The names are written out of order and in mixed case. '!' comes before the letters and '~'
  // after them, which shows a sort by character code on the upper-case names.
  for (const char* name : {"zeta.voc", "Alpha.voc", "!bang.voc", "mid", "beta.VOC", "~tilde"}) {
    drive_.WriteText(std::string("sub/") + name, "x");
    drive_.WriteText(name, "x");
  }
  drive_.MakeDir("sub/inner");
  Start();
  EXPECT_EQ(Listing("*.*", kAttrDirectory),
            (Names{"!BANG.VOC", "ALPHA.VOC", "BETA.VOC", "MID", "SUB", "ZETA.VOC", "~TILDE"}));
  EXPECT_EQ(Listing("SUB\\*.*", kAttrDirectory),
            (Names{".", "..", "!BANG.VOC", "ALPHA.VOC", "BETA.VOC", "INNER", "MID", "ZETA.VOC",
                   "~TILDE"}));
  // The directory bit is set, yet ".", ".." and INNER stay out: they have to match the pattern as
  // well.
  EXPECT_EQ(Listing("C:\\SUB\\*.voc", kAttrDirectory),
            (Names{"!BANG.VOC", "ALPHA.VOC", "BETA.VOC", "ZETA.VOC"}));
  // A pattern without a dot matches only names without an extension, while "*.*" below also takes
  // MID and ~TILDE.
  EXPECT_EQ(Listing("sub\\*", 0), (Names{"MID", "~TILDE"}));
  EXPECT_EQ(Listing("sub\\*.*", 0),
            (Names{"!BANG.VOC", "ALPHA.VOC", "BETA.VOC", "MID", "ZETA.VOC", "~TILDE"}));
}

TEST_F(DosSearch, ErrorsTellAMissingPathFromNoMatch) {
  drive_.WriteText("a.voc", "x");
  Start();
  SearchRec rec;
  EXPECT_EQ(FindFirst("*.wav", 0, rec), kNoMoreFiles);
  EXPECT_EQ(FindNext(rec), kNoMoreFiles);
  EXPECT_EQ(FindFirst("nodir\\*.*", 0, rec), kPathNotFound);
  EXPECT_EQ(FindFirst("A:*.voc", 0, rec), kPathNotFound);
  EXPECT_EQ(FindFirst("Q:\\*.*", 0, rec), kPathNotFound);
  EXPECT_EQ(FindFirst("a.voc\\*.*", 0, rec), kPathNotFound);
  // Without a backslash the path starts from the current directory of C:, here the root, because
  // Start() was given no other folder.
  EXPECT_EQ(FindFirst("C:*.voc", 0, rec), 0);
  EXPECT_EQ(FindNext(rec), kNoMoreFiles);
  EXPECT_EQ(FindNext(rec), kNoMoreFiles);
}

TEST_F(DosSearch, FollowsLinksAndSkipsBrokenOnesAndLoops) {
  drive_.WriteText("real.voc", "12345");
  drive_.MakeDir("realdir");
  fs::create_symlink("real.voc", root_ / "link.voc");
  fs::create_symlink("realdir", root_ / "linkdir");
  fs::create_symlink("nowhere.voc", root_ / "broken.voc");
  // These two links point at each other, so neither leads to a file and the listing leaves both
  // out.
  fs::create_symlink("loop2", root_ / "loop1");
  fs::create_symlink("loop1", root_ / "loop2");
  fs::create_symlink(".", root_ / "realdir" / "self");
  Start();
  EXPECT_EQ(Listing("*.*", kAttrDirectory), (Names{"LINK.VOC", "LINKDIR", "REAL.VOC", "REALDIR"}));
  SearchRec rec;
  ASSERT_EQ(FindFirst("LINK.VOC", 0, rec), 0);
  // The size is that of the target's five bytes, not the length of the link.
  EXPECT_EQ(rec.size, 5);
  // A link back to its own directory is an ordinary directory entry; paths through it work.
  EXPECT_EQ(Listing("realdir\\self\\self\\*.*", kAttrDirectory), (Names{".", "..", "SELF"}));
}

TEST_F(DosSearch, AnUnreadableDirectoryIsAPathNotFound) {
  drive_.MakeDir("closed");
  drive_.WriteText("closed/inside.voc", "x");
  fs::permissions(root_ / "closed", fs::perms::none);
  Start();
  SearchRec rec;
  EXPECT_EQ(FindFirst("CLOSED\\*.*", 0, rec), kPathNotFound);
  EXPECT_EQ(Listing("*.*", kAttrDirectory), Names{"CLOSED"});
}

TEST_F(DosSearch, ADirectoryRemovedDuringTheSearchEndsItQuietly) {
  for (int i = 0; i < 5; ++i) drive_.WriteText("sub/f" + std::to_string(i) + ".voc", "x");
  Start();
  SearchRec rec;
  ASSERT_EQ(FindFirst("SUB\\*.VOC", 0, rec), 0);
  // The folder goes on the host, behind the machine's back, with four of the five names not yet
  // returned.
  fs::remove_all(root_ / "sub");
  EXPECT_EQ(FindNext(rec), kNoMoreFiles);
  EXPECT_EQ(FindNext(rec), kNoMoreFiles);
}

TEST_F(DosSearch, ASearchGoesOnAfterAnotherOneOrAChangeMadeThroughDos) {
  for (const char* name : {"a.voc", "b.voc", "c.voc", "d.voc"}) drive_.WriteText(name, "x");
  drive_.WriteText("sub/x.voc", "x");
  Start();
  SearchRec outer;
  ASSERT_EQ(FindFirst("*.voc", 0, outer), 0);
  EXPECT_EQ(outer.name, "A.VOC");
  // Listing has a SearchRec of its own, so this complete search must not move the place kept in
  // outer.
  EXPECT_EQ(Listing("SUB\\*.*", 0), Names{"X.VOC"});
  ASSERT_EQ(FindNext(outer), 0);
  EXPECT_EQ(outer.name, "B.VOC");
  DosFile file;
  AssignFile(file, "C.VOC");
  // C.VOC is erased before the search reaches it, so the next name after B.VOC has to be D.VOC.
  EraseFile(file);
  ASSERT_EQ(FindNext(outer), 0);
  EXPECT_EQ(outer.name, "D.VOC");
  EXPECT_EQ(FindNext(outer), kNoMoreFiles);
}

TEST_F(DosSearch, ListsTwoThousandFilesOnceEachInOrder) {
  for (int i = 0; i < 2000; ++i) {
    drive_.WriteText("many/Recording number " + std::to_string(i) + ".voc", "");
  }
  Start();
  Names names = Listing("MANY\\*.VOC", 0);
  ASSERT_EQ(names.size(), 2000u);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // adjacent_find compares neighbours only; it finds any duplicate because the list was just shown
  // to be sorted.
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  EXPECT_EQ(names.front(), "RECORD~1.VOC");
}

}  // namespace
