#include "kit/model/uuid_keyed_map.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "support/kit/model/uuid_key_texts.h"

namespace tremoline::kit {
namespace {

const auto& kTexts = testing::kUuidKeyTexts;

TEST(UuidKeyedMapTest, KeepsEveryTextAndTheOrderOfAStringMap) {
  std::map<std::string, std::shared_ptr<int>> expected;
  UuidKeyedMap<std::shared_ptr<int>> map;
  int n = 0;
  for (const auto& text : kTexts) {
    auto value = std::make_shared<int>(n++);
    expected[text] = value;
    map.assign(text, value);
  }
  ASSERT_EQ(map.size(), expected.size());
  auto want = expected.begin();
  for (const auto& [uuid, value] : map) {
    ASSERT_NE(want, expected.end());
    EXPECT_EQ(uuid, want->first);
    EXPECT_EQ(value, want->second);
    ++want;
  }
  for (const auto& text : kTexts) {
    SCOPED_TRACE(text);
    const auto found = map.find(text);
    ASSERT_NE(found, map.end());
    EXPECT_EQ(found->first, text);
    EXPECT_EQ(found->second, expected.at(text));
    EXPECT_EQ(map.count(text), 1u);
  }
  EXPECT_TRUE(UuidKey(kTexts[0]).isCompact());
  EXPECT_TRUE(UuidKey(kTexts[1]).isCompact());
  EXPECT_FALSE(UuidKey(kTexts[6]).isCompact());
  // A key of one case is not found by the other's text.
  map.erase(kTexts[1]);
  EXPECT_EQ(map.find(kTexts[1]), map.end());
  EXPECT_NE(map.find(kTexts[0]), map.end());
}

TEST(UuidKeyedMapTest, ValuesAndKeysWithoutAnEntryComeInTheOrderOfTheEntries) {
  UuidKeyedMap<int> map;
  int n = 0;
  for (const auto& text : kTexts) map.assign(text, n++);
  std::vector<std::string> keys, entryKeys;
  std::vector<int> values, entryValues;
  for (const auto& [uuid, value] : map) {
    entryKeys.push_back(uuid);
    entryValues.push_back(value);
  }
  for (auto at = map.begin(); at != map.end(); ++at) keys.push_back(at.key());
  for (const int value : map.values()) values.push_back(value);
  EXPECT_EQ(keys, entryKeys);
  EXPECT_EQ(values, entryValues);
  for (const auto& text : kTexts) {
    SCOPED_TRACE(text);
    const auto found = map.find(text);
    ASSERT_NE(found, map.end());
    EXPECT_EQ(found.key(), text);
    EXPECT_EQ(found.value(), found->second);
  }
}

TEST(UuidKeyedMapTest, AssignReplacesAndEraseRemovesOnlyItsKey) {
  UuidKeyedMap<std::shared_ptr<int>> map;
  const std::string uuid = kTexts[0];
  map.assign(uuid, std::make_shared<int>(1));
  map.assign(uuid, std::make_shared<int>(2));
  map.assign("M1", std::make_shared<int>(3));
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(*map.find(uuid)->second, 2);
  EXPECT_EQ(map.erase("missing"), 0u);
  EXPECT_EQ(map.erase(uuid), 1u);
  EXPECT_EQ(map.find(uuid), map.end());
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map.begin()->first, "M1");
  map.clear();
  EXPECT_TRUE(map.empty());
}

TEST(UuidKeyedMapTest, KeysCopyAndMoveWithTheirText) {
  for (const auto& text : kTexts) {
    SCOPED_TRACE(text);
    const UuidKey key(text);
    UuidKey copy(key);
    EXPECT_EQ(copy.text(), text);
    UuidKey moved(std::move(copy));
    EXPECT_EQ(moved.text(), text);
    UuidKey assigned(std::string_view("M1"));
    assigned = moved;
    EXPECT_EQ(assigned.text(), text);
    EXPECT_EQ(compare(assigned, key), 0);
  }
}

TEST(UuidKeyedMapTest, HashedKeysAreEqualExactlyWhenTheirTextsAre) {
  std::unordered_map<UuidKey, std::size_t, UuidKeyHash> hashed;
  for (std::size_t i = 0; i < kTexts.size(); ++i) hashed.insert_or_assign(UuidKey(kTexts[i]), i);
  ASSERT_EQ(hashed.size(), kTexts.size());
  for (std::size_t i = 0; i < kTexts.size(); ++i) {
    SCOPED_TRACE(kTexts[i]);
    const UuidKey key(kTexts[i]);
    const auto found = hashed.find(key);
    ASSERT_NE(found, hashed.end());
    EXPECT_EQ(found->second, i);
    EXPECT_EQ(UuidKeyHash{}(key), UuidKeyHash{}(UuidKey(key)));
    for (std::size_t j = 0; j < kTexts.size(); ++j) EXPECT_EQ(key == UuidKey(kTexts[j]), i == j) << kTexts[j];
  }
  // Assigning again replaces the value under the one key.
  hashed.insert_or_assign(UuidKey(kTexts[0]), 99u);
  EXPECT_EQ(hashed.size(), kTexts.size());
  EXPECT_EQ(hashed.at(UuidKey(kTexts[0])), 99u);
}

}  // namespace
}  // namespace tremoline::kit
