// What cmake --install makes, run from somewhere else: the tree, the data found beside the
// installed binary (and nowhere else), and where the driver was looked for when it is missing.
#include <gtest/gtest.h>

#include <cstdlib>

#include "cli/CliRun.h"
#include "terminal/PtyTerminal.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// `text` with every `part` taken out.
std::string Without(std::string text, const std::string& part) {
  // Each search resumes at the place just cut, so text already passed is not searched again.
  // `part` must not be empty: find would match it at the same spot without end, since erasing
  // nothing never moves on.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) {
    text.erase(at, part.size());
  }
  return text;
}

// Each test has a tree of its own (ctest runs each in a process of its own, and one of them
// takes the driver away).
class InstalledTree : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Made once for the whole suite, because an install per test would repeat the same copy. The
    // pointer is static so that it outlives each test object, and TearDownTestSuite deletes it.
    prefix_ = new TestDrive("install");
    const std::string command = std::string(QUENDREL_CMAKE) +
                                " --install " QUENDREL_BUILD_DIR " --prefix " +
                                prefix_->Root().string() + " >/dev/null";
    // The result is only noted here and checked in SetUp, where a fatal failure keeps the test
    // body from running on a half-made tree.
    installed_ = std::system(command.c_str()) == 0;
  }
  static void TearDownTestSuite() { delete prefix_; }

  void SetUp() override { ASSERT_TRUE(installed_) << "cmake --install failed"; }

  // The tests compare this path as text with what the program prints, so symbolic links in the
  // temporary path are resolved first.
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
  // A folder outside the prefix is the working directory, so data can't be found merely because
  // the program was started next to it.
  TestDrive elsewhere{"cli"};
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

TEST_F(InstalledTree, FindsItsDataBesideItselfFromAnotherDirectory) {
  TestDrive elsewhere{"cli"};
  PtyOptions options;
  options.working_directory = elsewhere.Root().string();
  auto pty = PtyTerminal::Start(Binary(), {"--audio", "null"}, options);
  ASSERT_TRUE(pty);
  // The bottom row shows this prompt only once the program is ready for keys; the intro comes
  // first, hence the 20 seconds.
  ASSERT_TRUE(pty->WaitForText(25, "Select-TAB  Play-ENTER", milliseconds(20000)))
      << "the driver and both intro sounds were found: " << pty->Screen().RowText(1);
  // Ctrl-C ends the full-screen program through its own exit, so the checks below want a normal
  // end with code 255 and not a signal.
  pty->Type("\x03");
  const std::optional<ChildEnd> end = pty->WaitForEnd();
  ASSERT_TRUE(end && end->exited);
  EXPECT_EQ(end->exit_code, 255);
}

TEST_F(InstalledTree, SaysWhereTheMissingDriverWasLookedFor) {
  fs::remove(Prefix() / "share/quendrel/CT-VOICE.DRV");
  TestDrive elsewhere{"cli"};
  const fs::path here = fs::canonical(elsewhere.Root());
  // The first round uses the defaults and expects both folders in the note. The second adds
  // --no-append and expects the current directory alone.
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
    // Taken after WaitForEnd, so it holds the output up to the program's end, not just what is
    // still on the screen.
    const std::string& transcript = pty->Transcript();
    const std::size_t report =
        transcript.find("The Following Error Has Occurred: Cannot Open CT-VOICE.DRV");
    const std::string note =
        "quendrel: CT-VOICE.DRV was looked for in " + here.string() +
        " (the DOS current directory)" +
        (append ? " and in " + (Prefix() / "share/quendrel").string() + " (the data directory)"
                : " only (--no-append)");
    const std::size_t looked = transcript.find(note);
    // Both positions must be real before they are compared: npos is the largest std::size_t, so a
    // missing note would otherwise count as coming after the report.
    ASSERT_NE(report, std::string::npos) << transcript;
    ASSERT_NE(looked, std::string::npos) << transcript;
    EXPECT_GT(looked, report) << "the report first, then where the driver was looked for";
    // The test's own folders may lie in the build tree (TMPDIR), so inside the source tree.
    EXPECT_EQ(
        Without(Without(transcript, here.string()), Prefix().string()).find(QUENDREL_SOURCE_DIR),
        std::string::npos)
        << "not the source tree the copy came from";
  }
}

}  // namespace
