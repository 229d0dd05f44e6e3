/*
 * Pins the default develop settings texts that are produced for each Lightroom library version,
 * and the mapping from numbers and free text to a version. The texts are compared by exact length,
 * entry count and a few telltale fragments, so one changed character in a text shows up as a
 * failure.
 */
#include "kit/lightroom/lightroom_default_develop_settings.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tremoline::kit {
namespace {

// Tracks brace depth and counts a comma plus line break only at depth 1, inside the outer table.
// For "s = { A = 1,\nB = { 2,\n3 },\nC = 4 }" the comma after 2 lies at depth 2 and is passed
// over, which gives 3. The count starts at 1 because the last entry has no comma after it.
std::size_t entries(const std::string& text) {
  // Top-level entries are separated by ",\n" outside nested tables.
  std::size_t count = 1;
  int depth = 0;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '{') ++depth;
    if (text[i] == '}') --depth;
    if (depth == 1 && text[i] == ',' && text[i + 1] == '\n') ++count;
  }
  return count;
}

TEST(LightroomDefaultDevelopSettings, TextsPerVersion) {
  struct Case {
    LRLibraryVersion version;
    std::size_t length, entryCount;
    // The version written in the text and the one reported beside it may differ: v8 shares the
    // 12.2 entry with v9 but reports 11.3.
    std::string_view versionEntry, settingsVersion;
  };
  for (const auto& c : std::vector<Case>{{LRLibraryVersion::v12, 1672, 67, "Version = \"15.0\"", "15.0"},
                                         {LRLibraryVersion::v10, 1672, 67, "Version = \"13.1\"", "13.1"},
                                         {LRLibraryVersion::v9, 1603, 62, "Version = \"12.2\"", "12.2"},
                                         {LRLibraryVersion::v8, 1603, 62, "Version = \"12.2\"", "11.3"}}) {
    const auto& text = defaultDevelopSettings(c.version);
    EXPECT_EQ(text.size(), c.length) << name(c.version);
    EXPECT_EQ(entries(text), c.entryCount) << name(c.version);
    EXPECT_NE(text.find(c.versionEntry), std::string::npos) << name(c.version);
    EXPECT_EQ(developSettingsVersion(c.version), c.settingsVersion);
    EXPECT_TRUE(text.starts_with("s = { Auto"));
    EXPECT_NE(text.find("AutoLateralCA = 0,\nBlacks2012 = 0,\nBrightness = 0,\n"), std::string::npos);
    EXPECT_TRUE(text.ends_with("Whites2012 = 0 }"));
    EXPECT_NE(text.find("RedEyeInfo = {  },\n"), std::string::npos);
    EXPECT_EQ(text.find("\n "), std::string::npos) << "no line starts with a blank";
  }
  auto v12 = defaultDevelopSettings(LRLibraryVersion::v12);
  auto v10 = defaultDevelopSettings(LRLibraryVersion::v10);
  // Both quoted versions are 6 characters long, so the swap keeps the length and the whole texts
  // can be compared.
  v12.replace(v12.find("\"15.0\""), 6, "\"13.1\"");
  EXPECT_EQ(v12, v10) << "the two newer texts differ only in their version";
  EXPECT_NE(v10.find("ToneCurvePV2012 = { 0,\n0,\n255,\n255 },\n"), std::string::npos);
}

TEST(LightroomDefaultDevelopSettings, RawDefaultsOnlyForOlderCatalogs) {
  EXPECT_TRUE(rawDefaultDevelopSettings(LRLibraryVersion::v12).empty());
  EXPECT_TRUE(rawDefaultDevelopSettings(LRLibraryVersion::v10).empty());
  const auto& raw = rawDefaultDevelopSettings(LRLibraryVersion::v9);
  EXPECT_EQ(raw, rawDefaultDevelopSettings(LRLibraryVersion::v8));
  EXPECT_EQ(raw.size(), 2268u);
  // The nested Look table counts as a single entry, whatever it holds.
  EXPECT_EQ(entries(raw), 63u);
  EXPECT_NE(raw.find("CameraProfile = \"Adobe Standard v2\""), std::string::npos);
  EXPECT_NE(raw.find("Look = { Amount = 1,\nGroup = { [\"x-default\"] = \"Profiles\" },\nName = \"Adobe Color\",\n"),
            std::string::npos);
  EXPECT_NE(raw.find("ToneCurveName2012 = \"\",\n"), std::string::npos);
  EXPECT_EQ(defaultProcessVersion, "11.0");
}

TEST(LRLibraryVersion, RawValuesAndSettingsText) {
  EXPECT_EQ(lrLibraryVersionFromRawValue(3), LRLibraryVersion::v8);
  EXPECT_FALSE(lrLibraryVersionFromRawValue(4));
  EXPECT_FALSE(lrLibraryVersionFromRawValue(-1));
  // The capital V still matches, and a text that names no version falls back to v12.
  EXPECT_EQ(libraryVersion("Lightroom Classic V10 catalog"), LRLibraryVersion::v10);
  EXPECT_EQ(libraryVersion("v9 or v12"), LRLibraryVersion::v12) << "v12 is searched first";
  EXPECT_EQ(libraryVersion("something else"), LRLibraryVersion::v12);
  EXPECT_EQ(name(LRLibraryVersion::v9), "v9");
}

}  // namespace
}  // namespace tremoline::kit
