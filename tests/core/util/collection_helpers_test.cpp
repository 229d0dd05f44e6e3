/*
 * Pins down how the collection helpers cut lists into parts, index them, drop repeats and find
 * extremes, mainly at the edges: empty lists, zero or negative counts, ties and NaN. Lists of
 * consecutive integers serve as input, so a lost, repeated or reordered element shows once the
 * parts are joined again.
 */
#include "core/util/collection_helpers.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>

namespace tremoline::core {
namespace {

std::vector<int> iota(int n) {
  std::vector<int> v(static_cast<size_t>(n));
  std::iota(v.begin(), v.end(), 0);
  return v;
}

std::vector<size_t> sizes(const std::vector<std::vector<int>>& parts) {
  std::vector<size_t> out;
  for (const auto& p : parts) out.push_back(p.size());
  return out;
}

TEST(CollectionHelpersTest, Chunked) {
  EXPECT_EQ(sizes(chunked(iota(120), 50)), (std::vector<size_t>{50, 50, 20}));
  // A chunk size of 0 means one chunk with everything, even when that is nothing; a positive size
  // gives no chunk for an empty list.
  EXPECT_EQ(sizes(chunked(iota(3), 0)), (std::vector<size_t>{3}));
  EXPECT_EQ(sizes(chunked(iota(0), 0)), (std::vector<size_t>{0}));
  EXPECT_TRUE(chunked(iota(0), 5).empty());
  EXPECT_EQ(chunked(iota(5), 2).back(), (std::vector<int>{4}));
}

TEST(CollectionHelpersTest, Split) {
  struct Case {
    int count;
    std::int64_t parts;
    std::vector<size_t> sizes;
  };
  // The sizes follow the rounded quotient, at least 1, with the last part taking the rest. 10 into
  // 4 rounds 2.5 up to 3 and gives 3, 3, 3, 1; 10 into 6 rounds to 2 and yields only five parts,
  // so callers may get fewer than they asked for.
  for (const Case& c : {Case{10, 3, {3, 3, 4}}, Case{10, 4, {3, 3, 3, 1}}, Case{10, 6, {2, 2, 2, 2, 2}},
                        Case{10, 10, std::vector<size_t>(10, 1)}, Case{10, 25, std::vector<size_t>(10, 1)},
                        Case{0, 3, {}}, Case{0, 0, {}}, Case{5, -1, {}}, Case{7, 1, {7}}}) {
    auto parts = split(iota(c.count), c.parts);
    EXPECT_EQ(sizes(parts), c.sizes) << c.count << " into " << c.parts;
    std::vector<int> joined;
    for (auto& p : parts) joined.insert(joined.end(), p.begin(), p.end());
    // A negative count gives no parts although the list has elements, so there is nothing to
    // compare then.
    if (!parts.empty()) {
      EXPECT_EQ(joined, iota(c.count));
    }
  }
  // Zero parts throws only when there is something to split; the empty list with 0 above gives an
  // empty result.
  EXPECT_THROW(split(iota(4), 0), std::invalid_argument);
}

TEST(CollectionHelpersTest, DictionaryAndDuplicates) {
  struct Record {
    std::string id;
    int value;
  };
  auto byId = dictionary(std::vector<Record>{{"a", 1}, {"b", 2}, {"a", 3}}, [](const Record& r) { return r.id; });
  EXPECT_EQ(byId.size(), 2u);
  // The last record with a repeated key wins, whereas removing duplicates below keeps the first
  // occurrence and the order.
  EXPECT_EQ(byId.at("a").value, 3);

  std::vector<int> list{3, 1, 3, 2, 1};
  EXPECT_EQ(removingDuplicates(list), (std::vector<int>{3, 1, 2}));
  removeDuplicates(list);
  EXPECT_EQ(list, (std::vector<int>{3, 1, 2}));
}

TEST(CollectionHelpersTest, ExtremesWithIndex) {
  // On a tie the first index is reported.
  EXPECT_EQ(indexAndValueOfMaximum(std::vector<double>{1.0, 5.0, 5.0}), (std::pair<std::int64_t, double>{1, 5.0}));
  EXPECT_EQ(indexAndValueOfMinimum(std::vector<float>{4.f, -2.f, -2.f}), (std::pair<std::int64_t, float>{1, -2.f}));
  EXPECT_EQ(indexAndValueOfMaximum(std::vector<double>{}), (std::pair<std::int64_t, double>{NSNotFound, 0.0}));
  const double nan = std::nan("");
  // A NaN in front must be passed over: every comparison with it is false, so taking it as the
  // starting extreme would keep it to the end.
  EXPECT_EQ(indexAndValueOfMinimum(std::vector<double>{nan, 3.0}).first, 1);
  EXPECT_EQ(indexAndValueOfMaximum(std::vector<double>{nan, -3.0}).first, 1);
  EXPECT_DOUBLE_EQ(degreesToRadians(180), std::numbers::pi);
  EXPECT_DOUBLE_EQ(radiansToDegrees(std::numbers::pi / 2), 90);
}

}  // namespace
}  // namespace tremoline::core
