#include "kit/model/uuid_id_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/kit/model/uuid_key_texts.h"

namespace tremoline::kit {
namespace {

// Uuids made by counting differ in their last bytes only; half of them in upper case.
std::string countedUuid(unsigned n, bool upper) {
  char text[37];
  std::snprintf(text, sizeof text, upper ? "00000000-0000-0000-0000-%012X" : "00000000-0000-0000-0000-%012x", n);
  return text;
}

// Each text the table holds finds its own id, a text in the other case is another key, and every
// other shape is refused and left to the caller.
TEST(UuidIdTableTest, HoldsUuidsInOneCaseAndRefusesOtherTexts) {
  UuidIdTable table;
  std::map<std::string, std::int64_t> held;
  std::int64_t id = 1;
  for (const auto& text : testing::kUuidKeyTexts) {
    const bool accepted = table.set(text, id);
    EXPECT_EQ(accepted, UuidIdTable::holds(text, id)) << text;
    if (accepted) held[text] = id;
    ++id;
  }
  EXPECT_EQ(held.size(), 6U);  // the six uuids of one case
  EXPECT_EQ(table.size(), held.size());
  for (const auto& text : testing::kUuidKeyTexts) {
    const auto found = held.find(text);
    EXPECT_EQ(table.find(text), found == held.end() ? std::nullopt : std::optional(found->second)) << text;
  }
  EXPECT_EQ(table.find("E0F5B8C2-4A1D-4C3B-9E2F-0A1B2C3D4E5F"), 1);
  EXPECT_EQ(table.find("e0f5b8c2-4a1d-4c3b-9e2f-0a1b2c3d4e5f"), 2);
}

TEST(UuidIdTableTest, RefusesIdsItCannotHold) {
  UuidIdTable table;
  const std::string uuid = "E0F5B8C2-4A1D-4C3B-9E2F-0A1B2C3D4E5F";
  for (const std::int64_t id : {std::int64_t{-1}, UuidIdTable::kLargestId + 1, std::int64_t{1} << 40}) {
    EXPECT_FALSE(table.set(uuid, id)) << id;
    EXPECT_FALSE(table.find(uuid)) << id;
  }
  ASSERT_TRUE(table.set(uuid, 0));
  ASSERT_TRUE(table.set(uuid, UuidIdTable::kLargestId));
  EXPECT_EQ(table.find(uuid), UuidIdTable::kLargestId);
  // A refused id leaves the one held.
  EXPECT_FALSE(table.set(uuid, -5));
  EXPECT_EQ(table.find(uuid), UuidIdTable::kLargestId);
  EXPECT_EQ(table.size(), 1U);
}

// Sets, replacements and erasures in a random order over counted uuids (long probe runs that
// wrap around the array's end): the table answers as a map does after every step, and every key
// still finds its id after the array grew and entries moved back into holes.
TEST(UuidIdTableTest, AnswersAsAMapThroughGrowthAndErasure) {
  UuidIdTable table;
  std::map<std::string, std::int64_t> expected;
  std::mt19937 random(7);
  std::vector<std::string> uuids;
  for (unsigned n = 0; n < 3000; ++n) uuids.push_back(countedUuid(n, n % 2 == 1));
  for (int step = 0; step < 40000; ++step) {
    const std::string& uuid = uuids[random() % uuids.size()];
    if (random() % 3 == 0) {
      EXPECT_EQ(table.erase(uuid), expected.erase(uuid) == 1) << uuid;
    } else {
      const std::int64_t id = static_cast<std::int64_t>(random() % 1000000);
      ASSERT_TRUE(table.set(uuid, id));
      expected[uuid] = id;
    }
    ASSERT_EQ(table.size(), expected.size());
    if (step % 4000 == 0 || step == 39999) {
      for (const auto& each : uuids) {
        const auto found = expected.find(each);
        ASSERT_EQ(table.find(each), found == expected.end() ? std::nullopt : std::optional(found->second))
            << each << " at step " << step;
      }
    }
  }
  for (const auto& [uuid, id] : expected) EXPECT_TRUE(table.erase(uuid)) << uuid;
  EXPECT_TRUE(table.empty());
  EXPECT_FALSE(table.find(uuids.front()));
}

}  // namespace
}  // namespace tremoline::kit
