// The pool that keeps texts of recurring parts by the numbers of their parts.
#include "core/util/joined_text_pool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tremoline::core {
namespace {

// Every text comes back byte for byte, however its separators lie: side by side, at either end,
// overlapping a comma, or the whole text; and the parts are kept once across texts.
TEST(JoinedTextPool, EveryTextComesBackByteForByte) {
  JoinedTextPool pool(", ");
  const std::string withNul("a\0b, c", 6);
  const std::vector<std::string> texts{
      "clarity 30, dehaze 4, HSL, colour grading",
      "HSL, colour grading",
      "",
      ", ",
      ", , ",
      "a, , b",
      "a,, b",
      "a, ,b",
      ", leading",
      "trailing, ",
      "no separator",
      ",",
      " ,",
      withNul,
      "white balance 4121/-2.67, texture 9",
  };
  std::vector<std::uint32_t> places;
  for (const auto& text : texts) places.push_back(pool.add(text));
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(pool.text(places[i]), texts[i]) << i;
  // Adding a text again keeps no new part.
  const auto parts = pool.partCount();
  EXPECT_EQ(pool.text(pool.add("colour grading, HSL, clarity 30")), "colour grading, HSL, clarity 30");
  EXPECT_EQ(pool.partCount(), parts);
}

// Numbers past one 7-bit group (parts past 127, 16,383) are kept whole.
TEST(JoinedTextPool, ManyDistinctPartsStayApart) {
  JoinedTextPool pool(", ");
  std::vector<std::pair<std::uint32_t, std::string>> kept;
  for (int i = 0; i < 20000; ++i) {
    const std::string text = "clarity " + std::to_string(i) + ", HSL, dehaze " + std::to_string(i % 300);
    kept.emplace_back(pool.add(text), text);
  }
  for (const auto& [place, text] : kept) ASSERT_EQ(pool.text(place), text);
  EXPECT_EQ(pool.partCount(), 20000u + 1u + 300u);
}

TEST(JoinedTextPool, AnEmptySeparatorKeepsEachTextWhole) {
  JoinedTextPool pool("");
  const auto first = pool.add("a, b");
  const auto second = pool.add("a, b");
  EXPECT_EQ(pool.text(first), "a, b");
  EXPECT_EQ(pool.text(second), "a, b");
  EXPECT_EQ(pool.partCount(), 1u);
}

}  // namespace
}  // namespace tremoline::core
