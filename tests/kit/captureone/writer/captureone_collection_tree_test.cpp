// The collection tree of an Aperture library written into a new Capture One catalog: folders,
// projects and albums keep their places, empty ones too, and an album inside a project names that
// project as its own (Capture One shows a project's albums through it); elsewhere the catalog's.
// Every collection hangs below the catalog's top one, also from a catalog whose parents loop.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/reader/catalog_helper_factory.h"
#include "support/kit/aperture/aperture_fixture.h"
#include "support/kit/captureone/lightroom_into_captureone.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

std::string buildNestedLibrary(const std::string& folder) {
  tests::ApertureFixture f(folder, "Nested");
  f.addImportGroup("IMPORT-1", "2013-05-11 @ 09:20:00 PM", 390000000);
  f.addFolder("F-TRIPS", "Reisen", "AllProjectsItem");
  f.addFolder("F-EMPTY", "Leer", "AllProjectsItem");
  f.addProject("P-ICE", "\xC3\x8Dsland", "F-TRIPS");
  f.addProject("P-EMPTY", "Nichts", "AllProjectsItem");
  for (const char* n : {"1", "2"}) {
    tests::ApertureMasterRow master;
    master.uuid = std::string("M-") + n;
    master.imagePath = std::string("2013/05/11/IMG_000") + n + ".JPG";
    master.name = std::string("IMG_000") + n;
    master.projectUuid = "P-ICE";
    master.originalVersionUuid = std::string("V-") + n;
    const auto id = f.addMaster(master);
    f.writeMasterFile(master.imagePath);
    tests::ApertureVersionSpec version;
    version.uuid = std::string("V-") + n;
    version.masterId = id;
    version.masterUuid = master.uuid;
    version.projectUuid = "P-ICE";
    f.addVersion(version);
  }
  f.addAlbum({"A-IN-PROJECT", std::string("Beste"), "P-ICE", std::vector<std::string>{"V-1"}});
  f.addAlbum({"A-IN-FOLDER", std::string("Auswahl"), "F-TRIPS", std::vector<std::string>{"V-2"}});
  f.addAlbum({"A-EMPTY", std::string("Leeres Album"), "F-EMPTY", std::vector<std::string>{}});
  f.close();
  return f.libraryPath();
}

TEST(CaptureOneCollectionTree, ApertureFoldersProjectsAndAlbumsKeepTheirPlacesAndProjects) {
  tests::TemporaryFolder folder;
  const auto library = buildNestedLibrary(folder.path().string());
  const CatalogHelperConfiguration configuration{
      CatalogHelperConfigurationOption(CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk)};
  CaptureOneCatalogCreatorOptions options("Converted", CaptureOneLibraryVersion::v23,
                                          (folder.path() / "out").string());
  const auto outcome = convertIntoCaptureOne(CatalogHelperFactory::getCatalogHelper(library, configuration), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);

  core::db::Database db(*outcome.catalogPath);
  struct Row {
    std::int64_t kind = 0;
    std::string parent;
    std::string project;
  };
  std::map<std::int64_t, std::string> names;
  for (const auto& row : db.fetchAll("SELECT Z_PK, ZNAME FROM ZCOLLECTION"))
    names[row.get<std::int64_t>("Z_PK").value_or(0)] = row.get<std::string>("ZNAME").value_or("");
  std::map<std::string, Row> byName;
  for (const auto& row : db.fetchAll("SELECT Z_ENT, ZNAME, ZPARENT, ZPROJECT FROM ZCOLLECTION WHERE ZNAME IS NOT NULL"))
    byName[row.get<std::string>("ZNAME").value_or("")] = {row.get<std::int64_t>("Z_ENT").value_or(0),
                                                          names[row.get<std::int64_t>("ZPARENT").value_or(0)],
                                                          names[row.get<std::int64_t>("ZPROJECT").value_or(0)]};
  // Kinds: 2 album, 7 project, 8 folder; "root" is the catalog's own top collection.
  const struct {
    const char* name;
    std::int64_t kind;
    const char* parent;
    const char* project;
  } expected[] = {
      {"All Projects", 8, "root", "root"},
      {"Reisen", 8, "All Projects", "root"},
      {"Leer", 8, "All Projects", "root"},
      {"Nichts", 7, "All Projects", "root"},
      {"\xC3\x8Dsland", 7, "Reisen", "root"},
      {"\xC3\x8Dsland (Content)", 2, "\xC3\x8Dsland", "\xC3\x8Dsland"},
      {"Beste", 2, "\xC3\x8Dsland", "\xC3\x8Dsland"},
      {"Auswahl", 2, "Reisen", "root"},
      {"Leeres Album", 2, "Leer", "root"},
  };
  for (const auto& item : expected) {
    SCOPED_TRACE(item.name);
    const auto found = byName.find(item.name);
    ASSERT_NE(found, byName.end());
    EXPECT_EQ(found->second.kind, item.kind);
    EXPECT_EQ(found->second.parent, item.parent);
    EXPECT_EQ(found->second.project, item.project);
  }
  // The albums' members: the project's album its one photo, the content album all of the project's.
  const auto members = [&](const char* name) {
    return db.fetchValue<std::int64_t>(
               "SELECT count(*) FROM ZIMAGEINCOLLECTION ic JOIN ZCOLLECTION c ON c.Z_PK = ic.ZCOLLECTION "
               "WHERE c.ZNAME = ?",
               {std::string(name)})
        .value_or(-1);
  };
  EXPECT_EQ(members("Beste"), 1);
  EXPECT_EQ(members("Auswahl"), 1);
  EXPECT_EQ(members("\xC3\x8Dsland (Content)"), 2);
  EXPECT_EQ(members("Leeres Album"), 0);
}

// A damaged catalog whose collection sets name each other as parents: Capture One shows a collection
// only below its catalog's top one, so every collection written reaches it, and the album in the
// loop keeps its photo.
TEST(CaptureOneCollectionTree, SetsThatNameEachOtherAsParentsStillHangBelowTheCatalog) {
  tests::TemporaryFolder folder;
  const std::string catalog = folder.file("Loop.lrcat");
  {
    tests::LightroomFixture f(catalog);
    const auto root =
        f.addRootFolder((folder.path() / "Pictures").string() + "/", "Pictures", std::string("Pictures/"));
    const auto image = f.addMaster("P1", f.addFolder(root, "2024/"), "IMG_1");
    const auto first = f.addCollection("Reisen", "com.adobe.ag.library.group");
    const auto second = f.addCollection("Portugal", "com.adobe.ag.library.group", first);
    f.db().execute("UPDATE AgLibraryCollection SET parent = ? WHERE id_local = ?", {second, first});
    const auto album = f.addCollection("Lissabon", "com.adobe.ag.library.collection", second);
    f.addCollectionImage(album, image);
    f.close();
  }
  const auto outcome = tests::convertLightroomIntoCaptureOne(catalog, folder.path() / "out");
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.catalogPath);

  core::db::Database db(*outcome.catalogPath);
  std::map<std::int64_t, std::int64_t> parentOf;
  for (const auto& row : db.fetchAll("SELECT Z_PK, ZPARENT FROM ZCOLLECTION"))
    parentOf[row.get<std::int64_t>("Z_PK").value_or(0)] = row.get<std::int64_t>("ZPARENT").value_or(0);
  for (const char* name : {"Reisen", "Portugal", "Lissabon"}) {
    SCOPED_TRACE(name);
    const auto pk = db.fetchValue<std::int64_t>("SELECT Z_PK FROM ZCOLLECTION WHERE ZNAME = ?", {std::string(name)});
    ASSERT_TRUE(pk);
    // Up the parents to the catalog's top collection (key 1), never through one seen before.
    std::set<std::int64_t> seen;
    std::int64_t at = *pk;
    while (at != 1 && parentOf.count(at) && seen.insert(at).second) at = parentOf[at];
    EXPECT_EQ(at, 1) << "the parents of " << name << " loop or end below the top";
  }
  EXPECT_EQ(db.fetchValue<std::int64_t>(
                "SELECT count(*) FROM ZIMAGEINCOLLECTION ic JOIN ZCOLLECTION c ON c.Z_PK = ic.ZCOLLECTION "
                "WHERE c.ZNAME = 'Lissabon'"),
            1);
}

}  // namespace
}  // namespace tremoline::kit
