#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/finder/finder_catalog_integrity.h"
#include "kit/folders/finder_catalog_helper.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/iview/iview_catalog_helper.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/metadata/meta_utilities.h"
#include "kit/model/catalog_volume.h"
#include "kit/reader/catalog_helper_factory.h"
#include "platform/volumes/volume_service.h"
#include "support/kit/iview/iview_fixture.h"
#include "support/kit/listing/capability_losses.h"
#include "support/kit/listing/held_files.h"
#include "support/kit/listing/listing_losses.h"
#include "support/kit/listing/same_content.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fx = tremoline::testing::iview;
namespace lt = tremoline::kit::testing;

// The iView catalog records Mac paths and the new catalog the local ones they were found at: the
// rows are paired by the local path.
void keyByLocalPath(CatalogListing& listing, const std::vector<std::pair<std::string, std::string>>& map) {
  auto rewrite = [&](std::string& text) {
    for (const auto& [from, to] : map)
      if (text.rfind(from, 0) == 0) text = to + text.substr(from.size());
  };
  for (auto& section : listing.sections)
    for (auto& row : section.rows) rewrite(row.matchKey);
  for (auto& [section, keys] : listing.matchKeys)
    for (auto& [id, key] : keys) rewrite(key);
}

// Writes `catalog` with its media files into `folder`, maps its volumes there, and gives a reader of it
// made afresh at each call.
std::function<std::shared_ptr<IVCatalogHelper>()> writtenSource(const std::filesystem::path& folder, const fx::Catalog& catalog) {
  const auto catalogPath = folder / "source/Photos.ivc";
  fx::write(catalogPath, fx::build(catalog));
  fx::writeMediaFiles(folder / "media");
  catalogVolumeService().addVolumeMapping("Macintosh HD", (folder / "media/Macintosh HD").string());
  catalogVolumeService().addVolumeMapping("Photos", (folder / "media/Photos").string());
  return [catalogPath] {
    auto reader = IVCatalogHelper::make(catalogPath.string(), CatalogHelperConfiguration(), CatalogType::iViewMedia());
    reader->load(CatalogLoadingHint::standard);
    return reader;
  };
}

// A Lightroom catalog written from an iView catalog with its media files lists as the iView catalog
// did, but for the losses below.
TEST(IVRoundTrip, ALightroomCatalogListsAsTheIViewCatalogButForTheLossesListed) {
  tests::TemporaryFolder folder;
  const auto catalogPath = folder.path() / "source/Photos.ivc";
  fx::write(catalogPath, fx::build(fx::standardCatalog(true, fx::fakeJpeg())));
  fx::writeMediaFiles(folder.path() / "media");
  catalogVolumeService().addVolumeMapping("Macintosh HD", (folder.path() / "media/Macintosh HD").string());
  catalogVolumeService().addVolumeMapping("Photos", (folder.path() / "media/Photos").string());

  auto source = IVCatalogHelper::make(catalogPath.string(), CatalogHelperConfiguration(), CatalogType::iViewMedia());
  source->load(CatalogLoadingHint::standard);
  LightroomCatalogCreatorOptions options("Converted", LRLibraryVersion::v12, (folder.path() / "out").string());
  options._copyReferencedMasterFiles = false;
  const auto outcome = convertIntoLightroom(source, options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);
  auto written = LightroomCatalogHelper::make(*outcome.catalogPath, CatalogHelperConfiguration());
  written->load(CatalogLoadingHint::standard);
  auto reread = IVCatalogHelper::make(catalogPath.string(), CatalogHelperConfiguration(), CatalogType::iViewMedia());
  reread->load(CatalogLoadingHint::standard);

  const std::vector<std::pair<std::string, std::string>> map{
      {"/Volumes/Macintosh HD", (folder.path() / "media/Macintosh HD").string()},
      {"/Volumes/Photos", (folder.path() / "media/Photos").string()}};
  auto expected = catalogListing(reread);
  keyByLocalPath(expected, map);
  const auto actual = catalogListing(written);
  std::vector<lt::AllowedLoss> losses{
      // Where the masters are: recorded on a Mac, found here through the volume map; the new catalog
      // records the local path relative to itself.
      {"masters", "path", "the iView catalog records the Mac path, the new catalog the local one"},
      {"masters", "resolvedBy", "the new catalog records its masters relative to itself"},
      {"videos", "resolvedBy", "the new catalog records its videos relative to itself"},
      {"videos", "name", "Lightroom names a video by its file, without its extension"},
      // Writer conventions.
      {"versions", "caption", "an absent caption is the empty text in the metadata container", "", false},
      {"versions", "creator", "not mended yet: an absent creator is written as an empty text"},
      {"versions", "rating", "Lightroom writes an absent rating as 0"},
      {"videos", "rating", "Lightroom writes an absent rating as 0"},
      {"videos", "caption", "an absent caption is the empty text in the metadata container", "", false},
      {"videos", "title", "the Lightroom writer writes no title for a video"},
      {"versions", "whiteBalance.*", "the writer writes Lightroom's default white balance", "", true},
      // What Lightroom keeps of its own.
      {"albums", "", "the writer files its results into collections of its own", "album:Tremoline/", true},
      {"albums", "", "the writer's smart collections of previews", "smart:", true},
      {"folders", "", "the collection sets of the writer's and Lightroom's own collections", "Tremoline", true},
      {"folders", "", "the collection sets of the writer's and Lightroom's own collections", "Smart Collections", true},
      {"keywords", "", "the writer's keywords of the preview collections", "Has a migrated preview", true},
      {"keywords", "", "the writer's keywords of the preview collections", "Migrated preview", true},
      {"keywords", "", "the writer's keywords of the preview collections", "Missing iViewMedia preview", true},
      {"volumes", "", "the new catalog's volume", "", true},
      // A set is an album and a folder at once; Lightroom keeps a folder (collection set) only
      // for a set with sets inside it.
      {"folders", "", "a set without sets inside it becomes a collection only", "Empty/Sub"},
      {"folders", "", "a set without sets inside it becomes a collection only", "Favourites"},
      {"folders", "", "a set without sets inside it becomes a collection only", "Trips/2004"},
  };
  // Sizes, names, keywords' use and the timeline may differ only where they are Lightroom's own
  // measure of the files and photos it holds.
  losses = lt::joined(lt::joined(losses, lt::sizesOfTheFilesHeld(expected, actual)),
                      lt::ownRecordingsOf(CatalogType::lightroom())(expected, actual));
  for (const auto& difference : lt::unexpectedDifferences(lt::listingDifferences(expected, actual), losses))
    ADD_FAILURE() << difference.text();
  catalogVolumeService().setVolumeMap({});
}

// The sets named Best or Spare, each with its parent's name and its photos' files.
std::multiset<std::string> setsOf(const CatalogHelperPtr& reader) {
  std::map<std::string, std::string> fileOf;
  for (const auto& version : capability<HasVersions>(reader)->versions(nullptr))
    fileOf[version->uuid()] = std::filesystem::path(version->masterPath().value_or("")).filename().string();
  auto* albums = capability<HasAlbums>(reader);
  auto* folders = capability<HasOrganizationFolders>(reader);
  const auto nameOf = [&](const std::string& id) {
    if (const auto folder = folders ? folders->folder(id) : nullptr) return folder->name();
    if (const auto album = albums->album(id)) return album->name();
    return std::string("?");
  };
  std::multiset<std::string> described;
  for (const auto& album : albums->albums()) {
    if (album->name() != "Best" && album->name() != "Spare") continue;
    std::string text = album->name() + ":";
    if (const auto parent = album->parentUuid()) text = nameOf(*parent) + "/" + text;
    for (const auto& member : album->versionsUuids()) text += " " + fileOf[member];
    described.insert(text);
  }
  return described;
}

// Two sets of one name under one parent, and keywords of the keyword list no photo carries yet,
// arrive as they are in Lightroom and Capture One.
TEST(IVRoundTrip, NamesakeSetsAndUnusedKeywordsArrive) {
  tests::TemporaryFolder folder;
  auto catalog = fx::standardCatalog(true, fx::fakeJpeg());
  catalog.sets = {fx::SetNode{"Trips", {}, {fx::SetNode{"Best", {101}, {}}, fx::SetNode{"Best", {102}, {}}}},
                  fx::SetNode{"Spare", {}, {}}, fx::SetNode{"Spare", {}, {}}};
  catalog.keywords = {fx::SetNode{"Places", {}, {fx::SetNode{"Paris", {101}, {}}, fx::SetNode{"Soho", {}, {}}}}};
  const auto source = writtenSource(folder.path(), catalog);
  const auto keywordPaths = [](const CatalogHelperPtr& reader) {
    std::set<std::string> paths;
    if (auto manager = capability<HasKeywords>(reader)->keywordManager())
      for (const auto& keyword : manager->allKeywords()) paths.insert(manager->path(keyword));
    return paths;
  };
  const auto hasPath = [](const std::set<std::string>& paths, const std::string& end) {
    return std::any_of(paths.begin(), paths.end(), [&](const std::string& path) {
      return path.size() >= end.size() && path.compare(path.size() - end.size(), end.size(), end) == 0;
    });
  };
  const std::multiset<std::string> expected{"Trips/Best: IMG_0001.JPG", "Trips/Best: IMG_0002.CR2", "Spare:", "Spare:"};
  EXPECT_EQ(setsOf(source()), expected);

  LightroomCatalogCreatorOptions intoLightroom("Converted", LRLibraryVersion::v12, (folder.path() / "lr").string());
  intoLightroom._copyReferencedMasterFiles = false;
  const auto lightroom = convertIntoLightroom(source(), intoLightroom);
  ASSERT_FALSE(lightroom.error);
  ASSERT_TRUE(lightroom.catalogPath);
  CatalogHelperPtr written = LightroomCatalogHelper::make(*lightroom.catalogPath, CatalogHelperConfiguration());
  written->load(CatalogLoadingHint::standard);
  EXPECT_EQ(setsOf(written), expected);
  EXPECT_TRUE(hasPath(keywordPaths(written), "Places|Soho"));

  CaptureOneCatalogCreatorOptions intoCaptureOne("Converted", CaptureOneLibraryVersion::v23,
                                                 (folder.path() / "c1").string());
  const auto captureOne = convertIntoCaptureOne(source(), intoCaptureOne);
  ASSERT_FALSE(captureOne.error);
  ASSERT_TRUE(captureOne.catalogPath);
  written =
      CatalogHelperFactory::getCatalogHelper(std::filesystem::path(*captureOne.catalogPath).parent_path().string(), {});
  ASSERT_TRUE(written);
  written->load(CatalogLoadingHint::standard);
  EXPECT_EQ(setsOf(written), expected);
  EXPECT_TRUE(hasPath(keywordPaths(written), "Places|Soho"));
  catalogVolumeService().setVolumeMap({});
}

// iView's brown and cyan labels have no place among Lightroom's five, but Lightroom keeps a label's
// text whatever it is, as an XMP sidecar does: both destinations keep them, on photos and videos.
TEST(IVRoundTrip, BrownAndCyanLabelsArriveInLightroomAndInAFolderTree) {
  tests::TemporaryFolder folder;
  auto catalog = fx::standardCatalog(true, fx::fakeJpeg());
  for (auto& record : catalog.records)
    if (record.fileName == "IMG_0002.CR2") record.label = 4;  // brown; the video is brown, IMG_0006.jpg cyan
  const auto source = writtenSource(folder.path(), catalog);
  // The labels of a reader's photos and videos by file name.
  const auto labels = [](const CatalogHelperPtr& reader) {
    std::map<std::string, PhotoColorTag> found;
    for (const auto& version : capability<HasVersions>(reader)->versions(nullptr))
      if (const auto path = version->masterPath())
        found[std::filesystem::path(*path).filename().string()] = version->colorTag();
    if (auto* videos = capability<HasVideoVersions>(reader))
      for (const auto& version : videos->videoVersions(nullptr))
        if (const auto path = version->masterPath())
          found[std::filesystem::path(*path).filename().string()] = version->colorTag();
    return found;
  };
  const auto expected = labels(source());
  ASSERT_EQ(expected.at("IMG_0002.CR2"), PhotoColorTag::brown);
  ASSERT_EQ(expected.at("IMG_0006.jpg"), PhotoColorTag::cyan);
  ASSERT_EQ(expected.at("clip.MOV"), PhotoColorTag::brown);

  LightroomCatalogCreatorOptions intoLightroom("Converted", LRLibraryVersion::v12, (folder.path() / "lr").string());
  const auto lightroom = convertIntoLightroom(source(), intoLightroom);
  ASSERT_FALSE(lightroom.error);
  ASSERT_TRUE(lightroom.catalogPath);
  auto written = LightroomCatalogHelper::make(*lightroom.catalogPath, CatalogHelperConfiguration());
  written->load(CatalogLoadingHint::standard);
  EXPECT_EQ(labels(written), expected);

  FoldersCatalogCreatorOptions intoTree("Tree", (folder.path() / "tree").string(), FolderLayoutType::Flat);
  intoTree.exportSidecarXMP_ = true;
  intoTree.copyReferencedMasterFiles_ = true;
  ASSERT_FALSE(convertIntoFolders(source(), intoTree).error);
  tests::TemporaryFolder store;
  auto tree = FinderCatalogHelper::make((folder.path() / "tree" / "Tree").string(), {});
  tree->setIntegrityRepository(std::make_shared<FileIntegrityRepository>(store.path().string()));
  tree->load(CatalogLoadingHint::standard);
  EXPECT_EQ(labels(tree), expected);
  catalogVolumeService().setVolumeMap({});
}

// iView's Status field is the IPTC edit status, not the title: a photo keeps its own title, or
// none, in every destination, and the status, which none holds, is named in the report. Its
// Transmission field is the IPTC job identifier, which arrives as such.
TEST(IVRoundTrip, StatusAndTransmissionFieldsKeepTheirMeaning) {
  tests::TemporaryFolder folder;
  auto catalog = fx::standardCatalog(true, fx::fakeJpeg());
  for (auto& record : catalog.records) {
    if (record.fileName == "IMG_0001.JPG") {
      record.iptc.push_back(fx::iptcText(0x0207, "Final"));
      record.iptc.push_back(fx::iptcText(0x0267, "JOB-42"));
    }
    if (record.fileName == "IMG_0006.jpg") record.iptc.push_back(fx::iptcText(0x0207, "Entwurf \u00FCberarbeitet"));
  }
  const auto source = writtenSource(folder.path(), catalog);
  struct Texts {
    std::optional<std::string> title, jobIdentifier;
  };
  // The title and job identifier the writers take of each photo, by file name.
  const auto texts = [](const CatalogHelperPtr& reader) {
    std::map<std::string, Texts> found;
    for (const auto& version : capability<HasVersions>(reader)->versions(nullptr)) {
      const auto container = MetaUtilities::makeMetaContainer(*version, false, std::nullopt, std::nullopt);
      const auto name = std::filesystem::path(version->masterPath().value_or("")).filename().string();
      if (container)
        found[name] = {container->title, container->iptc ? container->iptc->status.jobIdentifier : std::nullopt};
    }
    return found;
  };
  const auto expected = texts(source());
  EXPECT_EQ(expected.at("IMG_0001.JPG").title, "Tower Bridge");
  EXPECT_EQ(expected.at("IMG_0001.JPG").jobIdentifier, "JOB-42");
  EXPECT_FALSE(expected.at("IMG_0006.jpg").title);
  std::vector<std::string> reported;
  for (const auto& loss : source()->readingLosses())
    if (loss.kind == HasReadingLosses::Loss::Kind::valueLost && loss.message.find("status") != std::string::npos)
      reported.push_back(loss.objectId);
  std::sort(reported.begin(), reported.end());
  EXPECT_EQ(reported,
            (std::vector<std::string>{"IMG_0001.JPG: status Final", "IMG_0006.jpg: status Entwurf \u00FCberarbeitet"}));

  CaptureOneCatalogCreatorOptions options("Converted", CaptureOneLibraryVersion::v23, (folder.path() / "c1").string());
  const auto outcome = convertIntoCaptureOne(source(), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);
  auto written =
      CatalogHelperFactory::getCatalogHelper(std::filesystem::path(*outcome.catalogPath).parent_path().string(), {});
  ASSERT_TRUE(written);
  written->load(CatalogLoadingHint::standard);
  const auto arrived = texts(written);
  for (const auto* name : {"IMG_0001.JPG", "IMG_0006.jpg"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(arrived.count(name));
    EXPECT_EQ(arrived.at(name).title, expected.at(name).title);
    EXPECT_EQ(arrived.at(name).jobIdentifier, expected.at(name).jobIdentifier);
  }
  catalogVolumeService().setVolumeMap({});
}

}  // namespace
}  // namespace tremoline::kit
