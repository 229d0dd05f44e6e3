#include "kit/iview/iview_catalog_helper.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "core/util/cancellation.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/model/catalog_app.h"
#include "kit/model/catalog_errors.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_kind_registry.h"
#include "kit/reader/catalog_signature.h"
#include "platform/crypto/digest.h"
#include "platform/volumes/volume_service.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/iview/iview_fixture.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fx = testing::iview;
namespace fs = std::filesystem;

std::shared_ptr<IVCatalogHelper> loaded(const fs::path& path, CatalogType kind = CatalogType::iViewMedia(),
                                        CatalogLoadingHint hint = CatalogLoadingHint::standard) {
  auto reader = IVCatalogHelper::make(path.string(), CatalogHelperConfiguration(), kind);
  EXPECT_TRUE(reader);
  reader->load(hint);
  return reader;
}

std::shared_ptr<const IVEntityMetadata> metadataOf(const MasterDefinitionPtr& master) {
  return std::dynamic_pointer_cast<const IVEntityMetadata>(master->metadata());
}

MasterDefinitionPtr masterNamed(IVCatalogHelper& reader, const std::string& name) {
  for (const auto& master : reader.masters(nullptr))
    if (master->fileName() == name) return master;
  return nullptr;
}

class IVCatalogHelperTest : public ::testing::TestWithParam<bool> {
 protected:
  fs::path writeStandard(const std::string& name = "Photos.ivc") {
    const auto path = folder_.path() / name;
    fx::write(path, fx::build(fx::standardCatalog(GetParam(), fx::fakeJpeg(5))));
    return path;
  }
  tests::TemporaryFolder folder_;
};

TEST_P(IVCatalogHelperTest, ServesEveryKindOfEntry) {
  const auto path = writeStandard();
  auto reader = loaded(path);
  const auto info = reader->getInfo();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->databaseVersion, GetParam() ? "030i" : "025i");
  EXPECT_EQ(info->photoCount->rawMasterCount, 1);
  EXPECT_EQ(info->photoCount->jpegMasterCount, 2);
  EXPECT_EQ(info->photoCount->otherMasterCount, 2);
  EXPECT_EQ(info->videoCount->supportedVideoCount, 1);
  EXPECT_EQ(info->albumCount, 5);
  // The catalog's folder is only read: no identifier sidecar is made beside it.
  EXPECT_FALSE(fs::exists(path.string() + ".catalog.uuid"));
  EXPECT_EQ(reader->masters(nullptr).size(), 5u);
  EXPECT_EQ(reader->versions(nullptr).size(), 5u);
  ASSERT_EQ(reader->videos(nullptr).size(), 1u);
  const auto video = reader->videos(nullptr).front();
  EXPECT_EQ(video->duration(), 12.5);
  EXPECT_EQ(video->fileName(), "clip.MOV");

  const auto bridge = masterNamed(*reader, "IMG_0001.JPG");
  ASSERT_TRUE(bridge);
  EXPECT_EQ(bridge->recordedMasterPath(), "/Volumes/Macintosh HD/Users/anna/Pictures/Trips/2004/IMG_0001.JPG");
  const auto metadata = metadataOf(bridge);
  ASSERT_TRUE(metadata);
  EXPECT_NEAR(*metadata->exif().gps.latitude(), 51.51, 1e-9);
  EXPECT_EQ(metadata->exif().gps.latitudeRef(), EXIF::ExifLatitudeRef::N);
  EXPECT_NEAR(*metadata->exif().gps.signedLongitude(), -0.1275, 1e-9);
  EXPECT_EQ(metadata->exif().exposure.exposureTime, 1.0 / 250);
  // 0x19: fired, in the automatic mode, with no return light detection; the code reads back whole.
  EXPECT_TRUE(metadata->exif().flash.exifFired);
  EXPECT_EQ(metadata->exif().flash.exifMode, 3);
  EXPECT_EQ(metadata->exif().flash.exifReturn, 0);
  EXPECT_EQ(metadata->exif().flash.flashCode(), 0x19);
  EXPECT_EQ(metadata->iptc().status.creditLine, (std::vector<std::string>{"News", "Sport", "Local"}));
  EXPECT_EQ(metadata->iptc().content.otherCategories, (std::vector<std::string>{"Travel", "Food"}));
  EXPECT_EQ(metadata->iptc().contact.creator, (std::vector<std::string>{"Anna Müller", "Ben Åberg"}));
  EXPECT_EQ(metadata->iptc().content.userfields, std::vector<std::string>{"UF_01/Acme"});
  EXPECT_EQ(metadata->iptc().extended.event, "Summer trip");
  const auto versions = reader->versions(*bridge);
  ASSERT_TRUE(versions);
  EXPECT_EQ(versions->front()->uuid(), platform::Digest::hexOf(platform::DigestAlgorithm::md5, bridge->uuid()));
  EXPECT_EQ(versions->front()->colorTag(), PhotoColorTag::red);

  // Both layouts give the same sets.
  std::set<std::string> names;
  for (const auto& album : reader->albums()) names.insert(album->name());
  EXPECT_EQ(names, (std::set<std::string>{"Trips", "2004", "Favourites", "Empty", "Sub"}));
}

TEST_P(IVCatalogHelperTest, MediaProNamesItsKindButSummarisesAsIView) {
  const auto path = writeStandard("Old.mpcatalog");
  auto reader = loaded(path, CatalogType::mediaPro());
  EXPECT_EQ(reader->getCatalogType(), CatalogType::mediaPro());
  EXPECT_EQ(reader->getInfo()->type, CatalogType::iViewMedia());
}

// Damaged catalogs fail the load naming the file and the flaw, instead of loading what was read.
TEST_P(IVCatalogHelperTest, RefusesDamagedCatalogsNamingTheFile) {
  for (const auto& damaged : fx::damagedCatalogs(GetParam())) {
    SCOPED_TRACE(damaged.name);
    const auto path = folder_.path() / (damaged.name + ".ivc");
    fx::write(path, damaged.bytes);
    auto reader = IVCatalogHelper::make(path.string(), CatalogHelperConfiguration(), CatalogType::iViewMedia());
    ASSERT_TRUE(reader);
    try {
      reader->load(CatalogLoadingHint::standard);
      ADD_FAILURE() << "loaded";
    } catch (const CatalogError& error) {
      EXPECT_EQ(error.errorCase(), CatalogError::Case::corrupted);
      EXPECT_NE(error.localizedDescription().find(path.string()), std::string::npos) << error.localizedDescription();
    }
    EXPECT_FALSE(reader->getInfo());
    EXPECT_TRUE(reader->masters(nullptr).empty());
  }
}

// Sets are served under the ids their children name as parents, and hold their members before any
// master is built.
TEST_P(IVCatalogHelperTest, SetsShareOneIdSpaceAndKnowTheirMembersAtOnce) {
  auto reader = loaded(writeStandard());
  std::map<std::string, AlbumDefinitionPtr> byName;
  for (const auto& id : reader->albumIds()) {
    auto album = reader->album(id);
    ASSERT_TRUE(album);
    EXPECT_EQ(album->uuid(), id);
    byName[album->name()] = album;
  }
  EXPECT_EQ(byName.at("2004")->parentUuid(), byName.at("Trips")->uuid());
  EXPECT_TRUE(reader->album(*byName.at("Sub")->parentUuid()));
  EXPECT_EQ(reader->isRootAlbum(byName.at("Trips")->uuid()), true);
  EXPECT_EQ(reader->isRootAlbum(byName.at("2004")->uuid()), false);
  EXPECT_EQ(byName.at("2004")->versionsUuids().size(), 3u);
  EXPECT_TRUE(byName.at("Empty")->versionsUuids().empty());
  EXPECT_EQ(byName.at("Trips")->description(), "IView Media Set Trips");
  // The members are the versions and the video the reader serves.
  std::set<std::string> served;
  for (const auto& version : reader->versions(nullptr)) served.insert(version->uuid());
  for (const auto& version : reader->videoVersions(nullptr)) served.insert(version->uuid());
  for (const auto& member : byName.at("2004")->versionsUuids()) EXPECT_TRUE(served.count(member)) << member;
  const auto folder =
      std::dynamic_pointer_cast<OrganizationFolderWithVersions>(reader->folder(byName.at("2004")->uuid()));
  ASSERT_TRUE(folder);
  EXPECT_FALSE(folder->containsVersion("nothing"));
}

// A set's name is one name: a "/" or "\" in it makes no level of the hierarchy, and a control
// character in it stays, in either layout.
TEST_P(IVCatalogHelperTest, SlashesInSetNamesStayInTheName) {
  const struct {
    std::string name;
  } cases[] = {
      {"Jan/Feb 2004"}, {"/Lead"}, {"Trail/"}, {"a\\b"}, {"a\\/b"}, {"Café/Bar"}, {std::string("Take\x1F") + "2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto catalog = fx::standardCatalog(GetParam(), fx::fakeJpeg());
    if (GetParam()) {
      catalog.sets = {fx::SetNode{"Trips", {}, {fx::SetNode{c.name, {101}, {}}}}, fx::SetNode{"Jan", {102}, {}}};
    } else {
      catalog.flatSets = {fx::CSETRecord{"Trips", 0, {}}, fx::CSETRecord{c.name, 1, {101}},
                          fx::CSETRecord{"Jan", 0, {102}}};
    }
    const auto path = folder_.path() / "Slashes.ivc";
    fx::write(path, fx::build(catalog));
    auto reader = loaded(path);
    std::map<std::string, AlbumDefinitionPtr> byName;
    for (const auto& album : reader->albums()) byName[album->name()] = album;
    ASSERT_TRUE(byName.count(c.name));
    const auto& set = byName.at(c.name);
    EXPECT_EQ(set->parentUuid(), byName.at("Trips")->uuid());
    EXPECT_EQ(set->versionsUuids().size(), 1u);
    EXPECT_EQ(byName.at("Jan")->versionsUuids().size(), 1u);
    EXPECT_EQ(reader->albums().size(), 3u);
  }
}

// Sets come in the catalog's order, numbered so, and each lists its photos as the set stores them.
TEST_P(IVCatalogHelperTest, SetsAndTheirPhotosKeepTheCatalogsOrder) {
  auto catalog = fx::standardCatalog(GetParam(), fx::fakeJpeg());
  if (GetParam()) {
    catalog.sets = {fx::SetNode{"Zoo", {103, 101, 102}, {fx::SetNode{"Alpha", {102, 101, 102}, {}}}},
                    fx::SetNode{"Beta", {}, {}}};
  } else {
    catalog.flatSets = {fx::CSETRecord{"Zoo", 0, {103, 101, 102}}, fx::CSETRecord{"Alpha", 1, {102, 101, 102}},
                        fx::CSETRecord{"Beta", 0, {}}};
  }
  const auto path = folder_.path() / "Order.ivc";
  fx::write(path, fx::build(catalog));
  auto reader = loaded(path);
  const auto versionOf = [&](const std::string& name) {
    const auto master = masterNamed(*reader, name);
    EXPECT_TRUE(master) << name;
    const auto versions = master ? reader->versions(*master) : std::nullopt;
    return versions && !versions->empty() ? versions->front()->uuid() : std::string();
  };
  const auto first = versionOf("IMG_0001.JPG"), second = versionOf("IMG_0002.CR2"), cjk = versionOf("写真.tif");
  std::vector<std::string> names;
  std::vector<std::optional<std::int64_t>> numbers;
  std::map<std::string, AlbumDefinitionPtr> byName;
  for (const auto& album : reader->albums()) {
    names.push_back(album->name());
    numbers.push_back(album->orderNumber());
    byName[album->name()] = album;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Zoo", "Alpha", "Beta"}));
  EXPECT_EQ(numbers, (std::vector<std::optional<std::int64_t>>{1, 2, 3}));
  EXPECT_EQ(byName.at("Zoo")->orderedVersionsUuids(), (std::vector<std::string>{cjk, first, second}));
  EXPECT_EQ(byName.at("Alpha")->orderedVersionsUuids(), (std::vector<std::string>{second, first}));
  EXPECT_EQ(byName.at("Alpha")->versionsUuids().size(), 2u);
  EXPECT_TRUE(byName.at("Beta")->orderedVersionsUuids().empty());
}

// A set with no photos is still a set of the catalog: it arrives as an empty album under its parent,
// at the top, below a set with photos or below another empty set, and the sets with photos keep
// their ids.
TEST_P(IVCatalogHelperTest, EmptySetsAreServedAsEmptyAlbums) {
  // One file, read before and after the empty sets are added: the catalog's identity stays.
  const auto path = folder_.path() / "Sets.ivc";
  auto catalog = fx::standardCatalog(GetParam(), fx::fakeJpeg());
  fx::write(path, fx::build(catalog));
  const auto byName = [](IVCatalogHelper& reader) {
    std::map<std::string, AlbumDefinitionPtr> found;
    for (const auto& album : reader.albums()) found[album->name()] = album;
    return found;
  };
  const auto kept = byName(*loaded(path));
  // The flat list holds Mac OS Roman names, the trees UTF-16 ones.
  const std::string plans = GetParam() ? "計画" : "Pläne";
  if (GetParam()) {
    catalog.sets.insert(catalog.sets.begin() + 1, fx::SetNode{"Unsorted", {}, {}});
    catalog.sets[0].children.push_back(fx::SetNode{"Jan/Feb 2004", {}, {}});
    catalog.sets.push_back(fx::SetNode{plans, {}, {fx::SetNode{"2027", {}, {}}}});
  } else {
    catalog.flatSets.insert(catalog.flatSets.begin() + 2, fx::CSETRecord{"Jan/Feb 2004", 1, {}});
    catalog.flatSets.insert(catalog.flatSets.begin() + 3, fx::CSETRecord{"Unsorted", 0, {}});
    catalog.flatSets.push_back(fx::CSETRecord{plans, 0, {}});
    catalog.flatSets.push_back(fx::CSETRecord{"2027", 1, {}});
  }
  fx::write(path, fx::build(catalog));
  auto reader = loaded(path);
  const auto albums = byName(*reader);
  EXPECT_EQ(reader->getInfo()->albumCount, static_cast<std::int64_t>(kept.size() + 4));
  ASSERT_EQ(albums.size(), kept.size() + 4);
  for (const auto& [name, album] : kept) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(albums.count(name));
    EXPECT_EQ(albums.at(name)->uuid(), album->uuid());
    EXPECT_EQ(albums.at(name)->parentUuid(), album->parentUuid());
    EXPECT_EQ(albums.at(name)->versionsUuids(), album->versionsUuids());
  }
  const struct {
    std::string name;
    std::optional<std::string> parent;
  } empty[] = {{"Unsorted", std::nullopt}, {"Jan/Feb 2004", "Trips"}, {plans, std::nullopt}, {"2027", plans}};
  for (const auto& c : empty) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(albums.count(c.name));
    const auto& album = albums.at(c.name);
    EXPECT_TRUE(album->versionsUuids().empty());
    EXPECT_EQ(album->parentUuid(), c.parent ? std::optional(albums.at(*c.parent)->uuid()) : std::nullopt);
    EXPECT_EQ(reader->album(album->uuid()), album);
    EXPECT_EQ(reader->isRootAlbum(album->uuid()), !c.parent);
  }
}

// Two sets of one name under one parent are two sets: each keeps its own photos and its own sets,
// whether empty or not, and the first of them keeps the id it has without its namesake.
TEST_P(IVCatalogHelperTest, SetsOfOneNameUnderOneParentStaySeparate) {
  auto catalog = fx::standardCatalog(GetParam(), fx::fakeJpeg());
  const auto path = folder_.path() / "Namesakes.ivc";
  const auto alone = [&] {
    if (GetParam())
      catalog.sets = {fx::SetNode{"Trips", {}, {fx::SetNode{"Best", {101}, {}}}}};
    else
      catalog.flatSets = {fx::CSETRecord{"Trips", 0, {}}, fx::CSETRecord{"Best", 1, {101}}};
    fx::write(path, fx::build(catalog));
    for (const auto& album : loaded(path)->albums())
      if (album->name() == "Best") return album->uuid();
    return std::string();
  }();
  ASSERT_FALSE(alone.empty());

  if (GetParam()) {
    catalog.sets = {
        fx::SetNode{
            "Trips", {}, {fx::SetNode{"Best", {101}, {}}, fx::SetNode{"Best", {102}, {fx::SetNode{"Jan", {103}, {}}}}}},
        fx::SetNode{"最高", {106}, {}},
        fx::SetNode{"最高", {}, {}},
    };
  } else {
    catalog.flatSets = {fx::CSETRecord{"Trips", 0, {}},   fx::CSETRecord{"Best", 1, {101}},
                        fx::CSETRecord{"Best", 1, {102}}, fx::CSETRecord{"Jan", 2, {103}},
                        fx::CSETRecord{"Café", 0, {106}}, fx::CSETRecord{"Café", 0, {}}};
  }
  fx::write(path, fx::build(catalog));
  auto reader = loaded(path);
  std::map<std::string, std::string> fileOf;
  for (const auto& version : reader->versions(nullptr))
    fileOf[version->uuid()] = fs::path(version->masterPath().value_or("")).filename().string();
  std::map<std::string, AlbumDefinitionPtr> byId;
  for (const auto& album : reader->albums()) byId[album->uuid()] = album;
  // Each set as its path of names and its photos' files.
  std::multiset<std::string> described;
  for (const auto& [id, album] : byId) {
    std::string text = album->name();
    for (auto parent = album->parentUuid(); parent; parent = byId.at(*parent)->parentUuid())
      text = byId.at(*parent)->name() + "/" + text;
    text += ":";
    for (const auto& member : album->versionsUuids()) text += " " + fileOf[member];
    described.insert(text);
  }
  const std::string top = GetParam() ? "最高" : "Café";
  EXPECT_EQ(described, (std::multiset<std::string>{"Trips:", "Trips/Best: IMG_0001.JPG", "Trips/Best: IMG_0002.CR2",
                                                   "Trips/Best/Jan: 写真.tif", top + ": IMG_0006.jpg", top + ":"}));
  EXPECT_EQ(reader->getInfo()->albumCount, 6);
  for (const auto& [id, album] : byId) {
    const auto members = album->versionsUuids();
    if (album->name() == "Best" && members.size() == 1 && fileOf[*members.begin()] == "IMG_0001.JPG") {
      EXPECT_EQ(id, alone);
    }
  }
}

// A set whose name is empty (a damaged catalog, or one renamed to nothing) is a set all the same: its
// photos stay in it, not in the set around it nor outside every set. In the flat list, where each
// set records its level, the sets inside it stay there, apart from their namesakes one level up;
// in the trees such a node makes no level, and the sets after it stay on the level around it.
TEST_P(IVCatalogHelperTest, SetsWithoutANameKeepTheirPhotosAndTheirSets) {
  auto catalog = fx::standardCatalog(GetParam(), fx::fakeJpeg());
  if (GetParam()) {
    catalog.sets = {
        fx::SetNode{
            "Trips", {101}, {fx::SetNode{"", {102}, {fx::SetNode{"Jan", {103}, {}}}}, fx::SetNode{"Jan", {106}, {}}}},
        fx::SetNode{"", {107}, {}},
        fx::SetNode{"", {}, {}},
    };
  } else {
    catalog.flatSets = {fx::CSETRecord{"Trips", 0, {101}}, fx::CSETRecord{"", 1, {102}},
                        fx::CSETRecord{"Jan", 2, {103}},   fx::CSETRecord{"Jan", 1, {106}},
                        fx::CSETRecord{"", 0, {107}},      fx::CSETRecord{"", 0, {}}};
  }
  const auto path = folder_.path() / "Nameless.ivc";
  fx::write(path, fx::build(catalog));
  auto reader = loaded(path);
  std::map<std::string, std::string> fileOf;
  for (const auto& version : reader->versions(nullptr))
    fileOf[version->uuid()] = fs::path(version->masterPath().value_or("")).filename().string();
  std::map<std::string, AlbumDefinitionPtr> byId;
  for (const auto& album : reader->albums()) byId[album->uuid()] = album;
  std::multiset<std::string> described;
  for (const auto& [id, album] : byId) {
    std::string text = album->name();
    for (auto parent = album->parentUuid(); parent; parent = byId.at(*parent)->parentUuid())
      text = byId.at(*parent)->name() + "/" + text;
    text += ":";
    for (const auto& member : album->versionsUuids()) text += " " + fileOf[member];
    described.insert(text);
  }
  std::multiset<std::string> expected{"Trips: IMG_0001.JPG", "Trips/: IMG_0002.CR2", "Trips/Jan: IMG_0006.jpg",
                                      ": scan.png"};
  if (GetParam()) {
    expected.insert("Trips/Jan: 写真.tif");
  } else {
    expected.insert("Trips//Jan: 写真.tif");
    expected.insert(":");
  }
  EXPECT_EQ(described, expected);
  EXPECT_EQ(reader->getInfo()->albumCount, static_cast<std::int64_t>(expected.size()));
}

// A video version is filed under the id it reports.
TEST_P(IVCatalogHelperTest, VideoVersionsAreKeyedByTheirOwnId) {
  auto reader = loaded(writeStandard());
  const auto video = reader->videos(nullptr).at(0);
  const auto version = reader->videoVersion(video->uuid());
  ASSERT_TRUE(version);
  EXPECT_EQ(version->uuid(), video->uuid());
  EXPECT_EQ(reader->videoVersionIds(), std::set<std::string>{video->uuid()});
  EXPECT_EQ(version->colorTag(), PhotoColorTag::brown);
  EXPECT_EQ(version->thumbnailPath(), video->videoPath());
}

TEST_P(IVCatalogHelperTest, AnswersOnlyForVersionsItHolds) {
  auto reader = loaded(writeStandard());
  const auto version = reader->versions(nullptr).at(0);
  EXPECT_TRUE(reader->hasVersion(version->uuid()));
  EXPECT_FALSE(reader->hasVersion("unknown"));
  EXPECT_FALSE(reader->version("unknown"));
}

// Root folders hold paths by whole components.
TEST_P(IVCatalogHelperTest, RootFoldersCompareWholeComponents) {
  auto reader = loaded(writeStandard());
  const auto roots = reader->masterRootFolders();
  ASSERT_FALSE(roots.empty());
  const auto& root = roots.front().path;
  EXPECT_TRUE(reader->masterRootFolder(root + "/x.jpg"));
  EXPECT_FALSE(reader->masterRootFolder(root + "x/y.jpg"));
  ASSERT_TRUE(reader->masterFolders(root));
  EXPECT_TRUE(reader->masterFolders(root + "x")->empty());
}

// Ratings beyond 5 are clamped; zero denominators leave the value out.
TEST_P(IVCatalogHelperTest, ClampsRatingsAndLeavesZeroDenominatorsOut) {
  auto catalog = fx::standardCatalog(GetParam(), fx::fakeJpeg());
  catalog.records[1].exif.push_back(fx::exifDMS(fx::kGPSLatitude, 51, 1, 30, 0, 36, 1));
  catalog.records[1].exif.push_back(fx::exifRational(fx::kGPSAltitude, 5, 0));
  catalog.records[1].exif.push_back(fx::exifRational(fx::exCode(37386), 50, 0));
  const auto path = folder_.path() / "Zero.ivc";
  fx::write(path, fx::build(catalog));
  auto reader = loaded(path);
  const auto raw = masterNamed(*reader, "IMG_0002.CR2");
  ASSERT_TRUE(raw);
  const auto metadata = metadataOf(raw);
  EXPECT_EQ(metadata->starRating(), 5);
  EXPECT_FALSE(metadata->exif().exposure.exposureTime);
  EXPECT_FALSE(metadata->exif().exposure.aperture);
  EXPECT_FALSE(metadata->exif().photo.focalLength);
  EXPECT_FALSE(metadata->exif().gps.latitude());
  EXPECT_FALSE(metadata->exif().gps.altitude);
}

// A rating the stars cannot hold is read as 5 and reported with its file: the catalog's four bits
// give 6 to 15, a damaged or foreign record may hold more.
TEST_P(IVCatalogHelperTest, RatingsAboveFiveAreClampedAndReportedByFile) {
  struct Case {
    std::int32_t stored;
    int read;
    bool reported;
  };
  for (const auto& [stored, read, reported] : std::vector<Case>{
           {0, 0, false}, {1, 1, false}, {3, 3, false}, {5, 5, false}, {6, 5, true}, {15, 5, true}, {255, 5, true}}) {
    SCOPED_TRACE(stored);
    auto entity = std::make_shared<IVEntity>();
    entity->store("INFO_Rating", stored);
    EXPECT_EQ(IVEntityMetadata(entity, std::make_shared<std::vector<std::string>>()).starRating(), read);
    EXPECT_EQ(ivRatingBeyondScale(*entity), reported ? std::optional<std::int32_t>(stored) : std::nullopt);
    // The catalog's nibble holds 0 to 15: those go through a real catalog and its report.
    if (stored > 15) continue;
    auto catalog = fx::standardCatalog(GetParam(), fx::fakeJpeg());
    for (auto& record : catalog.records) record.rating = record.fileName == "IMG_0001.JPG" ? stored : 0;
    const auto path = folder_.path() / ("Rated" + std::to_string(stored) + ".ivc");
    fx::write(path, fx::build(catalog));
    auto reader = loaded(path);
    EXPECT_EQ(metadataOf(masterNamed(*reader, "IMG_0001.JPG"))->starRating(),
              stored == 0 ? std::nullopt : std::optional<int>(read));
    std::vector<std::string> names;
    for (const auto& loss : reader->readingLosses()) {
      if (loss.message.find("rating") == std::string::npos) continue;
      EXPECT_EQ(loss.kind, HasReadingLosses::Loss::Kind::valueLost);
      EXPECT_EQ(loss.object, CatalogObjectProxy::Case::version);
      names.push_back(loss.objectId);
    }
    EXPECT_EQ(names, reported ? std::vector<std::string>{"IMG_0001.JPG: rating " + std::to_string(stored)}
                              : std::vector<std::string>{});
  }
}

// An entry that is neither a photo nor a video (a text, a sound, a document) has no place in any
// destination: it is left out and reported by its file name, as nothing else of it arrives. A photo
// or video of a format no reader reads (a phone's 3GP clip) is left out too, and named as what it is.
TEST_P(IVCatalogHelperTest, EntriesOfNoMediaKindAreReportedByFile) {
  auto catalog = fx::standardCatalog(GetParam(), fx::fakeJpeg());
  const std::vector<std::pair<std::uint32_t, std::string>> added{
      {301, "Interview.aif"}, {302, "取扱説明書.doc"}, {303, "MOV00042.3GP"}, {304, "scan.jp2"}};
  for (const auto& [uid, name] : added) {
    fx::Record record;
    record.uid = uid;
    record.fileName = name;
    record.fileSize = 64;
    catalog.records.push_back(record);
  }
  // Beside notes.txt, in the folder of NFD name.
  std::function<bool(fx::FolderNode&)> place = [&](fx::FolderNode& node) {
    for (const auto& item : node.items)
      if (item.second == "notes.txt") {
        node.items.insert(node.items.end(), added.begin(), added.end());
        return true;
      }
    for (auto& child : node.children)
      if (place(child)) return true;
    return false;
  };
  ASSERT_TRUE(catalog.folders && place(*catalog.folders));
  const auto path = folder_.path() / "Documents.ivc";
  fx::write(path, fx::build(catalog));
  auto reader = loaded(path);
  for (const auto& master : reader->masters(nullptr)) EXPECT_NE(master->fileName(), "notes.txt");
  const std::map<std::string, std::pair<CatalogObjectProxy::Case, std::string>> expected{
      {"Interview.aif", {CatalogObjectProxy::Case::master, "neither photos nor videos"}},
      {"notes.txt", {CatalogObjectProxy::Case::master, "neither photos nor videos"}},
      {"取扱説明書.doc", {CatalogObjectProxy::Case::master, "neither photos nor videos"}},
      {"MOV00042.3GP", {CatalogObjectProxy::Case::videoMaster, "A video of a format the conversion does not read"}},
      {"scan.jp2", {CatalogObjectProxy::Case::master, "A photo of a format the conversion does not read"}},
  };
  std::map<std::string, std::pair<CatalogObjectProxy::Case, std::string>> reported;
  for (const auto& loss : reader->readingLosses()) {
    if (loss.kind != HasReadingLosses::Loss::Kind::leftOut) continue;
    reported[loss.objectId] = {loss.object, loss.message};
  }
  ASSERT_EQ(reported.size(), expected.size());
  for (const auto& [name, what] : expected) {
    ASSERT_TRUE(reported.count(name)) << name;
    EXPECT_EQ(reported.at(name).first, what.first) << name;
    EXPECT_NE(reported.at(name).second.find(what.second), std::string::npos)
        << name << ": " << reported.at(name).second;
  }
}

// Annotations iView keeps that no field of the conversion carries are named with their photo and
// value: the Status (edit status), the URL and the Event Date (IIM's date created).
TEST_P(IVCatalogHelperTest, AnnotationsNoDestinationHoldsAreReportedByFile) {
  auto catalog = fx::standardCatalog(GetParam(), fx::fakeJpeg());
  for (auto& record : catalog.records) {
    if (record.fileName == "IMG_0001.JPG") record.iptc.push_back(fx::iptcText(0x0237, "20040701"));
    if (record.fileName == "clip.MOV") {
      record.iptc.push_back(fx::iptcText(0x0207, "Geprüft"));
      record.url = "https://example.com/clip";
    }
  }
  const auto path = folder_.path() / "Annotated.ivc";
  fx::write(path, fx::build(catalog));
  auto reader = loaded(path);
  std::vector<std::pair<std::string, CatalogObjectProxy::Case>> named;
  for (const auto& loss : reader->readingLosses())
    if (loss.kind == HasReadingLosses::Loss::Kind::valueLost && loss.objectId.find(": rating ") == std::string::npos &&
        loss.objectId.find(": label ") == std::string::npos)
      named.emplace_back(loss.objectId, loss.object);
  std::sort(named.begin(), named.end());
  using Case = CatalogObjectProxy::Case;
  EXPECT_EQ(named, (std::vector<std::pair<std::string, Case>>{
                       {"IMG_0001.JPG: URL http://example.com/bridge", Case::version},
                       {"IMG_0001.JPG: event date 20040701", Case::version},
                       {"IMG_0001.JPG: field 9:153 unnamed", Case::version},
                       {"clip.MOV: URL https://example.com/clip", Case::videoVersion},
                       {"clip.MOV: status Geprüft", Case::videoVersion},
                   }));
}

// A user field's value reaches a destination as a keyword under the field's name: a value of a field the
// catalog defines no name for (its definitions lost, or fewer than the fields used) is named with its
// photo, field and text, since nothing carries it.
TEST_P(IVCatalogHelperTest, UserFieldValuesWithoutADefinitionAreNamed) {
  struct Case {
    std::vector<std::string> definitions;
    std::vector<std::string> named;
  };
  const std::vector<Case> cases{
      {{"Client", "Job"}, {}},
      {{"Client"}, {"IMG_0002.CR2: user field 2 Spring"}},
      {{}, {"IMG_0001.JPG: user field 1 Acme", "IMG_0002.CR2: user field 2 Spring"}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.definitions.size());
    auto catalog = fx::standardCatalog(GetParam(), fx::fakeJpeg());
    catalog.userFields = test.definitions;
    const auto path = folder_.path() / "UserFields.ivc";
    fx::write(path, fx::build(catalog));
    auto reader = loaded(path);
    std::vector<std::string> named;
    for (const auto& loss : reader->readingLosses())
      if (loss.objectId.find(": user field ") != std::string::npos) {
        EXPECT_EQ(loss.kind, HasReadingLosses::Loss::Kind::valueLost);
        EXPECT_EQ(loss.object, CatalogObjectProxy::Case::version);
        named.push_back(loss.objectId);
      }
    std::sort(named.begin(), named.end());
    EXPECT_EQ(named, test.named);
    // What is defined still arrives as keywords.
    if (!test.definitions.empty()) {
      EXPECT_TRUE(reader->keywordManager()->keyword("UF_01/Acme"));
    }
  }
}

// A camera's EXIF texts end with their NUL, and a catalog may keep it: the text ends there, so that a
// photo south of the equator stays south, its capture time is read and its camera is named without it.
// A Mac Roman annotation ends at its NUL as a UTF-8 one does.
TEST_P(IVCatalogHelperTest, EXIFAndAnnotationTextsEndAtTheirNul) {
  auto catalog = fx::standardCatalog(GetParam(), fx::fakeJpeg());
  const auto withNul = [](const std::string& text) { return text + std::string(1, '\0'); };
  for (auto& record : catalog.records)
    if (record.fileName == "IMG_0002.CR2")
      record.exif = {fx::exifText(fx::exCode(36867), withNul("2004:07:02 11:00:00")),
                     fx::exifPrefixedText(fx::kMaker, withNul("Canon")),
                     fx::exifText(fx::kGPSLatitudeRef, withNul("S")),
                     fx::exifDMS(fx::kGPSLatitude, 33, 1, 52, 1, 4, 1),
                     fx::exifText(fx::kGPSLongitudeRef, withNul("E")),
                     fx::exifDMS(fx::kGPSLongitude, 151, 1, 12, 1, 36, 1)};
  for (auto& record : catalog.records)
    if (record.fileName == "IMG_0002.CR2")
      record.iptc = {fx::iptcText(0x0278, withNul("Harbour Bridge at dawn")),
                     fx::iptcText(0x0205, withNul("Sydney"), true)};
  const auto path = folder_.path() / "Terminated.ivc";
  fx::write(path, fx::build(catalog));
  auto reader = loaded(path);
  const auto master = masterNamed(*reader, "IMG_0002.CR2");
  ASSERT_TRUE(master);
  const auto metadata = metadataOf(master);
  ASSERT_TRUE(metadata);
  const auto exif = metadata->exif();
  ASSERT_TRUE(exif.gps.signedLatitude());
  EXPECT_NEAR(*exif.gps.signedLatitude(), -(33 + 52 / 60.0 + 4 / 3600.0), 1e-9);
  ASSERT_TRUE(exif.gps.signedLongitude());
  EXPECT_NEAR(*exif.gps.signedLongitude(), 151 + 12 / 60.0 + 36 / 3600.0, 1e-9);
  EXPECT_EQ(exif.photo.make, "Canon");
  EXPECT_EQ(metadata->caption(), "Harbour Bridge at dawn");
  EXPECT_EQ(metadata->title(), "Sydney");
  EXPECT_TRUE(master->captureDate());
  EXPECT_TRUE(metadata->captureDate());
}

// The catalog keeps a GPS altitude's sea-level reference in an entry the reader cannot decode: a photo
// whose reference is set (in whatever width) is named, as an altitude below sea level may arrive above
// it; a clear reference, or one without an altitude, names nothing.
TEST_P(IVCatalogHelperTest, AnAltitudeWhoseReferenceIsSetIsNamed) {
  auto catalog = fx::standardCatalog(GetParam(), fx::fakeJpeg());
  const auto reference = [](std::string payload) { return fx::EXIFEntry{0x06770005, std::move(payload), {}}; };
  for (auto& record : catalog.records) {
    if (record.fileName == "IMG_0001.JPG")
      for (auto& entry : record.exif)
        if (entry.code == 0x06770005) entry.payload = std::string(1, '\x01');
    if (record.fileName == "IMG_0002.CR2")
      record.exif = {fx::exifRational(fx::kGPSAltitude, 25, 1), reference(std::string(2, '\0'))};
    if (record.fileName == "写真.tif")
      record.exif = {fx::exifRational(fx::kGPSAltitude, 430, 1), fx::exifInt16(0x06770005, 1)};
    if (record.fileName == "scan.png") record.exif = {reference(std::string(1, '\x01'))};
  }
  const auto path = folder_.path() / "Altitudes.ivc";
  fx::write(path, fx::build(catalog));
  auto reader = loaded(path);
  std::vector<std::string> named;
  for (const auto& loss : reader->readingLosses())
    if (loss.objectId.find(": altitude ") != std::string::npos) {
      EXPECT_EQ(loss.kind, HasReadingLosses::Loss::Kind::valueLost);
      named.push_back(loss.objectId);
    }
  std::sort(named.begin(), named.end());
  EXPECT_EQ(named, (std::vector<std::string>{"IMG_0001.JPG: altitude 11 m", "写真.tif: altitude 430 m"}));
}

// A text under a code the reader does not know (another IPTC record, a field of a later iView) reaches no
// destination: each is named with its photo, code and text, and the fields after it are still read.
TEST_P(IVCatalogHelperTest, FieldsOfUnknownCodesAreNamed) {
  auto catalog = fx::standardCatalog(GetParam(), fx::fakeJpeg());
  for (auto& record : catalog.records)
    if (record.fileName == "IMG_0002.CR2")
      record.iptc = {fx::iptcText(0x0105, "Redaktion"), fx::iptcText(0x0264, "Produkt Ä"), fx::iptcText(0x0278, "Nach"),
                     fx::iptcText(0x02F0, "東京", true), fx::iptcText(0x0219, "Hinten")};
  const auto path = folder_.path() / "Unknown.ivc";
  fx::write(path, fx::build(catalog));
  auto reader = loaded(path);
  std::vector<std::string> named;
  for (const auto& loss : reader->readingLosses())
    if (loss.objectId.find(": field ") != std::string::npos) named.push_back(loss.objectId);
  std::sort(named.begin(), named.end());
  EXPECT_EQ(named, (std::vector<std::string>{"IMG_0001.JPG: field 9:153 unnamed", "IMG_0002.CR2: field 1:5 Redaktion",
                                             "IMG_0002.CR2: field 2:100 Produkt Ä", "IMG_0002.CR2: field 2:240 東京"}));
  const auto raw = metadataOf(masterNamed(*reader, "IMG_0002.CR2"));
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->caption(), "Nach");
  EXPECT_EQ(raw->iptc().content.keywords, std::vector<std::string>{"Hinten"});
}

// Keyword ids follow the texts, not the order of a hash set; a person and a keyword of one text
// are two keywords; the timeline counts days; user fields past the sixteenth are left out.
TEST_P(IVCatalogHelperTest, KeywordsAreStableAndDistinctByKind) {
  auto catalog = fx::standardCatalog(GetParam(), fx::fakeJpeg());
  for (int i = 0; i < 18; ++i) catalog.userFields.push_back("Field " + std::to_string(i));
  const auto path = folder_.path() / "Keywords.ivc";
  fx::write(path, fx::build(catalog));
  auto first = loaded(path);
  auto second = loaded(path);
  std::map<std::string, std::int64_t> ids;
  for (const auto& keyword : first->keywordManager()->allKeywords()) ids[keyword.uuid()] = keyword.id;
  for (const auto& keyword : second->keywordManager()->allKeywords()) EXPECT_EQ(ids.at(keyword.uuid()), keyword.id);
  ASSERT_TRUE(first->keywordManager()->keyword(IVCatalogHelper::personKeywordUUID("London")));
  ASSERT_TRUE(first->keywordManager()->keyword(IVCatalogHelper::keywordUUID("London")));
  EXPECT_NE(first->keywordManager()->keyword(IVCatalogHelper::personKeywordUUID("London"))->id,
            first->keywordManager()->keyword(IVCatalogHelper::keywordUUID("London"))->id);
  EXPECT_EQ(first->customFieldKeys().size(), 16u);
  EXPECT_EQ(first->customFieldKeys().back(), "UF_16");
  EXPECT_TRUE(first->keywordManager()->keyword("UF_16"));

  const auto cjk = masterNamed(*first, "写真.tif");
  const auto words = first->keywords(cjk.get());
  ASSERT_TRUE(words);
  ASSERT_EQ(words->size(), 1u);
  EXPECT_EQ(words->front().parent, 1);  // the People root

  // 101 and 106 fall on the same day at different times.
  const auto dates = first->getPhotoDates();
  std::int64_t total = 0;
  for (const auto& day : dates) total += day.count;
  EXPECT_EQ(total, 7);
  EXPECT_EQ(dates.size(), 6u);
}

// The timeline counts a photo on its own local day, also on the days the clocks change: each day
// begins at its own midnight, whose offset differs from the photo's.
TEST_P(IVCatalogHelperTest, TheTimelineCountsPhotosOnTheirDayWhenTheClocksChange) {
  tests::ScopedTimeZone zone("America/Chicago");
  constexpr std::uint32_t kFrom1904 = 2082844800;
  struct Case {
    std::uint32_t unixSeconds;
    int day;  // of the month, in Chicago
  };
  const Case cases[] = {
      {1615734000, 14},  // 2021-03-14T10:00:00-05:00, after the clocks went forward
      {1636344000, 7},   // 2021-11-07T22:00:00-06:00, after the clocks went back
  };
  auto catalog = fx::standardCatalog(GetParam(), fx::fakeJpeg());
  catalog.records.resize(std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    catalog.records[i].exif.clear();
    catalog.records[i].creationDate = cases[i].unixSeconds + kFrom1904;
  }
  const auto path = folder_.path() / "Clocks.ivc";
  fx::write(path, fx::build(catalog));
  const auto dates = loaded(path)->getPhotoDates();
  ASSERT_EQ(dates.size(), std::size(cases));
  for (std::size_t i = 0; i < dates.size(); ++i) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(dates[i].date);
    std::tm local{};
    ASSERT_TRUE(::localtime_r(&seconds, &local));
    EXPECT_EQ(local.tm_mday, cases[i].day) << i;
    EXPECT_EQ(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec, 0) << i;
  }
}

// A record whose file date was never known holds 0, the first second of 1904: it dates nothing,
// so neither the timeline nor the catalog's time range reaches back to 1904.
TEST_P(IVCatalogHelperTest, AFileDateOfZeroDatesNothing) {
  auto catalog = fx::standardCatalog(GetParam(), fx::fakeJpeg());
  for (auto& record : catalog.records)
    if (record.uid == 104 || record.uid == 107) record.creationDate = 0;
  const auto path = folder_.path() / "Undated.ivc";
  fx::write(path, fx::build(catalog));
  auto reader = loaded(path);
  std::int64_t total = 0;
  for (const auto& day : reader->getPhotoDates()) {
    EXPECT_GE(day.date, Date(std::chrono::hours(24 * 365 * 30)));
    total += day.count;
  }
  EXPECT_EQ(total, 5);
  const auto info = reader->getInfo();
  ASSERT_TRUE(info && info->startDate);
  EXPECT_GE(*info->startDate, Date(std::chrono::hours(24 * 365 * 30)));
}

// An empty keyword, person or event of a photo names nothing: no keyword without a name is made of
// it, beside the photo's named ones, and no user field's empty value becomes one.
TEST_P(IVCatalogHelperTest, EmptyKeywordsPeopleAndEventsMakeNoKeyword) {
  auto catalog = fx::standardCatalog(GetParam(), fx::fakeJpeg());
  for (auto& record : catalog.records)
    if (record.fileName == "IMG_0002.CR2")
      record.iptc = {fx::iptcText(0x0219, ""),      fx::iptcText(0x0219, "London"), fx::iptcText(0x0276, ""),
                     fx::iptcText(0x0216, ""),      fx::iptcText(0x0276, "Anna"),   fx::iptcText(0x0301, ""),
                     fx::iptcText(0x0302, "Spring")};
  const auto path = folder_.path() / "Empty.ivc";
  fx::write(path, fx::build(catalog));
  auto reader = loaded(path);
  for (const auto& keyword : reader->keywordManager()->allKeywords()) EXPECT_NE(keyword.name, "") << keyword.uuid();
  const auto words = reader->keywords(masterNamed(*reader, "IMG_0002.CR2").get());
  ASSERT_TRUE(words);
  std::vector<std::string> names;
  for (const auto& word : *words) names.push_back(word.name.value_or(""));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Anna", "London", "Spring"}));
}

// The catalog's keyword list places keywords below others and names the photos that carry each: a
// photo gets its keywords there below their parents, once, whether or not its IPTC keywords name them
// too, and a keyword the list alone gives it is not lost.
TEST_P(IVCatalogHelperTest, TheKeywordListGivesKeywordsTheirParents) {
  auto catalog = fx::standardCatalog(GetParam(), fx::fakeJpeg());
  catalog.keywords = {
      fx::SetNode{
          "Places",
          {},
          {fx::SetNode{"Paris", {101}, {}}, fx::SetNode{"London", {101, 103}, {fx::SetNode{"Tower/Hill", {101}, {}}}}}},
      fx::SetNode{"Thames", {101}, {}},
      fx::SetNode{"Jahreszeiten", {}, {fx::SetNode{"夏", {103}, {}}}},
  };
  const auto path = folder_.path() / "KeywordList.ivc";
  fx::write(path, fx::build(catalog));
  auto reader = loaded(path);
  const auto manager = reader->keywordManager();
  // Keyword paths below the keywords' root, people and events left aside.
  const auto keywordPaths = [&](const std::string& file) {
    std::vector<std::string> paths;
    const auto words = reader->keywords(masterNamed(*reader, file).get());
    EXPECT_TRUE(words);
    for (const auto& word : words.value_or(std::vector<CatalogKeyword>{})) {
      const auto ancestors = manager->ancestors(word);
      if (ancestors.empty() || ancestors.back().id != 2) continue;
      const auto full = manager->path(word);
      paths.push_back(full.substr(full.find('|') + 1));
    }
    std::sort(paths.begin(), paths.end());
    return paths;
  };
  EXPECT_EQ(
      keywordPaths("IMG_0001.JPG"),
      (std::vector<std::string>{"Bridge", "Places|London", "Places|London|Tower/Hill", "Places|Paris", "Thames"}));
  EXPECT_EQ(keywordPaths("写真.tif"), (std::vector<std::string>{"Jahreszeiten|夏", "Places|London"}));
}

// A keyword of the keyword list that no photo carries yet is still a keyword of the catalog, below
// its parents, at any depth and whatever the names' script.
TEST_P(IVCatalogHelperTest, TheKeywordListKeepsKeywordsNoPhotoCarries) {
  auto catalog = fx::standardCatalog(GetParam(), fx::fakeJpeg());
  catalog.keywords = {
      fx::SetNode{
          "Places", {}, {fx::SetNode{"Paris", {101}, {}}, fx::SetNode{"London", {}, {fx::SetNode{"Soho", {}, {}}}}}},
      fx::SetNode{"季節", {}, {}},
      fx::SetNode{"Cafe\u0301", {}, {}},
  };
  const auto path = folder_.path() / "UnusedKeywords.ivc";
  fx::write(path, fx::build(catalog));
  auto reader = loaded(path);
  const auto manager = reader->keywordManager();
  std::set<std::string> listed;
  for (const auto& keyword : manager->allKeywords()) {
    const auto ancestors = manager->ancestors(keyword);
    if (ancestors.empty() || ancestors.back().id != 2) continue;
    const auto full = manager->path(keyword);
    listed.insert(full.substr(full.find('|') + 1));
  }
  for (const auto* expected : {"Places", "Places|Paris", "Places|London", "Places|London|Soho", "季節", "Cafe\u0301"})
    EXPECT_TRUE(listed.count(expected)) << expected;
  // A keyword the list names once stays one keyword, used or not.
  EXPECT_EQ(manager->keywords("Soho").size(), 1u);
  EXPECT_EQ(manager->keywords("Paris").size(), 1u);
}

// A read-only source loads under the standard hint and stays as it was; the signature counts what
// the catalog holds right after loading.
TEST_P(IVCatalogHelperTest, ReadOnlySourceLoadsAndSignatureCountsTheCatalog) {
  const auto path = writeStandard();
  ::chmod(folder_.path().c_str(), 0555);
  auto reader = IVCatalogHelper::make(path.string(), CatalogHelperConfiguration(), CatalogType::iViewMedia());
  EXPECT_NO_THROW(reader->load(CatalogLoadingHint::standard));
  const auto signature = reader->signature();
  ::chmod(folder_.path().c_str(), 0755);
  if (::geteuid() != 0) {
    EXPECT_FALSE(fs::exists(path.string() + ".catalog.uuid"));
  }
  EXPECT_EQ(signature->masterCount(), 5);
  EXPECT_EQ(signature->videoCount(), 1);
}

// Previews stay in the catalog until asked for.
TEST_P(IVCatalogHelperTest, PreviewsAreReadWhenAskedFor) {
  auto reader = loaded(writeStandard());
  const auto bridge = masterNamed(*reader, "IMG_0001.JPG");
  const auto version = reader->versions(*bridge)->front();
  EXPECT_TRUE(reader->hasPreview(*version));
  const auto previews = reader->allPreviews(*version);
  ASSERT_TRUE(previews);
  ASSERT_EQ(previews->size(), 2u);
  EXPECT_EQ(*previews->front().data(), fx::fakeJpeg(5));
  const auto raw = masterNamed(*reader, "IMG_0002.CR2");
  EXPECT_FALSE(reader->hasPreview(*reader->versions(*raw)->front()));
  // The failable hint reads no pictures.
  auto quick = loaded(writeStandard("Quick.ivc"), CatalogType::iViewMedia(), CatalogLoadingHint::failable);
  const auto quickBridge = masterNamed(*quick, "IMG_0001.JPG");
  EXPECT_FALSE(quick->hasPreview(*quick->versions(*quickBridge)->front()));
}

// A size the catalog does not record comes from the file; the signature is the file's MD5.
TEST_P(IVCatalogHelperTest, ReadsWhatTheCatalogLacksFromTheFile) {
  const auto path = writeStandard();
  const auto masters = folder_.path() / "Disk";
  const auto jpeg = testing::datedJpeg("2004:07:03 12:00:00", 1, 20, 10);
  fx::write(masters / "Users/anna/Pictures/Cafe\u0301/写真.tif", jpeg);
  catalogVolumeService().addVolumeMapping("Macintosh HD", masters.string());
  auto reader = loaded(path);
  const auto cjk = std::dynamic_pointer_cast<IVMasterDefinition>(masterNamed(*reader, "写真.tif"));
  catalogVolumeService().setVolumeMap({});
  ASSERT_TRUE(cjk);
  EXPECT_EQ(cjk->pathResolution(), "volume-map");
  EXPECT_EQ(cjk->fileSize(), jpeg.size());
  EXPECT_EQ(cjk->fileWidth(), 20);
  EXPECT_EQ(cjk->signature(), platform::Digest::hexOf(platform::DigestAlgorithm::md5, jpeg));
}

// The volume and path maps are the process's: a failed check leaves none behind for the next test.
struct ClearedVolumeMaps {
  ~ClearedVolumeMaps() {
    catalogVolumeService().setVolumeMap({});
    catalogVolumeService().setPathMap({});
  }
};

// A Mac disk keeps its names decomposed while the catalog spells them composed: the files are found
// under the disk's spelling, as the other readers find theirs.
TEST_P(IVCatalogHelperTest, FindsEveryFileOfAFolderWhoseNamesTheDiskSpellsInAnotherUnicodeForm) {
  fx::Catalog catalog;
  catalog.wide = GetParam();
  const std::vector<std::pair<std::string, std::string>> names = {
      {"\u00C9t\u00E9.jpg", "E\u0301te\u0301.jpg"},
      {"No\u00EBl.jpg", "Noe\u0308l.jpg"},
      {"F\u00EAte.jpg", "Fe\u0302te.jpg"},
  };
  fx::FolderNode photos{"Photos", true, {}, {}, {}, false};
  for (std::size_t i = 0; i < names.size(); ++i) {
    fx::Record record;
    record.uid = static_cast<std::uint32_t>(201 + i);
    record.fileName = names[i].first;
    record.fileSize = 100;
    catalog.records.push_back(record);
    photos.items.push_back({record.uid, names[i].first});
  }
  fx::FolderNode disk{"Macintosh HD", true, {}, {photos}, {}, false};
  catalog.folders = fx::FolderNode{"<root>", true, {}, {disk}, {}, false};
  const auto path = folder_.path() / "Accents.ivc";
  fx::write(path, fx::build(catalog));
  const auto masters = folder_.path() / "Disk";
  for (const auto& name : names) fx::write(masters / "Photos" / name.second, fx::fakeJpeg(1));
  const ClearedVolumeMaps clearedMaps;
  catalogVolumeService().addVolumeMapping("Macintosh HD", masters.string());
  auto reader = loaded(path);
  const auto found = reader->masters(nullptr);
  ASSERT_EQ(found.size(), names.size());
  for (const auto& master : found) {
    SCOPED_TRACE(master->fileName().value_or("?"));
    ASSERT_TRUE(master->masterPath());
    EXPECT_TRUE(fs::is_regular_file(*master->masterPath())) << *master->masterPath();
  }
  // Copied into a folder tree, every photo arrives.
  FoldersCatalogCreatorOptions options("Tree", (folder_.path() / "tree").string(), FolderLayoutType::Flat);
  options.copyReferencedMasterFiles_ = true;
  const auto outcome = convertIntoFolders(CatalogHelperFactory::getCatalogHelper(path.string(), {}), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result);
  std::size_t copied = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder_.path() / "tree"))
    if (entry.is_regular_file() && entry.path().extension() == ".jpg") ++copied;
  EXPECT_EQ(copied, names.size()) << outcome.result->csvData().value_or("");
}

// A file the user maps on its own is found where the map says, its neighbours where theirs are.
TEST_P(IVCatalogHelperTest, AFileMappedOnItsOwnIsFoundThereBesideTheOthersOfItsFolder) {
  fx::Catalog catalog;
  catalog.wide = GetParam();
  fx::FolderNode photos{"Photos", true, {}, {}, {}, false};
  for (const auto& [uid, name] :
       {std::pair<std::uint32_t, std::string>{201, "a.jpg"}, {202, "b.jpg"}, {203, "c.jpg"}}) {
    fx::Record record;
    record.uid = uid;
    record.fileName = name;
    record.fileSize = 100;
    catalog.records.push_back(record);
    photos.items.push_back({uid, name});
  }
  fx::FolderNode disk{"Macintosh HD", true, {}, {photos}, {}, false};
  catalog.folders = fx::FolderNode{"<root>", true, {}, {disk}, {}, false};
  const auto path = folder_.path() / "Mapped.ivc";
  fx::write(path, fx::build(catalog));
  const auto masters = folder_.path() / "Disk";
  fx::write(masters / "Photos/a.jpg", fx::fakeJpeg(1));
  fx::write(masters / "Photos/c.jpg", fx::fakeJpeg(3));
  const auto elsewhere = folder_.path() / "Rescued/b.jpg";
  fx::write(elsewhere, fx::fakeJpeg(2));
  const ClearedVolumeMaps clearedMaps;
  catalogVolumeService().addVolumeMapping("Macintosh HD", masters.string());
  ASSERT_TRUE(catalogVolumeService().addPathMappingText("/Volumes/Macintosh HD/Photos/b.jpg=" + elsewhere.string()));
  auto reader = loaded(path);
  const auto found = reader->masters(nullptr);
  ASSERT_EQ(found.size(), 3u);
  for (const auto& master : found) {
    SCOPED_TRACE(master->fileName().value_or("?"));
    ASSERT_TRUE(master->masterPath());
    EXPECT_TRUE(fs::is_regular_file(*master->masterPath())) << *master->masterPath();
  }
}

// A catalog made on Windows names a drive where a Mac names a disk: its files are found through a
// map of the drive's paths, whose letter matches in either case, as for any catalog made on
// Windows; a map of the drive as a volume still finds them, and without a map they stay offline
// where they were recorded.
TEST_P(IVCatalogHelperTest, FilesOnAWindowsDriveAreFoundThroughAMapOfTheDrivesPaths) {
  struct Case {
    std::string drive;
    std::string pathMap;
    std::string volumeMap;
    bool found;
  };
  const std::vector<Case> cases{
      {"C:", "C:/Users/anna", "", true},
      {"C:", "c:/Users/anna", "", true},
      {"D:\\", "D:/Users/anna", "", true},
      {"C:", "", "C:", true},
      {"C:", "", "", false},
      {"C:", "E:/Users/anna", "", false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.drive + " " + test.pathMap + test.volumeMap);
    fx::Catalog catalog;
    catalog.wide = GetParam();
    fx::Record record;
    record.uid = 201;
    record.fileName = "IMG_0001.jpg";
    record.fileSize = 100;
    catalog.records.push_back(record);
    fx::FolderNode pictures{"Pictures", true, {{201, "IMG_0001.jpg"}}, {}, {}, false};
    fx::FolderNode anna{"anna", true, {}, {pictures}, {}, false};
    fx::FolderNode users{"Users", true, {}, {anna}, {}, false};
    catalog.folders =
        fx::FolderNode{"<root>", true, {}, {fx::FolderNode{test.drive, true, {}, {users}, {}, false}}, {}, false};
    const auto path = folder_.path() / "Windows.ivc";
    fx::write(path, fx::build(catalog));
    const auto drive = folder_.path() / "Drive";
    fx::write(drive / "Users/anna/Pictures/IMG_0001.jpg", fx::fakeJpeg(1));
    const ClearedVolumeMaps clearedMaps;
    if (!test.pathMap.empty()) {
      ASSERT_TRUE(catalogVolumeService().addPathMappingText(test.pathMap + "=" + (drive / "Users/anna").string()));
    }
    if (!test.volumeMap.empty()) catalogVolumeService().addVolumeMapping(test.volumeMap, drive.string());
    auto reader = loaded(path);
    const auto paths = reader->masterFilePaths(nullptr);
    ASSERT_EQ(paths.size(), 1u);
    ASSERT_TRUE(paths[0].path);
    if (test.found) {
      EXPECT_EQ(*paths[0].path, (drive / "Users/anna/Pictures/IMG_0001.jpg").string());
      EXPECT_NE(paths[0].resolution, "offline");
    } else {
      EXPECT_EQ(paths[0].resolution, "offline");
    }
    const auto masters = reader->masters(nullptr);
    ASSERT_EQ(masters.size(), 1u);
    EXPECT_EQ(masters[0]->masterPath(), paths[0].path);
  }
}

// Reports each master built while attached; cancels after `stopAfter` of them when asked to.
class RecordingTrigger final : public MasterTrigger {
 public:
  void trigger(const MasterDefinitionPtr& object, double progress) override {
    names.push_back(object->fileName().value_or(""));
    progresses.push_back(progress);
    if (stopAfter && names.size() == *stopAfter) stop.cancel();
  }
  void trigger(CatalogError::CatalogReadError) override { ++errors; }
  std::vector<std::string> names;
  std::vector<double> progresses;
  int errors = 0;
  std::optional<std::size_t> stopAfter;
  core::SimpleCancellable stop;
};

// An entry the folder tree does not place has no file to convert: it is not dropped without a word,
// but signalled to the progress receiver or named in the report. So too when a damaged copy lost its
// folder tree altogether.
TEST_P(IVCatalogHelperTest, AnEntryWithoutAFilePathIsNotDroppedSilently) {
  fx::Record placed;
  placed.uid = 201;
  placed.fileName = "placed.jpg";
  placed.fileSize = 100;
  fx::Record unplaced = placed;
  unplaced.uid = 202;
  unplaced.fileName = "Hochzeit.jpg";
  unplaced.iptc = {fx::iptcText(0x0205, "Die Hochzeit")};
  const struct {
    const char* name;
    bool withFolderTree;
    std::size_t masters;
  } cases[] = {{"one entry outside the folder tree", true, 1}, {"no folder tree at all", false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fx::Catalog catalog;
    catalog.wide = GetParam();
    catalog.records = {placed, unplaced};
    if (c.withFolderTree) {
      fx::FolderNode photos{"Photos", true, {{201, "placed.jpg"}}, {}, {}, false};
      fx::FolderNode disk{"Macintosh HD", true, {}, {photos}, {}, false};
      catalog.folders = fx::FolderNode{"<root>", true, {}, {disk}, {}, false};
    }
    const auto path = folder_.path() / (std::string(c.withFolderTree ? "Unplaced" : "NoTree") + ".ivc");
    fx::write(path, fx::build(catalog));
    auto reader = loaded(path);
    auto trigger = std::make_shared<RecordingTrigger>();
    reader->attachMasterTrigger(trigger);
    EXPECT_EQ(reader->masters(nullptr).size(), c.masters);
    reader->detachMasterTrigger();
    bool named = false;
    for (const auto& loss : reader->readingLosses())
      named = named || loss.objectId.find("Hochzeit") != std::string::npos ||
              loss.message.find("Hochzeit") != std::string::npos;
    EXPECT_TRUE(trigger->errors > 0 || named) << "the entry without a file path vanishes without a word";
  }
}

// A stop while the masters are built keeps nothing half-built; the next request builds them all,
// reported to the attached trigger with a growing share, and a detached trigger hears nothing.
TEST_P(IVCatalogHelperTest, BuildingReportsEachMasterAndStopsWhenCancelled) {
  auto reader = loaded(writeStandard());
  auto trigger = std::make_shared<RecordingTrigger>();
  trigger->stopAfter = 2;
  reader->attachMasterTrigger(trigger);
  EXPECT_TRUE(reader->versions(&trigger->stop).empty());
  EXPECT_TRUE(reader->masters(&trigger->stop).empty());
  EXPECT_EQ(reader->incrementalMasterCount(), 0);
  EXPECT_EQ(trigger->names.size(), 2u);

  trigger->names.clear();
  trigger->progresses.clear();
  trigger->stopAfter.reset();
  trigger->stop.setCancelled(false);
  EXPECT_EQ(reader->versions(&trigger->stop).size(), 5u);
  ASSERT_EQ(trigger->names.size(), 5u);
  EXPECT_TRUE(std::is_sorted(trigger->progresses.begin(), trigger->progresses.end()));
  EXPECT_GT(trigger->progresses.front(), 0.0);
  EXPECT_LE(trigger->progresses.back(), 1.0);
  EXPECT_EQ(reader->incrementalMasterCount(), 5);

  reader->detachMasterTrigger();
  auto fresh = loaded(writeStandard("Other.ivc"));
  fresh->attachMasterTrigger(trigger);
  fresh->detachMasterTrigger();
  fresh->masters(nullptr);
  EXPECT_EQ(trigger->names.size(), 5u);
}

// A master's version asked for before the masters are built is the one the reader serves later.
TEST_P(IVCatalogHelperTest, IncrementalVersionIsKeptForItsMaster) {
  const auto path = writeStandard();
  const auto master = masterNamed(*loaded(path), "IMG_0001.JPG");
  ASSERT_TRUE(master);
  auto reader = loaded(path);
  EXPECT_EQ(reader->incrementalMasterCount(), 0);
  const auto early = reader->incrementalVersions(*master);
  ASSERT_TRUE(early && early->size() == 1);
  EXPECT_EQ(early->front()->uuid(), platform::Digest::hexOf(platform::DigestAlgorithm::md5, master->uuid()));
  EXPECT_EQ(early->front()->masterUuid(), master->uuid());
  EXPECT_EQ(reader->version(early->front()->uuid()), early->front());
  const auto again = reader->incrementalVersions(*master);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->front(), early->front());
  EXPECT_EQ(reader->versions(nullptr).size(), 5u);
  EXPECT_EQ(reader->version(early->front()->uuid()), early->front());
}

// The catalog's identity can be set; no faces are recorded, and a video's version carries the
// file dates its master was given.
TEST_P(IVCatalogHelperTest, IdentityFacesAndVideoFileDates) {
  auto reader = loaded(writeStandard());
  reader->setCatalogUUID("6C9B1B1E-0000-4000-8000-000000000001");
  EXPECT_EQ(reader->catalogUUID(), "6C9B1B1E-0000-4000-8000-000000000001");
  ASSERT_TRUE(capability<HasFaces>(CatalogHelperPtr(reader)));
  EXPECT_TRUE(reader->detectedFaces().empty());
  EXPECT_FALSE(reader->detectedFace("any"));

  const auto video = std::dynamic_pointer_cast<IVVideoMasterDefinition>(reader->videos(nullptr).at(0));
  ASSERT_TRUE(video);
  const auto version = reader->videoVersion(video->uuid());
  EXPECT_FALSE(version->lastEditedDate());
  const auto edited = std::chrono::system_clock::from_time_t(1'100'000'000);
  video->setLastEditedDate(edited);
  video->setSignature("d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(version->lastEditedDate(), edited);
  EXPECT_EQ(std::dynamic_pointer_cast<IVVideoVersionDefinition>(version)->signature(),
            "d41d8cd98f00b204e9800998ecf8427e");
}

// The paths alone, given before any master is built, are the masters' own, mapped or offline.
TEST_P(IVCatalogHelperTest, FilePathsAreThoseOfTheMasters) {
  const auto path = writeStandard();
  catalogVolumeService().addVolumeMapping("Macintosh HD", (folder_.path() / "Disk").string());
  auto reader = loaded(path);
  std::multiset<std::pair<std::string, std::string>> paths, expected;
  for (const auto& file : reader->masterFilePaths(nullptr))
    paths.emplace(file.path.value_or("-"), file.resolution.value_or("-"));
  EXPECT_EQ(reader->incrementalMasterCount(), 0);
  for (const auto& master : reader->masters(nullptr))
    expected.emplace(master->masterPath().value_or("-"), master->pathResolution().value_or("-"));
  catalogVolumeService().setVolumeMap({});
  EXPECT_EQ(paths, expected);
  EXPECT_EQ(paths.size(), 5u);
  EXPECT_TRUE(std::any_of(paths.begin(), paths.end(), [](const auto& p) { return p.second == "volume-map"; }));
}

TEST_P(IVCatalogHelperTest, ParsesInParallel) {
  const auto path = writeStandard();
  std::vector<std::size_t> counts(4);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < counts.size(); ++i)
    threads.emplace_back([&, i] { counts[i] = parseIVCatalog(path.string(), true).entities.size(); });
  for (auto& thread : threads) thread.join();
  for (const auto count : counts) EXPECT_EQ(count, counts.front());
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, IVCatalogHelperTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("v030i") : std::string("v025i"); });

TEST(IVMetadata, LabelsAndOrientationCodes) {
  EXPECT_EQ(colorTag(4), PhotoColorTag::brown);
  EXPECT_EQ(colorTag(8), PhotoColorTag::cyan);
  EXPECT_EQ(colorTag(9), PhotoColorTag::clear);
  EXPECT_EQ(colorTag(std::nullopt), PhotoColorTag::clear);
  EXPECT_EQ(rotation(22342), 270);
  EXPECT_EQ(rotation(18518), 180);
  EXPECT_EQ(rotation(17222), 90);
  EXPECT_EQ(rotation(12345), 0);
  EXPECT_EQ(ivDate(2082844800u), Date{});
}

TEST(IVMetadata, AnEmptyEntityGivesEmptyRecords) {
  IVEntityMetadata metadata(std::make_shared<IVEntity>(), std::make_shared<std::vector<std::string>>());
  EXPECT_FALSE(metadata.title());
  EXPECT_FALSE(metadata.starRating());
  EXPECT_FALSE(metadata.hasUserFields());
  EXPECT_EQ(metadata.exif().photo.colorSpace, EXIF::EXIFColorSpace::Unknown);
  EXPECT_EQ(metadata.exif().photo.sensingMethod, EXIF::EXIFSensingMethod::NotDefined);
  EXPECT_EQ(metadata.exif().exposure.meteringMode, EXIF::EXIFMeteringMode::Unknown);
  EXPECT_FALSE(metadata.iptc().content.userfields);
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// Only the EXIF form is read as a date: the formatter's lenient reading of other texts reaches
// years no date holds.
TEST(IVMetadata, CaptureDatesHaveTheEXIFForm) {
  EXPECT_TRUE(isEXIFDateText("2004:07:01 10:00:00"));
  for (const char* text : {"2004:07:01", "2004-07-01 10:00:00", "64328900400:07:01 10:00:00", "2004:07:01T10:00:00",
                           "20x4:07:01 10:00:00", "4008:07:02 11:00:00", "1600:01:01 00:00:00", ""})
    EXPECT_FALSE(isEXIFDateText(text)) << text;
  auto entity = std::make_shared<IVEntity>();
  entity->store("EXIF_CaptureDate", std::string("4008:07:02 11:00:00"));
  EXPECT_FALSE(ivEXIFDate(*entity));
  EXPECT_FALSE(IVEntityMetadata(entity, std::make_shared<std::vector<std::string>>()).captureDate());
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

TEST(IVApps, SupportedAndReferenceVersions) {
  const auto* iview = CatalogKindRegistry::shared().app(CatalogTypeID::iViewMedia);
  const auto* mediaPro = CatalogKindRegistry::shared().app(CatalogTypeID::MediaPro);
  ASSERT_TRUE(iview && mediaPro);
  EXPECT_EQ(iview->name(), "iView MediaPro");
  EXPECT_EQ(mediaPro->bundleIdentifier(), "com.phaseone.mediapro");
  EXPECT_EQ(iview->description(), "iView Media Pro");
  EXPECT_TRUE(iview->isSupportedVersion(SemanticVersion(3, 1, 2)));
  EXPECT_FALSE(iview->isSupportedVersion(SemanticVersion(3, 0, 9)));
  EXPECT_FALSE(iview->isReferenceVersion(SemanticVersion(3, 1, 2)));
  EXPECT_TRUE(iview->isReferenceVersion(SemanticVersion(3, 1, 3)));
  EXPECT_TRUE(mediaPro->isSupportedVersion(SemanticVersion(2, 2, 0)));
  EXPECT_FALSE(mediaPro->isSupportedVersion(SemanticVersion(2, 1, 9)));
  EXPECT_TRUE(mediaPro->isReferenceVersion(SemanticVersion(2, 3, 0)));
  EXPECT_FALSE(iview->isSupportedVersion(std::nullopt));
  EXPECT_FALSE(iview->currentCatalogPaths());
}

}  // namespace
}  // namespace tremoline::kit
