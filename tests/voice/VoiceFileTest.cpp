// Loading voice files into memory and saving the voice buffer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "VoiceFixtures.h"
#include "platform/testing/TestMachine.h"
#include "voice/Voice.h"
#include "voice/VoiceFile.h"

namespace {

namespace fs = std::filesystem;

// Loads `name` whole into VoiceBuffer as the pick command does: the recorded length first.
void PickAndLoad(const TestDrive& drive, const std::string& name) {
  // The length must be recorded by hand, since the load is given a name, an offset and a count but
  // no word that this is a pick. The size comes from the host's copy of the file, so `name` has to
  // mean the same file from the drive's root and from the machine's current directory.
  RecordedLength = static_cast<int32_t>(drive.Read(name).size());
  LoadFileToBuffer(name, 0, 0, VoiceBuffer);
}

// Copies the bytes out, so a later load cannot change them. `count` must not exceed the size of
// VoiceBuffer.
Bytes BufferPrefix(std::size_t count) {
  return Bytes(VoiceBuffer.begin(), VoiceBuffer.begin() + count);
}

class VoiceFileTest : public testing::Test {
 protected:
  // Runs `program` inside a machine of its own after InitVoiceFile, and hands back its exit code
  // and console. The machine is gone on return but drive_ belongs to the fixture, so a test can
  // read the saved files afterwards. `start_subdir` is the directory the program starts in,
  // relative to the drive.
  TestRun RunInMachine(const std::function<void()>& program, const std::string& start_subdir = "") {
    TestMachine machine(drive_.Config(start_subdir));
    return machine.Run([&] {
      InitVoiceFile();
      program();
    });
  }

  TestDrive drive_;
};

TEST_F(VoiceFileTest, SaveAfterTwoPlusesDiffersOnlyInTheRateByte) {
  const Bytes original = MakeVoiceFile(1000, 100);
  drive_.Write("RATE100.VOC", original);

  const TestRun run = RunInMachine([&] {
    PickAndLoad(drive_, "RATE100.VOC");
    // Two single steps stand for two key presses: 100 becomes 101, then 102.
    VoiceBuffer[kRateByteOffset] += 1;
    VoiceBuffer[kRateByteOffset] += 1;
    WriteVoiceFile("OUT.VOC");
  });

  ASSERT_EQ(run.exit_code, 0) << run.console;
  Bytes expected = original;
  // Offset 30 is written out here and not taken from kRateByteOffset, so a wrong constant would
  // change another byte and fail the comparison.
  expected[30] = 102;
  EXPECT_EQ(drive_.Read("OUT.VOC"), expected);
  EXPECT_EQ(drive_.Names(), (std::vector<std::string>{"OUT.VOC", "RATE100.VOC"}))
      << "the save left a temporary file behind";
}

// A load overwrites just as many bytes as the file has, so the buffer may hold leftovers of an
// earlier pick. The save has to go by the length of the last pick: 100 bytes here, although 30,000
// bytes of the buffer are filled.
TEST_F(VoiceFileTest, ShorterFileAfterLongerOneLeavesTheTailAndSavesItsOwnLength) {
  const Bytes longer = MakeVoiceFile(30000, 131, 1);
  const Bytes shorter = MakeVoiceFile(100, 140, 2);
  drive_.Write("LONG.VOC", longer);
  drive_.Write("SHORT.VOC", shorter);

  const TestRun run = RunInMachine([&] {
    PickAndLoad(drive_, "LONG.VOC");
    PickAndLoad(drive_, "SHORT.VOC");
    EXPECT_EQ(BufferPrefix(100), shorter);
    EXPECT_TRUE(std::equal(longer.begin() + 100, longer.end(), VoiceBuffer.begin() + 100))
        << "bytes 100 to 29,999 no longer hold the longer file";
    WriteVoiceFile("OUT.VOC");
  });

  ASSERT_EQ(run.exit_code, 0) << run.console;
  EXPECT_EQ(drive_.Read("OUT.VOC"), shorter);
}

// The upper limit itself: 35,000 bytes must fit with none cut off, on loading as on saving.
TEST_F(VoiceFileTest, FileOfExactly35000BytesFillsTheBufferAndSavesWhole) {
  const Bytes full = MakeVoiceFile(35000, 166);
  drive_.Write("FULL.VOC", full);

  const TestRun run = RunInMachine([&] {
    PickAndLoad(drive_, "FULL.VOC");
    EXPECT_EQ(BufferPrefix(35000), full);
    WriteVoiceFile("COPY.VOC");
  });

  ASSERT_EQ(run.exit_code, 0) << run.console;
  EXPECT_EQ(drive_.Read("COPY.VOC"), full);
}

TEST_F(VoiceFileTest, FileShorterThan31BytesKeepsTheRateByteOutOfTheSave) {
  // With 20 bytes the last offset in the file is 19, so the rate byte at offset 30 lies outside
  // it. Changing the rate then alters the buffer alone, and the save still writes the 20 bytes
  // that were loaded.
  const Bytes tiny = MakeVoiceFile(20, 0);
  drive_.Write("TINY.VOC", tiny);

  const TestRun run = RunInMachine([&] {
    PickAndLoad(drive_, "TINY.VOC");
    VoiceBuffer[kRateByteOffset] = 45;
    WriteVoiceFile("OUT.VOC");
  });

  ASSERT_EQ(run.exit_code, 0) << run.console;
  EXPECT_EQ(drive_.Read("OUT.VOC"), tiny);
}

TEST_F(VoiceFileTest, LoadNeverWritesPastTheDestination) {
  const Bytes big = MakeVoiceFile(36000, 131);
  drive_.Write("BIG.VOC", big);
  std::array<uint8_t, 120> memory;
  // The span given to the loads covers the first 100 bytes. The other 20 are a guard: a byte there
  // that is no longer 0xEE was written past the destination.
  memory.fill(0xEE);

  const TestRun run = RunInMachine([&] {
    // A count of 0 asks for the rest of the file, 36,000 bytes, and the next call asks for 5,000
    // outright. Both must stop at the 100 bytes of the span. Both read from the file's start, so
    // one comparison serves for the two.
    LoadFileToBuffer("BIG.VOC", 0, 0, std::span(memory).first(100));
    LoadFileToBuffer("BIG.VOC", 0, 5000, std::span(memory).first(100));
  });

  ASSERT_EQ(run.exit_code, 0) << run.console;
  EXPECT_TRUE(std::equal(big.begin(), big.begin() + 100, memory.begin()));
  for (std::size_t i = 100; i < memory.size(); ++i) ASSERT_EQ(memory[i], 0xEE) << "byte " << i;
}

TEST_F(VoiceFileTest, LoadFromAnOffsetReadsTheRestOfTheFile) {
  const Bytes file = MakeVoiceFile(500, 131);
  drive_.Write("PART.VOC", file);
  std::array<uint8_t, 500> memory{};

  const TestRun run = RunInMachine([&] {
    // From offset 26 with a count of 0, 500 - 26 = 474 bytes arrive and fill memory[0] to
    // memory[473]. The second load puts 4 bytes at 480, beyond that stretch, so neither result
    // disturbs the other.
    LoadFileToBuffer("PART.VOC", 26, 0, memory);
    LoadFileToBuffer("PART.VOC", 400, 4, std::span(memory).subspan(480));
  });

  ASSERT_EQ(run.exit_code, 0) << run.console;
  EXPECT_TRUE(std::equal(file.begin() + 26, file.end(), memory.begin()));
  EXPECT_TRUE(std::equal(file.begin() + 400, file.begin() + 404, memory.begin() + 480));
}

// The intro's sounds are loaded without the 35,000-byte test, and before any pick.
TEST_F(VoiceFileTest, SaveBeforeAnyPickWritesTheIntroSound) {
  const Bytes intro = ReadHostFile(std::string(QUENDREL_SOURCE_DIR) + "/data/Quendrel.Voc");
  const Bytes oversized = MakeVoiceFile(36000, 131);
  drive_.Write("BIG.VOC", oversized);

  const TestRun run = RunInMachine([&] {
    InitVoice();
    // Two loads in a row, so that the save has to give the second sound and not the first.
    LoadFileToBuffer("By.Voc", 0, 0, VoiceBuffer);
    LoadFileToBuffer("Quendrel.Voc", 0, 0, VoiceBuffer);  // found in the data directory
    WriteVoiceFile("INTRO.VOC");
    // RecordedLength is not set before this load, which is what sets it apart from a pick. The
    // load keeps 35,000 of the 36,000 bytes, and the save must write that many.
    LoadFileToBuffer("BIG.VOC", 0, 0, VoiceBuffer);
    WriteVoiceFile("BIGCOPY.VOC");
  });

  ASSERT_EQ(run.exit_code, 0) << run.console;
  EXPECT_EQ(drive_.Read("INTRO.VOC"), intro);
  EXPECT_EQ(drive_.Read("BIGCOPY.VOC"), Bytes(oversized.begin(), oversized.begin() + 35000))
      << "an intro file above 35,000 bytes is held by its first 35,000 bytes";
}

TEST_F(VoiceFileTest, InitVoiceForgetsTheLastRunsPick) {
  drive_.Write("A.VOC", MakeVoiceFile(3000, 131));

  // This run exists for what it leaves behind, a recorded length of 3,000. If InitVoice did not
  // clear it, the next run would save 3,000 bytes in place of an empty file.
  RunInMachine([&] { PickAndLoad(drive_, "A.VOC"); });
  TestMachine machine(drive_.Config());
  const TestRun run = machine.Run([] {
    InitVoice();
    WriteVoiceFile("EMPTY.VOC");
  });

  ASSERT_EQ(run.exit_code, 0) << run.console;
  EXPECT_TRUE(drive_.Read("EMPTY.VOC").empty()) << "nothing was loaded in this run";
}

struct UnopenableCase {
  const char* name;
  const char* file;  // as the program names it
  bool create;
  bool read_only;
};

// WithParamInterface adds GetParam to a fixture that already derives from testing::Test;
// TestWithParam would bring in a second Test base.
class UnopenableLoadTest : public VoiceFileTest,
                           public testing::WithParamInterface<UnopenableCase> {};

TEST_P(UnopenableLoadTest, IsTheFatalReportWithTheName) {
  const UnopenableCase& c = GetParam();
  if (c.create) drive_.Write(c.file, MakeVoiceFile(200, 131));
  // These permissions replace the old ones, so no write bit is left. The file can still be read,
  // yet the load is expected to refuse it. The flag needs `create` as well, because
  // fs::permissions throws when the file does not exist.
  if (c.read_only)
    fs::permissions(drive_.Root() / c.file, fs::perms::owner_read | fs::perms::group_read);

  // The config is changed before the machine is built from it. The Missing case depends on this:
  // it names Quendrel.Voc, which another test finds in the data directory under the unchanged
  // config.
  TestMachine machine([&] {
    MachineConfig config = drive_.Config();
    config.append = false;
    return config;
  }());
  const TestRun run = machine.Run([&] { LoadFileToBuffer(c.file, 0, 0, VoiceBuffer); });

  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.console, FatalReport(std::string("Cannot Open ") + c.file + "!"));
}

INSTANTIATE_TEST_SUITE_P(Cases, UnopenableLoadTest,
                         testing::Values(UnopenableCase{"ReadOnly", "RO.VOC", true, true},
                                         UnopenableCase{"Missing", "Quendrel.Voc", false, false}),
                         [](const testing::TestParamInfo<UnopenableCase>& info) {
                           return info.param.name;
                         });

// `target` is the name given to the save, and `exit_code` is both the program's exit code and the
// number in its message: 5 for access denied, 3 for a path that does not exist.
struct RefusedSaveCase {
  const char* name;
  const char* target;
  int exit_code;
};

class RefusedSaveTest : public VoiceFileTest,
                        public testing::WithParamInterface<RefusedSaveCase> {};

TEST_P(RefusedSaveTest, IsARunTimeErrorAndTouchesNothing) {
  const RefusedSaveCase& c = GetParam();
  const Bytes old_file = MakeVoiceFile(400, 99, 3);
  drive_.Write("OLD.VOC", old_file);
  fs::permissions(drive_.Root() / "OLD.VOC", fs::perms::owner_read);
  fs::create_directories(drive_.Root() / "SUBDIR");
  drive_.Write("NEW.VOC", MakeVoiceFile(800, 131));
  // Taken once everything is in place, so that an extra name afterwards can only come from the
  // run, be it a new file or a forgotten temporary.
  const std::vector<std::string> before = drive_.Names();

  const TestRun run = RunInMachine([&] {
    PickAndLoad(drive_, "NEW.VOC");
    WriteVoiceFile(c.target);
  });

  EXPECT_EQ(run.exit_code, c.exit_code);
  // rfind with position 0 can match at the very start only, which makes this a test for a prefix.
  // What follows " at " is left unchecked.
  EXPECT_EQ(run.console.rfind("Runtime error " + std::to_string(c.exit_code) + " at ", 0), 0u)
      << run.console;
  EXPECT_EQ(drive_.Read("OLD.VOC"), old_file);
  EXPECT_EQ(drive_.Names(), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedSaveTest,
                         testing::Values(RefusedSaveCase{"ReadOnlyTarget", "OLD.VOC", 5},
                                         RefusedSaveCase{"DirectoryTarget", "SUBDIR", 5},
                                         RefusedSaveCase{"MissingDirectory", "NODIR\\OUT.VOC", 3}),
                         [](const testing::TestParamInfo<RefusedSaveCase>& info) {
                           return info.param.name;
                         });

TEST_F(VoiceFileTest, SaveIntoAnotherDirectoryReplacesTheFileThere) {
  fs::create_directories(drive_.Root() / "SUB");
  drive_.Write("OUT.VOC", MakeVoiceFile(5000, 120, 4));
  const Bytes users_file = MakeVoiceFile(50, 131, 8);
  drive_.Write("~QSAVE00.TMP", users_file);  // a name the save would like for its own use
  const Bytes picked = MakeVoiceFile(700, 131, 5);
  drive_.Write("SUB/PICKED.VOC", picked);

  const TestRun run = RunInMachine(
      [&] {
        // PickAndLoad does not fit here: the host knows the file as SUB/PICKED.VOC, while the
        // program, started in SUB, calls it PICKED.VOC.
        RecordedLength = static_cast<int32_t>(picked.size());
        LoadFileToBuffer("PICKED.VOC", 0, 0, VoiceBuffer);
        WriteVoiceFile("..\\OUT");
        WriteVoiceFile("C:\\SUB\\COPY.VOC");
      },
      "SUB");

  ASSERT_EQ(run.exit_code, 0) << run.console;
  EXPECT_EQ(drive_.Read("OUT"), picked) << "the old, longer file was not replaced whole";
  EXPECT_EQ(drive_.Read("SUB/COPY.VOC"), picked);
  EXPECT_EQ(drive_.Read("~QSAVE00.TMP"), users_file);
  // Names lists the top level alone: SUB appears, the files in it do not.
  EXPECT_EQ(drive_.Names(), (std::vector<std::string>{"OUT", "OUT.VOC", "SUB", "~QSAVE00.TMP"}));
}

// Temporaries an earlier save left behind (a crash between its write and its rename) are the
// user's to remove: the save takes the first free name and touches none of them, and once all
// a hundred names are taken it is refused.
struct LeftoverCase {
  const char* name;
  int leftovers;  // ~QSAVE00.TMP upwards
  int exit_code;
};

class LeftoverTemporaryTest : public VoiceFileTest,
                              public testing::WithParamInterface<LeftoverCase> {};

TEST_P(LeftoverTemporaryTest, AreKeptAndTheSaveTakesTheNextName) {
  const LeftoverCase& c = GetParam();
  std::vector<std::string> leftovers;
  for (int number = 0; number < c.leftovers; ++number) {
    const std::string digits = std::to_string(number);
    // Pads to two digits: 7 gives "07" and 10 stays "10". The numbers must stay below 100, since a
    // third digit would make the unsigned 2 - digits.size() wrap round.
    leftovers.push_back("~QSAVE" + std::string(2 - digits.size(), '0') + digits + ".TMP");
    drive_.Write(leftovers.back(), MakeVoiceFile(40, 131, static_cast<uint8_t>(number)));
  }
  const Bytes picked = MakeVoiceFile(600, 131, 9);
  drive_.Write("PICKED.VOC", picked);

  const TestRun run = RunInMachine([&] {
    PickAndLoad(drive_, "PICKED.VOC");
    WriteVoiceFile("OUT.VOC");
  });

  EXPECT_EQ(run.exit_code, c.exit_code) << run.console;
  for (int number = 0; number < c.leftovers; ++number) {
    // The expected bytes are made again from the same arguments, so MakeVoiceFile has to give the
    // same result each time.
    EXPECT_EQ(drive_.Read(leftovers[number]), MakeVoiceFile(40, 131, static_cast<uint8_t>(number)))
        << leftovers[number];
  }
  std::vector<std::string> names = leftovers;
  if (c.exit_code == 0) names.push_back("OUT.VOC");
  names.push_back("PICKED.VOC");
  // The leftovers were added first, but '~' sorts after the capital letters, so the list needs
  // sorting to match Names.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(drive_.Names(), names);
  if (c.exit_code == 0) {
    EXPECT_EQ(drive_.Read("OUT.VOC"), picked);
  }
}

// With 10 leftovers, 00 to 09, the save has to use ~QSAVE10.TMP; with 99 it gets the last name,
// ~QSAVE99.TMP; with 100 there is none left and it ends with error 5.
INSTANTIATE_TEST_SUITE_P(Cases, LeftoverTemporaryTest,
                         testing::Values(LeftoverCase{"TenTheEleventhNameHasTwoDigits", 10, 0},
                                         LeftoverCase{"NinetyNineTheLastNameIsFree", 99, 0},
                                         LeftoverCase{"AHundredNoNameIsLeft", 100, 5}),
                         [](const testing::TestParamInfo<LeftoverCase>& info) {
                           return info.param.name;
                         });

// A disk that fills up during the save: a tiny tmpfs when this process may mount one, else a
// file size limit, which fails the write the same way part of the way through.
class FullDisk {
 public:
  // A mount hides what the directory held before, so files meant for the small disk must be
  // written after this. Without the right to mount, the call fails and mounted_ stays false, which
  // selects the size limit in FillUp.
  explicit FullDisk(const fs::path& directory) : directory_(directory) {
    fs::create_directories(directory);
    mounted_ = mount("tmpfs", directory.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~FullDisk() {
    if (mounted_) umount(directory_.c_str());
  }
  // Takes all the space but one page, or caps the size of new files at one page.
  void FillUp() {
    if (mounted_) {
      const fs::path filler = directory_ / "FILLER";
      {
        // The stream lives in a block of its own so that it is closed, and its data written out,
        // before the file is measured.
        std::ofstream out(filler, std::ios::binary);
        const std::string chunk(4096, 'x');
        while (out.write(chunk.data(), chunk.size())) {
        }
      }
      // Rounds down to whole pages and gives one back: a filler of 45,056 bytes, 11 pages, shrinks
      // to 40,960. With that page free a save can begin and then fails partway, where a disk with
      // no space would stop it at its first byte.
      fs::resize_file(filler, fs::file_size(filler) / 4096 * 4096 - 4096);
    } else {
      // By default SIGXFSZ ends the process at the first write over the limit. Ignored, it lets
      // the write fail with an error that the program can report.
      signal(SIGXFSZ, SIG_IGN);
      getrlimit(RLIMIT_FSIZE, &saved_limit_);
      rlimit limit = saved_limit_;
      // Lowers the soft limit and leaves the hard one alone, so Release may raise it again without
      // privileges. The limit holds for the whole process, so larger files must be written before
      // FillUp.
      limit.rlim_cur = 4096;
      setrlimit(RLIMIT_FSIZE, &limit);
      limited_ = true;
    }
  }
  // Does nothing if no limit was set, as on the mounted disk, or if it was already lifted.
  void Release() {
    if (limited_) setrlimit(RLIMIT_FSIZE, &saved_limit_);
    limited_ = false;
  }

 private:
  fs::path directory_;
  bool mounted_ = false;
  bool limited_ = false;
  rlimit saved_limit_{};
};

TEST_F(VoiceFileTest, SaveOntoAFullDiskIsError101AndKeepsTheOldFileWhole) {
  FullDisk disk(drive_.Root() / "FULL");
  const Bytes old_file = MakeVoiceFile(20000, 110, 6);
  drive_.Write("FULL/KEEP.VOC", old_file);
  // Has to be written before FillUp, as its 30,000 bytes would break the one-page limit.
  drive_.Write("NEW.VOC", MakeVoiceFile(30000, 131, 7));
  disk.FillUp();
  std::vector<std::string> before;
  // Read directly because drive_.Names() does not look into subdirectories. On the mounted disk
  // the list includes FILLER, so it must be taken after FillUp.
  for (const auto& entry : fs::directory_iterator(drive_.Root() / "FULL")) {
    before.push_back(entry.path().filename().string());
  }

  const TestRun run = RunInMachine([&] {
    PickAndLoad(drive_, "NEW.VOC");
    WriteVoiceFile("FULL\\KEEP.VOC");
  });
  disk.Release();

  EXPECT_EQ(run.exit_code, 101);
  EXPECT_EQ(run.console.rfind("Runtime error 101 at ", 0), 0u) << run.console;
  // The old 20,000 bytes survive only if the save leaves the target alone until the new data is
  // completely written.
  EXPECT_EQ(drive_.Read("FULL/KEEP.VOC"), old_file);
  std::vector<std::string> after;
  for (const auto& entry : fs::directory_iterator(drive_.Root() / "FULL")) {
    after.push_back(entry.path().filename().string());
  }
  // directory_iterator gives names in no fixed order, so both lists are sorted before they are
  // compared.
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before) << "the temporary file was not removed";
}

}  // namespace
