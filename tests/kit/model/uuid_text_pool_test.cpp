/*
 * Checks a pool that numbers uuid texts from zero in the order they are first added and spells
 * each back from its number. Lookups by text and by number must agree, including after thousands
 * of additions. Texts of another shape are refused without changing the pool.
 */
#include "kit/model/uuid_text_pool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace tremoline::kit {
namespace {

TEST(UuidTextPool, GivesBackEachTextInItsOwnCase) {
  const std::vector<std::string> texts = {
      "0f8e2d1c-aa10-4b2c-9d3e-5f6a7b8c9d0e",
      "0F8E2D1C-AA10-4B2C-9D3E-5F6A7B8C9D0E",  // the same bytes in the other case: another text
      "12345678-1234-1234-1234-123456789012",  // digits alone
      "00000000-0000-0000-0000-000000000000",
  };
  UuidTextPool pool;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    ASSERT_TRUE(UuidTextPool::holds(texts[i])) << texts[i];
    EXPECT_EQ(pool.add(texts[i]), i) << texts[i];
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // Adding a held text returns its first number and makes no new entry, which the size check
    // below confirms.
    EXPECT_EQ(pool.add(texts[i]), i) << "added again: " << texts[i];
    EXPECT_EQ(pool.find(texts[i]), i) << texts[i];
    EXPECT_EQ(pool.text(static_cast<std::uint32_t>(i)), texts[i]);
  }
  EXPECT_EQ(pool.size(), texts.size());
  // Differs from the first text in its last digit only.
  EXPECT_FALSE(pool.find("0f8e2d1c-aa10-4b2c-9d3e-5f6a7b8c9d0f"));
}

TEST(UuidTextPool, RefusesTextsItCouldNotSpellBack) {
  UuidTextPool pool;
  pool.add("0f8e2d1c-aa10-4b2c-9d3e-5f6a7b8c9d0e");
  // The second text has a single upper-case letter at its end; mixed case is refused, since the
  // pool gives back texts wholly in one case.
  for (const std::string text : {"", "0f8e2d1c-aa10-4b2c-9d3e-5f6a7b8c9d0E", "0f8e2d1caa104b2c9d3e5f6a7b8c9d0e",
                                 "{0f8e2d1c-aa10-4b2c-9d3e-5f6a7b8c9d0e}", "0f8e2d1c-aa10-4b2c-9d3e-5f6a7b8c9d0",
                                 "0f8e2d1c_aa10-4b2c-9d3e-5f6a7b8c9d0e", "0g8e2d1c-aa10-4b2c-9d3e-5f6a7b8c9d0e"}) {
    EXPECT_FALSE(UuidTextPool::holds(text)) << text;
    EXPECT_FALSE(pool.find(text)) << text;
    // For the same text, find answers with nothing while add throws, so callers unsure of a text's
    // shape ask holds first.
    EXPECT_THROW(pool.add(text), std::invalid_argument) << text;
  }
  EXPECT_EQ(pool.size(), 1u);
}

// Growing past many rehashes loses and confuses none: near texts differ in one byte only.
TEST(UuidTextPool, ManyNearTextsKeepTheirNumbers) {
  UuidTextPool pool;
  // The first group repeats every seven texts and the last digits carry i, so 10 in lower case
  // gives 00000003 at the start and 000a at the end.
  const auto nth = [](unsigned i, bool upper) {
    char text[37];
    std::snprintf(text, sizeof text, upper ? "%08X-0000-4000-8000-00000000%04X" : "%08x-0000-4000-8000-00000000%04x",
                  i % 7, i);
    return std::string(text);
  };
  for (unsigned i = 0; i < 5000; ++i) ASSERT_EQ(pool.add(nth(i, i % 2 == 1)), i);
  for (unsigned i = 0; i < 5000; ++i) {
    EXPECT_EQ(pool.find(nth(i, i % 2 == 1)), i);
    // A lower-case text with letters is not found by its upper-case twin, which was never added.
    if (i % 2 == 0 && nth(i, true) != nth(i, false)) {
      EXPECT_FALSE(pool.find(nth(i, true))) << i;
    }
    EXPECT_EQ(pool.text(i), nth(i, i % 2 == 1));
  }
}

}  // namespace
}  // namespace tremoline::kit
