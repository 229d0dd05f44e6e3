// A Lightroom catalog that fills every field of the listing, converted into each Luminar
// generation and read back with our Luminar reader; each difference is listed with its reason.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/db/database.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/luminar/creator/luminar_catalog_creator.h"
#include "kit/luminar/luminar_catalog_helper.h"
#include "support/kit/lightroom/lightroom_full_catalog.h"
#include "support/kit/listing/capability_losses.h"
#include "support/kit/listing/same_content.h"
#include "support/kit/luminar/luminar_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using testing::AllowedLoss;

std::shared_ptr<LightroomCatalogHelper> lightroomReader(const std::string& path) {
  auto reader = LightroomCatalogHelper::make(
      path, CatalogHelperConfiguration{
                CatalogHelperConfigurationOption(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)});
  reader->load(CatalogLoadingHint::standard);
  return reader;
}

// What a Luminar catalog holds differently from a Lightroom catalog, each with its reason; what it
// cannot hold at all comes from the destination's row of the capability table.
std::vector<AllowedLoss> luminarLosses(LuminarAppVersion version) {
  const char* path = "the destination holds the masters at its own paths";
  const char* everyVersion = "every version is a Luminar image of its own, with its own copy of the master file";
  const char* noExif = "Luminar reads camera values from the master file, and the fixture's files hold none";
  std::vector<AllowedLoss> losses{
      {"masters", "path", path},
      {"masters", "resolvedPath", path},
      {"masters", "resolvedBy", "the destination's files are found where it is"},
      {"masters", "name", "Luminar names an image by its file name"},
      {"masters", "orientation", "Luminar turns a master as its file's orientation says"},
      // Lightroom sizes a master as its catalog turns it, Luminar as the file is turned.
      {"masters", "width", "Luminar turns a master as its file's orientation says"},
      {"masters", "height", "Luminar turns a master as its file's orientation says"},
      {"masters", "captureDate", "Luminar keeps whole seconds"},
      {"masters", "importSession", "Luminar numbers its own import sessions"},
      {"masters", "", everyVersion, "", true},
      {"versions", "name", "a Luminar image is named after its file"},
      {"versions", "orientation", "Luminar turns a master as its file's orientation says"},
      {"versions", "captureDate", "Luminar keeps whole seconds"},
      {"versions", "favorite", "Luminar's pick flag reads as a favourite"},
      {"versions", "flash", noExif},
      {"versions", "aperture", noExif},
      {"versions", "shutter", noExif},
      {"versions", "iso", noExif},
      {"versions", "focalLength", noExif},
      {"versions", "camera", noExif},
      {"versions", "make", noExif},
      {"versions", "lens", noExif},
      {"versions", "isMaster", everyVersion},
      {"versions", "", everyVersion, "\u6771\u4eac \u591c.jpg|copy:"},
      // The copy's own image, a master of the same file.
      {"versions", "", everyVersion, "=\u6771\u4eac \u591c.jpg|master", true},
      {"albums", "", "Luminar albums have no sets: the album is written at the top", "album:Journeys/"},
      {"albums", "", "the writer's own collections", "album:", true},
      {"albums", "members", everyVersion},
      {"imports", "masters", everyVersion},
      {"imports", "", "Luminar numbers its own import sessions"},
      {"timeline", "", "Luminar's timeline counts days"},
      {"timeline", "count", "Luminar's timeline counts days"},
      {"volumes", "", "the destination lies on this machine's volume"},
  };
  if (version != LuminarAppVersion::luminarNeo) {
    // The photos turned by the catalog alone get a state for their turn, which says "As Shot".
    const char* asShot = "a state's develop layer holds the white balance as shot";
    for (const char* photo : {"Cafe\xCC\x81.jpg|", "IMG_0003.jpg|"})
      for (const char* field : {"whiteBalance.enabled", "whiteBalance.setting"})
        losses.push_back({"versions", field, asShot, photo});
    const char* offset = "Luminar keeps the white balance of a JPEG as an offset from 5000 K: 5600 K is +6";
    losses.push_back({"versions", "whiteBalance.model", offset});
    losses.push_back({"versions", "whiteBalance.temperature", offset});
    const char* straightened = "a straightened version measures its automatic crop, in the file's own frame";
    losses.push_back({"versions", "width", straightened, "\u6771\u4eac \u591c.jpg|master"});
    losses.push_back({"versions", "height", straightened, "\u6771\u4eac \u591c.jpg|master"});
    // The dehaze arrives; the layer that holds it counts as a tool of Luminar's own.
    losses.push_back({"versions", "unsupportedAdjustments",
                      "Luminar keeps a dehaze in its Landscape Enhancer, a tool of its own", "Ribeira.jpg|master",
                      true});
  }
  return testing::joined(testing::capabilityLosses(catalogType(version)), losses);
}

class LuminarRoundTrip : public ::testing::TestWithParam<LuminarAppVersion> {};

TEST_P(LuminarRoundTrip, ALightroomCatalogReadsBackWithItsMastersVersionsAndAlbums) {
  tests::TemporaryFolder folder;
  const auto sourcePath = testing::buildFullLightroomCatalog(folder.path() / "source");
  LuminarCatalogCreatorOptions options("Converted", (folder.path() / "out").string());
  options.appVersion = GetParam();
  options._copyReferencedMasterFiles = true;
  const auto outcome = convertIntoLuminar(lightroomReader(sourcePath), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result && outcome.catalogPath);
  const auto luminar = tests::luminarReader(*outcome.catalogPath);
  ASSERT_TRUE(luminar);
  testing::expectSameContent(lightroomReader(sourcePath), luminar, luminarLosses(GetParam()),
                             testing::fileNameMatchKey);
}

INSTANTIATE_TEST_SUITE_P(Generations, LuminarRoundTrip,
                         ::testing::Values(LuminarAppVersion::luminar4, LuminarAppVersion::luminarAI,
                                           LuminarAppVersion::luminarNeo));

}  // namespace
}  // namespace tremoline::kit
