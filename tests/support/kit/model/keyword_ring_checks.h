#pragma once

// What a reader of a damaged catalog whose keywords hold each other must give: every keyword has a
// way to the top that writers can follow, and the one keyword moved there is named once (its name
// handed back in `movedName`).

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "kit/reader/keyword_capabilities.h"
#include "kit/reader/reading_losses.h"

namespace tremoline::testing {

template <class Reader>
void expectRingCutOnceAndNamed(Reader& reader, const std::string& catalogName,
                               const std::set<std::string>& ringNames, std::string* movedName = nullptr) {
  const auto manager = reader.keywordManager();
  ASSERT_TRUE(manager);
  for (const auto& keyword : manager->allKeywords()) {
    std::set<std::int64_t> seen{keyword.id};
    for (auto up = manager->parent(keyword); up; up = manager->parent(up))
      ASSERT_TRUE(seen.insert(up->id).second) << keyword.name.value_or("") << " has no way to the top";
  }
  std::vector<std::string> moved;
  for (const auto& loss : reader.readingLosses())
    if (loss.object == kit::CatalogObjectProxy::Case::keyword) {
      EXPECT_EQ(loss.kind, kit::HasReadingLosses::Loss::Kind::valueLost) << loss.message;
      EXPECT_NE(loss.message.find("'" + catalogName + "'"), std::string::npos) << loss.message;
      EXPECT_NE(loss.message.find("hold each other"), std::string::npos) << loss.message;
      moved.push_back(loss.objectId);
    }
  ASSERT_EQ(moved.size(), 1u) << "a ring is cut once";
  EXPECT_TRUE(ringNames.count(moved.front())) << moved.front();
  if (movedName) *movedName = moved.front();
}

}  // namespace tremoline::testing
