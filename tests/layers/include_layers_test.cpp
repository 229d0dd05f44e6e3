// The floors of the source tree: every include goes down (or stays on its floor), and two catalog kinds
// use each other one way only. The order is the one list below; an include that runs up fails here.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tremoline_test_paths.h"

namespace {

namespace fs = std::filesystem;

// Lowest first; folders on one line share a floor. Every other folder of src/kit is a catalog kind.
const std::vector<std::vector<std::string>> kFloors = {
    {"platform"},
    {"core"},
    {"kit/support"},
    {"kit/metadata", "kit/mlmodels"},
    {"kit/model"},
    {"kit/adjustments"},
    {"kit/sidecars"},
    {"kit/reader"},
    {"kit/conversion"},
    {"kit/<kind>"},
    {"app"},
    {"cli", "ui"},
};

// Includes allowed to run up for a while, each to be moved to the floor that needs it; a new one is
// a failure, and one that is gone must leave this list too. None is left: keep it so.
const std::set<std::pair<std::string, std::string>> kStillUp = {};

// Kinds allowed to include each other for a while. None is left: keep it so.
const std::set<std::pair<std::string, std::string>> kBothWays = {};

struct Place {
  std::size_t floor;
  // "kit/lightroom", "core" ...
  std::string folder;
  bool kind;
};

std::optional<Place> placeOf(const std::string& path) {
  const auto slash = path.find('/');
  if (slash == std::string::npos) return std::nullopt;
  std::string folder = path.substr(0, slash);
  if (folder == "kit") {
    const auto next = path.find('/', slash + 1);
    if (next == std::string::npos) return std::nullopt;
    folder = path.substr(0, next);
  }
  for (std::size_t floor = 0; floor < kFloors.size(); ++floor) {
    const auto& names = kFloors[floor];
    if (std::find(names.begin(), names.end(), folder) != names.end()) return Place{floor, folder, false};
  }
  if (folder.rfind("kit/", 0) != 0) return std::nullopt;
  for (std::size_t floor = 0; floor < kFloors.size(); ++floor) {
    if (kFloors[floor].front() == "kit/<kind>") return Place{floor, folder, true};
  }
  return std::nullopt;
}

TEST(IncludeLayers, EveryIncludeGoesDownAndKindsUseEachOtherOneWay) {
  const fs::path src = fs::path(TREMOLINE_SOURCE_DIR) / "src";
  ASSERT_TRUE(fs::is_directory(src));
  const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<std::string> upward;
  std::set<std::pair<std::string, std::string>> stillUp;
  std::map<std::pair<std::string, std::string>, std::string> kindUses;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const auto extension = entry.path().extension();
    if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
    const auto path = fs::relative(entry.path(), src).generic_string();
    const auto from = placeOf(path);
    if (!from) continue;
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      std::smatch match;
      if (!std::regex_search(line, match, include)) continue;
      const std::string target = match[1];
      if (!fs::exists(src / target)) continue;
      const auto to = placeOf(target);
      if (!to) continue;
      if (to->floor > from->floor) {
        if (kStillUp.count({path, target}) != 0) {
          stillUp.insert({path, target});
        } else {
          upward.push_back(path + " includes " + target);
        }
      }
      if (from->kind && to->kind && from->folder != to->folder) kindUses[{from->folder, to->folder}] = path;
    }
  }
  for (const auto& line : upward) ADD_FAILURE() << line << " (from a higher floor)";
  for (const auto& [pair, path] : kindUses) {
    const auto back = kindUses.find({pair.second, pair.first});
    if (back == kindUses.end() || pair.first > pair.second || kBothWays.count(pair) != 0) continue;
    ADD_FAILURE() << pair.first << " and " << pair.second << " include each other (" << path << ", " << back->second
                  << ")";
  }
  for (const auto& known : kStillUp) {
    EXPECT_TRUE(stillUp.count(known) != 0)
        << known.first << " no longer includes " << known.second << ": take it off the list";
  }
  for (const auto& pair : kBothWays) {
    EXPECT_TRUE(kindUses.count(pair) != 0 && kindUses.count({pair.second, pair.first}) != 0)
        << pair.first << " and " << pair.second << " no longer include each other: take them off the list";
  }
}

}  // namespace

// A file past this many lines holds more than one concern: split it along them.
TEST(SourceFiles, NoneIsLongerThanOneThousandFiveHundredLines) {
  constexpr std::size_t kLongest = 1500;
  const fs::path src = fs::path(TREMOLINE_SOURCE_DIR) / "src";
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const auto extension = entry.path().extension();
    if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
    std::ifstream in(entry.path());
    const auto lines = static_cast<std::size_t>(
        std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
    EXPECT_LE(lines, kLongest) << fs::relative(entry.path(), src).string();
  }
}
