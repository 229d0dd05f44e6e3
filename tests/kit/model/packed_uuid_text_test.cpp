#include "kit/model/packed_uuid_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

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

}  // namespace
}  // namespace tremoline::kit
