// A writer whose preparation fails takes away what it made; what it cannot take away is named in its
// error, so that a half-made catalog is never left without a word.

#include <gtest/gtest.h>
#include <linux/fs.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/conversion/catalog_creator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/luminar/creator/luminar_catalog_creator.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator.h"
#include "support/pinned_folder.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

struct Case {
  const char* kind;
  std::function<std::shared_ptr<CatalogCreator>(const fs::path& out)> make;
  // What a failed preparation leaves in the catalog folder "Trip" when it cannot remove it.
  std::string catalog;
};

TEST(FailedPreparation, NamesWhatItsCleanUpCouldNotRemove) {
  const Case cases[] = {
      {"Lightroom",
       [](const fs::path& out) {
         const LightroomCatalogCreatorOptions options("Trip", LRLibraryVersion::v12, out.string());
         return std::shared_ptr<CatalogCreator>(LightroomCatalogCreator::make(&options));
       },
       "Trip.lrcat.partial"},
      {"Capture One",
       [](const fs::path& out) {
         const CaptureOneCatalogCreatorOptions options("Trip", CaptureOneLibraryVersion::v23, out.string());
         return std::shared_ptr<CatalogCreator>(CaptureOneCatalogCreator::make(&options));
       },
       "Trip.cocatalog.partial"},
      {"Luminar",
       [](const fs::path& out) {
         const LuminarCatalogCreatorOptions options("Trip", out.string());
         return std::shared_ptr<CatalogCreator>(LuminarCatalogCreator::make(&options));
       },
       ".partial"},
      {"Photos",
       [](const fs::path& out) {
         const NewApplePhotosCatalogCreatorOptions options("Trip", out.string());
         return std::shared_ptr<CatalogCreator>(NewApplePhotosCatalogCreator::make(&options));
       },
       "Trip.photoslibrary.partial"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    tests::TemporaryFolder folder;
    const auto out = folder.path() / "out";
    // The preparation fails once it has made entries in the catalog folder: at the masters folder,
    // which is there already, or before, where SQLite cannot take its journal away again.
    fs::create_directories(out / "Masters");
    fs::create_directories(out / "Trip");
    const auto creator = c.make(out);
    {
      // Entries can be made in it, but not removed.
      tests::PinnedFolder pinned(out / "Trip", FS_APPEND_FL);
      if (!pinned.pinned()) GTEST_SKIP() << "a folder cannot be made append-only here";
      try {
        creator->prepare();
        ADD_FAILURE() << "a masters folder that is there already must be refused";
      } catch (const CatalogCreatorError& error) {
        const std::string text = error.localizedDescription();
        EXPECT_NE(text.find("could not all be removed"), std::string::npos) << text;
        // Each entry left in the catalog folder is named by its path.
        std::size_t left = 0;
        for (const auto& entry : fs::directory_iterator(out / "Trip")) {
          ++left;
          EXPECT_NE(text.find(entry.path().string()), std::string::npos) << entry.path() << "\n" << text;
        }
        EXPECT_GT(left, 0u);
        EXPECT_NE(text.find(c.catalog), std::string::npos) << text;
      }
    }
    // Once it can go, a retry with the same names works as before.
    for (const auto& entry : fs::directory_iterator(out / "Trip")) fs::remove_all(entry.path());
    fs::remove(out / "Masters");
    EXPECT_NO_THROW(c.make(out)->prepare());
  }
}

}  // namespace
}  // namespace tremoline::kit
