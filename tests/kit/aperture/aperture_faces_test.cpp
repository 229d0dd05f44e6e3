/*
 * Fills Aperture libraries with masters, versions, people and detected faces, then checks the
 * people, regions, rotations and person keywords a loaded reader gives back. Faces and people meet
 * through a face key: a detected face carries one next to its master's uuid, and a name link ties
 * one to a version. The ApertureFaces tests share a library with one face in each of four turns
 * and the odd cases on M-0. The ApertureFacesAlone tests build their own in a block that ends
 * before a reader opens it, and one of them also writes a Lightroom catalog and reads it back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "core/db/database.h"
#include "kit/aperture/aperture_catalog_helper.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "support/kit/aperture/aperture_fixture.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;
using tests::ApertureFaceSpec;
using tests::ApertureFixture;
using tests::ApertureMasterRow;
using tests::ApertureVersionSpec;

// The same face region of masters turned 0, 90, 180 and 270 degrees: the stored corners turn with
// the master, the region they span does not.
struct TurnedFace {
  int rotation;
  // Master uuid and face key are not set in the table below; SetUp fills them in on a copy of each
  // row.
  ApertureFaceSpec corners;
};

// Each row holds the same four points in another order. In all of them x runs from 0.2 to 0.4 and
// y from 0.5 to 0.8, which gives the region with origin (0.2, 0.5), width 0.2 and height 0.3.
const TurnedFace kTurned[] = {
    {0, {"", 0, {0.2, 0.8}, {0.4, 0.8}, {0.2, 0.5}, {0.4, 0.5}}},
    {90, {"", 0, {0.2, 0.5}, {0.2, 0.8}, {0.4, 0.5}, {0.4, 0.8}}},
    {180, {"", 0, {0.4, 0.5}, {0.2, 0.5}, {0.4, 0.8}, {0.2, 0.8}}},
    {270, {"", 0, {0.4, 0.8}, {0.4, 0.5}, {0.2, 0.8}, {0.2, 0.5}}},
};

class ApertureFaces : public ::testing::Test {
 protected:
  void SetUp() override {
    ApertureFixture f(folder.path().string(), "Faces");
    library = f.libraryPath();
    f.addPerson("P-ANNA", "Anna", 11, std::string("Anna Müller"), std::string("anna@example.org"));
    f.addPerson("P-LI", "李小龙", 12);
    f.faces().execute("INSERT INTO RKFaceName (uuid, faceKey, name) VALUES ('P-NONAME', 13, NULL)");
    for (const auto& turned : kTurned) {
      const auto uuid = "M-" + std::to_string(turned.rotation);
      ApertureMasterRow master{uuid, "2013/05/11/" + uuid + ".JPG"};
      const auto masterId = f.addMaster(master);
      ApertureVersionSpec version;
      version.uuid = "V-" + std::to_string(turned.rotation);
      version.masterId = masterId;
      version.masterUuid = uuid;
      version.rotation = turned.rotation;
      const auto versionId = f.addVersion(version);
      auto face = turned.corners;
      face.masterUuid = uuid;
      face.faceKey = 11;
      f.addDetectedFace(face);
      f.nameFace(versionId, masterId, 11);
      if (turned.rotation == 0) {
        // A second version naming Anna again, an unknown face key, and a face nobody was named for.
        ApertureVersionSpec copy = version;
        copy.uuid = "V-0-COPY";
        copy.versionNumber = 2;
        copy.isOriginal = false;
        f.nameFace(f.addVersion(copy), masterId, 11);
        f.nameFace(versionId, masterId, 99);
        // The extra faces are copied from Anna's once it is complete, so they lie on the same
        // master and region and differ only in what is set on them.
        ApertureFaceSpec stranger = face;
        stranger.faceKey = 50;
        f.addDetectedFace(stranger);
        ApertureFaceSpec li = face;
        li.faceKey = 12;
        // Without a stored confidence the face must report none, and its description then prints
        // -1.
        li.confidence.reset();
        f.addDetectedFace(li);
        ApertureFaceSpec rejected = face;
        rejected.faceKey = 12;
        rejected.rejected = true;
        f.addDetectedFace(rejected);
      }
    }
    ApertureMasterRow trashed{"M-TRASH", "2013/05/11/trash.JPG"};
    trashed.isInTrash = true;
    f.addMaster(trashed);
    f.addDetectedFace({"M-TRASH", 11, {0, 1}, {1, 1}, {0, 0}, {1, 0}});
    f.close();
    reader = ApertureCatalogHelper::make(library, CatalogHelperConfiguration{});
    ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  }

  tests::TemporaryFolder folder;
  std::string library;
  std::shared_ptr<ApertureCatalogHelper> reader;
};

TEST_F(ApertureFaces, RegionsAreTheSameWhicheverWayTheMasterIsTurned) {
  for (const auto& turned : kTurned) {
    SCOPED_TRACE(turned.rotation);
    const auto master = reader->master("M-" + std::to_string(turned.rotation));
    ASSERT_TRUE(master);
    std::vector<DetectedFacePtr> found;
    // The same face is fetched along two routes: from the master, keeping Anna's out of all its
    // faces, and from the person, keeping the one on this master. Both must give the same region
    // and rotation.
    for (const auto& face : reader->detectedFaces(*master))
      if (face->faceUuid() == "P-ANNA") found.push_back(face);
    for (const auto& face : reader->detectedFaces(std::string("P-ANNA")))
      if (dynamic_cast<const DetectedFaceInMaster&>(*face).masterId() == master->uuid()) found.push_back(face);
    ASSERT_EQ(found.size(), 2u) << "one face of the master, one of the person";
    for (const auto& face : found) {
      EXPECT_NEAR(face->rect().origin.x, 0.2, 1e-9);
      EXPECT_NEAR(face->rect().origin.y, 0.5, 1e-9);
      // 0.4 - 0.2 and 0.8 - 0.5 are not exact in binary floating point, so the region is compared
      // within a tolerance.
      EXPECT_NEAR(face->rect().size.width, 0.2, 1e-9);
      EXPECT_NEAR(face->rect().size.height, 0.3, 1e-9);
      EXPECT_EQ(face->rotation(), turned.rotation);
    }
  }
}

TEST_F(ApertureFaces, PeopleFacesAndNamesOfAMaster) {
  std::map<std::string, FaceDefinitionPtr> people;
  for (const auto& person : reader->people()) people[person->uuid()] = person;
  ASSERT_EQ(people.size(), 2u) << "a person without a name is none";
  EXPECT_EQ(people["P-ANNA"]->description(),
            "Aperture Face: uuid=P-ANNA name=Anna full name=Anna Müller email=anna@example.org");
  EXPECT_EQ(people["P-LI"]->debugDescription(), "Aperture Face: name=李小龙 full name=Unset email=Unset");

  const auto master = reader->master("M-0");
  std::map<std::string, DetectedFacePtr> faces;
  for (const auto& face : reader->detectedFaces(*master)) faces[face->faceUuid()] = face;
  // These are Anna, Li and the face with key 50, which has no person row.
  ASSERT_EQ(faces.size(), 3u) << "a rejected face is left out";
  // A face nobody was named for stays a region of the master, of no person.
  const auto unnamed = std::find_if(faces.begin(), faces.end(),
                                    [](const auto& entry) { return entry.first.rfind("unnamed-", 0) == 0; });
  ASSERT_NE(unnamed, faces.end());
  EXPECT_EQ(people.count(unnamed->first), 0u);
  EXPECT_NEAR(unnamed->second->rect().origin.x, 0.2, 1e-9);
  // A single face is looked up by its master's uuid, a bar and its face uuid.
  EXPECT_TRUE(reader->detectedFace("M-0|" + unnamed->first));
  EXPECT_EQ(dynamic_cast<const CatalogObject&>(*faces["P-ANNA"]).uuid(), "M-0|P-ANNA");
  EXPECT_EQ(faces["P-ANNA"]->confidence(), 0.9);
  EXPECT_FALSE(faces["P-LI"]->confidence());
  EXPECT_NE(dynamic_cast<const CatalogObject&>(*faces["P-LI"]).description().find("confidence=-1"), std::string::npos);
  EXPECT_TRUE(reader->detectedFace("M-0|P-LI"));
  EXPECT_FALSE(reader->detectedFace("M-0|P-NOBODY"));

  // This list follows the names given on versions, not the detected faces. Li has a face on M-0,
  // but no version names her, so she is missing here.
  EXPECT_EQ(reader->detectedFaceUuids(*master), (std::vector<std::string>{"P-ANNA"}))
      << "named twice, listed once; an unknown face key is ignored";
  // Three faces on M-0 and one of Anna on each of M-90, M-180 and M-270 make six; the rejected
  // face would make it seven.
  EXPECT_EQ(reader->detectedFaces().size(), 6u) << "the faces of the trashed master are not listed";
  EXPECT_EQ(reader->detectedFaces(std::string("P-ANNA")).size(), 4u);
  // An unknown person is an error, not an empty list.
  EXPECT_THROW(reader->detectedFaces(std::string("P-NOBODY")), CatalogError);

  // People reach writers as person keywords of the versions they are named on.
  const auto keywords = reader->keywords(reader->version("V-0-COPY").get());
  ASSERT_TRUE(keywords);
  ASSERT_EQ(keywords->size(), 1u);
  EXPECT_EQ(keywords->front().name, "Anna");
  EXPECT_EQ(keywords->front().type, CatalogKeywordType::person);
  EXPECT_EQ(keywords->front().uuid(), "P-ANNA");
}

// A copy turned apart from its original leaves the master, and the faces found on it, as the
// original version has them, whichever version's row comes first.
TEST(ApertureFacesAlone, AMasterIsTurnedAsItsOriginalVersionNotAsACopy) {
  struct Case {
    const char* uuid;
    int original;
    int copy;
    bool copyFirst;
  };
  // M-A turns just the copy and M-B just the original; M-C turns both and stores the copy first.
  // Taking the first row, the last row, the larger or the smaller angle would each fail at least
  // one of them.
  const Case cases[] = {{"M-A", 0, 90, false}, {"M-B", 90, 0, false}, {"M-C", 270, 180, true}};
  tests::TemporaryFolder folder;
  std::string library;
  {
    ApertureFixture f(folder.path().string(), "Turned");
    library = f.libraryPath();
    f.addPerson("P-ANNA", "Anna", 11);
    for (const auto& c : cases) {
      const auto masterId = f.addMaster({c.uuid, std::string("2013/05/11/") + c.uuid + ".JPG"});
      ApertureVersionSpec original;
      original.uuid = std::string("V-") + c.uuid;
      original.masterId = masterId;
      original.masterUuid = c.uuid;
      original.rotation = c.original;
      // Copied once the original is complete, so both versions share the master and differ only in
      // the fields set below.
      ApertureVersionSpec copy = original;
      copy.uuid += "-COPY";
      copy.versionNumber = 2;
      copy.isOriginal = false;
      copy.rotation = c.copy;
      if (c.copyFirst) f.addVersion(copy);
      f.addVersion(original);
      if (!c.copyFirst) f.addVersion(copy);
      // The master row is also pointed at its original version by uuid, beside the isOriginal mark
      // on the version.
      f.library().execute("UPDATE RKMaster SET originalVersionUuid = ? WHERE uuid = ?", {original.uuid, c.uuid});
      f.addDetectedFace({c.uuid, 11, {0.2, 0.8}, {0.4, 0.8}, {0.2, 0.5}, {0.4, 0.5}});
    }
  }
  auto reader = ApertureCatalogHelper::make(library, CatalogHelperConfiguration{});
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uuid);
    const auto master = std::dynamic_pointer_cast<ApertureMasterDefinition>(reader->master(c.uuid));
    ASSERT_TRUE(master);
    // A master that is not turned may hold no rotation at all, so a missing value counts as 0.
    EXPECT_EQ(master->rotation.value_or(0), c.original);
    const auto faces = reader->detectedFaces(*master);
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces.front()->rotation(), c.original);
  }
}

// Lightroom finds a person by name, ignoring case: two people of one name must reach it as two
// person keywords, each holding only their own faces, and the report says who was renamed. A
// person whose row lost its uuid still has faces (they name their person by face key).
TEST(ApertureFacesAlone, PeopleOfOneNameStayApartInLightroom) {
  tests::TemporaryFolder folder;
  std::string library;
  {
    ApertureFixture f(folder.path().string(), "Namesakes");
    library = f.libraryPath();
    f.addPerson("P-ANNA-1", "Anna", 11);
    f.addPerson("P-ANNA-2", "anna", 12, std::string("Anna Berg"));
    f.addPerson("P-ANNA-3", "Anna", 13);
    // Bo's row has no uuid, so only face key 14 connects him with the name link and the face on
    // M-4.
    f.faces().execute("INSERT INTO RKFaceName (uuid, faceKey, name) VALUES (NULL, 14, 'Bo')");
    f.addImportGroup("IMPORT-1", "Import", 390000000);
    for (const auto& [uuid, key] :
         {std::pair{"M-1", 11}, std::pair{"M-2", 12}, std::pair{"M-3", 12}, std::pair{"M-4", 14}}) {
      ApertureMasterRow master{uuid, std::string("2013/05/11/") + uuid + ".JPG"};
      f.writeMasterFile(master.imagePath);
      ApertureVersionSpec version;
      version.uuid = std::string("V") + uuid;
      version.masterId = f.addMaster(master);
      version.masterUuid = uuid;
      // The keys spread the faces unevenly: the first Anna gets one, the second two (M-2 and M-3),
      // and the third, with key 13, none.
      f.nameFace(f.addVersion(version), version.masterId, key);
      f.addDetectedFace({uuid, key, {0.2, 0.8}, {0.4, 0.8}, {0.2, 0.5}, {0.4, 0.5}});
    }
  }
  LightroomCatalogCreatorOptions options("Namesakes", LRLibraryVersion::v12, (folder.path() / "lr").string());
  options._copyReferencedMasterFiles = false;
  // The reader is handed over unloaded; loading it is left to the conversion.
  const auto outcome =
      convertIntoLightroom(ApertureCatalogHelper::make(library, CatalogHelperConfiguration{}), options);
  ASSERT_FALSE(outcome.error);
  ASSERT_TRUE(outcome.result && outcome.catalogPath);

  core::db::Database written(*outcome.catalogPath);
  std::map<std::string, std::int64_t> facesOf;
  // Counting in a subquery keeps a keyword without faces as a row with 0, which Anna (3) needs; an
  // inner join would drop it.
  written.forEachRow(
      "SELECT k.name AS name, (SELECT COUNT(*) FROM AgLibraryKeywordFace kf WHERE kf.tag = k.id_local) "
      "AS faces FROM AgLibraryKeyword k WHERE k.keywordType = 'person'",
      {}, [&](const core::db::Row& row) {
        facesOf[row.require<std::string>("name")] = row.require<std::int64_t>("faces");
      });
  // The first Anna keeps her name. The second becomes anna (2) in her own spelling and the third
  // Anna (3), so the count runs across upper and lower case. Bo shares his name with nobody and is
  // left as he is.
  EXPECT_EQ(facesOf, (std::map<std::string, std::int64_t>{{"Anna", 1}, {"anna (2)", 2}, {"Anna (3)", 0}, {"Bo", 1}}));

  // Beside the new names, the report must hold the full name Anna Berg, which helps tell the
  // renamed people apart.
  std::string report = outcome.result->csvData().value_or("");
  for (const char* part : {"anna (2)", "Anna Berg", "Anna (3)"})
    EXPECT_NE(report.find(part), std::string::npos) << part << "\n" << report;

  // Writers that ask by photo (the sidecars' regions) find the person without a uuid as well.
  auto reader = ApertureCatalogHelper::make(library, CatalogHelperConfiguration{});
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  // Each master has one face here, so no entry overwrites another.
  std::map<std::string, std::string> personOfMaster;
  for (const auto& face : reader->detectedFaces())
    personOfMaster[dynamic_cast<const DetectedFaceInMaster&>(*face).masterId()] = face->faceUuid();
  // For a person without a uuid the reader makes one from the table name and the face key, here
  // RKFaceName-14.
  EXPECT_EQ(personOfMaster,
            (std::map<std::string, std::string>{
                {"M-1", "P-ANNA-1"}, {"M-2", "P-ANNA-2"}, {"M-3", "P-ANNA-2"}, {"M-4", "RKFaceName-14"}}));
  const auto bo = reader->master("M-4");
  ASSERT_TRUE(bo);
  // Asking through the master must give the same made-up uuid as listing all faces does.
  const auto faces = reader->detectedFaces(*bo);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(faces.front()->faceUuid(), "RKFaceName-14");
}

TEST(ApertureFacesAlone, AMissingFacesDatabaseIsReportedOnEveryRequest) {
  tests::TemporaryFolder folder;
  std::string library;
  {
    ApertureFixture f(folder.path().string(), "NoFaces");
    library = f.libraryPath();
    f.addMaster({"M-1", "2013/05/11/IMG_1.JPG"});
  }
  // Removed only after the block has ended, when the fixture that built the library is gone.
  fs::remove(fs::path(library) / "Database/apdb/Faces.db");
  auto reader = ApertureCatalogHelper::make(library, CatalogHelperConfiguration{});
  ASSERT_TRUE(reader->load(CatalogLoadingHint::standard));
  // Asked twice, because a first failure must not be remembered as an empty list of people.
  // ADD_FAILURE lets the second round run, where FAIL would leave the test.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      reader->people();
      ADD_FAILURE() << "no people without the faces database";
    } catch (const CatalogError& error) {
      EXPECT_EQ(error.errorCase(), CatalogError::Case::cannotAccessFaces);
    }
  }
  EXPECT_THROW(reader->detectedFaces(), CatalogError);
  EXPECT_EQ(reader->masters(nullptr).size(), 1u) << "the rest of the library still reads";
}

}  // namespace
}  // namespace tremoline::kit
