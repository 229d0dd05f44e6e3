#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kit/mlmodels/model_library.h"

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

}  // namespace
}  // namespace tremoline::kit
