// A drive whose host names differ only in letter case: every name DOS is given, typed as the
// host has it or as the alias the picker shows, opens, creates, renames and finds its own file.
#include <map>
#include <set>

#include "dos/DriveFixture.h"
#include "voice/VoiceFile.h"

namespace {

using namespace DosErrors;

std::string ReadDos(const std::string& dos_path) {
  IoCheckingOff off;
  DosFile file;
  AssignFile(file, dos_path);
  ResetFile(file);
  std::vector<uint8_t> bytes(static_cast<std::size_t>(std::max(FileSizeOf(file), 0)));
  BlockRead(file, bytes, static_cast<uint16_t>(bytes.size()));
  CloseFile(file);
  if (IoResult() != 0) return "(failed)";
  return std::string(bytes.begin(), bytes.end());
}

uint16_t CreateDos(const std::string& dos_path, const std::string& bytes) {
  IoCheckingOff off;
  DosFile file;
  AssignFile(file, dos_path);
  RewriteFile(file);
  BlockWrite(file, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
             static_cast<uint16_t>(bytes.size()));
  CloseFile(file);
  return IoResult();
}

// Drive C: with three files and two directories whose names differ only in case. The DOS names
// go by host name order: CASE.VOC is shown as it is, Case.Voc as CASE~1.VOC, case.voc as
// CASE~2.VOC; SUB as SUB and sub as SUB~1.
class CaseClash : public DriveTest {
 protected:
  void SetUp() override {
    DriveTest::SetUp();
    drive_.WriteText("CASE.VOC", "upper");
    drive_.WriteText("Case.Voc", "mixed");
    drive_.WriteText("case.voc", "lower");
    drive_.WriteText("SUB/IN.VOC", "in upper dir");
    drive_.WriteText("sub/IN.VOC", "in lower dir");
    Start();
  }

  // What every host file holds, by host name.
  std::map<std::string, std::string> Contents() const {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator(root_)) {
      if (entry.is_regular_file())
        contents[entry.path().filename()] = drive_.ReadText(entry.path().filename());
    }
    return contents;
  }

  std::map<std::string, std::string> ContentsWith(const std::string& host_name,
                                                  const std::string& bytes) const {
    std::map<std::string, std::string> contents = {
        {"CASE.VOC", "upper"}, {"Case.Voc", "mixed"}, {"case.voc", "lower"}};
    contents[host_name] = bytes;
    return contents;
  }
};

TEST_F(CaseClash, TheListingShowsEachFileUnderItsOwnName) {
  EXPECT_EQ(Listing("*.*", kAttrDirectory),
            (std::vector<std::string>{"CASE.VOC", "CASE~1.VOC", "CASE~2.VOC", "SUB", "SUB~1"}));
}

// A host name typed exactly wins; any other spelling is a DOS name, in any case.
const struct {
  const char* typed;
  const char* host_name;
} kNames[] = {
    {"case.voc", "case.voc"},     {"Case.Voc", "Case.Voc"},   {"CASE.VOC", "CASE.VOC"},
    {"case.VOC", "CASE.VOC"},     {"CASE~1.VOC", "Case.Voc"}, {"case~2.voc", "case.voc"},
    {"C:\\case.voc", "case.voc"},
};

TEST_F(CaseClash, OpenFindsTheFileTheNameIsFor) {
  const std::map<std::string, std::string> contents = Contents();
  for (const auto& c : kNames) EXPECT_EQ(ReadDos(c.typed), contents.at(c.host_name)) << c.typed;
  EXPECT_EQ(ReadDos("sub\\IN.VOC"), "in lower dir");
  EXPECT_EQ(ReadDos("SUB\\IN.VOC"), "in upper dir");
  EXPECT_EQ(ReadDos("SUB~1\\IN.VOC"), "in lower dir");
}

TEST_F(CaseClash, CreateTruncatesOnlyTheFileTheNameIsFor) {
  for (const auto& c : kNames) {
    drive_.WriteText("CASE.VOC", "upper");
    drive_.WriteText("Case.Voc", "mixed");
    drive_.WriteText("case.voc", "lower");
    ASSERT_EQ(CreateDos(c.typed, "created"), 0) << c.typed;
    EXPECT_EQ(Contents(), ContentsWith(c.host_name, "created")) << c.typed;
  }
}

TEST_F(CaseClash, RenameAndSaveReplaceOnlyTheFileTheNameIsFor) {
  for (const auto& c : kNames) {
    drive_.WriteText("CASE.VOC", "upper");
    drive_.WriteText("Case.Voc", "mixed");
    drive_.WriteText("case.voc", "lower");
    drive_.WriteText("NEW.TMP", "renamed");
    DosFile file;
    AssignFile(file, "NEW.TMP");
    EXPECT_EQ(Unchecked([&] { RenameFile(file, c.typed); }), 0) << c.typed;
    EXPECT_EQ(Contents(), ContentsWith(c.host_name, "renamed")) << c.typed;
  }
  for (const auto& c : kNames) {
    drive_.WriteText("CASE.VOC", "upper");
    drive_.WriteText("Case.Voc", "mixed");
    drive_.WriteText("case.voc", "lower");
    TestRun run = machine_->Run([&] {
      InitVoiceFile();
      const std::string saved = "saved";
      std::copy(saved.begin(), saved.end(), VoiceBuffer.begin());
      RecordedLength = static_cast<int32_t>(saved.size());
      WriteVoiceFile(c.typed);
    });
    ASSERT_EQ(run.exit_code, 0) << run.console;
    EXPECT_EQ(Contents(), ContentsWith(c.host_name, "saved")) << c.typed;
  }
}

TEST_F(CaseClash, ASearchForOneNameFindsTheFileThatNameOpens) {
  for (const auto& c : kNames) {
    SearchRec rec;
    ASSERT_EQ(FindFirst(c.typed, 0, rec), 0) << c.typed;
    EXPECT_EQ(rec.size, static_cast<int32_t>(drive_.ReadText(c.host_name).size())) << c.typed;
    EXPECT_EQ(ReadDos(rec.name), drive_.ReadText(c.host_name))
        << c.typed << " found as " << rec.name;
    EXPECT_EQ(FindNext(rec), kNoMoreFiles) << c.typed;
  }
  // Wildcards still match by DOS name, each file once.
  EXPECT_EQ(Listing("CASE*.VOC", 0),
            (std::vector<std::string>{"CASE.VOC", "CASE~1.VOC", "CASE~2.VOC"}));
}

// A name with no exact host match and no clash: letter case does not matter.
TEST_F(CaseClash, WithoutAClashCaseIsIgnoredAndANewFileKeepsTheTypedCase) {
  drive_.WriteText("only.voc", "only");
  EXPECT_EQ(ReadDos("ONLY.VOC"), "only");
  ASSERT_EQ(CreateDos("Only.Voc", "again"), 0);
  EXPECT_EQ(drive_.ReadText("only.voc"), "again");
  ASSERT_EQ(CreateDos("Fresh.Voc", "fresh"), 0);
  EXPECT_TRUE(fs::exists(root_ / "Fresh.Voc"));
  EXPECT_EQ(ReadDos("FRESH.VOC"), "fresh");
}

}  // namespace
