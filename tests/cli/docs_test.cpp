// The man page and the bash completion know every option of the launcher's table.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "launcher/LauncherOptions.h"

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// How roff writes an option: every "-" escaped.
std::string InRoff(std::string_view name) {
  std::string escaped;
  for (const char c : name) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
  return escaped;
}

TEST(Docs, ManPageAndCompletionNameEveryOption) {
  const std::string man = ReadText(QUENDREL_SOURCE_DIR "/docs/quendrel.1");
  const std::string completion = ReadText(QUENDREL_SOURCE_DIR "/tools/quendrel.bash-completion");
  ASSERT_FALSE(man.empty());
  ASSERT_FALSE(completion.empty());
  for (const LauncherOption& option : LauncherOptions()) {
    const std::string roff = InRoff(option.name);
    const bool entry = man.find(".TP\n.B " + roff) != std::string::npos ||
                       man.find(".TP\n.BI " + roff + " ") != std::string::npos ||
                       man.find(".TP\n.BR " + roff + " ") != std::string::npos;
    EXPECT_TRUE(entry) << option.name << " has no entry of its own in the man page";
    // The completion's list of options is one word a line, the last closing the quote.
    const std::string name(option.name);
    EXPECT_TRUE(completion.find(name + "\\n") != std::string::npos ||
                completion.find(name + "' --") != std::string::npos)
        << option.name << " is not completed";
  }
}

}  // namespace
