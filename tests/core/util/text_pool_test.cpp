// The pool that keeps each text of a run's report once.
#include "core/util/text_pool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tremoline::core {
namespace {

TEST(TextPool, EqualTextsShareANumberAndEveryTextComesBackByteForByte) {
  TextPool pool;
  const std::string withNul("a\0b", 3);
  const std::vector<std::string> texts{
      "IMG_0001.CR2", "", "IMG_0001.CR2 (Copy 1)", withNul, "a", "IMG_0001.CR", "\xE5\x86\x99\xE7\x9C\x9F.jpg"};
  std::vector<std::uint32_t> numbers;
  for (const auto& text : texts) numbers.push_back(pool.add(text));
  EXPECT_EQ(numbers, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6}));
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(pool.add(texts[i]), numbers[i]) << i;
    EXPECT_EQ(pool.text(numbers[i]), texts[i]) << i;
  }
  EXPECT_EQ(pool.size(), texts.size());
}

// Finding adds nothing: a text not added (a prefix, the empty text before it was added) is not
// found, and each added one is found under its number, also across regrowths.
TEST(TextPool, FindsOnlyWhatWasAdded) {
  TextPool pool;
  EXPECT_FALSE(pool.find(""));
  EXPECT_FALSE(pool.find("IMG_0001.CR2"));
  for (std::uint32_t i = 0; i < 5000; ++i) pool.add("version " + std::to_string(i));
  EXPECT_FALSE(pool.find(""));
  EXPECT_FALSE(pool.find("version "));
  for (const char* absent : {"version 5000", "Version 1", "version 01"}) EXPECT_FALSE(pool.find(absent)) << absent;
  EXPECT_EQ(pool.size(), 5000u);
  for (std::uint32_t i = 0; i < 5000; i += 7) EXPECT_EQ(pool.find("version " + std::to_string(i)), i) << i;
  EXPECT_EQ(pool.find(std::string(pool.text(4999))), 4999u);
  const auto empty = pool.add("");
  EXPECT_EQ(pool.find(""), empty);
}

// Thousands of texts pass many regrowths of the look-up: each keeps its number and bytes.
TEST(TextPool, NumbersHoldAcrossGrowth) {
  TextPool pool;
  constexpr std::uint32_t count = 20000;
  for (std::uint32_t i = 0; i < count; ++i) ASSERT_EQ(pool.add("version " + std::to_string(i)), i);
  for (std::uint32_t i = count; i-- > 0;) {
    ASSERT_EQ(pool.add("version " + std::to_string(i)), i);
    ASSERT_EQ(pool.text(i), "version " + std::to_string(i));
  }
  EXPECT_EQ(pool.size(), count);
  TextPool copy = pool;
  EXPECT_EQ(copy.add("version 7"), 7u);
  EXPECT_EQ(copy.add("new"), count);
  EXPECT_EQ(pool.size(), count);
}

// The bytes lie in blocks: texts that end a block, begin the next or are larger than one come back
// whole, and the views handed out stay valid while more is added.
TEST(TextPool, TextsAroundAndBeyondItsBlocksComeBackWhole) {
  TextPool pool;
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < 3000; ++i) {
    const std::size_t length = i % 500 == 7 ? 300 * 1024 + i : (i * 7919) % 1200;
    std::string text(length, static_cast<char>('a' + i % 26));
    text += std::to_string(i);
    texts.push_back(std::move(text));
    if (i % 3 == 0) texts.emplace_back();
  }
  std::vector<std::uint32_t> numbers;
  std::vector<std::string_view> views;
  for (const auto& text : texts) {
    numbers.push_back(pool.add(text));
    views.push_back(pool.text(numbers.back()));
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    ASSERT_EQ(pool.text(numbers[i]), texts[i]) << i;
    ASSERT_EQ(views[i], texts[i]) << i;
    ASSERT_EQ(pool.add(texts[i]), numbers[i]) << i;
  }
}

}  // namespace
}  // namespace tremoline::core
