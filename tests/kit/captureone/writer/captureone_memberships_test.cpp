#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>

#include "kit/captureone/creator/captureone_task_context.h"
#include "kit/conversion/photo_registry.h"

namespace tremoline::kit {
namespace {

constexpr const char* kUpper = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";
constexpr const char* kLower = "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9";

TEST(CaptureOneMemberships, APairIsFoundByItsExactCollectionAndMemberKey) {
  CaptureOneMemberships table;
  constexpr std::int64_t kBeyondAWord = (std::int64_t{1} << 32) + 5;
  table.add("Session|1", 5);
  table.add("Session|1", 6);
  table.add("Session|1", kBeyondAWord);
  table.add("Session|2", 6);
  table.add("Session|1", 5);  // already there: still one row
  struct Case {
    const char* collection;
    std::int64_t member;
    bool there;
  };
  const Case cases[] = {
      {"Session|1", 5, true},
      {"Session|1", 6, true},
      {"Session|2", 6, true},
      // A key past 32 bits is another member than the one its low bits name.
      {"Session|1", kBeyondAWord, true},
      {"Session|2", kBeyondAWord, false},
      {"Session|2", 5, false},
      {"Session|", 5, false},
      {"Session|3", 5, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(table.contains(c.collection, c.member), c.there) << c.collection << " / " << c.member;
  EXPECT_EQ(table.size(), 4u);
}

TEST(CaptureOneMemberships, ARowTakenBackIsNoLongerThereAndCanBeMadeAgain) {
  CaptureOneMemberships table;
  constexpr std::int64_t kBeyondAWord = (std::int64_t{1} << 32) + 5;
  table.add("Album", 5);
  table.add("Album", kBeyondAWord);
  table.remove("Album", 5);
  table.remove("Album", kBeyondAWord);
  table.remove("Elsewhere", 5);  // never there: nothing happens
  EXPECT_FALSE(table.contains("Album", 5));
  EXPECT_FALSE(table.contains("Album", kBeyondAWord));
  EXPECT_EQ(table.size(), 0u);
  table.add("Album", 5);
  EXPECT_TRUE(table.contains("Album", 5));
}

// A member sits in its folder, its session and any number of albums; each pair is found until it
// is taken back, whichever of the member's collections came first, and a place freed by one is
// taken by the next without losing the others.
TEST(CaptureOneMemberships, AMemberInManyCollectionsKeepsEachUntilItIsTakenBack) {
  CaptureOneMemberships table;
  const std::string collections[] = {"Folder", "Session", "Album|1", "Album|2", "Album|3"};
  for (const std::int64_t member : {std::int64_t{0}, std::int64_t{3}, std::int64_t{-2}, std::int64_t{1} << 30}) {
    for (const auto& collection : collections) table.add(collection, member);
    table.add("Session", member);  // again: still one row
    EXPECT_EQ(table.size(), 5u) << member;
    table.remove("Folder", member);
    table.remove("Album|2", member);
    table.add("Album|4", member);
    table.add("Folder", member);
    struct Case {
      const char* collection;
      bool there;
    };
    const Case cases[] = {{"Folder", true},   {"Session", true}, {"Album|1", true},
                          {"Album|2", false}, {"Album|3", true}, {"Album|4", true}};
    for (const auto& c : cases)
      EXPECT_EQ(table.contains(c.collection, member), c.there) << c.collection << " / " << member;
    EXPECT_FALSE(table.contains("Folder", member + 1)) << member;
    for (const auto& c : cases) table.remove(c.collection, member);
    EXPECT_EQ(table.size(), 0u) << member;
    for (const auto& c : cases) EXPECT_FALSE(table.contains(c.collection, member)) << c.collection << " / " << member;
  }
}

// Thousands of rows made and taken back in a mixed order, as un-arrived copies and failed tasks take
// theirs: every pair must still be found, and a taken-back one not at all, however the rows crowd
// each other in the table.
TEST(CaptureOneMemberships, ManyRowsMadeAndTakenBackAgreeWithAPlainSet) {
  CaptureOneMemberships table;
  std::set<std::pair<std::string, std::int64_t>> expected;
  const std::string collections[] = {"Folder|a", "Folder|b", "All"};
  std::mt19937 random(7);
  for (int round = 0; round < 3; ++round) {
    for (std::int64_t member = 0; member < 6000; ++member) {
      const auto& collection = collections[random() % 3];
      table.add(collection, member);
      expected.insert({collection, member});
    }
    for (std::int64_t member = 0; member < 6000; member += 1 + static_cast<std::int64_t>(random() % 3)) {
      const auto& collection = collections[random() % 3];
      table.remove(collection, member);
      expected.erase({collection, member});
    }
    ASSERT_EQ(table.size(), expected.size());
    for (const auto& collection : collections)
      for (std::int64_t member = 0; member < 6000; ++member)
        ASSERT_EQ(table.contains(collection, member), expected.count({collection, member}) > 0)
            << collection << " / " << member << " in round " << round;
  }
}

// The same calls give the same answers whether the keys are kept by the registry's ranks of the
// run's masters or versions (with uuids of both cases among them) or all in the table.
void expectRowKeysFoundByExactTextWithLatestKey(CaptureOneRowKeys& keys) {
  keys.set(kUpper, 7);
  keys.set("not-a-uuid", 8);
  keys.set(kLower, 9);
  keys.set("not-a-uuid", 10);  // made again: the generator's numbering gave it a new key
  struct Case {
    const char* reference;
    std::optional<std::int64_t> key;
  };
  const Case cases[] = {
      {kUpper, 7},
      {"not-a-uuid", 10},
      // The same uuid in lower case is another text, so another row.
      {kLower, 9},
      {"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8FA", std::nullopt},
      {"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9-PAIR", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(keys.find(c.reference), c.key) << c.reference;
  EXPECT_EQ(keys.size(), 3u);
  EXPECT_TRUE(keys.remove(kUpper));
  EXPECT_FALSE(keys.remove(kUpper));
  EXPECT_FALSE(keys.find(kUpper));
  EXPECT_EQ(keys.find(kLower), 9);

  // Keys too large or negative for the compact forms are kept beside them: a uuid whose key moves
  // between them still finds only its latest, and counts once.
  const std::int64_t far = std::int64_t{1} << 40;
  const std::int64_t word = std::int64_t{1} << 32;
  for (const std::int64_t key : {far, std::int64_t{5}, std::int64_t{-2}, std::int64_t{6}, word, word - 2, far + 1}) {
    keys.set(kUpper, key);
    EXPECT_EQ(keys.find(kUpper), key);
    EXPECT_EQ(keys.size(), 3u) << key;
  }
  EXPECT_TRUE(keys.remove(kUpper));
  EXPECT_FALSE(keys.find(kUpper));
  EXPECT_FALSE(keys.remove(kUpper));
  EXPECT_EQ(keys.size(), 2u);
}

TEST(CaptureOneRowKeys, AReferenceIsFoundByItsExactTextAndTakesItsLatestKey) {
  {
    SCOPED_TRACE("in the table");
    CaptureOneRowKeys keys;
    expectRowKeysFoundByExactTextWithLatestKey(keys);
  }
  PhotoRegistry registry;
  registry.addMaster(kLower);
  registry.addMaster(kUpper);
  registry.addMaster("F0000000-0000-0000-0000-000000000000");
  registry.addVersion(kUpper, kUpper, PhotoColorTag{}, true);
  registry.addVersion(kLower, kLower, PhotoColorTag{}, true);
  registry.seal();
  for (const auto ranks : {CaptureOneRowKeys::Ranks::masters, CaptureOneRowKeys::Ranks::versions}) {
    SCOPED_TRACE(ranks == CaptureOneRowKeys::Ranks::masters ? "by master rank" : "by version rank");
    CaptureOneRowKeys keys;
    keys.rankBy(registry, ranks);
    expectRowKeysFoundByExactTextWithLatestKey(keys);
  }
}

// Keys in the vector's range and outside it (negative, far above) keep their own values; a key
// given a value first keeps it, and a key never given one is not found, also below one that was.
TEST(CaptureOneByImageKey, EveryKeyKeepsItsFirstPlacementWhereverItIsKept) {
  CaptureOneByImageKey<std::pair<std::int64_t, std::int64_t>> placements;
  const std::int64_t far = std::int64_t{1} << 40;
  const std::int64_t keys[] = {3, 0, -5, far, 1000};
  for (const auto key : keys) placements.tryEmplace(key, {key + 1, key + 2});
  for (const auto key : keys) placements.tryEmplace(key, {-1, -1});  // a later placement
  for (const auto key : keys) {
    const auto* found = placements.find(key);
    ASSERT_TRUE(found) << key;
    EXPECT_EQ(*found, std::make_pair(key + 1, key + 2)) << key;
  }
  for (const std::int64_t absent : {std::int64_t{1}, std::int64_t{999}, std::int64_t{1001}, std::int64_t{-4}, far + 1})
    EXPECT_FALSE(placements.find(absent)) << absent;

  CaptureOneByImageKey<std::int64_t> counts;
  for (const auto key : {7, 7, 2, 7, -3, -3}) ++counts[key];
  EXPECT_EQ(*counts.find(7), 3);
  EXPECT_EQ(*counts.find(2), 1);
  EXPECT_EQ(*counts.find(-3), 2);
  EXPECT_FALSE(counts.find(5));
}

}  // namespace
}  // namespace tremoline::kit
