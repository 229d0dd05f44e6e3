// The sample Photos library into Lightroom Classic, compared field by field through the listing.
// Photos keeps its managed originals under new names (the asset's uuid); rows are paired by the
// names the photos had when they were imported, which the writers give the copies.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/reader/catalog_helper_factory.h"
#include "support/kit/listing/same_content.h"
#include "support/kit/lrwriter/lightroom_full_catalog.h"
#include "support/kit/photos/photos_library_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using testing::AllowedLoss;

// Each file of the library by the name it was imported under; other paths by their file names.
testing::MatchKeyRewrite originalNames(const CatalogHelperPtr& library) {
  std::map<std::string, std::string> names;
  if (auto* masters = capability<HasMasters>(library))
    for (const auto& master : masters->masters(nullptr)) {
      const auto path = master->recordedMasterPath();
      if (path) names[*path] = master->originalFileName().value_or(master->fileName().value_or(*path));
    }
  if (auto* videos = capability<HasVideos>(library))
    for (const auto& video : videos->videos(nullptr))
      if (const auto path = video->videoPath())
        names[*path] = video->originalFileName().value_or(video->fileName().value_or(*path));
  return [names](const std::string& section, const std::string& key) {
    const auto bar = key.find('|');
    const auto found = names.find(key.substr(0, bar));
    if (found == names.end()) return testing::fileNameMatchKey(section, key);
    return found->second + (bar == std::string::npos ? "" : key.substr(bar));
  };
}

std::vector<AllowedLoss> with(std::vector<AllowedLoss> losses, const std::vector<AllowedLoss>& more) {
  losses.insert(losses.end(), more.begin(), more.end());
  return losses;
}

// What Lightroom has no place for, or holds otherwise, with the reason.
std::vector<AllowedLoss> photosIntoLightroomLosses() {
  return {
      {"masters", "name", "Lightroom names a master by the asset's title (its copy name), Photos by the stored file"},
      {"masters", "size", "Lightroom records the copied file's size, Photos the size it recorded at import"},
      {"masters", "size", "the referenced original is offline: Lightroom knows no size for it", "DSC_1000.NEF"},
      {"masters", "reference", "Lightroom refers to every master it holds, the copies of managed originals too"},
      {"masters", "resolvedPath", "the managed originals are copied into the catalog's folder"},
      {"videos", "size", "Lightroom records the copied file's size, Photos the size it recorded at import"},
      {"videos", "resolvedBy", "the new catalog records its videos relative to itself"},
      {"videos", "rating", "an unrated video has 0 stars in Lightroom"},
      {"videos", "favorite", "Lightroom has no favourite flag"},
      {"videos", "title", "the Lightroom writer writes no title for a video"},
      {"videos", "keywords", "the Lightroom writer writes no keywords for a video"},
      {"versions", "rating", "an unrated photo has 0 stars in Lightroom"},
      {"versions", "favorite", "Lightroom has no favourite flag: the conversion log names it"},
      // The texts a writer takes from a Photos asset are its title and caption: the creator and
      // the stars Photos keeps with an edited IPTC record stay in the library.
      {"versions", "creator", "a Photos asset's metadata for writers carries no creator", "IMG_1005.jpeg|master"},
      {"versions", "rating", "a Photos asset's metadata for writers carries no stars", "IMG_1005.jpeg|master"},
      {"versions", "width", "Lightroom gives an edited version its cropped size", "IMG_1005.jpeg|master"},
      {"versions", "height", "Lightroom gives an edited version its cropped size", "IMG_1005.jpeg|master"},
      {"versions", "curves.*", "Lightroom steps its curve points by 1/255", "IMG_1005.jpeg|master"},
      {"versions", "details.*", "Photos' sharpening and noise reduction are not carried into Lightroom's develop text",
       "IMG_1005.jpeg|master"},
      {"versions", "light.brightness", "Lightroom has no brightness of Photos' kind", "IMG_1005.jpeg|master"},
      {"versions", "whiteBalance.tint", "Photos' tint is converted onto Lightroom's scale", "IMG_1005.jpeg|master"},
      {"folders", "", "the writer's collection sets that hold the library's albums and projects", "All Albums", true},
      {"folders", "", "the writer's collection sets that hold the library's albums and projects", "All Projects", true},
      {"albums", "parent", "the library's top albums hang below the writer's \"All Albums\" set", "album:Trip"},
      {"folders", "parent", "the library's top folders hang below the writer's \"All Albums\" set", "Travel"},
      {"keywords", "", "the writer's keywords of the preview collections", "Missing Photos preview", true},
      {"faces", "", "people reach Lightroom as person keywords, without their face rectangles"},
      {"people", "", "people reach Lightroom as person keywords, without their face rectangles"},
      {"timeline", "", "Photos counts its timeline by day, Lightroom by capture moment"},
  };
}

// The library's albums and folders sit in Lightroom below the writer's "All Albums" set.
testing::MatchKeyRewrite withoutAllAlbums(testing::MatchKeyRewrite rewrite) {
  return [rewrite](const std::string& section, const std::string& key) {
    auto rewritten = rewrite(section, key);
    for (const std::string prefix : {"album:All Albums/", "All Albums/"})
      if (rewritten.rfind(prefix, 0) == 0)
        rewritten = rewritten.substr(0, prefix.size() - 11) + rewritten.substr(prefix.size());
    return rewritten;
  };
}

TEST(PhotosRoundTrip, IntoLightroomEveryFieldLightroomHoldsIsKept) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  tests::TemporaryFolder folder;
  const auto sample =
      tremoline::testing::buildPhotosSampleLibrary(folder.path(), tremoline::testing::currentPhotosGenerations()[4]);
  const auto open = [&] {
    return CatalogHelperFactory::getCatalogHelper(sample.package.string(), CatalogHelperConfiguration{});
  };
  LightroomCatalogCreatorOptions options("Sample", LRLibraryVersion::v12, (folder.path() / "lr").string());
  const auto outcome = convertIntoLightroom(open(), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);
  auto written = LightroomCatalogHelper::make(*outcome.catalogPath, CatalogHelperConfiguration{});
  ASSERT_TRUE(written);
  ASSERT_TRUE(written->load(CatalogLoadingHint::standard));
  const auto source = open();
  ASSERT_TRUE(source->load(CatalogLoadingHint::standard));
  testing::expectSameContent(source, written,
                             with(testing::newLightroomCatalogAdditions(), photosIntoLightroomLosses()),
                             withoutAllAlbums(originalNames(source)));
}

}  // namespace
}  // namespace tremoline::kit
