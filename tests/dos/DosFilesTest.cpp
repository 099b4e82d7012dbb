/*
 * Drives the DOS file routines against real host files and checks both the error codes and what is
 * left on the host. Tests that need existing files create them under root_ or data_ first, then
 * call Start, and only then use DOS names. With checking off, a failure stays pending and blocks
 * later operations until IoResult takes it; with checking on, it ends the program. The helpers
 * below hide that protocol, so most tests compare plain strings and codes. Host names are compared
 * exactly, because DOS lookups ignore case while the host directory keeps the spelling.
 */
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <set>

#include "dos/DriveFixture.h"
#include "platform/dos/DosNames.h"

namespace {

using namespace DosErrors;

// The span borrows the string's storage, so `text` must outlive every use of the result.
std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Opens an existing file and reads it whole, with I/O checking off; "" when anything failed.
std::string ReadDos(const std::string& dos_path) {
  // A failing step leaves its error pending and the later steps are skipped, so the one IoResult
  // at the end covers the whole chain.
  IoCheckingOff off;
  DosFile file;
  AssignFile(file, dos_path);
  ResetFile(file);
  int32_t size = FileSizeOf(file);
  // The clamp keeps a negative size from turning into a huge unsigned vector length.
  std::vector<uint8_t> bytes(static_cast<std::size_t>(std::max(size, 0)));
  // The count is 16 bits wide, so files read through this helper must stay below 65536 bytes.
  BlockRead(file, bytes, static_cast<uint16_t>(bytes.size()));
  CloseFile(file);
  // An empty file also gives "", so a test that must tell it from a failure needs OpenResult.
  if (IoResult() != 0) return "";
  return std::string(bytes.begin(), bytes.end());
}

// Creates or truncates the file and returns the first error of the whole sequence, 0 for success.
// Taking the result also clears it, so the next call starts without a pending error. As in
// ReadDos, the 16-bit count limits `bytes` to 65535.
uint16_t WriteDos(const std::string& dos_path, const std::string& bytes) {
  IoCheckingOff off;
  DosFile file;
  AssignFile(file, dos_path);
  RewriteFile(file);
  BlockWrite(file, Bytes(bytes), static_cast<uint16_t>(bytes.size()));
  CloseFile(file);
  return IoResult();
}

// Gives the error of the open alone. The file is closed only after a successful open, since
// closing one that is not open is an error itself (kFileNotOpen).
uint16_t OpenResult(const std::string& dos_path) {
  DosFile file;
  AssignFile(file, dos_path);
  uint16_t result = Unchecked([&] { ResetFile(file); });
  if (result == 0) CloseFile(file);
  return result;
}

// A set, because directory iteration has no defined order. Subdirectories are included by name but
// not entered.
std::set<std::string> HostNames(const fs::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Adds nothing to DriveTest; it only gives these tests a suite name of their own.
class DosFiles : public DriveTest {};

// Creation stores the name as typed, while the two reads find it in other spellings. The closing
// 1Ah, the DOS end-of-text mark, must come back as well, so the transfer may not treat it as an
// end.
TEST_F(DosFiles, WritesAndReadsBackAFileKeepingTheTypedCase) {
  Start();
  ASSERT_EQ(WriteDos("New.voc", "Creative Voice File\x1A"), 0);
  EXPECT_EQ(HostNames(root_), std::set<std::string>{"New.voc"});
  EXPECT_EQ(ReadDos("C:\\NEW.VOC"), "Creative Voice File\x1A");
  EXPECT_EQ(ReadDos("new.VOC"), "Creative Voice File\x1A");
}

// Base and extension are cut separately: 12 letters to "LongFile", 5 to "Voi". The case is kept,
// and no ~1 alias is made for a typed name.
TEST_F(DosFiles, CutsANewLongNameToEightThree) {
  Start();
  ASSERT_EQ(WriteDos("LongFileName.Voice", "x"), 0);
  EXPECT_EQ(HostNames(root_), std::set<std::string>{"LongFile.Voi"});
}

// On a case-sensitive host a plain create would leave two files, song.voc and SONG.VOC. Here the
// existing file is found, keeps its spelling, and shrinks from 18 bytes to 3.
TEST_F(DosFiles, RewriteOfAnExistingNameTruncatesThatFileWhateverItsCase) {
  drive_.WriteText("song.voc", "a long old content");
  Start();
  ASSERT_EQ(WriteDos("SONG.VOC", "new"), 0);
  EXPECT_EQ(HostNames(root_), std::set<std::string>{"song.voc"});
  EXPECT_EQ(drive_.ReadText("song.voc"), "new");
}

TEST_F(DosFiles, OpenFailuresGiveDosErrorCodes) {
  drive_.WriteText("plain.voc", "x");
  drive_.WriteText("locked.voc", "x");
  drive_.MakeReadOnly("locked.voc");
  drive_.MakeDir("sub");
  drive_.WriteText("sub/inner.voc", "x");
  // Neither a link to nothing nor a pair of links pointing at each other leads to a file, so both
  // must read as not found.
  fs::create_symlink("nowhere.voc", root_ / "broken.voc");
  fs::create_symlink("loop2.voc", root_ / "loop1.voc");
  fs::create_symlink("loop1.voc", root_ / "loop2.voc");
  // A blocking open of a pipe with no writer would hang, so the layer has to turn it away without
  // waiting.
  ASSERT_EQ(mkfifo((root_ / "pipe.voc").c_str(), 0666), 0);
  Start();
  // A missing last name is kFileNotFound; a missing directory, another drive, a name DOS cannot
  // form or a bare root is kPathNotFound. Directories and read-only files give kAccessDenied.
  // Going up from the root stays at the root, which is why `..\..\plain.voc` opens.
  const struct {
    const char* path;
    uint16_t error;
  } cases[] = {
      {"plain.voc", 0},
      {"missing.voc", kFileNotFound},
      {"nodir\\x.voc", kPathNotFound},
      {"locked.voc", kAccessDenied},
      {"sub", kAccessDenied},
      {"sub\\..", kAccessDenied},
      {"sub\\inner.voc", 0},
      {"C:\\SUB\\INNER.VOC", 0},
      {"plain.voc\\x", kPathNotFound},
      {"A:plain.voc", kPathNotFound},
      {"Q:\\plain.voc", kPathNotFound},
      {"bad name.voc", kPathNotFound},
      {"C:\\", kPathNotFound},
      {"broken.voc", kFileNotFound},
      {"loop1.voc", kFileNotFound},
      {"pipe.voc", kFileNotFound},
      {"..\\..\\plain.voc", 0},
      {"sub\\..\\.\\plain.voc", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(OpenResult(c.path), c.error) << c.path;
}

// Root bypasses the host's permission bits, and on a POSIX host deleting depends on the
// directory's permissions, not the file's. Both refusals therefore have to come from a check in
// the DOS layer itself.
TEST_F(DosFiles, ReadOnlyIsEnforcedByTheDosLayerEvenForRoot) {
  drive_.WriteText("locked.voc", "keep me");
  drive_.MakeReadOnly("locked.voc");
  Start();
  EXPECT_EQ(WriteDos("locked.voc", "gone"), kAccessDenied);
  DosFile file;
  AssignFile(file, "LOCKED.VOC");
  EXPECT_EQ(Unchecked([&] { EraseFile(file); }), kAccessDenied);
  EXPECT_EQ(drive_.ReadText("locked.voc"), "keep me");
}

TEST_F(DosFiles, ACheckedFailureEndsTheProgramWithTheRuntimeErrorReport) {
  drive_.WriteText("locked.voc", "x");
  drive_.MakeReadOnly("locked.voc");
  TestMachine& machine = Start();
  const struct {
    const char* path;
    int exit_code;
  } cases[] = {{"missing.voc", 2}, {"nodir\\x.voc", 3}, {"locked.voc", 5}};
  for (const auto& c : cases) {
    // Nothing switches checking off here, so the failing ResetFile ends the program inside Run.
    // The DOS error number becomes the exit code: 2 for a missing file, 3 for a missing path, 5
    // for denied access.
    TestRun run = machine.Run([&] {
      DosFile file;
      AssignFile(file, c.path);
      ResetFile(file);
    });
    EXPECT_EQ(run.exit_code, c.exit_code) << c.path;
    EXPECT_NE(run.console.find("Runtime error " + std::to_string(c.exit_code) + " at "),
              std::string::npos)
        << run.console;
  }
}

TEST_F(DosFiles, APendingErrorStopsLaterOperationsUntilItIsTaken) {
  drive_.WriteText("there.voc", "x");
  Start();
  {
    IoCheckingOff off;
    DosFile missing;
    AssignFile(missing, "missing.voc");
    ResetFile(missing);
    DosFile created;
    AssignFile(created, "created.voc");
    RewriteFile(created);  // skipped: an error is pending
    // The handle is still -1, so the rewrite never reached the host.
    EXPECT_EQ(created.handle, -1);
    // Taking the result clears it, which is why the second call gives 0.
    EXPECT_EQ(IoResult(), kFileNotFound);
    EXPECT_EQ(IoResult(), 0);
  }
  EXPECT_FALSE(fs::exists(root_ / "created.voc"));

  // The pending error is what get-current-directory reports, once.
  {
    // The end of this scope restores checking but does not clear the error, so it is still pending
    // for GetCurrentDir.
    IoCheckingOff off;
    DosFile missing;
    AssignFile(missing, "missing.voc");
    ResetFile(missing);
  }
  bool failed = false;
  // The directory is returned correctly even though `failed` is set: the flag belongs to the
  // earlier open, and reporting it uses it up.
  EXPECT_EQ(GetCurrentDir(0, failed), "C:\\");
  EXPECT_TRUE(failed);
  GetCurrentDir(0, failed);
  EXPECT_FALSE(failed);
}

TEST_F(DosFiles, APendingErrorEndsTheNextCheckedOperation) {
  drive_.WriteText("there.voc", "x");
  TestMachine& machine = Start();
  TestRun run = machine.Run([] {
    {
      IoCheckingOff off;
      DosFile missing;
      // A missing directory gives 3 rather than 2, and there.voc would open without trouble, so
      // exit code 3 can only be this earlier error carried forward.
      AssignFile(missing, "nodir\\missing.voc");
      ResetFile(missing);
    }
    DosFile there;
    AssignFile(there, "there.voc");
    ResetFile(there);
  });
  EXPECT_EQ(run.exit_code, 3);
}

TEST_F(DosFiles, ShortReadsAndReadsPastTheBufferAreError100) {
  drive_.WriteText("ten.bin", "0123456789");
  Start();
  DosFile file;
  AssignFile(file, "ten.bin");
  ResetFile(file);
  std::array<uint8_t, 16> buffer{};
  // From offset 4 of 10 bytes exactly 6 remain, so a read of 6 is the largest that succeeds.
  SeekFile(file, 4);
  EXPECT_EQ(Unchecked([&] { BlockRead(file, buffer, 6); }), 0);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 6), "456789");
  SeekFile(file, 0);
  // One byte more than the file holds: a short read is an error, not a smaller count.
  EXPECT_EQ(Unchecked([&] { BlockRead(file, buffer, 11); }), kDiskRead);
  // A count larger than the destination reads only what fits, and says so.
  std::array<uint8_t, 4> small{};
  // The file has 10 bytes, enough for the 8 asked for, so only the 4-byte buffer can cause the
  // error.
  SeekFile(file, 0);
  EXPECT_EQ(Unchecked([&] { BlockRead(file, small, 8); }), kDiskRead);
  EXPECT_EQ(std::string(small.begin(), small.end()), "0123");
  // The seek itself succeeds; the error appears only at the read that follows.
  SeekFile(file, -1);  // far beyond the end, as DOS takes it
  EXPECT_EQ(Unchecked([&] { BlockRead(file, buffer, 1); }), kDiskRead);
  CloseFile(file);
  // The variable keeps its name after the close, but any use that needs an open file now fails
  // with kFileNotOpen.
  EXPECT_EQ(Unchecked([&] { CloseFile(file); }), kFileNotOpen);
  EXPECT_EQ(Unchecked([&] { BlockRead(file, buffer, 1); }), kFileNotOpen);
}

TEST_F(DosFiles, AWriteThatStoresFewerBytesIsError101) {
  Start();
  // The host's file size limit stands in for a full disk: writes past it stop short.
  struct sigaction ignore {};
  // Writing past the limit raises SIGXFSZ, whose default action kills the process. Ignored, it
  // lets the write come back short or with an error.
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  sigaction(SIGXFSZ, &ignore, &previous);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limited = saved;
  // Only the soft limit is lowered, so it can be raised again without privileges.
  limited.rlim_cur = 100;
  setrlimit(RLIMIT_FSIZE, &limited);
  uint16_t result = WriteDos("full.voc", std::string(300, 'v'));
  // Limit and signal action are process-wide, so both are put back before any expectation can
  // report or another test can write.
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &previous, nullptr);
  // Of 300 bytes 100 fit; the write reports kDiskWrite and the part already stored stays in the
  // file.
  EXPECT_EQ(result, kDiskWrite);
  EXPECT_EQ(fs::file_size(root_ / "full.voc"), 100u);
}

// An ordinary create follows the link and would make outside.voc, off the drive. The link's name
// exists though its target does not, so creating is denied, while opening such a link for reading
// gives kFileNotFound.
TEST_F(DosFiles, ACreateNeverWritesThroughADanglingLink) {
  fs::path outside = data_ / "outside.voc";
  fs::create_symlink(outside, root_ / "trap.voc");
  Start();
  EXPECT_EQ(WriteDos("trap.voc", "x"), kAccessDenied);
  EXPECT_FALSE(fs::exists(outside));
}

TEST_F(DosFiles, RenameReplacesAnUnprotectedTarget) {
  drive_.WriteText("save.tmp", "new data");
  drive_.WriteText("Target.voc", "old data");
  drive_.WriteText("locked.voc", "locked");
  drive_.MakeReadOnly("locked.voc");
  Start();
  DosFile file;
  AssignFile(file, "SAVE.TMP");
  // Both refused renames must leave the source and the variable's name unchanged, or the third
  // could not succeed.
  EXPECT_EQ(Unchecked([&] { RenameFile(file, "locked.voc"); }), kAccessDenied);
  EXPECT_EQ(Unchecked([&] { RenameFile(file, "nodir\\x.voc"); }), kPathNotFound);
  EXPECT_EQ(Unchecked([&] { RenameFile(file, "TARGET.VOC"); }), 0);
  // The variable takes the new name as typed, while the host keeps the replaced file's spelling,
  // Target.voc.
  EXPECT_EQ(file.name, "TARGET.VOC");
  EXPECT_EQ(HostNames(root_), (std::set<std::string>{"Target.voc", "locked.voc"}));
  EXPECT_EQ(drive_.ReadText("Target.voc"), "new data");
  DosFile missing;
  AssignFile(missing, "missing.voc");
  EXPECT_EQ(Unchecked([&] { RenameFile(missing, "other.voc"); }), kFileNotFound);
}

TEST_F(DosFiles, RenameToAFreshNameKeepsTheTypedCaseAndMayMoveDirectories) {
  drive_.WriteText("a.tmp", "data");
  drive_.MakeDir("sub");
  Start();
  DosFile file;
  AssignFile(file, "A.TMP");
  // The directory part is matched without regard to case and finds the existing "sub"; only the
  // new last name is stored as typed.
  RenameFile(file, "Sub\\Moved.Voc");
  EXPECT_EQ(HostNames(root_ / "sub"), std::set<std::string>{"Moved.Voc"});
  EXPECT_EQ(ReadDos("SUB\\MOVED.VOC"), "data");
}

TEST_F(DosFiles, EraseRemovesFilesOnly) {
  drive_.WriteText("gone.voc", "x");
  drive_.MakeDir("sub");
  Start();
  DosFile file;
  AssignFile(file, "GONE.VOC");
  EXPECT_EQ(Unchecked([&] { EraseFile(file); }), 0);
  EXPECT_FALSE(fs::exists(root_ / "gone.voc"));
  // Erasing leaves the name in the variable, so a second attempt looks for the same file and
  // misses it.
  EXPECT_EQ(Unchecked([&] { EraseFile(file); }), kFileNotFound);
  AssignFile(file, "SUB");
  EXPECT_EQ(Unchecked([&] { EraseFile(file); }), kAccessDenied);
  EXPECT_TRUE(fs::exists(root_ / "sub"));
}

TEST_F(DosFiles, AppendFindsABareNameInTheDataDirectory) {
  std::ofstream(data_ / "CT-VOICE.DRV", std::ios::binary) << "driver";
  std::ofstream(data_ / "By.Voc", std::ios::binary) << "data dir copy";
  drive_.WriteText("by.voc", "current dir copy");
  drive_.MakeDir("sub");
  Start();
  EXPECT_EQ(ReadDos("CT-VOICE.DRV"), "driver");
  EXPECT_EQ(ReadDos("ct-voice.drv"), "driver");
  // Both directories hold this name in some spelling; the current directory wins and the data
  // directory is only the fallback.
  EXPECT_EQ(ReadDos("BY.VOC"), "current dir copy");
  // Any drive or directory part, even one that means the current directory, turns the fallback
  // off.
  EXPECT_EQ(OpenResult(".\\CT-VOICE.DRV"), kFileNotFound);
  EXPECT_EQ(OpenResult("C:CT-VOICE.DRV"), kFileNotFound);

  MachineConfig no_append = Config(root_);
  no_append.append = false;
  Start(no_append);
  EXPECT_EQ(OpenResult("CT-VOICE.DRV"), kFileNotFound);
}

TEST_F(DosFiles, TheCurrentDirectoryStartsAtTheStartDirectory) {
  drive_.MakeDir("voices/old");
  drive_.MakeDir("My Voices");
  drive_.WriteText("voices/old/x.voc", "old x");
  drive_.WriteText("voices/top.voc", "top");
  fs::path elsewhere = data_;
  // A start directory outside the drive falls back to the root. "My Voices" contains a space, so
  // its alias is shown: the space is dropped, six letters are kept and ~1 is added.
  const struct {
    fs::path start;
    const char* current;
  } cases[] = {
      {root_, "C:\\"},
      {root_ / "voices" / "old", "C:\\VOICES\\OLD"},
      {root_ / "voices" / ".." / "voices", "C:\\VOICES"},
      {root_ / "My Voices", "C:\\MYVOIC~1"},
      {elsewhere, "C:\\"},
  };
  for (const auto& c : cases) {
    Start(Config(c.start));
    // Starts as true so that the call has to clear it.
    bool failed = true;
    EXPECT_EQ(GetCurrentDir(0, failed), c.current) << c.start;
    EXPECT_FALSE(failed);
    // Drives count from A = 1, with 0 for the current one: 3 is C and 17 is Q.
    EXPECT_EQ(GetCurrentDir(3, failed), c.current);
  }
  Start(Config(root_ / "voices" / "old"));
  EXPECT_EQ(ReadDos("x.voc"), "old x");
  EXPECT_EQ(ReadDos("..\\top.voc"), "top");
  EXPECT_EQ(ReadDos("\\VOICES\\TOP.VOC"), "top");
  bool failed = false;
  EXPECT_EQ(GetCurrentDir(17, failed), "Q:\\");
  EXPECT_EQ(GetCurrentDir(1, failed), "A:\\");
}

TEST_F(DosFiles, EveryAliasOpensItsOwnFile) {
  // Names chosen to collide or to be unusable in DOS: three spellings of test.voc, control bytes,
  // wildcards, and one that already looks like another's alias. File number i contains "file i",
  // so the content tells which file was opened.
  const std::vector<std::string> hosts = {
      "My Recording.voc", "My Recording 2.voc", "myrecording.voc", "caf\xC3\xA9.voc",
      "bell\x07.voc",     "esc\x1B[2J.voc",     ".hidden.voc",     "a.b.c",
      "test.voc",         "TEST.VOC",           "Test.Voc",        "x y z",
      "MYRECO~1.VOC",     "semi;colon.voc",     "quote\".voc",     "star*.voc",
  };
  for (std::size_t i = 0; i < hosts.size(); ++i)
    drive_.WriteText(hosts[i], "file " + std::to_string(i));
  Start();
  std::vector<std::string> listed = Listing("*.*", kAttrHidden);
  ASSERT_EQ(listed.size(), hosts.size());
  std::set<std::string> contents;
  for (const std::string& name : listed) {
    EXPECT_TRUE(IsShortName(name)) << name;
    EXPECT_EQ(name.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << name;
    contents.insert(ReadDos(name));
  }
  // A name that opens the wrong file repeats a content and shrinks the set. A single failed read
  // would still make 16 entries, 15 contents and one "", so "" is checked separately.
  EXPECT_EQ(contents.size(), hosts.size()) << "two names opened the same file, or one failed";
  EXPECT_FALSE(contents.count(""));
}

}  // namespace
