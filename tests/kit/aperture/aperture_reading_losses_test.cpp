#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "kit/aperture/aperture_catalog_helper.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/metadata/metadata_types.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/reading_losses.h"
#include "support/kit/aperture/aperture_fixture.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using tests::ApertureAdjustmentSpec;
using tests::ApertureAlbumSpec;
using tests::ApertureFixture;
using tests::ApertureMasterRow;
using tests::ApertureVersionSpec;
using Kind = HasReadingLosses::Loss::Kind;
using Object = CatalogObjectProxy::Case;

// A loaded reader's losses by the item each names.
std::map<std::string, HasReadingLosses::Loss> lossesByItem(HasReadingLosses& reader) {
  std::map<std::string, HasReadingLosses::Loss> losses;
  for (const auto& loss : reader.readingLosses()) losses[loss.objectId] = loss;
  return losses;
}

// Photo `id`: version V-<id> of master M-<id>, "2013/05/11/IMG_000<id>.JPG", with its file.
void addPhoto(ApertureFixture& f, const std::string& id, const std::optional<std::string>& project = std::nullopt) {
  ApertureMasterRow master;
  master.uuid = "M-" + id;
  master.imagePath = "2013/05/11/IMG_000" + id + ".JPG";
  if (project) master.projectUuid = *project;
  ApertureVersionSpec version;
  version.uuid = "V-" + id;
  version.masterId = f.addMaster(master);
  version.masterUuid = master.uuid;
  if (project) version.projectUuid = *project;
  f.addVersion(version);
  f.writeMasterFile(master.imagePath);
}

// One imported photo, version V-1 of master M-1.
void addOnePhoto(ApertureFixture& f) {
  f.addImportGroup("IMPORT-1", "2013-05-11 @ 09:20:00 PM", 390000000);
  addPhoto(f, "1");
}

ApertureAdjustmentSpec exposure(const std::string& uuid) {
  ApertureAdjustmentSpec s;
  s.name = "RKExposureOperation";
  s.uuid = uuid;
  s.inputKeys = {{"inputEV", 0.5}};
  return s;
}

// A library moved from another Mac: a referenced photo and a referenced video on a disk the library
// no longer lists, a managed master whose stored path climbs out of "Masters", a version whose
// property list was damaged in the copy and a referenced version whose edit row holds no archive;
// beside them a photo that reads whole. Among its albums a smart one, which no destination reads,
// and one whose property list did not arrive, which the database still describes.
class ApertureReadingLosses : public ::testing::Test {
 protected:
  void SetUp() override {
    ApertureFixture f(folder.path().string(), "Moved Library");
    library = f.libraryPath();
    f.addImportGroup("IMPORT-1", "2013-05-11 @ 09:20:00 PM", 390000000);
    f.addVolume("VOL-1", "Photo Disk");
    const auto add = [&](ApertureMasterRow m) {
      const auto id = f.addMaster(m);
      ApertureVersionSpec v;
      v.uuid = "V-" + m.uuid.substr(2);
      v.masterId = id;
      v.masterUuid = m.uuid;
      f.addVersion(v);
      if (!m.fileIsReference && m.imagePath.find("..") == std::string::npos) f.writeMasterFile(m.imagePath);
    };
    ApertureMasterRow whole;
    whole.uuid = "M-WHOLE";
    whole.imagePath = "2013/05/11/IMG_0001.JPG";
    add(whole);
    f.writeVersionFile(whole.imagePath, "M-WHOLE", 1, {exposure("ADJ-WHOLE")});

    ApertureMasterRow offDisk;
    offDisk.uuid = "M-NOVOL";
    offDisk.imagePath = "Pictures/Tokyo/_DSC0002.NEF";
    offDisk.subtype = "RAWST";
    offDisk.fileIsReference = true;
    offDisk.fileVolumeUuid = "VOL-GONE";
    add(offDisk);
    ApertureMasterRow clip = offDisk;
    clip.uuid = "M-MOVNOVOL";
    clip.imagePath = "Movies/MVI_0003.MOV";
    clip.type = "VIDT";
    clip.subtype = "VIDST";
    add(clip);

    ApertureMasterRow climbing;
    climbing.uuid = "M-CLIMB";
    climbing.imagePath = "../../../../etc/IMG_0004.JPG";
    add(climbing);

    ApertureMasterRow damaged;
    damaged.uuid = "M-BADFILE";
    damaged.imagePath = "2013/05/11/IMG_0005.JPG";
    add(damaged);
    const auto file = f.writeVersionFile(damaged.imagePath, "M-BADFILE", 1, {exposure("ADJ-BADFILE")});
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "bplist00\x01\x02";

    ApertureMasterRow referenced;
    referenced.uuid = "M-BADROW";
    referenced.imagePath = "Pictures/Tokyo/_DSC0006.NEF";
    referenced.subtype = "RAWST";
    referenced.fileIsReference = true;
    referenced.fileVolumeUuid = "VOL-1";
    add(referenced);
    f.addAdjustment("V-BADROW", exposure("ADJ-BADROW"));
    f.library().execute("UPDATE RKImageAdjustment SET data = X'62706C6973743030FFFF' WHERE uuid = 'ADJ-BADROW'");

    ApertureAlbumSpec smart{"A-SMART", std::string("Fünf Sterne")};
    smart.albumSubclass = 2;
    f.addAlbum(smart);
    ApertureAlbumSpec trashedSmart{"A-SMART-OLD", std::string("Old rules")};
    trashedSmart.albumSubclass = 2;
    trashedSmart.isInTrash = true;
    f.addAlbum(trashedSmart);
    ApertureAlbumSpec fileless{"A-NOFILE", std::string("東京 picks"), "TopLevelAlbums", std::nullopt};
    fileless.databaseMembers = std::vector<std::string>{"V-WHOLE"};
    f.addAlbum(fileless);
    f.close();
  }

  tests::TemporaryFolder folder;
  std::string library;
};

TEST_F(ApertureReadingLosses, EveryItemLeftOutOrReadWithoutItsEditsIsNamed) {
  auto reader = ApertureCatalogHelper::make(library, {});
  ASSERT_TRUE(reader && reader->load(CatalogLoadingHint::standard));
  std::set<std::string> masters, videos;
  for (const auto& m : reader->masters(nullptr)) masters.insert(m->uuid());
  for (const auto& v : reader->videos(nullptr)) videos.insert(v->uuid());
  ASSERT_EQ(masters, (std::set<std::string>{"M-WHOLE", "M-BADFILE", "M-BADROW"}));
  ASSERT_TRUE(videos.empty());
  reader->versions(nullptr);
  ASSERT_TRUE(reader->version("V-WHOLE")->adjustments());

  const auto* losses = dynamic_cast<const HasReadingLosses*>(reader.get());
  ASSERT_TRUE(losses) << "the reader reports what it leaves out";
  std::set<std::tuple<Kind, Object, std::string>> found;
  std::map<std::string, std::string> messages;
  for (const auto& loss : losses->readingLosses()) {
    found.emplace(loss.kind, loss.object, loss.objectId);
    messages[loss.objectId] = loss.message;
  }
  EXPECT_EQ(found, (std::set<std::tuple<Kind, Object, std::string>>{
                       {Kind::unreadable, Object::master, "M-NOVOL"},
                       {Kind::unreadable, Object::videoMaster, "M-MOVNOVOL"},
                       {Kind::unreadable, Object::master, "M-CLIMB"},
                       {Kind::unreadableEdits, Object::version, "V-BADFILE"},
                       {Kind::unreadableEdits, Object::version, "V-BADROW"},
                       {Kind::leftOut, Object::album, "Fünf Sterne"},
                   }));
  // Each message names the file and says why.
  EXPECT_NE(messages["M-NOVOL"].find("Pictures/Tokyo/_DSC0002.NEF"), std::string::npos) << messages["M-NOVOL"];
  EXPECT_NE(messages["M-NOVOL"].find("VOL-GONE"), std::string::npos) << messages["M-NOVOL"];
  EXPECT_NE(messages["M-CLIMB"].find("IMG_0004.JPG"), std::string::npos) << messages["M-CLIMB"];
  EXPECT_NE(messages["V-BADFILE"].find("Version-1.apversion"), std::string::npos) << messages["V-BADFILE"];
  EXPECT_NE(messages["V-BADROW"].find("ADJ-BADROW"), std::string::npos) << messages["V-BADROW"];
  EXPECT_NE(messages["Fünf Sterne"].find("smart album"), std::string::npos) << messages["Fünf Sterne"];
  // The album without its property list is carried from the database, so it is no loss.
  std::set<std::string> albums;
  for (const auto& album : reader->albums()) albums.insert(album->name());
  EXPECT_EQ(albums, std::set<std::string>{"東京 picks"});

  // Reading again repeats nothing.
  reader->versions(nullptr);
  reader->masters(nullptr);
  EXPECT_EQ(losses->readingLosses().size(), found.size());
}

TEST_F(ApertureReadingLosses, TheRunsReportNamesThem) {
  FoldersCatalogCreatorOptions options("Moved Library", (folder.path() / "out").string(), FolderLayoutType::Project);
  const auto outcome = convertIntoFolders(CatalogHelperFactory::getCatalogHelper(library, {}), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result);
  const std::string log = outcome.result->csvData().value_or("");
  for (const char* name : {"_DSC0002.NEF", "MVI_0003.MOV", "IMG_0004.JPG", "V-BADFILE", "ADJ-BADROW", "Fünf Sterne"}) {
    EXPECT_NE(log.find(name), std::string::npos) << name << " is not in the report:\n" << log;
  }
}

// A database that does not list the albums' photos: an album whose property list is missing or
// damaged cannot be carried, and the report names it and its file.
TEST(ApertureAlbumLosses, AnAlbumNeitherItsFileNorTheDatabaseDescribesIsNamed) {
  tests::TemporaryFolder folder;
  ApertureFixture f(folder.path().string(), "Old Library");
  addOnePhoto(f);
  f.addAlbum({"A-WHOLE", std::string("Whole"), "TopLevelAlbums", std::vector<std::string>{"V-1"}});
  f.addAlbum({"A-NOFILE", std::string("Lost"), "TopLevelAlbums", std::nullopt});
  f.addAlbum({"A-DAMAGED", std::string("Damaged"), "TopLevelAlbums", std::vector<std::string>{"V-1"}});
  std::ofstream(fs::path(f.libraryPath()) / "Database/Albums/A-DAMAGED.apalbum", std::ios::binary | std::ios::trunc)
      << "bplist00\x01\x02";
  f.library().execute("DROP TABLE RKAlbumVersion");
  const auto library = f.libraryPath();
  f.close();

  auto reader = ApertureCatalogHelper::make(library, {});
  ASSERT_TRUE(reader && reader->load(CatalogLoadingHint::standard));
  std::set<std::string> albums;
  for (const auto& album : reader->albums()) albums.insert(album->name());
  EXPECT_EQ(albums, std::set<std::string>{"Whole"});
  auto losses = lossesByItem(*reader);
  ASSERT_EQ(losses.size(), 2u);
  for (const auto& [uuid, kind] :
       {std::pair{"A-NOFILE", Kind::missingFile}, std::pair{"A-DAMAGED", Kind::unreadable}}) {
    SCOPED_TRACE(uuid);
    ASSERT_TRUE(losses.count(uuid));
    EXPECT_EQ(losses[uuid].kind, kind);
    EXPECT_EQ(losses[uuid].object, Object::album);
    EXPECT_NE(losses[uuid].message.find(std::string(uuid) + ".apalbum"), std::string::npos) << losses[uuid].message;
  }
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// A library with photos in a book, a light table and a web page beside an ordinary album: the kinds
// the reader does not convert are named with the photos they held, those that are no user data are
// not.
TEST(ApertureAlbumLosses, AlbumsOfKindsNotConvertedAreNamed) {
  tests::TemporaryFolder folder;
  ApertureFixture f(folder.path().string(), "Bücher");
  f.addImportGroup("IMPORT-1", "2013-05-11 @ 09:20:00 PM", 390000000);
  for (const char* id : {"1", "2"}) addPhoto(f, id);
  f.addAlbum({"A-PLAIN", std::string("Urlaub"), "TopLevelAlbums", std::vector<std::string>{"V-1"}});
  const auto other = [&](const char* uuid, std::optional<std::string> name, std::int64_t type, std::int64_t subclass,
                         std::vector<std::string> members, bool isMagic = false, bool isInTrash = false) {
    ApertureAlbumSpec album{uuid, std::move(name), "TopLevelAlbums", std::move(members)};
    album.albumType = type;
    album.albumSubclass = subclass;
    album.isMagic = isMagic;
    album.isInTrash = isInTrash;
    f.addAlbum(album);
  };
  other("A-BOOK", std::string("写真集 2013"), 3, 3, {"V-1", "V-2"});
  other("A-LIGHT", std::string("Leuchttisch"), 5, 3, {});
  other("A-WEB", std::nullopt, 8, 2, {"V-2"});
  other("A-EMPTY-OTHER", std::string("Nothing"), 8, 2, {});
  other("A-MAGIC-BOOK", std::string("Built in"), 3, 3, {"V-1"}, true);
  other("A-TRASHED-BOOK", std::string("Thrown away"), 3, 3, {"V-1"}, false, true);
  // The implicit albums of a project and of a folder hold what the project and folder hold.
  f.addProject("P-1", "Island");
  other("A-IMPLICIT", std::string("Island"), 1, 1, {"V-1"});
  f.library().execute("ALTER TABLE RKFolder ADD COLUMN implicitAlbumUuid varchar");
  f.addFolder("F-1", "Reisen", "TopLevelAlbums");
  f.library().execute("UPDATE RKFolder SET implicitAlbumUuid = 'A-FOLDER-CONTENT' WHERE uuid = 'F-1'");
  other("A-FOLDER-CONTENT", std::string("Reisen"), 4, 4, {"V-2"});
  const auto library = f.libraryPath();
  f.close();

  auto reader = ApertureCatalogHelper::make(library, {});
  ASSERT_TRUE(reader && reader->load(CatalogLoadingHint::standard));
  std::set<std::string> albums;
  for (const auto& album : reader->albums()) albums.insert(album->uuid());
  EXPECT_EQ(albums, std::set<std::string>{"A-PLAIN"});
  auto losses = lossesByItem(*reader);
  const std::map<std::string, std::string> expected{
      {"写真集 2013", "(2)"}, {"Leuchttisch", "type 5 and subclass 3"}, {"A-WEB", "(1)"}};
  ASSERT_EQ(losses.size(), expected.size());
  for (const auto& [name, text] : expected) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(losses.count(name));
    EXPECT_EQ(losses[name].kind, Kind::leftOut);
    EXPECT_EQ(losses[name].object, Object::album);
    EXPECT_NE(losses[name].message.find(text), std::string::npos) << losses[name].message;
  }
}

// The property list of an album did not arrive and the database's list of members cannot be read
// (a damaged table): the album is not carried, and the report says so.
TEST(ApertureAlbumLosses, AnAlbumWhoseMembersCannotBeReadIsNamed) {
  tests::TemporaryFolder folder;
  ApertureFixture f(folder.path().string(), "Damaged Library");
  addOnePhoto(f);
  f.addAlbum({"A-WHOLE", std::string("Whole"), "TopLevelAlbums", std::vector<std::string>{"V-1"}});
  f.addAlbum({"A-NOFILE", std::string("Lost"), "TopLevelAlbums", std::nullopt});
  f.library().execute(
      "INSERT INTO RKAlbum (name, albumType, albumSubclass, isMagic, isInTrash, isHidden, folderUuid) "
      "VALUES ('No uuid', 1, 3, 0, 0, 0, 'TopLevelAlbums')");
  f.library().execute("DROP TABLE RKAlbumVersion");
  f.library().execute("CREATE TABLE RKAlbumVersion (modelId integer primary key autoincrement, albumId integer)");
  const auto library = f.libraryPath();
  f.close();

  auto reader = ApertureCatalogHelper::make(library, {});
  ASSERT_TRUE(reader && reader->load(CatalogLoadingHint::standard));
  std::set<std::string> albums;
  for (const auto& album : reader->albums()) albums.insert(album->name());
  EXPECT_EQ(albums, std::set<std::string>{"Whole"});
  auto losses = lossesByItem(*reader);
  ASSERT_EQ(losses.size(), 2u);
  for (const auto& [id, text] :
       {std::pair{"A-NOFILE", "A-NOFILE.apalbum is missing"}, std::pair{"No uuid", "has no uuid"}}) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(losses.count(id));
    EXPECT_EQ(losses[id].kind, Kind::unreadable);
    EXPECT_EQ(losses[id].object, Object::album);
    EXPECT_NE(losses[id].message.find(text), std::string::npos) << losses[id].message;
  }
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// A damaged copy whose masters or versions table lost a column: the pass that reads it stops, and
// the report says so for the library instead of converting fewer photos without a word.
TEST(ApertureReadingLossesOfAPass, APassThatFailsIsNamed) {
  struct Case {
    const char* table;
    const char* column;
    std::vector<std::string> passes;
  };
  // The orders of folders, projects and albums live in one table: without it none of them reads.
  for (const auto& c : {Case{"RKMaster", "fileCreationDate", {"masters", "videos"}},
                        Case{"RKVersion", "hasEnabledAdjustments", {"versions", "video versions"}},
                        Case{"RKCustomSortOrder", nullptr, {"folders", "projects", "albums"}},
                        Case{"RKStackContent", "orderNumber", {"stacks"}}}) {
    SCOPED_TRACE(c.table);
    tests::TemporaryFolder folder;
    ApertureFixture f(folder.path().string(), "Beschädigt");
    f.addImportGroup("IMPORT-1", "2013-05-11 @ 09:20:00 PM", 390000000);
    for (const auto& [uuid, type] : {std::pair{"M-1", "IMGT"}, std::pair{"M-2", "VIDT"}}) {
      ApertureMasterRow master;
      master.uuid = uuid;
      master.type = type;
      master.imagePath = std::string("2013/05/11/") + uuid + (master.type == "VIDT" ? ".MOV" : ".JPG");
      if (master.type == "VIDT") master.duration = 4.5;
      ApertureVersionSpec version;
      version.uuid = std::string("V-") + (uuid + 2);
      version.masterId = f.addMaster(master);
      version.masterUuid = master.uuid;
      f.addVersion(version);
      f.writeMasterFile(master.imagePath);
    }
    f.addProject("P-1", "Island");
    f.addFolder("F-1", "Reisen", "TopLevelAlbums");
    f.addAlbum({"A-1", std::string("Urlaub"), "F-1", std::vector<std::string>{"V-1"}});
    f.addStackMember("S-1", "V-1", 1);
    f.library().execute(c.column ? std::string("ALTER TABLE ") + c.table + " DROP COLUMN " + c.column
                                 : std::string("DROP TABLE ") + c.table);
    const auto library = f.libraryPath();
    f.close();

    auto reader = ApertureCatalogHelper::make(library, {});
    ASSERT_TRUE(reader && reader->load(CatalogLoadingHint::standard));
    reader->versions(nullptr);
    reader->videoVersions(nullptr);
    reader->stacks();
    std::vector<std::string> messages;
    for (const auto& loss : reader->readingLosses()) {
      if (loss.object == Object::library && loss.objectId == "Beschädigt") messages.push_back(loss.message);
    }
    ASSERT_EQ(messages.size(), c.passes.size()) << ::testing::PrintToString(messages);
    for (const auto& pass : c.passes) {
      EXPECT_TRUE(std::any_of(messages.begin(), messages.end(),
                              [&](const std::string& m) { return m.find("The " + pass + " of") == 0; }))
          << pass << ": " << ::testing::PrintToString(messages);
    }
  }
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// Aperture keeps a rating from -1 (rejected) to 5 stars; a value outside that range (a damaged or
// script-edited row) carries no stars, and the report names the version instead of dropping the
// rating without a word. A version both rejected and flagged keeps one mark, the reject: the report
// names its flag.
TEST(ApertureRatings, EachStoredRatingIsCarriedOrNamed) {
  struct Case {
    const char* version;
    std::int64_t stored;
    bool flagged;
    std::optional<int> stars;
    bool rejected;
    bool named;
  };
  const Case cases[] = {{"V-FIVE", 5, false, 5, false, false},
                        {"V-NONE", 0, false, std::nullopt, false, false},
                        {"V-ONE", 1, false, 1, false, false},
                        {"V-REJECT", -1, false, std::nullopt, true, false},
                        {"V-REJECT-FLAGGED", -1, true, std::nullopt, true, true},
                        {"V-PICK", 3, true, 3, false, false},
                        {"V-SIX", 6, false, std::nullopt, false, true},
                        {"V-HUGE", 99, false, std::nullopt, false, true}};
  tests::TemporaryFolder folder;
  ApertureFixture f(folder.path().string(), "Ratings");
  f.addImportGroup("IMPORT-1", "2013-05-11 @ 09:20:00 PM", 390000000);
  int n = 0;
  for (const auto& c : cases) {
    ApertureMasterRow master;
    master.uuid = std::string("M-") + std::to_string(++n);
    master.imagePath = "2013/05/11/IMG_000" + std::to_string(n) + ".JPG";
    ApertureVersionSpec version;
    version.uuid = c.version;
    version.masterId = f.addMaster(master);
    version.masterUuid = master.uuid;
    version.mainRating = c.stored;
    version.isFlagged = c.flagged;
    f.addVersion(version);
    f.writeMasterFile(master.imagePath);
  }
  ApertureMasterRow video;
  video.uuid = "M-MOV";
  video.type = "VIDT";
  video.imagePath = "2013/05/11/MVI_0001.MOV";
  video.duration = 3;
  ApertureVersionSpec clip;
  clip.uuid = "V-MOV-SEVEN";
  clip.masterId = f.addMaster(video);
  clip.masterUuid = video.uuid;
  clip.mainRating = 7;
  f.addVersion(clip);
  ApertureMasterRow rejectedVideo = video;
  rejectedVideo.uuid = "M-MOV-2";
  rejectedVideo.imagePath = "2013/05/11/MVI_0002.MOV";
  ApertureVersionSpec rejectedClip;
  rejectedClip.uuid = "V-MOV-REJECT-FLAGGED";
  rejectedClip.masterId = f.addMaster(rejectedVideo);
  rejectedClip.masterUuid = rejectedVideo.uuid;
  rejectedClip.mainRating = -1;
  rejectedClip.isFlagged = true;
  f.addVersion(rejectedClip);
  f.writeMasterFile(rejectedVideo.imagePath);
  f.writeMasterFile(video.imagePath);
  const auto library = f.libraryPath();
  f.close();

  auto reader = ApertureCatalogHelper::make(library, {});
  ASSERT_TRUE(reader && reader->load(CatalogLoadingHint::standard));
  reader->versions(nullptr);
  reader->videoVersions(nullptr);
  auto losses = lossesByItem(*reader);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    const auto version = reader->version(c.version);
    ASSERT_TRUE(version);
    EXPECT_EQ(version->metadata()->starRating(), c.stars);
    EXPECT_EQ(version->flagStatus(), c.rejected  ? PhotoStatusFlag::rejected
                                     : c.flagged ? PhotoStatusFlag::picked
                                                 : PhotoStatusFlag::none);
    ASSERT_EQ(losses.count(c.version), c.named ? 1u : 0u);
    if (c.named) {
      EXPECT_EQ(losses[c.version].object, Object::version);
      EXPECT_NE(losses[c.version].message.find(std::to_string(c.stored)), std::string::npos);
    }
  }
  EXPECT_NE(losses["V-REJECT-FLAGGED"].message.find("flag"), std::string::npos) << losses["V-REJECT-FLAGGED"].message;
  ASSERT_EQ(losses.count("V-MOV-SEVEN"), 1u);
  EXPECT_EQ(losses["V-MOV-SEVEN"].object, Object::videoVersion);
  ASSERT_EQ(losses.count("V-MOV-REJECT-FLAGGED"), 1u);
  EXPECT_EQ(losses["V-MOV-REJECT-FLAGGED"].object, Object::videoVersion);
  EXPECT_EQ(losses.size(), 5u);
}

}  // namespace
}  // namespace tremoline::kit

namespace tremoline::kit {
namespace {

// Albums, projects and folders whose folder or project is not carried (trashed, published, gone
// from the library) arrive at the top, and the report says why; those below a built-in folder or a
// carried one are where they belong and are not named.
TEST(ApertureAlbumLosses, ItemsWhoseFolderIsNotCarriedAreNamedAtTheTop) {
  tests::TemporaryFolder folder;
  ApertureFixture f(folder.path().string(), "Umzug");
  f.addImportGroup("IMPORT-1", "2013-05-11 @ 09:20:00 PM", 390000000);
  f.addFolder("F-KEPT", "Reisen", "TopLevelAlbums");
  f.addFolder("F-TRASHED", "Alt", "TopLevelAlbums", 1, std::nullopt, true);
  f.addFolder("F-UNDER-TRASHED", "Darin", "F-TRASHED");
  f.addProject("P-KEPT", "Island");
  f.addProject("P-UNDER-TRASHED", "Norwegen", "F-TRASHED");
  f.addProject("P-PUBLISHED", "Flickr", "PublishedProjects");
  f.addFolder("P-TRASHED", "Weggeworfen", "AllProjectsItem", 2, std::nullopt, true);
  f.library().execute(
      "INSERT INTO RKFolder (uuid, folderType, name, parentFolderUuid, isInTrash, isMagic) "
      "VALUES ('LibraryFolder', 1, 'Library', NULL, 0, 1)");
  addPhoto(f, "1", "P-KEPT");
  addPhoto(f, "2", "P-UNDER-TRASHED");
  const std::vector<std::string> members{"V-1"};
  f.addAlbum({"A-TOP", std::string("Oben"), "TopLevelAlbums", members});
  f.addAlbum({"A-IN-FOLDER", std::string("Im Ordner"), "F-KEPT", members});
  f.addAlbum({"A-IN-PROJECT", std::string("Im Projekt"), "P-KEPT", members});
  f.addAlbum({"A-IN-LIBRARY", std::string("In der Bibliothek"), "LibraryFolder", members});
  f.addAlbum({"A-TRASHED-FOLDER", std::string("Im Papierkorb"), "F-TRASHED", members});
  f.addAlbum({"A-TRASHED-PROJECT", std::string("Projekt im Papierkorb"), "P-TRASHED", members});
  f.addAlbum({"A-PUBLISHED", std::string("Veröffentlicht"), "P-PUBLISHED", members});
  f.addAlbum({"A-GONE", std::string("Verloren"), "F-NOT-THERE", members});
  const auto library = f.libraryPath();
  f.close();

  auto reader = ApertureCatalogHelper::make(library, {});
  ASSERT_TRUE(reader && reader->load(CatalogLoadingHint::standard));
  std::set<std::string> albums;
  for (const auto& album : reader->albums()) albums.insert(album->uuid());
  EXPECT_EQ(albums.size(), 8u) << "every album is carried";
  auto losses = lossesByItem(*reader);
  const std::map<std::string, std::pair<Object, std::string>> expected{
      {"A-TRASHED-FOLDER", {Object::album, "is in the trash"}},
      {"A-TRASHED-PROJECT", {Object::album, "is in the trash"}},
      {"A-PUBLISHED", {Object::album, "is not converted"}},
      {"A-GONE", {Object::album, "is not in the library"}},
      {"F-UNDER-TRASHED", {Object::folder, "is in the trash"}},
      {"P-UNDER-TRASHED", {Object::project, "is in the trash"}},
  };
  for (const auto& [uuid, what] : expected) {
    SCOPED_TRACE(uuid);
    ASSERT_TRUE(losses.count(uuid));
    EXPECT_EQ(losses[uuid].kind, Kind::valueLost);
    EXPECT_EQ(losses[uuid].object, what.first);
    EXPECT_NE(losses[uuid].message.find("is placed at the top"), std::string::npos) << losses[uuid].message;
    EXPECT_NE(losses[uuid].message.find(what.second), std::string::npos) << losses[uuid].message;
  }
  EXPECT_EQ(losses.size(), expected.size()) << "items in place are not named";
}

// Aperture keeps instants and the zone a picture was taken in; its wall clock there may be one this
// machine's zone skips (New York went to summer time two weeks before Paris), so it shows an hour
// later here: the photo or video is named. One taken here never is, whatever its instant.
TEST(ApertureCaptureTimes, AWallClockThisMachinesZoneSkipsIsNamed) {
  struct Case {
    const char* file;
    double imageDate;  // seconds since 2001
    const char* zone;
    bool named;
    bool video = false;
  };
  const Case cases[] = {
      {"IMG_0001.JPG", 638605800, "America/New_York", true},  // 02:30 in New York on 28 March 2021
      {"IMG_0002.JPG", 638587800, "Europe/Paris", false},     // 03:30 in Paris, just after its change
      {"IMG_0003.JPG", 644256000, "America/New_York", false},
      {"IMG_0004.JPG", 638587800, nullptr, false},
      {"MVI_0005.MOV", 638605800, "America/New_York", true, true},
      {"MVI_0006.MOV", 638587800, "Europe/Paris", false, true},
  };
  tests::ScopedTimeZone machine("Europe/Paris");
  tests::TemporaryFolder folder;
  ApertureFixture f(folder.path().string(), "Travels");
  f.addImportGroup("IMPORT-1", "2021-03-28 @ 09:20:00 PM", 638605800);
  int n = 0;
  for (const auto& c : cases) {
    ApertureMasterRow master;
    master.uuid = "M-" + std::to_string(++n);
    master.imagePath = std::string("2021/03/28/") + c.file;
    master.imageDate = c.imageDate;
    if (c.video) {
      master.type = "VIDT";
      master.subtype = "VIDST";
      master.duration = 4.5;
    }
    ApertureVersionSpec version;
    version.uuid = "V-" + std::to_string(n);
    version.masterId = f.addMaster(master);
    version.masterUuid = master.uuid;
    version.imageDate = c.imageDate;
    const auto id = f.addVersion(version);
    if (c.zone) f.addOtherText(id, "pictureTimeZoneName", c.zone);
    f.writeMasterFile(master.imagePath);
  }
  const auto library = f.libraryPath();
  f.close();
  auto reader = ApertureCatalogHelper::make(library, {});
  ASSERT_TRUE(reader && reader->load(CatalogLoadingHint::standard));
  reader->versions(nullptr);
  reader->videos(nullptr);
  std::vector<std::string> named;
  for (const auto& loss : reader->readingLosses())
    if (loss.kind == Kind::valueLost && loss.message == kSkippedWallClockText) named.push_back(loss.objectId);
  std::sort(named.begin(), named.end());
  EXPECT_EQ(named, (std::vector<std::string>{"IMG_0001.JPG: capture time \"2021-03-28T02:30:00-04:00\"",
                                             "MVI_0005.MOV: capture time \"2021-03-28T02:30:00-04:00\""}));
}

}  // namespace
}  // namespace tremoline::kit
