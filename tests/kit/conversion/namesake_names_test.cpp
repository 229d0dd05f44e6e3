// The report's names of items that share a name: found by their keys as a map of texts finds them.

#include "kit/conversion/namesake_names.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace tremoline::kit {
namespace {

TEST(NamesakeNames, FindsEveryNameByItsKeyAsTheMapOfTextsDoes) {
  // Uuids in either case, a video's key and keys that are no uuid, in the order their texts sort.
  const std::map<std::string, std::string> names{
      {"0A1B2C3D-0000-4000-8000-00000000000A", "2019/IMG_0001.jpg"},
      {"0a1b2c3d-0000-4000-8000-00000000000b", "2020/IMG_0001.jpg"},
      {"7F000000-0000-4000-8000-000000000001", ""},
      {"FFFFFFFF-FFFF-4FFF-8FFF-FFFFFFFFFFFF", "Trips/Rome/DSC_0042.NEF"},
      {"M1", "a/x.jpg"},
      {"video:0A1B2C3D-0000-4000-8000-00000000000A", "2019/MOV_0001.mov"},
      {"video:clip", "b/MOV_0001.mov"},
  };
  const NamesakeNames table(names);
  EXPECT_EQ(table.size(), names.size());
  for (const auto& [key, name] : names) {
    const auto found = table.find(key);
    ASSERT_TRUE(found) << key;
    EXPECT_EQ(*found, name) << key;
  }
  // Keys it does not hold: the other case of a held uuid, one between and beyond the held ones.
  for (const std::string absent :
       {"0a1b2c3d-0000-4000-8000-00000000000a", "0A1B2C3D-0000-4000-8000-00000000000B",
        "7F000000-0000-4000-8000-000000000000", "00000000-0000-4000-8000-000000000000", "M0", "M10", "video:",
        "video:clip2", "zzz", ""})
    EXPECT_EQ(table.find(absent), std::nullopt) << absent;
}

TEST(NamesakeNames, AnEmptyTableFindsNothing) {
  EXPECT_EQ(NamesakeNames().find("0A1B2C3D-0000-4000-8000-00000000000A"), std::nullopt);
  EXPECT_EQ(NamesakeNames(std::map<std::string, std::string>{}).find(""), std::nullopt);
}

}  // namespace
}  // namespace tremoline::kit
