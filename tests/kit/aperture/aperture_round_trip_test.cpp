/*
 * Converts a ready-made Aperture library into a Lightroom catalog and checks that the two list the
 * same content apart from a declared set of differences. The library is fingerprinted first,
 * converted, then opened again as the source for the comparison with the catalog just written. A
 * second fingerprint at the end must equal the first, so a conversion or a read that alters the
 * library fails the test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "kit/folders/folders_catalog_creator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/reader/catalog_helper_factory.h"
#include "platform/crypto/digest.h"
#include "support/kit/aperture/aperture_fixture.h"
#include "support/kit/lightroom/lightroom_full_catalog.h"
#include "support/kit/listing/capability_losses.h"
#include "support/kit/listing/listing_losses.h"
#include "support/kit/listing/same_content.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// Maps relative paths to SHA-1 content hashes. Folders get a fixed marker, so an added or removed
// empty folder shows up too, while a changed timestamp does not. The map is sorted by path, so
// comparing two snapshots does not depend on the order in which the iterator visits entries.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    files[fs::relative(entry.path(), folder).string()] =
        entry.is_regular_file() ? platform::Digest::hexOfFile(platform::DigestAlgorithm::sha1, entry.path())
                                : std::string("<folder>");
  }
  return files;
}

class ApertureRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override { library = tests::writeGoldenApertureLibrary(folder.path().string()); }
  tests::TemporaryFolder folder;
  std::string library;
};

TEST_F(ApertureRoundTrip, IntoLightroomKeepsTheContentWithTheListedLosses) {
  const auto before = snapshot(library);
  LightroomCatalogCreatorOptions options("Aperture Library", LRLibraryVersion::v12, (folder.path() / "lr").string());
  // Originals outside the library are not copied, but its own files still are, which is why master
  // and video paths appear among the losses below.
  options._copyReferencedMasterFiles = false;
  const auto outcome = convertIntoLightroom(CatalogHelperFactory::getCatalogHelper(library, {}), options);
  ASSERT_FALSE(outcome.error);
  // Guards the dereferences of result and catalogPath that follow.
  ASSERT_TRUE(outcome.result && outcome.catalogPath);
  // The RAW+JPEG pair is one photo.
  EXPECT_EQ(outcome.result->masterCount().expected, 3);
  EXPECT_EQ(outcome.result->masterCount().actual, 3) << "the master written only to the log is converted too";

  auto source = CatalogHelperFactory::getCatalogHelper(library, {});
  source->load(CatalogLoadingHint::standard);
  auto written = LightroomCatalogHelper::make(*outcome.catalogPath, {});
  ASSERT_TRUE(written);
  written->load(CatalogLoadingHint::standard);
  // Differences the comparison may accept, each with its reason. The losses that the run itself
  // reported are passed separately, taken from its result.
  const auto losses = testing::joined(
      testing::joined(testing::lightroomCatalogRecording(), testing::lightroomSetsUnpaired()),
      {
          {"albums", "", "the writer files top-level albums under its own \"All Albums\" set", "album:Beste Bilder"},
          {"albums", "", "the writer files top-level albums under its own \"All Albums\" set", "album:Tokyo bei Nacht"},
          {"folders", "", "the writer files folders and projects under its own \"All Projects\" set"},
          {"masters", "path", "the library's own files are copied beside the new catalog", "IMG_"},
          {"masters", "resolvedPath", "the library's own files are copied beside the new catalog", "IMG_"},
          {"masters", "reference", "the copies are files of the new catalog's folder", "IMG_"},
          {"videos", "path", "the library's own files are copied beside the new catalog"},
          {"versions", "curves.*", "the writer writes Lightroom's default tone curves", "", true},
          {"versions", "whiteBalance.*", "the writer writes Lightroom's as-shot white balance", "", true},
          {"versions", "unsupportedAdjustments",
           "Aperture's black-and-white operation has no translation (the conversion reports it)"},
          {"volumes", "online", "Aperture records whether the disk was mounted when it last looked"},
          {"volumes", "", "Lightroom lists the disk of its own folder", "", true},
      });
  testing::expectSameContent(source, written, losses, testing::fileNameMatchKey,
                             testing::capabilityLossesTheRunNames(CatalogType::lightroom(), "", *outcome.result,
                                                                  testing::ownRecordingsOf(CatalogType::lightroom())));
  // Lets go of the reader before the second snapshot, so that whatever it does on closing is
  // covered as well.
  source.reset();
  EXPECT_EQ(snapshot(library), before) << "the library, its log included, is only read";
}

}  // namespace
}  // namespace tremoline::kit
