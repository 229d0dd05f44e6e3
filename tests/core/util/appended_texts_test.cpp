// The texts a run's report keeps once each, in the order given.
#include "core/util/appended_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tremoline::core {
namespace {

// Every text comes back byte for byte from where it was put, equal ones kept apart: two versions of
// one name are two items of the report.
TEST(AppendedTexts, EveryTextComesBackFromWhereItWasPutEqualOnesApart) {
  const std::string withNul("a\0b", 3);
  const std::vector<std::string> texts{
      "IMG_0001.CR2",
      "",
      "IMG_0001.CR2",
      "2019/IMG_0001.CR2 (Copy 1)",
      withNul,
      "\xE5\x86\x99\xE7\x9C\x9F.jpg",  // CJK
      "Cafe\xCC\x81/IMG_0001.CR2",     // NFD: "e" and a combining acute
      std::string(127, 'x'),           // the longest with a length of one byte
      std::string(128, 'y'),           // the shortest with two
      std::string(20000, 'z'),         // three
      std::string(300 * 1024, 'w'),    // larger than any block
      "after the large one",
  };
  AppendedTexts kept;
  std::vector<std::uint32_t> places;
  for (const auto& text : texts) places.push_back(kept.add(text));
  EXPECT_NE(places[0], places[2]);
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(kept.text(places[i]), texts[i]) << i;
}

// Many short texts fill block after block; a text is never split between two, nor read from the
// wrong one.
TEST(AppendedTexts, ManyTextsAcrossBlocksKeepTheirPlaces) {
  AppendedTexts kept;
  std::vector<std::uint32_t> places;
  std::size_t bytes = 0;
  for (int i = 0; i < 200000; ++i) {
    const auto text = "IMG_" + std::to_string(i) + (i % 3 == 0 ? ".CR2" : ".jpg");
    places.push_back(kept.add(text));
    bytes += text.size() + 1;
  }
  EXPECT_EQ(kept.byteCount(), bytes);
  for (int i = 0; i < 200000; ++i)
    ASSERT_EQ(kept.text(places[i]), "IMG_" + std::to_string(i) + (i % 3 == 0 ? ".CR2" : ".jpg")) << i;
}

}  // namespace
}  // namespace tremoline::core
