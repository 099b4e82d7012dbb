// What cmake --install makes, run from somewhere else: the tree, the data found beside the
// installed binary (and nowhere else), and where the driver was looked for when it is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>

#include "cli/CliRun.h"
#include "terminal/PtyTerminal.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// `text` with every `part` taken out.
std::string Without(std::string text, const std::string& part) {
  // The search resumes where the text was cut, so neighbouring copies go too. `part` must not be
  // empty: find would return the same place forever.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) {
    text.erase(at, part.size());
  }
  return text;
}

// Each test has a tree of its own (ctest runs each in a process of its own, and one of them
// takes the driver away).
class InstalledTree : public testing::Test {
 protected:
  // Installs once for the whole suite, through the shell. The result is only kept here; SetUp
  // turns a failed install into a failure of each test, before any of them looks at the tree. Only
  // standard output is dropped, so cmake's error messages still show.
  static void SetUpTestSuite() {
    prefix_ = new TestDrive("install");
    const std::string command = std::string(QUENDREL_CMAKE) +
                                " --install " QUENDREL_BUILD_DIR " --prefix " +
                                prefix_->Root().string() + " >/dev/null";
    installed_ = std::system(command.c_str()) == 0;
  }
  static void TearDownTestSuite() { delete prefix_; }

  void SetUp() override { ASSERT_TRUE(installed_) << "cmake --install failed"; }

  // Links in the temporary path are resolved because the tests compare this path with the one the
  // binary prints.
  static fs::path Prefix() { return fs::canonical(prefix_->Root()); }
  static std::string Binary() { return (Prefix() / "bin" / "quendrel").string(); }

  static inline TestDrive* prefix_ = nullptr;
  static inline bool installed_ = false;
};

TEST_F(InstalledTree, HoldsBinaryDataSamplesReadmeManPageAndCompletion) {
  for (const char* file :
       {"bin/quendrel", "share/quendrel/CT-VOICE.DRV", "share/quendrel/Quendrel.Voc",
        "share/quendrel/By.Voc", "share/quendrel/samples/SPEECH.VOC",
        "share/quendrel/samples/LOOPTONE.VOC", "share/doc/quendrel/README.md",
        "share/man/man1/quendrel.1", "share/bash-completion/completions/quendrel"}) {
    EXPECT_TRUE(fs::is_regular_file(Prefix() / file)) << file;
  }
  TestDrive elsewhere{"cli"};
  // Neither run is told where the data lies, so the directory named in the help has to come from
  // the place of the binary.
  const CliResult help = RunCli({"--help"}, elsewhere.Root(), Binary());
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("then in " + (Prefix() / "share/quendrel").string() + ".\n"),
            std::string::npos)
      << help.out;
  const CliResult info =
      RunCli({"--info", (Prefix() / "share/quendrel/samples/SPEECH.VOC").string()},
             elsewhere.Root(), Binary());
  EXPECT_EQ(info.exit_code, 0) << info.err;
}

// The width and height in a PNG file's header; 0 x 0 for a file that is no PNG.
std::pair<uint32_t, uint32_t> PngSize(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  // These 24 bytes reach just past the height: signature at 0, chunk length at 8, "IHDR" at 12,
  // width at 16, height at 20. A shorter file makes the read fail, which the check of `in`
  // catches.
  std::array<unsigned char, 24> head{};
  in.read(reinterpret_cast<char*>(head.data()), head.size());
  constexpr std::array<unsigned char, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (!in || !std::equal(kSignature.begin(), kSignature.end(), head.begin()) ||
      std::string(head.begin() + 12, head.begin() + 16) != "IHDR") {
    return {0, 0};
  }
  // Reads four bytes, highest first: 0, 0, 1, 0 gives 256. Each shifted byte is widened first, so
  // a high one cannot run into the sign bit of an int.
  const auto word = [&](std::size_t at) {
    return uint32_t{head[at]} << 24 | uint32_t{head[at + 1]} << 16 | uint32_t{head[at + 2]} << 8 |
           head[at + 3];
  };
  return {word(16), word(20)};
}

// The desktop's entry passes the freedesktop validator and opens voice files, a type the
// system's shared-mime-info knows by the name .voc; its icon is in the tree at each size.
TEST_F(InstalledTree, HoldsAValidDesktopEntryForVoiceFilesAndItsIcon) {
  const fs::path entry = Prefix() / "share/applications/quendrel.desktop";
  ASSERT_TRUE(fs::is_regular_file(entry));
  // The validator is a system program given by its full path, as execv searches no PATH. Where it
  // is not installed the child ends with 127 and the test fails.
  const CliResult validated = RunCli({entry.string()}, "", "/usr/bin/desktop-file-validate");
  EXPECT_EQ(validated.exit_code, 0) << validated.out << validated.err;
  // Both streams are joined because advice may come without a failing exit code.
  EXPECT_EQ(validated.out + validated.err, "") << "not even a hint";
  std::ifstream in(entry);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The newlines on both sides make each a match of a whole line, so a longer key or a second MIME
  // type in the list would not pass.
  for (const char* line : {"\nMimeType=audio/x-voc;\n", "\nIcon=quendrel\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  }
  // Each line here is weight:type:pattern; starting the search at the first colon accepts any
  // weight. If the file is missing the text is empty and the check fails.
  std::ifstream globs("/usr/share/mime/globs2");
  const std::string known{std::istreambuf_iterator<char>(globs), std::istreambuf_iterator<char>()};
  EXPECT_NE(known.find(":audio/x-voc:*.voc\n"), std::string::npos)
      << "shared-mime-info names *.voc audio/x-voc";
  // A missing icon reads as 0 x 0, so this checks presence as well as size.
  for (const uint32_t size : {16u, 32u, 48u, 64u, 128u, 256u}) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    EXPECT_EQ(PngSize(Prefix() / "share/icons/hicolor" / name / "apps/quendrel.png"),
              std::make_pair(size, size))
        << name;
  }
}

// The working directory holds no data and no option names any, so reaching the main screen shows
// that the data came from the installed tree.
TEST_F(InstalledTree, FindsItsDataBesideItselfFromAnotherDirectory) {
  TestDrive elsewhere{"cli"};
  PtyOptions options;
  options.working_directory = elsewhere.Root().string();
  auto pty = PtyTerminal::Start(Binary(), {"--audio", "null"}, options);
  ASSERT_TRUE(pty);
  ASSERT_TRUE(pty->WaitForText(25, "Select-TAB  Play-ENTER", milliseconds(20000)))
      << "the driver and both intro sounds were found: " << pty->Screen().RowText(1);
  // The byte that Ctrl-C sends; the program is expected to end by itself with 255, not by a
  // signal.
  pty->Type("\x03");
  const std::optional<ChildEnd> end = pty->WaitForEnd();
  ASSERT_TRUE(end && end->exited);
  EXPECT_EQ(end->exit_code, 255);
}

TEST_F(InstalledTree, SaysWhereTheMissingDriverWasLookedFor) {
  // The tree is shared by the suite, so the driver stays gone for whatever runs after this in the
  // same process.
  fs::remove(Prefix() / "share/quendrel/CT-VOICE.DRV");
  TestDrive elsewhere{"cli"};
  const fs::path here = fs::canonical(elsewhere.Root());
  // By default the note names two places, the current directory and then the data directory; with
  // --no-append it names the first alone.
  for (const bool append : {true, false}) {
    PtyOptions options;
    options.working_directory = here.string();
    std::vector<std::string> arguments = {"--audio", "null"};
    if (!append) arguments.push_back("--no-append");
    auto pty = PtyTerminal::Start(Binary(), arguments, options);
    ASSERT_TRUE(pty);
    const std::optional<ChildEnd> end = pty->WaitForEnd();
    ASSERT_TRUE(end && end->exited);
    EXPECT_EQ(end->exit_code, 1);
    const std::string& transcript = pty->Transcript();
    const std::size_t report =
        transcript.find("The Following Error Has Occurred: Cannot Open CT-VOICE.DRV");
    const std::string note =
        append ? "quendrel: CT-VOICE.DRV was looked for in the DOS current directory,\r\n  " +
                     here.string() + "\r\nand in the data directory,\r\n  " +
                     (Prefix() / "share/quendrel").string() + "\r\n"
               : "quendrel: CT-VOICE.DRV was looked for only in the DOS current directory,\r\n  " +
                     here.string() + "\r\nas --no-append asks\r\n";
    const std::size_t looked = transcript.find(note);
    ASSERT_NE(report, std::string::npos) << transcript;
    ASSERT_NE(looked, std::string::npos) << transcript;
    // Both positions were checked against npos first: npos is the largest value, so a missing note
    // would otherwise count as coming after the report.
    EXPECT_GT(looked, report) << "the report first, then where the driver was looked for";
    // The test's own folders may lie in the build tree (TMPDIR), so inside the source tree.
    EXPECT_EQ(
        Without(Without(transcript, here.string()), Prefix().string()).find(QUENDREL_SOURCE_DIR),
        std::string::npos)
        << "not the source tree the copy came from";
  }
}

}  // namespace
