#include "kit/model/keyword_links.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/kit/model/uuid_key_texts.h"

namespace tremoline::kit {
namespace {

const auto& kTexts = testing::kUuidKeyTexts;

using Ids = std::vector<std::int64_t>;

void expectSame(const KeywordLinks& links, const std::map<std::string, Ids>& expected, const std::string& when) {
  EXPECT_EQ(links.size(), expected.size()) << when;
  for (const auto& text : kTexts) {
    const auto found = expected.find(text);
    const auto ids = links.find(text);
    if (found == expected.end()) {
      EXPECT_EQ(ids, std::nullopt) << when << ": " << text;
    } else {
      ASSERT_TRUE(ids) << when << ": " << text;
      EXPECT_EQ(*ids, found->second) << when << ": " << text;
    }
  }
}

// Assigned, looked in, erased and assigned again in a random order, with ids of one word, of two
// (beyond 32 bits, negative) and none: the links answer as a map of texts to lists does, at every step.
TEST(KeywordLinksTest, AnswersAsAMapOfTextsToListsThroughAnyOrderOfChanges) {
  const std::vector<Ids> lists{
      {},
      {1},
      {7, 3, 7},
      {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min(), -1},
      {std::int64_t{1} << 40, 5, -(std::int64_t{1} << 35)},
      {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()},
  };
  std::mt19937 random(20261230);
  for (int round = 0; round < 20; ++round) {
    KeywordLinks links;
    std::map<std::string, Ids> expected;
    for (int step = 0; step < 200; ++step) {
      const auto& text = kTexts[random() % kTexts.size()];
      const auto what = random() % 4;
      if (what < 2) {
        const auto& ids = lists[random() % lists.size()];
        links.assign(text, ids);
        expected[text] = ids;
      } else if (what == 2) {
        EXPECT_EQ(links.erase(text), expected.erase(text)) << text;
      } else {
        expectSame(links, expected, "round " + std::to_string(round) + " step " + std::to_string(step));
      }
    }
    expectSame(links, expected, "round " + std::to_string(round));
  }
}

// Many uuids, a list longer than a block of words among them; erased down to a few, then let go:
// the places go, and what is left reads as before, also once more is added.
TEST(KeywordLinksTest, LettingHolesGoKeepsTheLiveListsAndAddsAfter) {
  const auto uuidOf = [](std::size_t i) {
    char text[37];
    std::snprintf(text, sizeof text, "%08zX-0000-4000-8000-000000000000", i * 2654435761u % 0xffffffffu);
    return std::string(text);
  };
  Ids longList(40000);
  for (std::size_t i = 0; i < longList.size(); ++i) longList[i] = static_cast<std::int64_t>(i) - 20000;
  KeywordLinks links;
  std::map<std::string, Ids> expected;
  constexpr std::size_t kCount = 3 * KeywordLinks::kHolesAtLeast;
  for (std::size_t i = 0; i < kCount; ++i) {
    const Ids ids = i == 17 ? longList : Ids{static_cast<std::int64_t>(i), static_cast<std::int64_t>(i) << 33};
    links.assign(uuidOf(i), ids);
    expected[uuidOf(i)] = ids;
  }
  EXPECT_FALSE(links.letHolesGo());
  for (std::size_t i = 0; i < kCount; ++i)
    if (i % 10 != 7) {
      ASSERT_EQ(links.erase(uuidOf(i)), 1u);
      expected.erase(uuidOf(i));
    }
  EXPECT_EQ(links.holes(), kCount - expected.size());
  EXPECT_TRUE(links.letHolesGo());
  EXPECT_EQ(links.holes(), 0u);
  links.assign(uuidOf(kCount), {42});
  expected[uuidOf(kCount)] = {42};
  EXPECT_EQ(links.size(), expected.size());
  for (std::size_t i = 0; i <= kCount; ++i) {
    const auto found = expected.find(uuidOf(i));
    const auto ids = links.find(uuidOf(i));
    if (found == expected.end()) {
      EXPECT_EQ(ids, std::nullopt) << i;
    } else {
      ASSERT_TRUE(ids) << i;
      EXPECT_EQ(*ids, found->second) << i;
    }
  }
}

}  // namespace
}  // namespace tremoline::kit
