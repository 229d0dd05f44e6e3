#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "kit/captureone/creator/captureone_task_context.h"

namespace tremoline::kit {
namespace {

constexpr const char* kUpper = "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9";
constexpr const char* kLower = "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9";

TEST(CaptureOneMemberships, APairIsFoundByItsExactCollectionAndMemberTexts) {
  CaptureOneMemberships table;
  table.add("Session|1", kUpper, 7);
  table.add("Session|1", "not-a-uuid", 8);
  table.add("Session|1", kLower, 9);
  table.add("Session|1", kUpper, 10);  // already there: keeps its first row
  struct Case {
    const char* collection;
    const char* member;
    std::optional<std::int64_t> key;
  };
  const Case cases[] = {
      {"Session|1", kUpper, 7},
      {"Session|1", "not-a-uuid", 8},
      // The same uuid in lower case is another text, so another member.
      {"Session|1", kLower, 9},
      {"Session|2", kUpper, std::nullopt},
      {"Session|", kUpper, std::nullopt},
      {"Session|1", "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8FA", std::nullopt},
      {"Session|1", "0A1B2C3D_4E5F_6071_8293_A4B5C6D7E8F9", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(table.find(c.collection, c.member), c.key) << c.collection << " / " << c.member;
  EXPECT_EQ(table.size(), 3u);
}

TEST(CaptureOneMemberships, ARowTakenBackIsNoLongerThereAndCanBeMadeAgain) {
  CaptureOneMemberships table;
  table.add("Album", kUpper, 1);
  table.add("Album", "plain", 2);
  table.remove("Album", kUpper);
  table.remove("Album", "plain");
  table.remove("Elsewhere", kUpper);  // never there: nothing happens
  EXPECT_FALSE(table.find("Album", kUpper));
  EXPECT_FALSE(table.find("Album", "plain"));
  table.add("Album", kUpper, 3);
  EXPECT_EQ(table.find("Album", kUpper), 3);
}

TEST(CaptureOneRowKeys, AReferenceIsFoundByItsExactTextAndTakesItsLatestKey) {
  CaptureOneRowKeys keys;
  keys.set(kUpper, 7);
  keys.set("not-a-uuid", 8);
  keys.set(kLower, 9);
  keys.set("not-a-uuid", 10);  // made again: the generator's numbering gave it a new key
  struct Case {
    const char* reference;
    std::optional<std::int64_t> key;
  };
  const Case cases[] = {
      {kUpper, 7},
      {"not-a-uuid", 10},
      // The same uuid in lower case is another text, so another row.
      {kLower, 9},
      {"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8FA", std::nullopt},
      {"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9-PAIR", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(keys.find(c.reference), c.key) << c.reference;
  EXPECT_EQ(keys.size(), 3u);
  EXPECT_TRUE(keys.remove(kUpper));
  EXPECT_FALSE(keys.remove(kUpper));
  EXPECT_FALSE(keys.find(kUpper));
  EXPECT_EQ(keys.find(kLower), 9);
}

}  // namespace
}  // namespace tremoline::kit
