#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "kit/aperture/aperture_catalog_helper.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/reading_losses.h"
#include "support/kit/aperture/aperture_fixture.h"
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
  f.addImportGroup("IMPORT-1", "2013-05-11 @ 09:20:00 PM", 390000000);
  ApertureMasterRow master;
  master.uuid = "M-1";
  master.imagePath = "2013/05/11/IMG_0001.JPG";
  ApertureVersionSpec version;
  version.uuid = "V-1";
  version.masterId = f.addMaster(master);
  version.masterUuid = master.uuid;
  f.addVersion(version);
  f.writeMasterFile(master.imagePath);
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
  std::map<std::string, HasReadingLosses::Loss> losses;
  for (const auto& loss : reader->readingLosses()) losses[loss.objectId] = loss;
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
