#include <gtest/gtest.h>

#include "kit/aperture/aperture_faces.h"
#include "kit/conversion/catalog_creator.h"
#include "kit/lightroom/tasks/lr_detected_face_creation_task.h"
#include "kit/lightroom/tasks/lr_keyword_creation_task.h"
#include "kit/photos/photos_definitions.h"
#include "support/kit/lightroom/lr_task_fixture.h"

namespace tremoline::kit {
namespace {

using testing::LRFixtureCatalog;
using testing::LRFixtureMasterFace;
using testing::LRFixturePerson;
using testing::LRFixtureVersionFace;
using testing::LRTaskBench;

// M1 with versions V1a, V1b, V1c; M2 with V2.
LRFixtureCatalog faceCatalog() {
  LRFixtureCatalog catalog;
  catalog.masters = {{"M1", std::string("/P/a.jpg"), std::nullopt}, {"M2", std::string("/P/b.jpg"), std::nullopt}};
  catalog.versions = {{"V1a", "M1", true, std::nullopt},
                      {"V1b", "M1", false, std::nullopt},
                      {"V1c", "M1", false, std::nullopt},
                      {"V2", "M2", true, std::nullopt}};
  return catalog;
}

// Keyword rows as the export writes them: an ordinary keyword "Anna" at the top, and the person
// keyword "anna" (the case-merged spelling of Anna and anna) in the faces folder.
struct FaceBench {
  std::unique_ptr<LRTaskBench> bench = LRTaskBench::over(faceCatalog());
  std::int64_t person = 0;
  std::int64_t ordinary = 0;

  FaceBench() {
    auto& generator = *bench->creator->entityGenerator();
    const auto keyword = [&](std::optional<std::string> name, std::optional<std::int64_t> parent,
                             std::optional<CatalogKeywordType> type) {
      return CatalogKeyword(generator.nextLocalId(), "KW-" + std::to_string(generator.currentLocalId()), name, parent,
                            std::nullopt, true, type);
    };
    auto root = CatalogKeywordTreeNode::syntheticRoot();
    root->setValue(keyword(std::nullopt, std::nullopt, std::nullopt));
    const auto rootId = root->value()->id;
    auto plain = CatalogKeywordTreeNode::make(keyword(std::string("Anna"), rootId, std::nullopt));
    auto faces = CatalogKeywordTreeNode::make(keyword(std::string("--Faces--"), rootId, CatalogKeywordType::folder));
    auto anna =
        CatalogKeywordTreeNode::make(keyword(std::string("anna"), faces->value()->id, CatalogKeywordType::person));
    faces->addChild(anna);
    root->addChildren({plain, faces});
    for (const auto& node : root->flattened()) {
      LRKeywordCreationTask task(node);
      bench->run(task);
      if (node->value()) publishPersonKeywordId(*bench->coordinator, *node->value());
    }
    person = anna->value()->id;
    ordinary = plain->value()->id;
    // Only the person keyword was published for the name.
    EXPECT_EQ(std::any_cast<std::int64_t>(*bench->coordinator->data(personIdKey("Anna"))), person);
    // The former habit of publishing every named keyword, the ordinary one last, must not mislead.
    bench->coordinator->setData(ordinary, personIdKey("Anna"));
  }
  std::unique_ptr<TaskResult> run(std::shared_ptr<const DetectedFace> detection, const std::string& name) {
    LRDetectedFaceCreationTask task(std::move(detection), std::make_shared<LRFixturePerson>("P-" + name, name));
    return bench->run(task);
  }
  std::string corners(std::int64_t image) {
    // Named, not a braced temporary: GCC 12 then warns of the variant inside it as uninitialised.
    const core::db::StatementArguments arguments{image};
    return bench
        ->value<std::string>(
            "SELECT printf('%.6f %.6f %.6f %.6f %.6f %.6f %.6f %.6f|%s|%d|%d|%d|%d|%d', tl_x, tl_y, "
            "tr_x, tr_y, bl_x, bl_y, br_x, br_y, imageOrientation, orientation, origination, "
            "regionType, touchCount, version) FROM AgLibraryFace WHERE image = ?",
            arguments)
        .value_or("none");
  }
};

TEST(LightroomFaceTask, VersionFaceCornersFollowTheRotation) {
  struct Case {
    int rotation;
    const char* expected;
  };
  const Case cases[] = {
      {0, "0.200000 0.500000 0.300000 0.500000 0.200000 0.700000 0.300000 0.700000|AB|0|1|1|0|0"},
      {90, "0.300000 0.200000 0.500000 0.200000 0.300000 0.300000 0.500000 0.300000|BC|90|1|1|0|0"},
      {180, "0.700000 0.300000 0.800000 0.300000 0.700000 0.500000 0.800000 0.500000|CD|180|1|1|0|0"},
      {270, "0.500000 0.700000 0.700000 0.700000 0.500000 0.800000 0.700000 0.800000|DA|270|1|1|0|0"},
  };
  for (const auto& c : cases) {
    FaceBench s;
    const auto image = s.bench->writeImage("V2");
    const auto result =
        s.run(std::make_shared<LRFixtureVersionFace>("V2", core::CGRect(0.2, 0.3, 0.1, 0.2), c.rotation), "Anna");
    EXPECT_TRUE(result->success());
    EXPECT_EQ(s.corners(image), c.expected) << c.rotation;
    // Single precision: the stored corner is the float nearest the coordinate, and 1 - y is taken in floats.
    if (c.rotation == 0) {
      EXPECT_EQ(s.bench->value<double>("SELECT tl_x FROM AgLibraryFace"), double(0.2f));
      EXPECT_EQ(s.bench->value<double>("SELECT bl_y FROM AgLibraryFace"), double(1.0f - 0.3f));
    }
    EXPECT_EQ(s.bench->value<std::int64_t>("SELECT k.tag FROM AgLibraryKeywordFace k JOIN AgLibraryFace f ON "
                                           "f.id_local = k.face WHERE k.userPick = 1 AND k.userReject = 0"),
              s.person);
    EXPECT_EQ(s.bench->count("AgLibraryFaceData WHERE data IS NULL"), 1);
    EXPECT_EQ(s.bench->problems(), std::vector<std::string>{});
  }
}

TEST(LightroomFaceTask, PersonsAreFoundByTheirMergedNameAndNeverAsOrdinaryKeywords) {
  // "Anna", "anna" and "ANNA" all find the person keyword, though "PersonId_Anna" names the ordinary one.
  for (const char* name : {"Anna", "anna", "ANNA"}) {
    FaceBench s;
    const auto image = s.bench->writeImage("V2");
    EXPECT_TRUE(
        s.run(std::make_shared<LRFixtureVersionFace>("V2", core::CGRect(0.1, 0.1, 0.1, 0.1), 0), name)->success());
    EXPECT_EQ(s.bench->value<std::int64_t>("SELECT tag FROM AgLibraryKeywordFace"), s.person) << name;
    EXPECT_EQ(s.bench->count("AgLibraryKeywordFace WHERE tag = " + std::to_string(s.ordinary)), 0);
    EXPECT_EQ(s.bench->count("AgLibraryFace WHERE image = " + std::to_string(image)), 1);
    EXPECT_EQ(s.bench->problems(), std::vector<std::string>{});
  }

  // A person without keyword: the reason names the face between backquotes, and nothing is written.
  FaceBench s;
  s.bench->writeImage("V2");
  try {
    s.run(std::make_shared<LRFixtureVersionFace>("V2", core::CGRect(0.1, 0.1, 0.1, 0.1), 0), "Bob");
    FAIL() << "a face without person keyword must fail";
  } catch (const CatalogCreatorError& error) {
    EXPECT_EQ(error.which(), CatalogCreatorError::Case::cannotFindObject);
    EXPECT_EQ(error.reason(), "Could not find the keyword id of the face named `Bob`");
  }
  EXPECT_EQ(s.bench->count("AgLibraryFace"), 0);

  // An ordinary keyword whose name is published as a person's still is no person.
  s.bench->coordinator->setData(s.ordinary, personIdKey("Carl"));
  EXPECT_THROW(s.run(std::make_shared<LRFixtureVersionFace>("V2", core::CGRect(0.1, 0.1, 0.1, 0.1), 0), "Carl"),
               CatalogCreatorError);
}

// Apple Photos and Aperture keep a face on the stored image beside the turn the photo is shown with,
// as Lightroom keeps its corners: they go in unturned, with the turn's code beside them (a mirrored
// code for a mirrored photo, which only Photos records).
TEST(LightroomFaceTask, AFaceKeptOnTheStoredImageKeepsItsCornersOnATurnedPhoto) {
  const core::CGRect stored(0.2, 0.3, 0.1, 0.2);
  struct Case {
    int rotation;
    bool mirrored;
    const char* code;
  };
  for (const auto& c : {Case{90, false, "BC"}, Case{180, false, "CD"}, Case{270, false, "DA"}, Case{0, true, "BA"},
                        Case{90, true, "CB"}, Case{180, true, "DC"}, Case{270, true, "AD"}}) {
    std::vector<std::pair<std::string, std::shared_ptr<const DetectedFace>>> faces{
        {"Photos", std::make_shared<NewApplePhotosDetectedFace>(7, "M2", "P-Anna", stored, c.rotation, c.mirrored)}};
    if (!c.mirrored)
      faces.emplace_back("Aperture", std::make_shared<ApertureDetectedFace>("M2", "P-Anna", stored, c.rotation, 0.9));
    for (const auto& [kind, face] : faces) {
      SCOPED_TRACE(kind + " " + std::to_string(c.rotation));
      FaceBench s;
      const auto image = s.bench->writeImage("V2");
      EXPECT_TRUE(s.run(face, "Anna")->success());
      EXPECT_EQ(s.corners(image), "0.200000 0.500000 0.300000 0.500000 0.200000 0.700000 0.300000 0.700000|" +
                                      std::string(c.code) + "|" + std::to_string(c.rotation) + "|1|1|0|0");
    }
  }
}

TEST(LightroomFaceTask, MasterFacesGoOnEveryVersionOrNone) {
  FaceBench s;
  for (const char* v : {"V1a", "V1b", "V1c"}) s.bench->writeImage(v);
  EXPECT_TRUE(s.run(std::make_shared<LRFixtureMasterFace>("M1", core::CGRect(0.2, 0.3, 0.1, 0.2)), "Anna")->success());
  EXPECT_EQ(s.bench->count("AgLibraryFace"), 3);
  EXPECT_EQ(s.bench->count("AgLibraryFaceData"), 3);
  EXPECT_EQ(s.bench->count("AgLibraryKeywordFace WHERE tag = " + std::to_string(s.person)), 3);
  EXPECT_EQ(s.bench->problems(), std::vector<std::string>{});
}

TEST(LightroomFaceTask, AMissingVersionOrMasterFailsTheTaskWithoutRows) {
  struct Case {
    std::shared_ptr<const DetectedFace> face;
    const char* reason;
  };
  const Case cases[] = {
      // Only the first version of M1 has an image row: its region is taken back with the failure.
      {std::make_shared<LRFixtureMasterFace>("M1", core::CGRect(0.2, 0.3, 0.1, 0.2)),
       "Could not find the local id of version with uuid=V1b"},
      {std::make_shared<LRFixtureMasterFace>("M9", core::CGRect(0.2, 0.3, 0.1, 0.2)),
       "Could not find the master with uuid=M9"},
      {std::make_shared<LRFixtureVersionFace>("V2", core::CGRect(0.2, 0.3, 0.1, 0.2), 0),
       "Could not find the local id of version with uuid=V2"},
  };
  for (const auto& c : cases) {
    FaceBench s;
    s.bench->writeImage("V1a");
    // V2 is registered, but its rows were never written.
    s.bench->coordinator->registerObject(std::int64_t{999999}, std::string("V2"));
    s.bench->coordinator->addTask(
        std::make_shared<LRDetectedFaceCreationTask>(c.face, std::make_shared<LRFixturePerson>("P", "Anna")),
        CoordinatorTaskType::coreTask);
    const auto result = s.bench->runAll();
    EXPECT_EQ(result.issueCount(CatalogCreatorIssueCategory::taskError, CatalogCreatorIssueSubCategory::taskFailed()),
              1u)
        << c.reason;
    EXPECT_EQ(s.bench->count("AgLibraryFace"), 0) << c.reason;
    EXPECT_EQ(s.bench->count("AgLibraryKeywordFace"), 0);
    try {
      LRDetectedFaceCreationTask task(c.face, std::make_shared<LRFixturePerson>("P", "Anna"));
      s.bench->run(task);
      ADD_FAILURE() << c.reason;
    } catch (const CatalogCreatorError& error) {
      EXPECT_EQ(error.reason(), c.reason);
    }
    EXPECT_EQ(s.bench->count("AgLibraryFace"), 0);
    EXPECT_EQ(s.bench->problems(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace tremoline::kit
