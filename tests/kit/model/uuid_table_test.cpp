#include "kit/model/uuid_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/kit/model/uuid_key_texts.h"

namespace tremoline::kit {
namespace {

const auto& kTexts = testing::kUuidKeyTexts;

using Table = UuidTable<std::shared_ptr<int>>;

std::vector<std::string> keysOf(const Table& table) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : table) keys.push_back(key.text());
  return keys;
}

// Added in reverse with a second value for some keys: the table walks and finds as a string map
// assigned in the order of adding does.
TEST(UuidTableTest, SealedKeepsTheLastValueOfAKeyInTheOrderOfTheTexts) {
  std::map<std::string, std::shared_ptr<int>> expected;
  Table table;
  int n = 0;
  for (auto text = kTexts.rbegin(); text != kTexts.rend(); ++text) {
    auto value = std::make_shared<int>(n++);
    expected[*text] = value;
    table.add(*text, value);
  }
  for (std::size_t i = 0; i < kTexts.size(); i += 3) {
    auto value = std::make_shared<int>(n++);
    expected[kTexts[i]] = value;
    table.add(kTexts[i], value);
  }
  table.seal();
  ASSERT_EQ(table.size(), expected.size());
  auto want = expected.begin();
  for (const auto& [key, value] : table) {
    ASSERT_NE(want, expected.end());
    EXPECT_EQ(key.text(), want->first);
    EXPECT_EQ(value, want->second) << want->first;
    ++want;
  }
  for (const auto& [text, value] : expected) {
    ASSERT_EQ(table.count(text), 1U) << text;
    EXPECT_EQ(table.find(text)->second, value) << text;
    EXPECT_EQ(table.at(text), value) << text;
  }
  EXPECT_EQ(table.find("A0F5B8C2-4A1D-4C3B-9E2F-0A1B2C3D4E5F"), table.end());
  EXPECT_EQ(table.count("E0F5B8C2-4A1D-4C3B-9E2F-0A1B2C3D4E5"), 1U);
  EXPECT_EQ(table.count("E0F5B8C2-4A1D-4C3B-9E2F-0A1B2C3D4E"), 0U);
  EXPECT_THROW((void)table.at("M2"), std::out_of_range);
}

// A key made once from a text finds what the text finds, whatever its form (either case, digits
// only, a text that is no uuid), misses included, and an erased entry neither way.
TEST(UuidTableTest, AKeyMadeAlreadyFindsWhatItsTextFinds) {
  Table table;
  for (std::size_t i = 0; i < kTexts.size(); i += 2) table.add(kTexts[i], std::make_shared<int>(static_cast<int>(i)));
  table.seal();
  ASSERT_GT(table.size(), 2U);
  const auto erased = table.begin()->first.text();
  table.erase(erased);
  std::vector<std::string> asked(kTexts.begin(), kTexts.end());
  for (const auto& text : kTexts) {
    std::string otherCase = text;
    for (char& c : otherCase)
      c = static_cast<char>(std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c));
    asked.push_back(otherCase);
    asked.push_back(text + "0");
  }
  asked.push_back(erased);
  for (const auto& text : asked) {
    const UuidKey key(text);
    const auto byText = table.find(text);
    const auto byKey = table.find(key);
    EXPECT_EQ(byKey, byText) << text;
    EXPECT_EQ(table.count(key), table.count(text)) << text;
    if (byKey != table.end()) {
      EXPECT_EQ(byKey->first.text(), text);
    }
  }
  EXPECT_EQ(table.count(UuidKey(erased)), 0U);
}

// Erased entries stay in place: they are neither found nor walked nor counted, and the entries
// around them are still found after their values are gone.
TEST(UuidTableTest, ErasedEntriesAreSkippedAndTheirNeighboursFound) {
  Table table;
  for (std::size_t i = 0; i < kTexts.size(); ++i) table.add(kTexts[i], std::make_shared<int>(static_cast<int>(i)));
  table.seal();
  const auto all = keysOf(table);
  // The first, the last and two side by side in the middle.
  const std::vector<std::string> erased = {all.front(), all.back(), all[4], all[5]};
  for (const auto& text : erased) EXPECT_EQ(table.erase(text), 1U) << text;
  EXPECT_EQ(table.erase(all.front()), 0U);
  table.erase(table.find(all[2]));
  EXPECT_EQ(table.size(), all.size() - 5);

  std::vector<std::string> left;
  for (const auto& key : all)
    if (key != all[2] && std::find(erased.begin(), erased.end(), key) == erased.end()) left.push_back(key);
  EXPECT_EQ(keysOf(table), left);
  for (const auto& key : left) EXPECT_NE(table.find(key), table.end()) << key;
  for (const auto& key : erased) EXPECT_EQ(table.count(key), 0U) << key;
  EXPECT_EQ(table.count(all[2]), 0U);

  for (const auto& key : left) table.erase(key);
  EXPECT_TRUE(table.empty());
  EXPECT_EQ(table.begin(), table.end());
}

// Lists stand erased when empty: a list added empty is left out.
TEST(UuidTableTest, ListsAddedEmptyAreLeftOut) {
  UuidTable<std::vector<int>> table;
  table.add("M1", {1, 2});
  table.add("M2", {});
  table.add("M3", {3});
  table.seal();
  EXPECT_EQ(table.size(), 2U);
  EXPECT_EQ(table.count("M2"), 0U);
  EXPECT_EQ(table.at("M3"), std::vector<int>{3});
  table.erase("M1");
  ASSERT_NE(table.begin(), table.end());
  EXPECT_EQ(table.begin()->first.text(), "M3");
}

// The places of erased entries go only once they are at least as many as the live ones (and
// thousands); the live entries keep their order and values and are found, the erased are not.
TEST(UuidTableTest, HolesGoOnceTheyOutnumberTheLiveEntries) {
  const auto uuid = [](std::size_t n) {
    char text[37];
    std::snprintf(text, sizeof text, "%08zX-0000-4000-8000-%012zX", n * 2654435761u % 4294967291u, n);
    return std::string(text);
  };
  const std::size_t count = 3 * UuidTable<std::vector<int>>::kHolesAtLeast;
  UuidTable<std::vector<int>> table;
  std::map<std::string, std::vector<int>> expected;
  for (std::size_t n = 0; n < count; ++n) {
    table.add(uuid(n), {static_cast<int>(n)});
    expected[uuid(n)] = {static_cast<int>(n)};
  }
  table.seal();
  const auto eraseWhere = [&](auto&& erased) {
    for (std::size_t n = 0; n < count; ++n) {
      if (erased(n) && expected.erase(uuid(n))) {
        EXPECT_EQ(table.erase(uuid(n)), 1U) << n;
      }
    }
  };
  eraseWhere([](std::size_t n) { return n % 3 == 0; });
  EXPECT_FALSE(table.letHolesGo());
  eraseWhere([](std::size_t n) { return n % 3 == 1; });
  EXPECT_TRUE(table.letHolesGo());
  EXPECT_EQ(table.holes(), 0U);
  ASSERT_EQ(table.size(), expected.size());
  auto want = expected.begin();
  for (const auto& [key, value] : table) {
    ASSERT_NE(want, expected.end());
    EXPECT_EQ(key.text(), want->first);
    EXPECT_EQ(value, want->second);
    ++want;
  }
  for (std::size_t n = 0; n < count; ++n) EXPECT_EQ(table.count(uuid(n)), n % 3 == 2 ? 1U : 0U) << n;
  // An entry erased after stands erased as before.
  table.erase(expected.begin()->first);
  EXPECT_EQ(table.count(expected.begin()->first), 0U);
  EXPECT_EQ(table.size(), expected.size() - 1);
}

// A table large enough to be guided finds what a search of every entry finds: keys at the ends of
// the bytes' range and among neighbours sharing their first bits, a key of the other case (another
// text), keys absent, and the same once one entry of another form leaves the table unguided.
TEST(UuidTableTest, ALargeTableFindsWhatAWholeSearchFinds) {
  const auto uuid = [](std::size_t n, bool upper) {
    char text[37];
    std::snprintf(text, sizeof text, upper ? "%08zX-1111-4111-8111-%012zX" : "%08zx-1111-4111-8111-%012zx",
                  n * 2654435761u % 4294967291u, n);
    return std::string(text);
  };
  const std::size_t count = 2 * UuidKeyGuide::kAtLeast;
  std::vector<std::string> asked = {"00000000-0000-0000-0000-00000000000A",
                                    "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF",
                                    "not a uuid",
                                    "00000000-0000-0000-0000-000000000000",
                                    "a0000000-1111-4111-8111-000000000001",
                                    "A0000000-1111-4111-8111-000000000001"};
  for (std::size_t n = 0; n < count + 50; ++n) asked.push_back(uuid(n, true));
  for (std::size_t n = 0; n < 50; ++n) asked.push_back(uuid(n, false));
  // Neighbours: the first bits of a key present, the rest not.
  for (std::size_t n = 0; n < 50; ++n)
    asked.push_back(uuid(n, true).substr(0, 3) + "00000-0000-0000-0000-000000000000");
  for (const bool mixed : {false, true}) {
    SCOPED_TRACE(mixed ? "mixed" : "one case");
    Table table;
    std::map<std::string, int> expected;
    for (std::size_t n = 0; n < count; ++n) {
      table.add(uuid(n, true), std::make_shared<int>(static_cast<int>(n)));
      expected[uuid(n, true)] = static_cast<int>(n);
    }
    table.add("FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", std::make_shared<int>(-1));
    expected["FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF"] = -1;
    if (mixed) {
      // Its letter orders it after every upper-case text, its bytes among them.
      table.add("a0000000-1111-4111-8111-000000000001", std::make_shared<int>(-2));
      expected["a0000000-1111-4111-8111-000000000001"] = -2;
    }
    table.seal();
    for (const auto& text : asked) {
      const auto want = expected.find(text);
      const auto found = table.find(text);
      ASSERT_EQ(found != table.end(), want != expected.end()) << text;
      if (found != table.end()) {
        EXPECT_EQ(*found->second, want->second) << text;
      }
      EXPECT_EQ(table.find(UuidKey(text)) != table.end(), want != expected.end()) << text;
    }
  }
}

}  // namespace
}  // namespace tremoline::kit
