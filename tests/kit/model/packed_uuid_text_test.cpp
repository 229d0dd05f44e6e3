#include "kit/model/packed_uuid_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/kit/model/uuid_key_texts.h"

namespace tremoline::kit {
namespace {

// Every text comes back as it was given, whether it is held in its bytes or on the heap, and
// compares and keys as that text does.
TEST(PackedUuidTextTest, GivesBackEveryTextAsGiven) {
  for (const auto& text : testing::kUuidKeyTexts) {
    SCOPED_TRACE(text);
    const PackedUuidText packed(text);
    ASSERT_TRUE(packed.has_value());
    EXPECT_EQ(packed.text(), text);
    EXPECT_EQ(packed.value(), text);
    EXPECT_TRUE(packed == text);
    EXPECT_FALSE(packed == text + "0");
    ASSERT_TRUE(packed.key());
    EXPECT_TRUE(*packed.key() == UuidKey(text));
    for (const auto& other : testing::kUuidKeyTexts) EXPECT_EQ(packed == PackedUuidText(other), other == text);
  }
}

// Versions are grouped by their masters' uuids in the order of the texts: every pair of held
// forms (bytes in either case, heap texts, none as the empty text) orders as its texts do.
TEST(PackedUuidTextTest, ComparesAsTheTexts) {
  const auto sign = [](int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); };
  for (const auto& a : testing::kUuidKeyTexts) {
    for (const auto& b : testing::kUuidKeyTexts) {
      SCOPED_TRACE(a + " / " + b);
      EXPECT_EQ(compare(PackedUuidText(a), PackedUuidText(b)), sign(a.compare(b)));
    }
    EXPECT_EQ(compare(PackedUuidText(), PackedUuidText(a)), a.empty() ? 0 : -1);
    EXPECT_EQ(compare(PackedUuidText(a), PackedUuidText()), a.empty() ? 0 : 1);
  }
}

// Copies own their own heap text; a moved-from value and a reset one hold none.
TEST(PackedUuidTextTest, CopiesMovesAndResetsKeepTheirTexts) {
  for (const std::string text : {"E0F5B8C2-4A1D-4C3B-9E2F-0A1B2C3D4E5F", "01FEE1C7-86A3-68E7-D289-AA25109F02A0|18|1234",
                                 "a text longer than a small string buffer", ""}) {
    SCOPED_TRACE(text);
    auto original = std::make_unique<PackedUuidText>(text);
    PackedUuidText copy(*original);
    PackedUuidText assigned("M1");
    assigned = *original;
    original.reset();
    EXPECT_EQ(copy.text(), text);
    EXPECT_EQ(assigned.text(), text);

    PackedUuidText moved(std::move(copy));
    EXPECT_EQ(moved.text(), text);
    EXPECT_FALSE(copy.has_value());  // NOLINT: the moved-from value is asked on purpose
    assigned = std::move(moved);
    EXPECT_EQ(assigned.text(), text);
    assigned = assigned.text();
    EXPECT_EQ(assigned.text(), text);
    assigned.reset();
    EXPECT_FALSE(assigned);
  }
  const PackedUuidText none;
  EXPECT_FALSE(none.has_value());
  EXPECT_EQ(none.value(), std::nullopt);
  EXPECT_EQ(none.key(), std::nullopt);
  EXPECT_FALSE(none == "");
  EXPECT_TRUE(none == PackedUuidText());
  EXPECT_FALSE(none == PackedUuidText(""));
}

// A guided search finds what a whole search finds, at the ends of the bytes' range, among
// neighbours of one bucket, and for a key spelt in the other case or an array of mixed forms.
TEST(PackedUuidTextTest, GuideNarrowsTheSearchToWhereTheKeyLies) {
  const auto sortedOf = [](const std::vector<std::string>& texts) {
    std::vector<PackedUuidText> sorted;
    for (const auto& text : texts) sorted.emplace_back(text);
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return compare(a, b) < 0; });
    return sorted;
  };
  const std::vector<std::string> upper = {
      "00000000-0000-0000-0000-00000000000A", "0010A2B4-0000-4000-8000-000000000001",
      "7A3F0000-1111-4111-8111-111111111111", "7A3F0000-1111-4111-8111-111111111112",
      "7A30FFFF-1111-4111-8111-111111111111", "7A400000-0000-4000-8000-000000000000",
      "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF"};
  std::vector<std::string> mixed = upper;
  mixed.push_back("7a3f0000-1111-4111-8111-111111111113");
  mixed.push_back("not a uuid");
  // Digits alone are held as lower case.
  mixed.push_back("00000000-0000-0000-0000-000000000000");
  const std::vector<std::string> asked = {
      "7A3F0000-1111-4111-8111-111111111112", "7a3f0000-1111-4111-8111-111111111113",
      "7A3F0000-1111-4111-8111-111111111110", "00000000-0000-0000-0000-00000000000A",
      "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", "7A30FFFF-1111-4111-8111-111111111111",
      "7A400000-0000-4000-8000-000000000000", "not a uuid",
      "00000000-0000-0000-0000-000000000000", "12345678-9abc-4def-8000-000000000000"};
  for (const std::vector<std::string>* texts : {&upper, static_cast<const std::vector<std::string>*>(&mixed)}) {
    const auto sorted = sortedOf(*texts);
    PackedUuidGuide guide;
    guide.build(sorted);
    for (const auto& text : asked) {
      SCOPED_TRACE(text);
      const PackedUuidText key(text);
      const auto [first, last] = guide.range(key, sorted.size());
      ASSERT_LE(first, last);
      ASSERT_LE(last, sorted.size());
      const auto whole = std::find_if(sorted.begin(), sorted.end(), [&](const auto& u) { return u == key; });
      const auto from = sorted.begin() + static_cast<std::ptrdiff_t>(first);
      const auto to = sorted.begin() + static_cast<std::ptrdiff_t>(last);
      const auto guided = std::find_if(from, to, [&](const auto& u) { return u == key; });
      EXPECT_EQ(guided != to, whole != sorted.end());
      EXPECT_TRUE(std::is_sorted(from, to, [](const auto& a, const auto& b) { return compare(a, b) < 0; }));
      // What lies before the range orders before the key, what lies after it orders after it.
      if (first > 0) {
        EXPECT_LT(compare(sorted[first - 1], key), 0);
      }
      if (last < sorted.size()) {
        EXPECT_GT(compare(sorted[last], key), 0);
      }
    }
  }
  PackedUuidGuide none;
  none.build({});
  EXPECT_EQ(none.range(PackedUuidText(upper[0]), 0), (std::pair<std::size_t, std::size_t>{0, 0}));
}

}  // namespace
}  // namespace tremoline::kit
