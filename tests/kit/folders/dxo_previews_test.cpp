#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "kit/folders/finder_catalog_helper.h"
#include "kit/model/version_preview.h"
#include "kit/sidecars/sidecar_definitions.h"
#include "support/image_fixtures.h"
#include "support/kit/dxo_fixture.h"
#include "support/kit/folder_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using Cache = testing::DxOCaches::Cache;

// Path and image type by quality, the shape both the reader and the sidecar give.
std::map<PreviewQuality, std::pair<std::string, ImageType>> byQuality(const std::vector<VersionPreview>& previews) {
  std::map<PreviewQuality, std::pair<std::string, ImageType>> map;
  for (const auto& preview : previews) map[preview.quality()] = {preview.path().value_or(""), preview.imageType()};
  return map;
}

TEST(DxOPreviews, TheFileVersionFollowsTheSidecarsFormat) {
  const std::pair<const char*, DxoFileVersionNumber> cases[] = {
      {"Sidecar = { Version = \"18.2\" }", DxoFileVersionNumber::PhotolabV7},
      {"Sidecar = { Version = 18 }", DxoFileVersionNumber::PhotolabV7},
      {"Sidecar = { Version = \"17.5\" }", DxoFileVersionNumber::PhotolabV6andBefore},
      {"Sidecar = { Source = {} }", DxoFileVersionNumber::PhotolabV6andBefore},
      {"Other = { Version = \"18\" }", DxoFileVersionNumber::PhotolabV6andBefore},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(dxoFileVersionNumber(DOPParser(text).root().get()), expected) << text;
  }
  EXPECT_EQ(dxoFileVersionNumberFromRawValue(7), DxoFileVersionNumber::PhotolabV7);
  EXPECT_FALSE(dxoFileVersionNumberFromRawValue(5));
}

TEST(DxOPreviews, CachedRenderingsAndTheNewestExportOfAnEditedVersion) {
  tests::TemporaryFolder folder;
  testing::DxOCaches caches(folder.path() / "Caches");
  testing::buildDxOPreviewFolder(folder.path() / "Photos", "18.2");
  const auto preview = caches.addCacheEntry(Cache::photoLab7Previews, "A1", "A1-1024.opentry");
  const auto thumbnail = caches.addCacheEntry(Cache::photoLab7Thumbnails, "A1", "A1-256.png");
  caches.addCacheEntry(Cache::photoLab7Previews, "A1", "A0-other.opentry");
  // Entries PhotoLab 6 left behind, and a cache entry of an unedited version.
  caches.addCacheEntry(Cache::photoLab6Previews, "B2", "B2.opentry");
  caches.addCacheEntry(Cache::photoLab7Previews, "C3", "C3.opentry");
  const std::string dop = (folder.path() / "Photos" / "IMG_7.jpg.dop").string();

  auto a1 = byQuality(readDxOPreviews(dop, "A1"));
  ASSERT_EQ(a1.size(), 3u);
  EXPECT_EQ(a1[PreviewQuality::largeSize], std::make_pair(preview.string(), ImageType::JPG));
  EXPECT_EQ(a1[PreviewQuality::smallSize], std::make_pair(thumbnail.string(), ImageType::PNG));
  // The newest export by date, found beside the settings file under its name.
  EXPECT_EQ(a1[PreviewQuality::fullSize],
            std::make_pair((folder.path() / "Photos" / "IMG_7_A1.jpg").string(), ImageType::JPG));

  // A PhotoLab 7 file does not look in PhotoLab 6's caches; unedited and unknown versions have none.
  EXPECT_TRUE(readDxOPreviews(dop, "B2").empty());
  EXPECT_TRUE(readDxOPreviews(dop, "C3").empty());
  EXPECT_TRUE(readDxOPreviews(dop, "Z9").empty());
  EXPECT_TRUE(readDxOPreviews((folder.path() / "missing.dop").string(), "A1").empty());
}

TEST(DxOPreviews, APhotoLab6FileFallsBackOnPhotoLab6sCaches) {
  tests::TemporaryFolder folder;
  testing::DxOCaches caches(folder.path() / "Caches");
  testing::buildDxOPreviewFolder(folder.path() / "Photos", "17.5");
  const auto old = caches.addCacheEntry(Cache::photoLab6Previews, "B2", "B2.opentry");
  const std::string dop = (folder.path() / "Photos" / "IMG_7.jpg.dop").string();
  EXPECT_EQ(dxoJPGPreviewPath("B2", DxoFileVersionNumber::PhotolabV6andBefore), old.string());
  EXPECT_FALSE(dxoJPGPreviewPath("B2", DxoFileVersionNumber::PhotolabV7));
  EXPECT_FALSE(dxoJPGThumbnailPath("B2", DxoFileVersionNumber::PhotolabV6andBefore));
  // A uuid too short for PhotoLab's folders, or one that would leave the cache, has no entry.
  EXPECT_FALSE(dxoJPGPreviewPath("B", DxoFileVersionNumber::PhotolabV6andBefore));
  EXPECT_FALSE(dxoJPGPreviewPath("//B2", DxoFileVersionNumber::PhotolabV6andBefore));
  auto b2 = byQuality(readDxOPreviews(dop, "B2"));
  ASSERT_EQ(b2.size(), 1u);
  EXPECT_EQ(b2[PreviewQuality::largeSize].first, old.string());
}

TEST(DxOPreviews, OnlyAProcessingStatusOfTheNumber3GivesTheExport) {
  for (const std::string status : {"\"3\"", "2"}) {
    tests::TemporaryFolder folder;
    testing::DxOCaches caches(folder.path() / "Caches");
    testing::buildDxOPreviewFolder(folder.path(), "18.2", status);
    EXPECT_TRUE(readDxOPreviews((folder.path() / "IMG_7.jpg.dop").string(), "A1").empty()) << status;
  }
}

TEST(DxOPreviews, TheReaderGivesEachEditedVersionItsPreviews) {
  tests::TemporaryFolder folder;
  testing::DxOCaches caches(folder.path() / "Caches");
  const fs::path photos = folder.path() / "Photos";
  testing::buildDxOPreviewFolder(photos, "18.2");
  const auto preview = caches.addCacheEntry(Cache::photoLab7Previews, "A1", "A1.opentry");
  const auto thumbnail = caches.addCacheEntry(Cache::photoLab7Thumbnails, "A1", "A1.opentry");
  auto reader = FinderCatalogHelper::make(photos.string(), {});
  ASSERT_TRUE(reader);
  reader->load(CatalogLoadingHint::standard);
  std::map<std::string, VersionDefinitionPtr> versions;
  // The export beside it is an image of the folder too.
  for (const auto& version : reader->versions(nullptr)) {
    if (version->masterPath() == (photos / "IMG_7.jpg").string()) versions[version->uuid()] = version;
  }
  ASSERT_EQ(versions.size(), 3u);

  const auto& a1 = *versions.at("A1");
  EXPECT_EQ(a1.previewPath(), preview.string());
  EXPECT_EQ(a1.thumbnailPath(), thumbnail.string());
  EXPECT_EQ(a1.fullSizePreviewPath(), (photos / "IMG_7_A1.jpg").string());
  EXPECT_TRUE(reader->hasPreview(a1));
  auto all = reader->allPreviews(a1);
  ASSERT_TRUE(all);
  EXPECT_EQ(byQuality(*all).size(), 3u);
  ASSERT_TRUE(reader->fullSizePreview(a1));
  EXPECT_EQ(reader->fullSizePreview(a1)->path(), (photos / "IMG_7_A1.jpg").string());

  // Edited but never rendered: nothing stands for it, not even the unedited image.
  const auto& b2 = *versions.at("B2");
  EXPECT_FALSE(b2.previewPath());
  EXPECT_FALSE(b2.fullSizePreviewPath());
  EXPECT_FALSE(reader->hasPreview(b2));
  // Unedited: the image file itself.
  const auto& c3 = *versions.at("C3");
  EXPECT_EQ(c3.fullSizePreviewPath(), (photos / "IMG_7.jpg").string());
  ASSERT_TRUE(reader->allPreviews(c3));
  EXPECT_TRUE(reader->allPreviews(c3)->empty());
}

// An export's place comes from the settings file: one that leads out of the tree being read (by
// "..", an absolute path or a link, which the scan does not follow either) is no rendering of this
// version, and a file there must not be taken into the conversion as one; one below the settings
// file's folder is.
TEST(DxOPreviews, AnExportPathLeadingOutOfTheTreeIsNoPreview) {
  tests::TemporaryFolder folder;
  testing::DxOCaches caches(folder.path() / "Caches");
  const fs::path photos = folder.path() / "Photos";
  fs::create_directories(photos / "Exports");
  const fs::path outside = folder.path() / "private.jpg";
  testing::writeBytes(outside, testing::datedJpeg(std::nullopt, std::nullopt));
  testing::writeBytes(photos / "Exports" / "IMG_8_X1.jpg", testing::datedJpeg(std::nullopt, std::nullopt));
  testing::writeBytes(photos / "IMG_8.jpg", testing::datedJpeg(std::nullopt, std::nullopt));
  fs::create_symlink(outside, photos / "link.jpg");
  fs::create_directory_symlink(folder.path(), photos / "linked");
  const auto settings = [](const std::string& output) {
    return "Sidecar = { Source = { Items = {\n"
           "  { Uuid = \"X1\", CreationDate = \"2022-06-01T10:00:00.000Z\", ProcessingStatus = 3,\n"
           "    Settings = { Overrides = { Contrast = 10 } },\n"
           "    OutputItems = { { " +
           output + ", ModificationDate = \"2022-06-04T10:00:00.000Z\" } } },\n} }, Version = \"18.2\" }\n";
  };
  const std::pair<std::string, std::optional<fs::path>> cases[] = {
      {"Path = \"Exports/IMG_8_X1.jpg\"", photos / "Exports" / "IMG_8_X1.jpg"},
      {"Name = \"../IMG_8_X1.jpg\", Path = \"Exports/IMG_8_X1.jpg\"", photos / "Exports" / "IMG_8_X1.jpg"},
      {"Path = \"../private.jpg\"", std::nullopt},
      {"Path = \"Exports/../../private.jpg\"", std::nullopt},
      {"Path = \"" + outside.string() + "\"", std::nullopt},
      {"Name = \"link.jpg\"", std::nullopt},
      {"Path = \"linked/private.jpg\"", std::nullopt},
  };
  const fs::path dop = photos / "IMG_8.jpg.dop";
  for (const auto& [output, expected] : cases) {
    SCOPED_TRACE(output);
    testing::writeText(dop, settings(output));
    auto previews = byQuality(readDxOPreviews(dop.string(), "X1"));
    if (expected) {
      EXPECT_EQ(previews[PreviewQuality::fullSize].first, expected->string());
    } else {
      EXPECT_FALSE(previews.count(PreviewQuality::fullSize)) << previews[PreviewQuality::fullSize].first;
    }
  }
  // Through the reader, the version gives no full-size rendering then.
  testing::writeText(dop, settings("Path = \"../private.jpg\""));
  fs::remove(photos / "link.jpg");
  fs::remove(photos / "linked");
  fs::remove_all(photos / "Exports");
  auto reader = FinderCatalogHelper::make(photos.string(), {});
  ASSERT_TRUE(reader);
  reader->load(CatalogLoadingHint::standard);
  const auto versions = reader->versions(nullptr);
  ASSERT_EQ(versions.size(), 1u);
  const auto& version = *versions.front();
  EXPECT_FALSE(version.fullSizePreviewPath()) << *version.fullSizePreviewPath();
  const auto preview = reader->fullSizePreview(version);
  EXPECT_FALSE(preview && preview->path()) << *preview->path();
}

}  // namespace
}  // namespace tremoline::kit
