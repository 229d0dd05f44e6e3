// An image whose first variant was deleted in Capture One keeps the variants left at their
// positions: the first of them is the image's own version, in every reading and every destination.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "kit/captureone/captureone_catalog_helper.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_listing.h"
#include "support/kit/captureone/captureone_deleted_variants_catalog.h"
#include "support/kit/copying_conversion.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

const std::map<std::string, std::string> kOwnVersions = {
    {"IMG_0201.JPG", "0D1E2F30-0201-4000-8000-000000000002"},
    {"IMG_0202.JPG", "0D1E2F30-0202-4000-8000-000000000002"},
};

class CaptureOneDeletedVariants : public ::testing::Test {
 protected:
  std::shared_ptr<CaptureOneCatalogHelper> open() {
    auto reader = CaptureOneCatalogHelper::make(package_.string(), {});
    EXPECT_TRUE(reader && reader->load(CatalogLoadingHint::standard));
    return reader;
  }
  tests::ScopedTimeZone zone_{"UTC"};
  tests::TemporaryFolder folder_;
  fs::path package_ = ::tremoline::testing::writeDeletedVariantsCaptureOneCatalog(folder_.path());
};

TEST_F(CaptureOneDeletedVariants, TheFirstVariantLeftIsTheImagesOwnVersionInEveryReading) {
  const auto reader = open();
  ASSERT_TRUE(reader);
  std::map<std::string, std::string> own;
  for (const auto& master : reader->masters(nullptr)) {
    const auto version = reader->masterVersion(*master);
    own[master->fileName().value_or("")] = version ? version->uuid() : "none";
  }
  EXPECT_EQ(own, kOwnVersions);
  std::set<std::string> copies;
  for (const auto& version : reader->versions(nullptr))
    if (!version->isMasterVersion()) copies.insert(version->uuid());
  EXPECT_EQ(copies, std::set<std::string>{"0D1E2F30-0202-4000-8000-000000000003"});
  const auto videos = reader->videos(nullptr);
  ASSERT_EQ(videos.size(), 1u);
  const auto clip = reader->masterVideoVersion(*videos.front());
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->uuid(), "0D1E2F30-0203-4000-8000-000000000002");

  // A writer by parts is told the same of each version before it reads any.
  const auto byParts = open();
  ASSERT_TRUE(byParts);
  byParts->willWritePhotosByPart();
  std::map<std::string, bool> told;
  ASSERT_TRUE(byParts->forEachPhotoVersionFacts(
      [&](const PhotoVersionFacts& facts) { told[std::string(facts.uuid)] = facts.isMasterVersion; }));
  EXPECT_EQ(told, (std::map<std::string, bool>{{"0D1E2F30-0201-4000-8000-000000000002", true},
                                               {"0D1E2F30-0202-4000-8000-000000000002", true},
                                               {"0D1E2F30-0202-4000-8000-000000000003", false}}));
}

// Before, a destination got an image without its own version: one wrote it as a copy under another
// name and counted the photo as not converted, another reported it lost and dropped its colour.
TEST_F(CaptureOneDeletedVariants, EachDestinationGetsTheImageWithItsOwnVersion) {
  for (const std::string destination : {"Lightroom", "Capture One", "Luminar Neo", "Photos", "Folder tree"}) {
    SCOPED_TRACE(destination);
    const auto result = testing::copyingConversion(destination, open(), folder_.path() / destination);
    ASSERT_TRUE(result);
    for (const auto& line : testing::lossLinesNaming(*result, "IMG_0201.JPG"))
      EXPECT_EQ(line.find("virtual copies"), std::string::npos) << line;
    EXPECT_EQ(result->masterCount().actual, result->masterCount().expected);
  }
}

}  // namespace
}  // namespace tremoline::kit
