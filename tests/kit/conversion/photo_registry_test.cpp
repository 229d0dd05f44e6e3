// The run's photos by rank: ranks in the order a map of the uuid texts walks them, each master's
// versions found again, masters only a version names, and the masters named as pairs.

#include "kit/conversion/photo_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/kit/model/uuid_key_texts.h"

namespace tremoline::kit {
namespace {

std::vector<std::string> ranked(const PhotoRegistry& registry) {
  std::vector<std::string> texts;
  for (std::uint32_t v = 0; v < registry.versionCount(); ++v) texts.push_back(registry.versionUuid(v).text());
  return texts;
}

// Every shape of uuid a catalog writes (Lightroom upper case, Photos lower, Capture One's
// compound names, texts that only look like one), added in no order: the ranks are the order of
// the texts, so the report's items come in the order the coordinator's maps gave them.
TEST(PhotoRegistry, RanksVersionsAndMastersAsAMapOfTheirTextsWalksThem) {
  std::set<std::string> texts;
  for (const auto& text : testing::kUuidKeyTexts)
    if (!text.empty()) texts.insert(text);
  for (const auto& text : testing::kPackedCompoundUuidTexts) texts.insert(text);
  const std::vector<std::string> sorted(texts.begin(), texts.end());
  // Masters are every third text, each version's master the master text three places on.
  std::vector<std::string> masters;
  for (std::size_t i = 0; i < sorted.size(); i += 3) masters.push_back(sorted[i]);
  std::map<std::string, std::string> masterOf;
  for (std::size_t i = 0; i < sorted.size(); ++i) masterOf[sorted[i]] = masters[(i / 3 + 1) % masters.size()];

  PhotoRegistry registry;
  for (auto m = masters.rbegin(); m != masters.rend(); ++m) registry.addMaster(*m);
  std::vector<std::string> shuffled = sorted;
  std::rotate(shuffled.begin(), shuffled.begin() + static_cast<std::ptrdiff_t>(shuffled.size() / 2), shuffled.end());
  std::reverse(shuffled.begin(), shuffled.begin() + 10);
  for (std::size_t i = 0; i < shuffled.size(); ++i)
    registry.addVersion(shuffled[i], masterOf[shuffled[i]], static_cast<PhotoColorTag>(shuffled[i].size() % 11),
                        shuffled[i].size() % 2 == 0);
  registry.seal();

  ASSERT_EQ(ranked(registry), sorted);
  ASSERT_EQ(registry.masterCount(), masters.size());
  ASSERT_EQ(registry.masterRanks(), masters.size());
  for (std::uint32_t m = 0; m < registry.masterRanks(); ++m) EXPECT_EQ(registry.masterUuid(m).text(), masters[m]);
  for (std::uint32_t v = 0; v < registry.versionCount(); ++v) {
    const auto& uuid = sorted[v];
    SCOPED_TRACE(uuid);
    EXPECT_EQ(registry.versionRank(uuid), v);
    EXPECT_EQ(registry.masterUuid(registry.masterOf(v)).text(), masterOf[uuid]);
    EXPECT_EQ(registry.colorTag(v), static_cast<PhotoColorTag>(uuid.size() % 11));
    EXPECT_EQ(registry.isMasterVersion(v), uuid.size() % 2 == 0);
  }
  // Each master's versions, in their order, as a map of masters to lists of versions held them.
  std::map<std::string, std::vector<std::uint32_t>> expected;
  for (std::uint32_t v = 0; v < sorted.size(); ++v) expected[masterOf[sorted[v]]].push_back(v);
  for (std::uint32_t m = 0; m < registry.masterRanks(); ++m) {
    const auto of = registry.versionsOf(m);
    EXPECT_EQ(std::vector<std::uint32_t>(of.begin(), of.end()), expected[masters[m]]) << masters[m];
  }
  EXPECT_FALSE(registry.versionRank("E0F5B8C2-4A1D-4C3B-9E2F-0A1B2C3D4E5E"));
  EXPECT_FALSE(registry.masterRank("e0f5b8c2-4a1d-4c3b-9e2f-0a1b2c3d4e5e"));
}

// A version whose master no reader listed (a master file skipped as unreadable): the master takes
// its place among the others by its text, but is not counted, and the other masters' versions
// stay with them.
TEST(PhotoRegistry, RanksAMasterOnlyAVersionNamesWithoutCountingIt) {
  PhotoRegistry registry;
  registry.reserve(2, 4);
  registry.addMaster("A0000000-0000-4000-8000-000000000001");
  registry.addMaster("C0000000-0000-4000-8000-000000000003");
  registry.addVersion("V4", "C0000000-0000-4000-8000-000000000003", PhotoColorTag::red, true);
  registry.addVersion("V2", "B0000000-0000-4000-8000-000000000002", PhotoColorTag::clear, true);
  registry.addVersion("V1", "A0000000-0000-4000-8000-000000000001", PhotoColorTag::brown, true);
  registry.addVersion("V3", "B0000000-0000-4000-8000-000000000002", PhotoColorTag::clear, false,
                      "\xE5\x89\xAF\xE6\x9C\xAC 1");
  // A master's version keeps no name of its own: the report names it by its file alone.
  registry.addVersion("V5", "C0000000-0000-4000-8000-000000000003", PhotoColorTag::clear, true, "ignored");
  registry.seal();

  EXPECT_EQ(registry.masterCount(), 2u);
  ASSERT_EQ(registry.masterRanks(), 3u);
  const auto unlisted = registry.masterRank("B0000000-0000-4000-8000-000000000002");
  ASSERT_EQ(unlisted, 1u);
  EXPECT_FALSE(registry.isRegistered(*unlisted));
  EXPECT_TRUE(registry.isRegistered(0));
  EXPECT_TRUE(registry.isRegistered(2));
  const std::vector<std::string> expected{"V1", "V2", "V3", "V4", "V5"};
  EXPECT_EQ(ranked(registry), expected);
  // A copy's name follows it to its rank.
  EXPECT_EQ(registry.copyName(2), "\xE5\x89\xAF\xE6\x9C\xAC 1");
  for (const std::uint32_t other : {0u, 1u, 3u, 4u}) EXPECT_TRUE(registry.copyName(other).empty()) << other;
  const std::vector<std::uint32_t> masters{0, 1, 1, 2};
  for (std::uint32_t v = 0; v < 4; ++v) EXPECT_EQ(registry.masterOf(v), masters[v]) << expected[v];
  EXPECT_EQ(registry.versionsOf(1).size(), 2u);
  EXPECT_EQ(registry.colorTag(0), PhotoColorTag::brown);
  EXPECT_EQ(registry.colorTag(3), PhotoColorTag::red);
  EXPECT_FALSE(registry.isMasterVersion(2));
  // A master without versions has none, the end of the list included.
  PhotoRegistry alone;
  alone.addMaster("M2");
  alone.addMaster("M1");
  alone.seal();
  EXPECT_EQ(alone.masterRank("M1"), 0u);
  EXPECT_TRUE(alone.versionsOf(0).empty());
  EXPECT_TRUE(alone.versionsOf(1).empty());
}

// The RAW of a RAW+JPEG pair is named by its JPEG's master; a name of a master the run never
// listed still answers, as the reader may ask for it when it lets a part go.
TEST(PhotoRegistry, KnowsTheMastersNamedAsPairs) {
  PhotoRegistry registry;
  registry.addMaster("5D2C1A00-0000-4000-8000-00000000000A");
  registry.addMaster("5D2C1A00-0000-4000-8000-00000000000B");
  registry.addMaster("5D2C1A00-0000-4000-8000-00000000000C");
  registry.nameAsPair("5D2C1A00-0000-4000-8000-00000000000C");
  registry.nameAsPair("5D2C1A00-0000-4000-8000-00000000000B");
  registry.nameAsPair("absent-master");
  registry.addVersion("V1", "5D2C1A00-0000-4000-8000-00000000000A", PhotoColorTag::clear, true);
  registry.seal();
  EXPECT_FALSE(registry.isNamedAsPair("5D2C1A00-0000-4000-8000-00000000000A"));
  EXPECT_TRUE(registry.isNamedAsPair("5D2C1A00-0000-4000-8000-00000000000B"));
  EXPECT_TRUE(registry.isNamedAsPair("5D2C1A00-0000-4000-8000-00000000000C"));
  EXPECT_TRUE(registry.isNamedAsPair("absent-master"));
  EXPECT_FALSE(registry.isNamedAsPair("5d2c1a00-0000-4000-8000-00000000000b"));
  // Only a registry's stack members are marked, and only once asked.
  EXPECT_FALSE(registry.isStackMember(0));
  registry.markStackMember(0);
  EXPECT_TRUE(registry.isStackMember(0));
  EXPECT_EQ(registry.colorTag(0), PhotoColorTag::clear);
  EXPECT_TRUE(registry.isMasterVersion(0));
}

}  // namespace
}  // namespace tremoline::kit
