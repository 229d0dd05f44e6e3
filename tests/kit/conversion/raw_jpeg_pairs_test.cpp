// RAW+JPEG pairs are one photo: the sources count them once, and writers that keep both files
// must not count the second as a photo of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/captureone/creator/captureone_catalog_creator_options.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/reader/catalog_helper_factory.h"
#include "support/kit/aperture/aperture_fixture.h"
#include "support/kit/legacyphotos/legacy_photos_fixture.h"
#include "support/kit/photos/photos_library_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

enum class Destination { folders, captureOne };

struct PairCase {
  std::string name;
  std::function<std::string(const fs::path&)> build;
  // The stem both files of the pair carry in the destination.
  std::string pairStem;
  Destination destination;
  std::int64_t expected;
  // What arrives: a folder tree leaves referenced files out unless asked to copy them, and a
  // master whose file is missing is not converted.
  std::int64_t actual;
};

std::string apertureLibrary(const fs::path& folder) { return tests::writeRawJpegPairApertureLibrary(folder.string()); }
std::string photosLibrary(const fs::path& folder) {
  return testing::buildPhotosSampleLibrary(folder, testing::currentPhotosGenerations().back()).package.string();
}
std::string legacyLibrary(const fs::path& folder) { return tests::writeTripLegacyPhotosLibrary(folder.string()); }

void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }

class RawJpegPairs : public ::testing::TestWithParam<PairCase> {};

TEST_P(RawJpegPairs, CountOnceWhileBothFilesAreWritten) {
  const auto& c = GetParam();
  tests::TemporaryFolder folder;
  fs::create_directories(folder.path() / "source");
  const auto library = c.build(folder.path() / "source");
  const auto out = folder.path() / "out";
  std::optional<CatalogCreatorResult> result;
  if (c.destination == Destination::folders) {
    FoldersCatalogCreatorOptions options("Pairs", out.string());
    const auto outcome = convertIntoFolders(CatalogHelperFactory::getCatalogHelper(library, {}), options);
    ASSERT_FALSE(outcome.error);
    result = outcome.result;
  } else {
    CaptureOneCatalogCreatorOptions options("Pairs", CaptureOneLibraryVersion::v23, out.string());
    const auto outcome = convertIntoCaptureOne(CatalogHelperFactory::getCatalogHelper(library, {}), options);
    ASSERT_FALSE(outcome.error);
    result = outcome.result;
  }
  ASSERT_TRUE(result);
  EXPECT_EQ(result->masterCount().expected, c.expected);
  EXPECT_EQ(result->masterCount().actual, c.actual) << result->csvData().value_or("");

  std::set<std::string> pairFiles;
  for (const auto& entry : fs::recursive_directory_iterator(out))
    if (entry.is_regular_file() && entry.path().stem() == c.pairStem) pairFiles.insert(entry.path().filename());
  EXPECT_EQ(pairFiles.size(), 2u) << "both files of the pair are written";
}

INSTANTIATE_TEST_SUITE_P(
    EachSourceOfPairs, RawJpegPairs,
    ::testing::Values(PairCase{"aperture_into_folders", apertureLibrary, "IMG_0100", Destination::folders, 2, 2},
                      PairCase{"aperture_into_captureone", apertureLibrary, "IMG_0100", Destination::captureOne, 2, 2},
                      // The referenced NEF stays out of the tree; the one in Capture One stays referenced.
                      // The rendering of the sample's edit made elsewhere is a photo of its own.
                      PairCase{"photos_into_folders", photosLibrary, "IMG_1003", Destination::folders, 13, 12},
                      PairCase{"photos_into_captureone", photosLibrary, "IMG_1003", Destination::captureOne, 13, 13},
                      // The referenced JPEG stays out of the tree; late.jpg has no file.
                      PairCase{"legacy_photos_into_folders", legacyLibrary, "IMG_0001", Destination::folders, 3, 1},
                      PairCase{"legacy_photos_into_captureone", legacyLibrary, "IMG_0001", Destination::captureOne, 3,
                               2}),
    [](const ::testing::TestParamInfo<PairCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tremoline::kit
