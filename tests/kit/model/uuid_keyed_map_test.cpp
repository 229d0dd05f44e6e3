#include "kit/model/uuid_keyed_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "support/kit/model/uuid_key_texts.h"

namespace tremoline::kit {
namespace {

const auto& kTexts = testing::kUuidKeyTexts;

// The nth of a run of uuid texts, in upper or lower case; `spread` scatters their first groups.
std::string numberedUuid(unsigned n, bool upper = true, bool spread = true) {
  char text[37];
  std::snprintf(text, sizeof text, upper ? "%08X-0000-4000-8000-%012X" : "%08x-0000-4000-8000-%012x",
                spread ? n * 2654435761u : n, n);
  return std::string(text);
}

// A table row of the order tests: how many keys, and whether they come sorted or shuffled.
struct KeyRun {
  const char* name;
  unsigned count;
  bool shuffled;
};

// The map holds exactly the string map's entries, in its order.
void expectEntriesOf(const UuidKeyedMap<int>& map, const std::map<std::string, int>& expected) {
  ASSERT_EQ(map.size(), expected.size());
  auto want = expected.begin();
  for (const auto& [key, value] : map) {
    ASSERT_NE(want, expected.end());
    ASSERT_EQ(key, want->first);
    ASSERT_EQ(value, want->second);
    ++want;
  }
  EXPECT_EQ(want, expected.end());
}

std::vector<std::string> keysOf(const KeyRun& run, std::mt19937& random, bool upper) {
  std::vector<std::string> keys;
  for (unsigned n = 0; n < run.count; ++n) keys.push_back(numberedUuid(n, upper));
  if (run.shuffled) {
    std::shuffle(keys.begin(), keys.end(), random);
  } else {
    std::sort(keys.begin(), keys.end());
  }
  return keys;
}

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

// Thousands of keys in and out of order, erased and set again, read back against a string map:
// keys arriving below the last are held apart and merged, an erased entry stays as a gap.
TEST(UuidKeyedMapTest, AnswersAsAStringMapWhateverTheOrderOfAssigningAndErasing) {
  for (const KeyRun& step : {KeyRun{"in order", 3000, false}, KeyRun{"shuffled", 3000, true}, KeyRun{"few", 40, true}}) {
    SCOPED_TRACE(step.name);
    std::mt19937 random(7);
    std::vector<std::string> keys = keysOf(step, random, true);
    // Texts that are no uuid mix in as texts.
    for (unsigned n = 0; n < 20; ++n) keys.push_back("M" + std::to_string(n * 37 % 20));
    std::map<std::string, int> expected;
    UuidKeyedMap<int> map;
    map.reserve(keys.size());
    const auto check = [&] { expectEntriesOf(map, expected); };
    for (std::size_t i = 0; i < keys.size(); ++i) {
      map.assign(keys[i], static_cast<int>(i));
      expected[keys[i]] = static_cast<int>(i);
      // Every third key erased a little later, every ninth of those set again.
      if (i >= 10 && i % 3 == 0) {
        EXPECT_EQ(map.erase(keys[i - 10]), expected.erase(keys[i - 10]));
        if (i % 9 == 0) {
          map.assign(keys[i - 10], -1);
          expected[keys[i - 10]] = -1;
        }
      }
    }
    check();
    // A walk from a found entry goes on in order over both places.
    for (std::size_t i = 0; i < keys.size(); i += 97) {
      SCOPED_TRACE(keys[i]);
      auto found = map.find(keys[i]);
      const auto want = expected.find(keys[i]);
      ASSERT_EQ(found == map.end(), want == expected.end());
      if (found == map.end()) continue;
      auto next = want;
      for (int hops = 0; hops < 5 && found != map.end(); ++hops, ++found, ++next) {
        ASSERT_NE(next, expected.end());
        EXPECT_EQ(found.key(), next->first);
        EXPECT_EQ(found.value(), next->second);
      }
    }
    // Erasing keeps the other entries where iterators point, and what is left reads the same.
    const auto kept = map.find(expected.rbegin()->first);
    for (std::size_t i = 0; i < keys.size(); i += 2) {
      EXPECT_EQ(map.erase(keys[i]) == 1, expected.erase(keys[i]) == 1);
      EXPECT_FALSE(map.contains(keys[i]));
    }
    if (expected.count(kept.key())) {
      EXPECT_EQ(kept.value(), expected.at(kept.key()));
    }
    check();
    std::vector<int> values;
    for (const int value : map.values()) values.push_back(value);
    std::vector<int> wanted;
    for (const auto& entry : expected) wanted.push_back(entry.second);
    EXPECT_EQ(values, wanted);
  }
}

// A map most of whose entries were erased gives their places back only once they are at least
// as many as the live ones (and thousands): then it still reads as the string map, the entries
// held apart for a merge included, and erased keys can be set again.
TEST(UuidKeyedMapTest, HolesGoOnceTheyOutnumberTheLiveEntriesAndNothingElseChanges) {
  const auto uuid = [](unsigned n) { return numberedUuid(n, true, false); };
  const unsigned count = 3 * static_cast<unsigned>(UuidKeyedMap<int>::kHolesAtLeast);
  UuidKeyedMap<int> map;
  std::map<std::string, int> expected;
  const auto set = [&](const std::string& key, int value) {
    map.assign(key, value);
    expected[key] = value;
  };
  // Every even key in order into the array, then a few odd ones below its last, held apart.
  for (unsigned n = 0; n < count; n += 2) set(uuid(n), static_cast<int>(n));
  for (unsigned n = 1; n < 40; n += 2) set(uuid(n), -static_cast<int>(n));
  set("M1", 1);
  const auto check = [&] {
    expectEntriesOf(map, expected);
    for (unsigned n = 0; n < count; ++n) ASSERT_EQ(map.contains(uuid(n)), expected.count(uuid(n)) == 1) << n;
  };
  const auto erase = [&](unsigned from, unsigned to) {
    for (unsigned n = from; n < to; ++n) EXPECT_EQ(map.erase(uuid(n)), expected.erase(uuid(n))) << n;
  };
  // A third of the array erased: fewer holes than live entries.
  erase(0, count / 3);
  EXPECT_FALSE(map.letHolesGo());
  EXPECT_GT(map.holes(), 0U);
  check();
  // Past half of it: the holes go, and the map reads as before.
  erase(count / 3, 2 * count / 3);
  const auto holes = map.holes();
  EXPECT_TRUE(map.letHolesGo());
  EXPECT_EQ(map.holes(), 0U);
  EXPECT_GE(holes, UuidKeyedMap<int>::kHolesAtLeast);
  check();
  // A key erased before is set again, below and above the last.
  set(uuid(2), 2);
  set(uuid(count + 1), 7);
  check();
  std::vector<int> values(map.values().begin(), map.values().end());
  std::vector<int> wanted;
  for (const auto& entry : expected) wanted.push_back(entry.second);
  EXPECT_EQ(values, wanted);
  // Few holes in a small map stay, however many of its entries they are.
  UuidKeyedMap<int> small;
  for (unsigned n = 0; n < 100; ++n) small.assign(uuid(n), 1);
  for (unsigned n = 0; n < 90; ++n) small.erase(uuid(n));
  EXPECT_FALSE(small.letHolesGo());
  EXPECT_EQ(small.size(), 10U);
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

// Members come in any order, many twice, and are asked for while being added: the set must answer
// as a set of their texts does before and after each merge of its tree into its array.
TEST(UuidKeySetTest, AnswersAsAStringSetWhateverTheOrderOfAdding) {
  const auto uuid = [](unsigned n) { return numberedUuid(n, false); };
  for (const KeyRun& step : {KeyRun{"in order", 3000, false}, KeyRun{"shuffled", 5000, true}, KeyRun{"few", 40, true}}) {
    SCOPED_TRACE(step.name);
    std::mt19937 random(11);
    std::vector<std::string> keys = keysOf(step, random, false);
    keys.insert(keys.end(), kTexts.begin(), kTexts.end());
    std::set<std::string> expected;
    UuidKeySet set;
    const auto check = [&] {
      ASSERT_EQ(set.size(), expected.size());
      std::vector<std::string> texts;
      set.forEach([&texts](const auto& key) { texts.push_back(key.text()); });
      ASSERT_EQ(texts, std::vector<std::string>(expected.begin(), expected.end()));
    };
    for (std::size_t i = 0; i < keys.size(); ++i) {
      set.insert(keys[i]);
      expected.insert(keys[i]);
      // An earlier member given again is no second member, wherever it sits now.
      if (i % 5 == 0) {
        set.insert(keys[i / 2]);
        // The other case of a member is another text, so no member until added.
        auto upper = keys[i / 3];
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
        EXPECT_EQ(set.contains(upper), expected.count(upper) == 1) << upper;
      }
      if (i % 250 == 0) check();
    }
    check();
    for (const auto& key : keys) EXPECT_TRUE(set.contains(key)) << key;
    EXPECT_FALSE(set.contains(uuid(step.count + 1)));
    EXPECT_FALSE(set.contains("m1"));
  }
}

}  // namespace
}  // namespace tremoline::kit
