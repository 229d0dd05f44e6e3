// Luminar's preview cache: the folder hash, the entity map, preview files and folder scans.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "kit/luminar/luminar_cached_previews.h"
#include "kit/luminar/luminar_catalog_helper.h"
#include "platform/plist/plist_value.h"
#include "support/kit/luminar/luminar_fixture.h"
#include "support/kit/luminar/luminar_preview_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::tests {
namespace {

namespace fs = std::filesystem;
using namespace tremoline::kit;
using platform::PlistValue;

const std::vector<std::uint8_t> kJpeg{0xFF, 0xD8, 0xFF, 0xD9};

LuminarVersionDefinition versionOf(const std::string& masterUuid, std::optional<std::string> stateId = {}) {
  LuminarVersionDefinition version(masterUuid);
  version._adjustments = std::make_shared<LuminarImageAdjustmentStack>();
  if (stateId) version._adjustments->stateId = *stateId;
  return version;
}

TEST(LuminarPreviews, HashesTextsAsCoreFoundationDoes) {
  EXPECT_EQ(coreFoundationStringHash(""), 0u);
  EXPECT_EQ(coreFoundationStringHash("a"), 1062u);            // (1·257 + 97) · 3
  EXPECT_EQ(coreFoundationStringHash("abcd"), 32691786862u);  // one group of four, shifted by 4
  // Long texts hash their first, middle and last 32 units: a change elsewhere does not count.
  std::string longText(200, 'x');
  auto changed = longText;
  changed[40] = 'y';
  EXPECT_EQ(coreFoundationStringHash(longText), coreFoundationStringHash(changed));
  changed[0] = 'y';
  EXPECT_NE(coreFoundationStringHash(longText), coreFoundationStringHash(changed));
  EXPECT_EQ(luminarImageKey("a"), "1062");
}

TEST(LuminarPreviews, MapKeysNameTheirQualityImageAndState) {
  const auto unit = [](const std::string& key) {
    PlistValue object = platform::PlistDict{{"_mapKey", key}, {"_subpath", "/1/2/x"}};
    return MPEntitiesStorageMapUnit::fromArchive(object);
  };
  const auto high = unit("123_Processed_kMPDAMPreviewSizeKeyGalleryHigh_STATE_more");
  EXPECT_EQ(high._quality, MPEntitiesQuality::galeryHigh);
  EXPECT_EQ(high._uuid, "123");
  EXPECT_EQ(high._stateID, "STATE");
  EXPECT_EQ(unit("123_Processed_kMPDAMPreviewSizeKeyGallery_S")._quality, MPEntitiesQuality::galery);
  EXPECT_EQ(unit("123_Original")._quality, MPEntitiesQuality::original);
  EXPECT_EQ(unit("123_Processed_Other")._quality, MPEntitiesQuality::unknown);
  EXPECT_FALSE(unit("_Processed_kMPDAMPreviewSizeKeyGallery_S")._uuid);
  EXPECT_FALSE(unit("123_x_Processed_kMPDAMPreviewSizeKeyGallery_S")._uuid);
}

TEST(LuminarPreviews, FindsPreviewsByStateOrImageAndStaysInsideTheCache) {
  TemporaryFolder folder;
  const auto key = luminarImageKey("IMG-1");
  const auto dir = "/" + key.substr(0, 2) + "/" + key.substr(2, 2) + "/";
  // An image whose previews lie in another folder (images share folders by their keys' first digits).
  std::string other = "OTHER-0";
  for (int i = 1; luminarImageKey(other).substr(0, 4) == key.substr(0, 4); ++i) other = "OTHER-" + std::to_string(i);
  std::vector<LuminarPreviewSpec> specs;
  specs.push_back({key + "_Processed_kMPDAMPreviewSizeKeyGallery_STATE-1", dir + "gallery", "MPProcessedResult",
                   "kMPDAMPreviewSizeKeyGallery", "STATE-1", kJpeg});
  specs.push_back(
      {key + "_Original", dir + "original", "MPOriginalResult", "kMPDAMPreviewSizeKeySingle", std::nullopt, kJpeg});
  // A map entry whose subpath climbs out of the cache.
  specs.push_back({luminarImageKey(other) + "_Original", "/../../outside", "MPOriginalResult",
                   "kMPDAMPreviewSizeKeySingle", std::nullopt, kJpeg, false});
  const auto entities = writeLuminarPreviewCache(folder.path().string(), "com.skylum.luminar4", specs);
  fs::path outside = fs::path(entities).parent_path().parent_path().parent_path() / "outside";
  writeLuminarPreviewCache(folder.path().string(), "ignored", {});
  std::ofstream(outside) << "not for us";

  LuminarCatalogCachedPreviewsHelper helper(LuminarAppVersion::luminar4, folder.path().string());
  helper.load();
  const auto edited = versionOf("IMG-1", "STATE-1");
  const auto small = helper.preview(edited, PreviewQuality::smallSize);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->versionUuid(), "STATE-1");
  EXPECT_EQ(small->data(), kJpeg);
  // A version with a state is looked up under its state only.
  EXPECT_FALSE(helper.preview(edited, PreviewQuality::fullSize));
  const auto unedited = versionOf("IMG-1");
  const auto full = helper.preview(unedited, PreviewQuality::fullSize);
  ASSERT_TRUE(full);
  EXPECT_EQ(full->versionUuid(), key);
  EXPECT_TRUE(helper.hasPreviews(edited));
  EXPECT_EQ(helper.cachedPreviewPath(std::string("STATE-1"), "IMG-1"), entities + dir + "gallery");
  EXPECT_EQ(helper.cachedPreviewPath(std::nullopt, "IMG-1"), entities + dir + "original");
  EXPECT_FALSE(helper.preview(versionOf(other), PreviewQuality::fullSize));
  EXPECT_FALSE(helper.cachedPreviewPath(std::nullopt, other));
}

TEST(LuminarPreviews, AFolderScanGoesPastAnUnreadableEntry) {
  TemporaryFolder folder;
  const auto key = luminarImageKey("IMG-3");
  const auto dir = "/" + key.substr(0, 2) + "/" + key.substr(2, 2) + "/";
  // No map entry: the image folder is scanned; a sub-folder in it cannot be read as a file.
  const auto entities = writeLuminarPreviewCache(
      folder.path().string(), "com.skylum.luminarAI",
      {{std::nullopt, dir + "b-single", "MPProcessedResult", "kMPDAMPreviewSizeKeySingle", "STATE-9", kJpeg}});
  fs::create_directories(entities + dir + "a-subfolder");
  fs::create_directories(entities + dir + "c-subfolder");
  LuminarCatalogCachedPreviewsHelper helper(LuminarAppVersion::luminarAI, folder.path().string());
  helper.load();
  EXPECT_EQ(helper.cachedPreviewPath(std::string("STATE-9"), "IMG-3"), entities + dir + "b-single");
}

TEST(LuminarPreviews, TheReaderGoesOnWithoutACache) {
  TemporaryFolder folder;
  const auto path = folder.file("Trip.luminar");
  {
    LuminarFixture fixture(path);
    const auto volume = fixture.addVolume("VOL", "/Volumes/Photos");
    LuminarImageRow image;
    image.guid = "IMG-1";
    image.fileName = "a.jpg";
    image.pathId = fixture.addPath(volume, "x");
    fixture.addImage(image);
  }
  const auto key = luminarImageKey("IMG-1");
  const auto dir = "/" + key.substr(0, 2) + "/" + key.substr(2, 2) + "/";
  const auto support = folder.path() / "Application Support";
  const auto entities = writeLuminarPreviewCache(
      support.string(), "com.skylum.luminar4",
      {{key + "_Original", dir + "original", "MPOriginalResult", "kMPDAMPreviewSizeKeySingle", std::nullopt, kJpeg}});
  for (const bool withCache : {false, true}) {
    if (withCache) {
      setenv("TREMOLINE_MAC_APPLICATION_SUPPORT", support.c_str(), 1);
    } else {
      unsetenv("TREMOLINE_MAC_APPLICATION_SUPPORT");
    }
    auto reader = LuminarCatalogHelper::make(path, {});
    ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
    const auto version = reader->version("IMG-1-MV");
    ASSERT_TRUE(version);
    EXPECT_EQ(reader->hasPreview(*version), withCache);
    EXPECT_EQ(version->pyramidPreviewPath().has_value(), withCache);
    if (withCache) {
      EXPECT_EQ(*version->pyramidPreviewPath(), entities + dir + "original");
      EXPECT_EQ(reader->allPreviews(*version)->size(), 1u);
      EXPECT_FALSE(reader->fullSizePreview(*version));
    }
  }
  unsetenv("TREMOLINE_MAC_APPLICATION_SUPPORT");
}

}  // namespace
}  // namespace tremoline::tests
