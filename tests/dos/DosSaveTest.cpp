// Saving over an existing file, as the program's save does it (a new file beside the target,
// written whole, then renamed over it): the file that is replaced stays that file, with its
// mode, owner, links and place; and nothing DOS writes is readable by others before its time.
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "dos/DriveFixture.h"
#include "voice/VoiceFile.h"

namespace {

constexpr mode_t kUmask = 022;

struct HostFacts {
  mode_t mode = 0;  // permission bits
  nlink_t links = 0;
  uid_t owner = 0;
  gid_t group = 0;
  ino_t inode = 0;
};

HostFacts FactsOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return {info.st_mode & 07777, info.st_nlink, info.st_uid, info.st_gid, info.st_ino};
}

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class SavingOver : public DriveTest {
 protected:
  void SetUp() override {
    DriveTest::SetUp();
    old_umask_ = umask(kUmask);
  }
  void TearDown() override {
    umask(old_umask_);
    DriveTest::TearDown();
  }

  // The program's save of `bytes` under the DOS name `name`; returns the exit code.
  int Save(const std::string& name, const std::string& bytes) {
    TestMachine& machine = Start();
    TestRun run = machine.Run([&] {
      InitVoiceFile();
      std::copy(bytes.begin(), bytes.end(), VoiceBuffer.begin());
      RecordedLength = static_cast<int32_t>(bytes.size());
      WriteVoiceFile(name);
    });
    machine_.reset();
    return run.exit_code;
  }

  std::set<std::string> NamesIn(const fs::path& directory) const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  mode_t old_umask_ = 0;
};

TEST_F(SavingOver, TheReplacedFileKeepsItsMode) {
  for (mode_t mode : {0600, 0640, 0644, 0660, 0604, 0666, 0700}) {
    drive_.WriteText("OUT.VOC", "old content");
    fs::permissions(root_ / "OUT.VOC", static_cast<fs::perms>(mode));
    ASSERT_EQ(Save("OUT.VOC", "new voice data"), 0);
    EXPECT_EQ(FactsOf(root_ / "OUT.VOC").mode, mode) << std::oct << "mode 0" << mode;
    EXPECT_EQ(drive_.ReadText("OUT.VOC"), "new voice data");
    EXPECT_EQ(NamesIn(root_), std::set<std::string>{"OUT.VOC"}) << "no temporary file left";
  }
}

TEST_F(SavingOver, ANewFileGetsTheUsualModeButOnlyOnceItIsClosedAndTheProgramGoesOn) {
  ASSERT_EQ(Save("FRESH.VOC", "data"), 0);
  EXPECT_EQ(FactsOf(root_ / "FRESH.VOC").mode, 0666 & ~kUmask);

  Start();
  DosFile file;
  AssignFile(file, "LATER.VOC");
  RewriteFile(file);
  BlockWrite(file, std::span(reinterpret_cast<const uint8_t*>("secret"), 6), 6);
  EXPECT_EQ(FactsOf(root_ / "LATER.VOC").mode, 0600) << "open, with data in it";
  CloseFile(file);
  EXPECT_EQ(FactsOf(root_ / "LATER.VOC").mode, 0600) << "closed, before the next DOS call";
  SearchRec rec;
  FindFirst("*.*", 0, rec);
  EXPECT_EQ(FactsOf(root_ / "LATER.VOC").mode, 0666 & ~kUmask) << "after the next DOS call";

  // A file left open, or closed as the last thing the program did, is settled at the end.
  AssignFile(file, "LAST.VOC");
  RewriteFile(file);
  machine_.reset();
  EXPECT_EQ(FactsOf(root_ / "LAST.VOC").mode, 0666 & ~kUmask);
}

TEST_F(SavingOver, AFileWithOtherHardLinksIsWrittenInPlaceForAllOfThem) {
  drive_.WriteText("OUT.VOC", "old content, longer than the new");
  fs::permissions(root_ / "OUT.VOC", static_cast<fs::perms>(0640));
  fs::create_hard_link(root_ / "OUT.VOC", root_ / "TWIN.VOC");
  fs::create_hard_link(root_ / "OUT.VOC", data_ / "elsewhere.voc");
  const HostFacts before = FactsOf(root_ / "OUT.VOC");
  ASSERT_EQ(Save("OUT.VOC", "new"), 0);
  const HostFacts after = FactsOf(root_ / "OUT.VOC");
  EXPECT_EQ(after.inode, before.inode);
  EXPECT_EQ(after.links, 3u);
  EXPECT_EQ(after.mode, 0640);
  for (const fs::path& link : {root_ / "OUT.VOC", root_ / "TWIN.VOC", data_ / "elsewhere.voc"}) {
    EXPECT_EQ(Contents(link), "new") << link;
  }
  EXPECT_EQ(NamesIn(root_), (std::set<std::string>{"OUT.VOC", "TWIN.VOC"}));
}

TEST_F(SavingOver, ASymbolicLinkStaysALinkAndItsFileTakesTheContent) {
  drive_.MakeDir("real");
  drive_.WriteText("real/TARGET.VOC", "old inside");
  fs::permissions(root_ / "real/TARGET.VOC", static_cast<fs::perms>(0600));
  fs::create_symlink("real/TARGET.VOC", root_ / "INSIDE.VOC");
  std::ofstream(data_ / "outside.voc") << "old outside";  // on the same disk, off the drive
  fs::permissions(data_ / "outside.voc", static_cast<fs::perms>(0640));
  fs::create_symlink(data_ / "outside.voc", root_ / "OUTSIDE.VOC");

  ASSERT_EQ(Save("INSIDE.VOC", "new inside"), 0);
  ASSERT_EQ(Save("outside.voc", "new outside"), 0);

  EXPECT_TRUE(fs::is_symlink(root_ / "INSIDE.VOC"));
  EXPECT_EQ(fs::read_symlink(root_ / "INSIDE.VOC"), "real/TARGET.VOC");
  EXPECT_EQ(Contents(root_ / "real/TARGET.VOC"), "new inside");
  EXPECT_EQ(FactsOf(root_ / "real/TARGET.VOC").mode, 0600);
  EXPECT_TRUE(fs::is_symlink(root_ / "OUTSIDE.VOC"));
  EXPECT_EQ(Contents(data_ / "outside.voc"), "new outside");
  EXPECT_EQ(FactsOf(data_ / "outside.voc").mode, 0640);
  EXPECT_EQ(NamesIn(root_), (std::set<std::string>{"INSIDE.VOC", "OUTSIDE.VOC", "real"}));
  EXPECT_EQ(NamesIn(data_), std::set<std::string>{"outside.voc"});
}

TEST_F(SavingOver, TheOwnerAndGroupAreKeptWhereTheHostAllows) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file another owner";
  drive_.WriteText("OUT.VOC", "old");
  fs::permissions(root_ / "OUT.VOC", static_cast<fs::perms>(0640));
  ASSERT_EQ(chown((root_ / "OUT.VOC").c_str(), 4321, 4322), 0);
  ASSERT_EQ(Save("OUT.VOC", "new"), 0);
  const HostFacts after = FactsOf(root_ / "OUT.VOC");
  EXPECT_EQ(after.owner, 4321u);
  EXPECT_EQ(after.group, 4322u);
  EXPECT_EQ(after.mode, 0640);
  EXPECT_EQ(drive_.ReadText("OUT.VOC"), "new");
}

// A user who may write another user's file but not give it away: the file is written in place
// and stays the other user's; one the user may not write is refused, untouched.
TEST_F(SavingOver, AnotherUsersFileIsWrittenInPlaceOrRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
  constexpr uid_t kUser = 4400;
  constexpr gid_t kGroup = 4400;
  fs::permissions(root_, fs::perms::all);
  drive_.WriteText("SHARED.VOC", "old shared");
  fs::permissions(root_ / "SHARED.VOC", static_cast<fs::perms>(0664));
  ASSERT_EQ(chown((root_ / "SHARED.VOC").c_str(), 0, kGroup), 0);
  drive_.WriteText("THEIRS.VOC", "old theirs");
  fs::permissions(root_ / "THEIRS.VOC", static_cast<fs::perms>(0644));

  const struct {
    const char* name;
    int exit_code;
    const char* content;
  } cases[] = {{"SHARED.VOC", 0, "new"}, {"THEIRS.VOC", 5, "old theirs"}};
  for (const auto& c : cases) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (setgid(kGroup) != 0 || setuid(kUser) != 0) _exit(99);
      _exit(Save(c.name, "new"));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exit_code) << c.name;
    EXPECT_EQ(drive_.ReadText(c.name), c.content) << c.name;
    EXPECT_EQ(FactsOf(root_ / c.name).owner, 0u) << c.name;
  }
  EXPECT_EQ(FactsOf(root_ / "SHARED.VOC").mode, 0664);
  EXPECT_EQ(FactsOf(root_ / "SHARED.VOC").group, kGroup);
  EXPECT_EQ(NamesIn(root_), (std::set<std::string>{"SHARED.VOC", "THEIRS.VOC"}));
}

// A file system of its own below `directory`, 64 KiB large, gone again at the end.
class SmallDisk {
 public:
  explicit SmallDisk(const fs::path& directory) : directory_(directory) {
    fs::create_directory(directory);
    mounted_ = mount("tmpfs", directory.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount(directory_.c_str());
  }
  bool Mounted() const { return mounted_; }
  // Fills it up but for `pages` pages.
  void FillBut(int pages) const {
    const fs::path filler = directory_ / "FILLER";
    {
      std::ofstream out(filler, std::ios::binary);
      const std::string page(kPage, 'x');
      while (out.write(page.data(), page.size())) {
      }
    }
    fs::resize_file(filler, fs::file_size(filler) / kPage * kPage - pages * kPage);
  }
  static constexpr std::size_t kPage = 4096;

 private:
  fs::path directory_;
  bool mounted_ = false;
};

// The room for the new content is reserved before the old content is touched: a disk too full
// for it refuses the save with error 101 and leaves every link as it was.
TEST_F(SavingOver, AnInPlaceSaveThatDoesNotFitChangesNothing) {
  SmallDisk disk(root_ / "FULL");
  if (!disk.Mounted()) GTEST_SKIP() << "needs a small file system of its own (root may mount one)";
  drive_.WriteText("FULL/OUT.VOC", "old content");  // one page
  fs::create_hard_link(root_ / "FULL/OUT.VOC", root_ / "FULL/TWIN.VOC");
  // Two pages free: the new file fits, but the linked file cannot grow to its size as well.
  disk.FillBut(2);
  EXPECT_EQ(Save("FULL\\OUT.VOC", std::string(2 * SmallDisk::kPage - 100, 'n')), 101);
  EXPECT_EQ(drive_.ReadText("FULL/OUT.VOC"), "old content");
  EXPECT_EQ(FactsOf(root_ / "FULL/TWIN.VOC").links, 2u);
  EXPECT_EQ(NamesIn(root_ / "FULL"), (std::set<std::string>{"FILLER", "OUT.VOC", "TWIN.VOC"}));
}

}  // namespace
