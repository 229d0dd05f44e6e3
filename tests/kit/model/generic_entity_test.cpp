/*
 * Exercises a generator that hands out numbered entities for references within categories. Making
 * an entity advances its category's count, appends it to the category's list and points the
 * look-up of its reference at it, so a reference made twice is listed twice but found only as the
 * newer. Removing an entity or forgetting a category takes entries away without giving numbers
 * back, whereas a reset starts over. The tests follow these three views, the list, the look-up and
 * the count, through repeats, removals, mixed kinds of reference, seeded counts and concurrent
 * callers.
 */
#include "kit/model/generic_entity.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tremoline::kit {
namespace {

// Walks one generator through its whole life, so each step depends on the entities left by the
// steps before it.
TEST(GenericEntityGenerator, NumbersPerCategory) {
  GenericEntityGenerator generator;
  EXPECT_EQ(generator.makeEntity("a", std::string("ZIMAGE"))->id_local, 1);
  EXPECT_EQ(generator.makeEntity("b", std::string("ZIMAGE"))->id_local, 2);
  // Each category counts for itself: the third entity made is number 1 again because it is the
  // first of its category.
  EXPECT_EQ(generator.makeEntity("c", std::string("ZVARIANT"))->id_local, 1);
  // The plain local id is a separate counter: three entities were made and it still stands at 0.
  // Reading it does not advance it; asking for the next one does.
  EXPECT_EQ(generator.currentLocalId(), 0);
  EXPECT_EQ(generator.nextLocalId(), 1);

  auto loose = generator.makeEntity("x", std::nullopt);
  // A missing category is stored under this literal name, so asking with none and asking with the
  // name itself reach the same entity. A real category of that name would share its entries.
  EXPECT_EQ(loose->category, "NULL_CATEGORY");
  EXPECT_EQ(generator.existingEntity("x", std::nullopt), loose);
  EXPECT_EQ(generator.existingEntity("x", std::string("NULL_CATEGORY")), loose);

  auto first = generator.makeEntity("dup", std::string("T"), std::string("first"));
  auto second = generator.makeEntity("dup", std::string("T"));
  // The entity whose key was taken is still listed as it was made.
  EXPECT_EQ(*generator.entities("T"), (std::vector<GenericEntity>{*first, *second}));
  EXPECT_EQ(generator.existingEntity("dup", std::string("T")), second);
  // The look-up now belongs to the second entity, which has no data, and the first one's "first"
  // must not show through.
  EXPECT_FALSE(generator.existingData("dup", "T"));
  EXPECT_NE(first->uuid, second->uuid);

  EXPECT_TRUE(generator.remove(*second));
  // Removing the holder of a key does not hand the key back to the entity it replaced: the first
  // is still listed but can no longer be found by reference.
  EXPECT_FALSE(generator.existingEntity("dup", std::string("T")));
  EXPECT_EQ(*generator.entities("T"), (std::vector<GenericEntity>{*first}));
  auto third = generator.makeEntity("dup", std::string("T"), std::string("third"));
  EXPECT_EQ(generator.existingData("dup", "T"), "third");
  // Taking back the older entity of a key takes the key from the look-up, and lists the newer.
  EXPECT_TRUE(generator.remove(*first));
  EXPECT_FALSE(generator.existingId("dup", "T"));
  EXPECT_EQ(*generator.entities("T"), (std::vector<GenericEntity>{*third}));
  GenericEntity withoutCategory(5, "U", "r", std::nullopt, std::nullopt);
  // The entity was never made here and names no category, so there is nothing to take back, and
  // the call reports that with false.
  EXPECT_FALSE(generator.remove(withoutCategory));

  generator.reset();
  // The counter had already given out 1, so getting 1 again shows that the reset cleared it along
  // with the categories.
  EXPECT_EQ(generator.nextLocalId(), 1);
  EXPECT_FALSE(generator.entities("ZIMAGE"));
}

// A written part's entities of one category go, superseded ones too; the others and the count stay.
TEST(GenericEntityGenerator, ForgettingACategoryKeepsItsCountAndTheOtherCategories) {
  GenericEntityGenerator generator;
  generator.makeEntity("a", std::string("images"));
  // Replaces the entity above in the look-up, which leaves a superseded one that forgetting the
  // category has to clear as well.
  generator.makeEntity("a", std::string("images"));
  generator.makeEntity("b", std::string("images"));
  const auto kept = generator.makeEntity("a", std::string("paths"));
  generator.forgetCategory("images");
  // Forgetting a category that was never used does nothing, so callers need not check first.
  generator.forgetCategory("absent");
  EXPECT_FALSE(generator.existingId("a", "images"));
  EXPECT_FALSE(generator.existingId("b", "images"));
  // A forgotten category gives none, not an empty list, so the result has to be tested before it
  // is dereferenced.
  EXPECT_FALSE(generator.entities("images"));
  EXPECT_EQ(generator.existingEntity("a", std::string("paths")), kept);
  // Three entities were made before the category was forgotten, so the next is 3 + 1 = 4. Starting
  // again at 1 would repeat ids already given out.
  EXPECT_EQ(generator.makeEntity("a", std::string("images"))->id_local, 4);
  EXPECT_EQ(*generator.entities("images"), (std::vector<GenericEntity>{*generator.existingEntity("a", "images")}));
}

// Data is given back as it was made: empty is not none, a newer entity's data is its own, and a
// reference made again after its category was forgotten holds none of the old.
TEST(GenericEntityGenerator, DataComesBackAsMade) {
  GenericEntityGenerator generator;
  const auto empty = generator.makeEntity("a", std::string("live"), std::string());
  const auto none = generator.makeEntity("b", std::string("live"));
  const auto later = generator.makeEntity("a", std::string("live"), std::string("/x/IMG_1.mov"));
  // An optional holding an empty text differs from an empty optional, and this comparison fails if
  // the two are merged in storage.
  EXPECT_EQ(empty->data, std::string());
  EXPECT_EQ(generator.existingData("a", "live"), "/x/IMG_1.mov");
  EXPECT_FALSE(generator.existingData("b", "live"));
  // The look-up shows only the newest data, but the list must give every entity the data it was
  // made with, the replaced one included.
  EXPECT_EQ(*generator.entities("live"), (std::vector<GenericEntity>{*empty, *none, *later}));
  generator.forgetCategory("live");
  const auto again = generator.makeEntity("a", std::string("live"));
  EXPECT_FALSE(generator.existingData("a", "live"));
  EXPECT_EQ(generator.existingEntity("a", std::string("live")), again);
  // Again the count outlives the category: three made before, so this is number 4.
  EXPECT_EQ(again->id_local, 4);
}

// A category mixes references held as uuid bytes with texts: each is found by exactly its own text
// (another case is another reference), and taking one's place or back touches no entity of the other kind.
TEST(GenericEntityGenerator, UuidAndTextReferencesStayApart) {
  // The same sixteen bytes in four spellings. A store that compared only the bytes would merge
  // them, and one that ignored case would merge the first three.
  const std::string lower = "0f8e2d1c-aa10-4b2c-9d3e-5f6a7b8c9d0e";
  const std::string upper = "0F8E2D1C-AA10-4B2C-9D3E-5F6A7B8C9D0E";
  const std::string mixed = "0f8e2d1c-AA10-4b2c-9d3e-5f6a7b8c9d0e";
  const std::string braced = "{" + lower + "}";
  GenericEntityGenerator generator;
  // Each kind's first reference is number 0 of its own store.
  const auto text = generator.makeEntity("a", std::string("ZASSET"), std::string("text"));
  const auto low = generator.makeEntity(lower, std::string("ZASSET"), std::string("lower"));
  const auto up = generator.makeEntity(upper, std::string("ZASSET"));
  const auto mix = generator.makeEntity(mixed, std::string("ZASSET"));
  const auto brace = generator.makeEntity(braced, std::string("ZASSET"));
  // Run after all five are made, so that a later reference taking an earlier one's place would
  // show. The reference must also come back letter for letter.
  for (const auto& [reference, made] : std::vector<std::pair<std::string, std::optional<GenericEntity>>>{
           {"a", text}, {lower, low}, {upper, up}, {mixed, mix}, {braced, brace}}) {
    EXPECT_EQ(generator.existingEntity(reference, std::string("ZASSET")), made) << reference;
    EXPECT_EQ(generator.existingEntity(reference, std::string("ZASSET"))->reference, reference);
  }
  // Only the last digit differs from the lower-case uuid, so a match on part of the bytes would be
  // caught here.
  EXPECT_FALSE(generator.existingId("0f8e2d1c-aa10-4b2c-9d3e-5f6a7b8c9d0f", "ZASSET"));
  EXPECT_FALSE(generator.existingId(lower, "OTHER"));
  EXPECT_EQ(generator.existingData(lower, "ZASSET"), "lower");
  EXPECT_EQ(generator.existingData("a", "ZASSET"), "text");

  // Made again without data: the uuid loses its old data, while the text reference, which is in
  // the other store, keeps its own.
  const auto again = generator.makeEntity(lower, std::string("ZASSET"));
  EXPECT_FALSE(generator.existingData(lower, "ZASSET"));
  EXPECT_EQ(generator.existingData("a", "ZASSET"), "text");
  // The list follows the order of making across both kinds of reference, and the replaced entity
  // stays in its old place.
  EXPECT_EQ(*generator.entities("ZASSET"), (std::vector<GenericEntity>{*text, *low, *up, *mix, *brace, *again}));
  EXPECT_TRUE(generator.remove(*again));
  // The older entity of this uuid is still listed, but it does not get the look-up back. The same
  // digits in upper case are untouched.
  EXPECT_FALSE(generator.existingId(lower, "ZASSET"));
  EXPECT_EQ(generator.existingId(upper, "ZASSET"), up->id_local);
  EXPECT_EQ(generator.existingId("a", "ZASSET"), text->id_local);
  EXPECT_TRUE(generator.remove(*text));
  EXPECT_FALSE(generator.existingId("a", "ZASSET"));
  EXPECT_EQ(generator.existingId(upper, "ZASSET"), up->id_local);
  EXPECT_EQ(*generator.entities("ZASSET"), (std::vector<GenericEntity>{*low, *up, *mix, *brace}));
}

// Data is kept apart from the entities, for the few that have any: each entity's data (or none)
// and id stay its own among many of both kinds of reference, ids beyond 32 bits included.
TEST(GenericEntityGenerator, DataAndIdsStayWithTheirEntitiesWhereFewHaveData) {
  // The seed puts the first id at 2^40 + 1, so an id cut to 32 bits would come back wrong. The
  // shift needs the 64-bit type, as it would overflow an int.
  GenericEntityGenerator generator({{"ZASSET", std::int64_t{1} << 40}});
  // Odd numbers give uuids and even ones plain texts, so the two kinds alternate. The buffer holds
  // 36 characters and the terminator; 5 gives 00000005-0000-4000-8000-000000000005.
  const auto referenceOf = [](int i) {
    char uuid[37];
    std::snprintf(uuid, sizeof uuid, "%08X-0000-4000-8000-%012X", i, i);
    return i % 2 ? std::string(uuid) : "text " + std::to_string(i);
  };
  // Data goes to 5, 102, 199 and so on up to 975, which is 11 of the 1000 entities.
  const auto dataOf = [](int i) {
    return i % 97 == 5 ? std::optional<std::string>("data " + std::to_string(i)) : std::nullopt;
  };
  std::vector<GenericEntity> made;
  for (int i = 0; i < 1000; ++i)
    made.push_back(*generator.makeEntity(referenceOf(i), std::string("ZASSET"), dataOf(i)));
  // One with data made again without, one without made again with.
  made.push_back(*generator.makeEntity(referenceOf(5), std::string("ZASSET")));
  // Now made[1000] is reference 5 without data and made[1001] is reference 6 with it; the checks
  // below use these two positions.
  made.push_back(*generator.makeEntity(referenceOf(6), std::string("ZASSET"), std::string("again")));
  EXPECT_EQ(*generator.entities("ZASSET"), made);
  for (int i = 0; i < 1000; ++i) {
    const auto reference = referenceOf(i);
    const auto expected = i == 5 ? std::nullopt : i == 6 ? std::optional<std::string>("again") : dataOf(i);
    EXPECT_EQ(generator.existingData(reference, "ZASSET"), expected) << reference;
    // Ids follow the order of making, starting one above the seed: i = 0 has 2^40 + 1. The two
    // references made again carry the ids of their second entities.
    const auto id = i == 5 ? made[1000].id_local : i == 6 ? made[1001].id_local : (std::int64_t{1} << 40) + i + 1;
    EXPECT_EQ(generator.existingId(reference, "ZASSET"), id) << reference;
  }
  EXPECT_TRUE(generator.remove(made[1001]));
  EXPECT_FALSE(generator.existingData(referenceOf(6), "ZASSET"));
  // Data is held apart from the entity, so this would show a removed entity's "again" left behind
  // for the next one of that reference.
  const auto last = generator.makeEntity(referenceOf(6), std::string("ZASSET"));
  EXPECT_FALSE(generator.existingData(referenceOf(6), "ZASSET"));
  EXPECT_EQ(generator.existingEntity(referenceOf(6), std::string("ZASSET")), last);
}

// A seed is the last number already used, not the next one to give: 41 leads to 42.
TEST(GenericEntityGenerator, SeededCountsContinue) {
  GenericEntityGenerator generator({{"ZIMAGE", 41}});
  EXPECT_EQ(generator.makeEntity("a", std::string("ZIMAGE"))->id_local, 42);
}

TEST(GenericEntityGenerator, UniqueIdsFromManyThreads) {
  GenericEntityGenerator generator;
  constexpr int kThreads = 8;
  constexpr int kPerThread = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&generator, t] {
      for (int i = 0; i < kPerThread; ++i) {
        // Thread and step make each reference unique, so no entity replaces another, and every
        // thread puts 250 into each category.
        generator.makeEntity("r" + std::to_string(t) + "-" + std::to_string(i), std::string(i % 2 ? "A" : "B"));
        generator.nextLocalId();
        // The result does not matter; the look-up runs so that reads overlap with the other
        // threads' writes.
        generator.existingEntity("r0-0", std::string("B"));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (const char* category : {"A", "B"}) {
    auto entities = generator.entities(category);
    ASSERT_TRUE(entities);
    std::set<std::int64_t> ids;
    for (const auto& entity : *entities) ids.insert(entity.id_local);
    EXPECT_EQ(ids.size(), entities->size());
    EXPECT_EQ(entities->size(), static_cast<std::size_t>(kThreads * kPerThread / 2));
    // Together with the two checks above, a highest id equal to the 8 * 500 / 2 = 2000 entities
    // leaves no gap in a count that starts at 1.
    EXPECT_EQ(*ids.rbegin(), static_cast<std::int64_t>(entities->size()));
  }
  // The plain counter was advanced once per step in every thread: 8 * 500 = 4000, with no step
  // lost.
  EXPECT_EQ(generator.currentLocalId(), kThreads * kPerThread);
}

TEST(GenericEntity, KeyEqualityAndOrder) {
  GenericEntity a(1, "U", "ref", std::nullopt, std::nullopt);
  // The colon stays even without a category, so such a key starts with it.
  EXPECT_EQ(a.key(), ":ref");
  GenericEntity b(1, "U", "ref", std::string("T"), std::string("x"));
  EXPECT_EQ(b.key(), "T:ref");
  EXPECT_TRUE(a < b);
  GenericEntity c(2, "V", "other", std::nullopt, std::nullopt);
  // Neither comes before the other although they differ, so this order is no test for equality: a
  // std::set ordered by it would keep just one of the two.
  EXPECT_FALSE(a < c);
  EXPECT_FALSE(c < a);
  EXPECT_NE(a, c);
}

}  // namespace
}  // namespace tremoline::kit
