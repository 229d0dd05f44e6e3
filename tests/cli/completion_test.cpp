// The bash completion script as bash runs it: the script the program prints is sourced, the words of
// a command line are set as bash sets them, and what the completion function offers is read back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/temporary_folder.h"
#include "tremoline_test_paths.h"

namespace {

namespace fs = std::filesystem;

// Makes a word safe to paste into a shell line. A single quote inside it closes the string, adds
// an escaped quote and reopens it, so it's becomes 'it'\''s'.
std::string quoted(const std::string& word) {
  std::string text = "'";
  for (const char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

// What completion offers for the last word of `words` (the program's name first), one offer a line.
std::vector<std::string> offered(const fs::path& folder, const std::vector<std::string>& words) {
  const auto script = folder / "completion.bash";
  // The script is generated by the first call for a folder and reused by later calls with the same
  // one.
  if (!fs::exists(script)) {
    const auto command = std::string(TREMOLINE_CLI_BINARY) + " completion bash > " + quoted(script.string());
    if (std::system(command.c_str()) != 0) return {"<no script>"};
  }
  std::string array;
  for (const auto& word : words) array += quoted(word) + " ";
  const auto test = folder / "complete.sh";
  // The unnamed stream closes at the end of this statement, so the file is complete before bash
  // reads it. COMP_CWORD is the zero-based index of the last word: three words give 2. `words`
  // must not be empty, or the subtraction would wrap around.
  std::ofstream(test) << "source " << quoted(script.string()) << "\n"
                      << "cd " << quoted(folder.string()) << "\n"
                      << "COMP_WORDS=(" << array << ")\nCOMP_CWORD=" << words.size() - 1 << "\n"
                      << "_tremoline 2>/dev/null\nprintf '%s\\n' \"${COMPREPLY[@]}\"\n";
  const auto command =
      "bash --norc --noprofile " + quoted(test.string()) + " > " + quoted((folder / "offered").string());
  // The status is that of the script's last command, the printf, so a non-zero return from the
  // completion function does not count as a failure here.
  if (std::system(command.c_str()) != 0) return {"<bash failed>"};
  std::ifstream in(folder / "offered");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    // With no offers, printf still prints one blank line; dropping it gives an empty list.
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

bool has(const std::vector<std::string>& list, const std::string& word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

TEST(CliCompletion, BashOffersWhatEachPlaceTakes) {
  if (std::system("command -v bash > /dev/null") != 0) GTEST_SKIP() << "bash is not installed";
  tremoline::tests::TemporaryFolder folder;
  // The space in the name shows whether an offer stays one word or is split in two.
  fs::create_directories(folder.path() / "My Photos");
  std::ofstream(folder.path() / "My Photos" / "Wedding.lrcat");
  struct Case {
    const char* what;
    std::vector<std::string> words;
    std::vector<std::string> expected;
    std::vector<std::string> absent = {};
  };
  // A final "" is a cursor after a space, where a new word starts; a final "he" is a word half
  // typed.
  const Case cases[] = {
      {"commands after help", {"tremoline", "help", ""}, {"convert", "info", "dump"}, {"My Photos"}},
      {"a folder with a space is one word", {"tremoline", "info", "My"}, {"My Photos"}},
      {"inside it", {"tremoline", "info", "My Photos/"}, {"My Photos/Wedding.lrcat"}},
      {"question ids after --answer", {"tremoline", "convert", "x", "--answer", ""}, {"volumes-offline="}},
      {"the command after a global option's value", {"tremoline", "--log-file", "run.log", "he"}, {"help"}},
      {"options of the command after a global option", {"tremoline", "-v", "dump", "x", "--mas"}, {"--masters"}},
      {"destinations", {"tremoline", "convert", "x", "--to", ""}, {"folders", "lightroom", "captureone"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto list = offered(folder.path(), c.words);
    std::string shown;
    // Brackets show where each offer begins and ends, and a marker such as <bash failed> appears
    // here too.
    for (const auto& word : list) shown += "[" + word + "] ";
    for (const auto& word : c.expected) EXPECT_TRUE(has(list, word)) << word << " in " << shown;
    for (const auto& word : c.absent) EXPECT_FALSE(has(list, word)) << word << " in " << shown;
    // Nothing is offered twice.
    EXPECT_EQ(std::set<std::string>(list.begin(), list.end()).size(), list.size()) << shown;
  }
}

}  // namespace
