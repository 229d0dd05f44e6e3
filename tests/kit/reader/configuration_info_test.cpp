/*
 * Covers three small parts that go with reading a catalog: the option list passed to a reader, the
 * counts and JSON text of a CatalogInfo, and the passing on of single field changes to sidecar
 * writers. The options feed into the info, because the expected counts depend on them. The checks
 * are mostly on edges such as duplicates, absent values and unusable text.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "kit/reader/catalog_helper_configuration.h"
#include "kit/reader/catalog_info.h"
#include "kit/reader/metadata_sync.h"

namespace tremoline::kit {
namespace {

using Option = CatalogHelperConfigurationOption;

// The size tells the story: two equal options from the literal, three after a new one, four after
// the first folder option. The second folder option is left out because its description equals the
// first. Removing an absent option changes nothing, and removing the doubled one takes out a
// single copy, leaving three.
TEST(Configuration, OptionsCompareByDescription) {
  CatalogHelperConfiguration configuration{Option(Option::Case::skipReadMetadataFromDisk),
                                           Option(Option::Case::skipReadMetadataFromDisk)};
  EXPECT_EQ(configuration.size(), 2u);  // the literal keeps duplicates
  configuration.add(Option(Option::Case::processPhotoStreams));
  EXPECT_EQ(configuration.size(), 3u);
  configuration.add(Option::stopRecursionForFolders(nullptr));
  configuration.add(Option::stopRecursionForFolders(nullptr));
  EXPECT_EQ(configuration.size(), 4u);
  configuration.remove(Option(Option::Case::useAppleAPIifPossible));
  EXPECT_EQ(configuration.size(), 4u);
  configuration.remove(Option(Option::Case::skipReadMetadataFromDisk));
  EXPECT_EQ(configuration.size(), 3u);
  EXPECT_TRUE(configuration.contains(Option(Option::Case::processPhotoStreams)));
  // The description is a text of its own and differs from the enumerator's name, so it must not be
  // derived from it.
  EXPECT_EQ(Option(Option::Case::finderExcludeVersionWithoutAppSpecificSideCar).description(),
            "finderExcludeVersionWithNoSideCar");
  EXPECT_EQ(sqlJournalModeFromName("wal"), SQLJournalMode::WAL);
  EXPECT_FALSE(sqlJournalModeFromName("MEMORY"));
  EXPECT_FALSE(sqlJournalModeFromRawValue(5));
}

// A fresh info has size 0 but no photo count at all, and the expected count must cope with that by
// giving 0.
TEST(CatalogInfo, StartingValuesExpectedCountsAndJSON) {
  CatalogInfo fresh;
  EXPECT_EQ(fresh.type, CatalogType::unknown());
  EXPECT_EQ(fresh.sizeOnDisk, std::optional<std::uint64_t>(0));
  EXPECT_FALSE(fresh.photoCount);
  EXPECT_EQ(fresh.expectedMasterCount({}), 0);
  EXPECT_EQ(fresh.catalogName(), "Unknown");

  CatalogInfo aperture(CatalogType::aperture(), std::string("/x/My Catalog.aplibrary"));
  aperture.photoCount = CatalogPhotoCount{100, 50, 10, 20, 200};
  aperture.cloudUsage = CatalogCloudUsage{true, 30, 0, 0};
  CatalogHelperConfiguration streams{Option(Option::Case::processPhotoStreams)};
  // The figures fit 100 + 50 + 10 - 20 = 140 masters. With photo streams switched on, the 30 from
  // the cloud usage is added to masters and versions, giving 170 and 230. That holds for Aperture
  // only, and only while cloud usage is known.
  EXPECT_EQ(aperture.expectedMasterCount({}), 140);
  EXPECT_EQ(aperture.expectedVersionCount({}), 200);
  EXPECT_EQ(aperture.expectedMasterCount(streams), 170);
  EXPECT_EQ(aperture.expectedVersionCount(streams), 230);
  CatalogInfo lightroom = aperture;
  lightroom.type = CatalogType::lightroom();
  EXPECT_EQ(lightroom.expectedMasterCount(streams), 140);
  aperture.cloudUsage.reset();
  EXPECT_EQ(aperture.expectedMasterCount(streams), 140);
  EXPECT_EQ(aperture.catalogName(), "My Catalog");

  CatalogInfo media(CatalogType::lightroom(), std::nullopt);
  media.photoCount = CatalogPhotoCount{10, 5, 1, 3, 0};
  media.videoCount = CatalogVideoCount{2, 1, 0, 0};
  // Photos give 10 + 5 + 1 = 16 and videos 2 + 1 = 3, so 19 in all. The same 16 appears as
  // masterCount in the JSON.
  EXPECT_EQ(media.mediaCount(), 19);
  auto json = nlohmann::json::parse(*media.toJSON());
  // Absent values are written as "Unknown" and not left out, so the number of keys stays fixed.
  EXPECT_EQ(json.size(), 10u);
  EXPECT_EQ(json["path"], "Unknown");
  EXPECT_EQ(json["startDate"], "Unknown");
  EXPECT_EQ(json["photoCount"]["masterCount"], 16);
  EXPECT_EQ(json["appVersion"], "Unknown");
  EXPECT_FALSE(media.isAppVersionSupported());
}

// Each writer only records its calls, so the lists show both what was passed on and what was
// dropped. "-1" becomes the rejected flag, while "2" and "x" reach no writer. A Title without a
// value is dropped as well.
TEST(MetadataSync, FieldUpdatesReachTheirWriters) {
  std::vector<std::vector<std::string>> keywordLists;
  std::vector<PhotoStatusFlag> flags;
  std::vector<std::string> fields;
  SidecarFieldWriters writers{
      [&](const std::vector<std::string>& k) { keywordLists.push_back(k); },
      [&](PhotoStatusFlag f) { flags.push_back(f); },
      [&](std::string_view field, const std::string& value) { fields.push_back(std::string(field) + "=" + value); }};
  applySidecarUpdate("Keywords", std::string("a,,b"), writers);
  applySidecarUpdate("Keywords", std::string(""), writers);
  applySidecarUpdate("Flag", std::string("-1"), writers);
  applySidecarUpdate("Flag", std::string("2"), writers);
  applySidecarUpdate("Flag", std::string("x"), writers);
  applySidecarUpdate("Title", std::string("T"), writers);
  applySidecarUpdate("Title", std::nullopt, writers);
  ASSERT_EQ(keywordLists.size(), 2u);
  // Empty parts survive the split at commas: "a,,b" gives three keywords, and an empty text gives
  // one empty keyword, not an empty list.
  EXPECT_EQ(keywordLists[0], (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(keywordLists[1], (std::vector<std::string>{""}));
  EXPECT_EQ(flags, (std::vector<PhotoStatusFlag>{PhotoStatusFlag::rejected}));
  EXPECT_EQ(fields, (std::vector<std::string>{"Title=T"}));
  EXPECT_EQ(imagePropertyKeys("Rating").size(), 1u);
  // A field without image property keys gives an empty list, so callers must be ready for that.
  EXPECT_TRUE(imagePropertyKeys("Label").empty());
  EXPECT_EQ((PresetDefinition{"u", "Warm", "", std::nullopt, std::nullopt}.description()),
            "Preset Warm in collection ");
}

}  // namespace
}  // namespace tremoline::kit
