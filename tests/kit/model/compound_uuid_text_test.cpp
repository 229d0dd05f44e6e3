#include "kit/model/compound_uuid_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kit/model/packed_uuid_text.h"
#include "kit/model/uuid_key.h"
#include "support/kit/model/uuid_key_texts.h"

namespace tremoline::kit {
namespace {

const auto& kTexts = testing::kUuidKeyTexts;

// Only texts that spell back exactly are held packed; the rest keep their heap text (and their
// round trip, checked with every other form over the same table).
TEST(CompoundUuidTextTest, PacksOnlyTextsThatSpellBackExactly) {
  const auto& packed = testing::kPackedCompoundUuidTexts;
  for (const auto& text : kTexts) {
    SCOPED_TRACE(text);
    const bool compound = std::find(packed.begin(), packed.end(), text) != packed.end();
    EXPECT_EQ(compound_uuid_text::pack(text, true).has_value(), compound);
    const UuidKey key(text);
    EXPECT_EQ(key.text(), text);
    if (text.find('|') == std::string::npos) continue;
    EXPECT_EQ(key.isCompact(), compound);
    // Once a key named its catalog uuid, a look-up key is made without allocating.
    const auto compact = UuidKey::compact(text);
    EXPECT_EQ(compact.has_value(), compound);
    if (compact) {
      EXPECT_TRUE(*compact == key);
    }
  }
  // A catalog uuid no key named yet gives no look-up key, and none is added for it.
  EXPECT_FALSE(UuidKey::compact("7C0D1F53-0B6E-4F1A-9B2C-55AA33CC1177|1|1"));
  EXPECT_FALSE(compound_uuid_text::pack("7C0D1F53-0B6E-4F1A-9B2C-55AA33CC1177|1|1", false));
}

// Sorted maps, sets and listings rely on the packed forms ordering exactly as std::string does,
// among themselves and beside uuids in bytes, heap texts and none.
TEST(CompoundUuidTextTest, ShuffledMixtureSortsAsTheTexts) {
  std::vector<std::string> texts(kTexts.begin(), kTexts.end());
  for (unsigned entity : {1U, 2U, 9U, 10U, 12U, 18U, 100U, 4294967295U}) {
    for (unsigned long long row : {0ULL, 1ULL, 9ULL, 10ULL, 12ULL, 99ULL, 100ULL, 1000000000000000000ULL,
                                   10000000000000000000ULL, 18446744073709551615ULL}) {
      texts.push_back("01FEE1C7-86A3-68E7-D289-AA25109F02A0|" + std::to_string(entity) + "|" + std::to_string(row));
      texts.push_back("01fee1c7-86a3-68e7-d289-aa25109f02a0|" + std::to_string(entity) + "|" + std::to_string(row));
    }
  }
  std::mt19937 random(7);
  std::shuffle(texts.begin(), texts.end(), random);
  std::vector<std::string> expected = texts;
  std::sort(expected.begin(), expected.end());

  std::vector<PackedUuidText> packed(texts.begin(), texts.end());
  packed.emplace_back();
  std::sort(packed.begin(), packed.end(), [](const auto& a, const auto& b) { return compare(a, b) < 0; });
  EXPECT_FALSE(packed.front().has_value());
  std::vector<UuidKey> keys(texts.begin(), texts.end());
  std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return compare(a, b) < 0; });
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i]);
    EXPECT_EQ(packed[i + 1].text(), expected[i]);
    EXPECT_EQ(keys[i].text(), expected[i]);
    EXPECT_EQ(compare(keys[i], expected[i]), 0);
    if (i > 0) {
      EXPECT_EQ(compare(keys[i - 1], expected[i]), expected[i - 1] == expected[i] ? 0 : -1);
      EXPECT_EQ(compare(packed[i], packed[i + 1]), expected[i - 1] == expected[i] ? 0 : -1);
    }
  }
}

// Readers name their objects from several threads at once: every thread must get the one number of
// each catalog uuid and spell back its own texts while others add theirs.
TEST(CompoundUuidTextTest, ThreadsAddingUuidsAgreeOnTheirForms) {
  constexpr int kThreads = 8;
  constexpr int kUuids = 300;
  const auto textOf = [](int uuid, int row) {
    char text[64];
    std::snprintf(text, sizeof text, "%08X-1111-2222-3333-444455556666|7|%d", 0x5A000000 + uuid, row);
    return std::string(text);
  };
  std::vector<std::vector<UuidKey>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&made, &textOf, t] {
      // Each thread walks the uuids from its own place, so that they race for the same new ones.
      for (int i = 0; i < kUuids; ++i) made[t].emplace_back(textOf((i + t * 37) % kUuids, t));
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kUuids; ++i) {
      const auto text = textOf((i + t * 37) % kUuids, t);
      ASSERT_EQ(made[t][i].text(), text);
      ASSERT_TRUE(made[t][i].isCompact());
      ASSERT_TRUE(made[t][i] == UuidKey(text));
    }
  }
}

}  // namespace
}  // namespace tremoline::kit
