// docs/ARCHITECTURE.md names the files a new engineer opens first: each must exist, so that a move
// or a rename of one shows up here rather than in a newcomer's first hour.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tremoline_test_paths.h"

namespace {

namespace fs = std::filesystem;

// "src/a/b.{h,cpp}" stands for "src/a/b.h" and "src/a/b.cpp".
std::vector<std::string> expanded(const std::string& path) {
  const auto open = path.find('{');
  const auto close = path.find('}');
  if (open == std::string::npos || close == std::string::npos || close < open) return {path};
  std::vector<std::string> paths;
  std::stringstream alternatives(path.substr(open + 1, close - open - 1));
  for (std::string alternative; std::getline(alternatives, alternative, ',');)
    paths.push_back(path.substr(0, open) + alternative + path.substr(close + 1));
  return paths;
}

TEST(ArchitectureDoc, EveryFileAndFolderItNamesExists) {
  const fs::path root(TREMOLINE_SOURCE_DIR);
  std::ifstream in(root / "docs/ARCHITECTURE.md");
  ASSERT_TRUE(in) << "docs/ARCHITECTURE.md is missing";
  std::stringstream text;
  text << in.rdbuf();
  const std::string document = text.str();
  // Paths in backticks; those with a placeholder ("src/kit/<kind>/") name no one file.
  const std::regex quoted(R"(`((?:src|tests|docs)/[^`<> ]*)`)");
  int named = 0;
  for (std::sregex_iterator it(document.begin(), document.end(), quoted), end; it != end; ++it) {
    for (const auto& path : expanded((*it)[1].str())) {
      ++named;
      EXPECT_TRUE(fs::exists(root / path)) << path << " is named in docs/ARCHITECTURE.md but does not exist";
    }
  }
  EXPECT_GT(named, 10) << "the page names the files of the floors and of a new kind";
}

}  // namespace
