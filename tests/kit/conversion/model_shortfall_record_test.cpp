#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/conversion/model_shortfall_record.h"

namespace tremoline::kit {
namespace {

using Members = std::set<std::string>;

// Items recorded out of order, twice, by both entry points, and with shared sets.
void recordSome(ModelShortfallRecord& record) {
  record.record(std::string("C"), Members{"wb.temp"});
  record.record("A", Members{"exp", "wb.temp"});
  record.record(std::string("B"), Members{"exp", "wb.temp"});
  record.record(std::string("A"), Members{"bw.red"});
  record.record("C", Members{"wb.temp"});
  record.record(std::string("D"), Members{});
}

TEST(ModelShortfallRecord, EachItemOnceInOrderWithTheUnionOfWhatItMissed) {
  ModelShortfallRecord record;
  recordSome(record);
  const std::map<std::string, Members> expected{
      {"A", {"bw.red", "exp", "wb.temp"}}, {"B", {"exp", "wb.temp"}}, {"C", {"wb.temp"}}};
  EXPECT_EQ(record.byItem(), expected);
  std::vector<std::pair<std::string, Members>> visited;
  record.forEachItem([&](const std::string& item, const Members& members) { visited.emplace_back(item, members); });
  EXPECT_EQ(visited, (std::vector<std::pair<std::string, Members>>(expected.begin(), expected.end())));
  // Asking again gives the same: merging leaves the record as it was.
  EXPECT_EQ(record.byItem(), expected);
}

// Uuids in both cases (kept as bytes) among other texts must still come in the order of their texts,
// and an item recorded several times keeps the name recorded last, whatever lies between.
TEST(ModelShortfallRecord, NamedItemsInTextOrderEachWithItsLatestName) {
  const std::string upper = "6F1A2B3C-0000-4000-8000-00000000000A";
  const std::string lower = "6f1a2b3c-0000-4000-8000-00000000000b";
  const std::string upperLow = "0A000000-0000-4000-8000-000000000001";
  ModelShortfallRecord record;
  record.record(lower, Members{"exp"}, "second of lower");
  record.record(upper, Members{"wb.temp"}, "first of upper");
  record.record(std::string("plain"), Members{"exp"});
  record.record(upperLow, Members{"exp"}, "only");
  record.record(lower, Members{"bw.red"}, "latest of lower");
  record.record(upper, Members{"wb.temp"});
  record.record(std::string(lower), Members{"exp"});
  record.record("unnamed", Members{"exp"}, "");
  record.record("empty", Members{}, "never listed");

  struct Visited {
    std::string item;
    Members members;
    std::optional<std::string> name;
    bool operator==(const Visited&) const = default;
  };
  std::vector<Visited> visited;
  record.forEachNamedItem([&](const std::string& item, const Members& members, std::optional<std::string_view> name) {
    visited.push_back({item, members, name ? std::optional<std::string>(*name) : std::nullopt});
  });
  const std::vector<Visited> expected{
      {upperLow, {"exp"}, "only"},
      {upper, {"wb.temp"}, "first of upper"},
      {lower, {"bw.red", "exp"}, "latest of lower"},
      {"plain", {"exp"}, std::nullopt},
      {"unnamed", {"exp"}, ""},
  };
  EXPECT_EQ(visited, expected);
  // Recording after a visit sorts again: a new item and a later name both count.
  record.record(upper, Members{"exp"}, "renamed");
  record.record("aardvark", Members{"exp"}, "new");
  std::vector<std::pair<std::string, std::optional<std::string>>> names;
  record.forEachNamedItem([&](const std::string& item, const Members&, std::optional<std::string_view> name) {
    names.emplace_back(item, name ? std::optional<std::string>(*name) : std::nullopt);
  });
  const std::vector<std::pair<std::string, std::optional<std::string>>> expectedNames{
      {upperLow, "only"},  {upper, "renamed"},      {lower, "latest of lower"},
      {"aardvark", "new"}, {"plain", std::nullopt}, {"unnamed", ""}};
  EXPECT_EQ(names, expectedNames);
  EXPECT_EQ(record.byItem().at(upper), (Members{"exp", "wb.temp"}));
  // Let go, the record holds nothing of before, and what comes after stands alone.
  record.clear();
  EXPECT_TRUE(record.byItem().empty());
  record.record(lower, Members{"wb.temp"}, "after");
  names.clear();
  record.forEachNamedItem([&](const std::string& item, const Members&, std::optional<std::string_view> name) {
    names.emplace_back(item, name ? std::optional<std::string>(*name) : std::nullopt);
  });
  EXPECT_EQ(names, (std::vector<std::pair<std::string, std::optional<std::string>>>{{lower, "after"}}));
  EXPECT_EQ(record.byItem(), (std::map<std::string, Members>{{lower, {"wb.temp"}}}));
}

}  // namespace
}  // namespace tremoline::kit
