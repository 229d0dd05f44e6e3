// Face helpers of the capabilities, and the coordinator's face queries over them.

#include "kit/reader/face_capabilities.h"

#include <gtest/gtest.h>

#include "kit/conversion/conversion_coordinator.h"
#include "support/kit/engine/engine_fake_reader.h"

namespace tremoline::kit {
namespace {

using testing::FakeCatalog;
using testing::makeFakeCatalog;

// A face with fixed values for the tests. It does not override orientedRect(), so calling that on
// a Face runs the inherited code over the rect() and rotation() given here.
class Face final : public DetectedFace {
 public:
  Face(std::string uuid, core::CGRect rect, int rotation) : uuid_(std::move(uuid)), rect_(rect), rotation_(rotation) {}
  std::string faceUuid() const override { return uuid_; }
  core::CGRect rect() const override { return rect_; }
  std::optional<double> confidence() const override { return 0.9; }
  int rotation() const override { return rotation_; }

 private:
  std::string uuid_;
  core::CGRect rect_;
  int rotation_;
};

// A reader with faces on its masters: master M1 has faces F1 and F2; only F1 is known by uuid.
class MasterFaceReader final : public testing::FakeBareReader, public virtual HasFacesInMasters {
 public:
  // The same catalog goes to the bare base and to inner_. The master queries below forward to
  // inner_, so this class adds only the face answers of its own.
  explicit MasterFaceReader(FakeCatalog catalog) : FakeBareReader(catalog), inner_(catalog) {}
  std::vector<std::string> masterFolders() override { return {}; }
  std::optional<std::vector<std::string>> masterFolders(const std::string&) override { return std::nullopt; }
  std::vector<MasterRootFolder> masterRootFolders() override { return {}; }
  std::optional<MasterRootFolder> masterRootFolder(const std::string&) override { return std::nullopt; }
  std::set<std::string> masterIds() override { return inner_.masterIds(); }
  std::vector<MasterDefinitionPtr> masters(CancellationToken t) override { return inner_.masters(t); }
  using HasMasters::masters;
  FilesSize masterFilesSize() override { return {}; }
  MasterDefinitionPtr master(const std::string& id) override { return inner_.master(id); }

  std::vector<DetectedFacePtr> detectedFaces() override { return faces_; }
  // Gives null for F2 although faces_ holds it, so a caller that turns uuids into objects one by
  // one has a miss to deal with.
  DetectedFacePtr detectedFace(const std::string& uuid) override { return uuid == "F1" ? faces_[0] : nullptr; }
  std::vector<DetectedFacePtr> detectedFaces(const std::string&) override { return faces_; }
  std::vector<DetectedFacePtr> detectedFaces(const MasterDefinition& m) override {
    // The one failing master. It lets the tests tell a reader error (M2) from a master that merely
    // has no faces (M3).
    if (m.uuid() == "M2") throw CatalogError(CatalogError::Case::cannotAccessDetectedFaces, "broken M2");
    return m.uuid() == "M1" ? faces_ : std::vector<DetectedFacePtr>{};
  }
  std::vector<std::string> detectedFaceUuids(const MasterDefinition& m) override {
    return m.uuid() == "M1" ? std::vector<std::string>{"F1", "F2"} : std::vector<std::string>{};
  }
  using HasFacesInMasters::detectedFaces;
  using HasFacesInMasters::detectedFaceUuids;

 private:
  testing::FakeReader inner_;
  // F1 must stay first, because detectedFace() returns faces_[0] for that uuid.
  std::vector<DetectedFacePtr> faces_{std::make_shared<Face>("F1", core::CGRect(0.1, 0.2, 0.3, 0.4), 0),
                                      std::make_shared<Face>("F2", core::CGRect(0.5, 0.5, 0.1, 0.1), 90)};
};

// Compares with a tolerance, since results such as 1 - 0.2 - 0.4 are not exact in binary floating
// point.
void expectRect(const core::CGRect& r, double x, double y, double w, double h) {
  EXPECT_NEAR(r.origin.x, x, 1e-9);
  EXPECT_NEAR(r.origin.y, y, 1e-9);
  EXPECT_NEAR(r.size.width, w, 1e-9);
  EXPECT_NEAR(r.size.height, h, 1e-9);
}

TEST(FaceCapabilities, OrientedRectangles) {
  const core::CGRect r(0.1, 0.2, 0.3, 0.4);
  // A quarter turn swaps the sides and takes the new x from the old y; the new y is 1 - 0.1 - 0.3
  // = 0.6.
  expectRect(orientedRect(r, 90), 0.2, 0.6, 0.4, 0.3);
  // A half turn keeps the size and mirrors both axes: x is 1 - 0.1 - 0.3 = 0.6 and y is 1 - 0.2 -
  // 0.4 = 0.4.
  expectRect(orientedRect(r, 180), 0.6, 0.4, 0.3, 0.4);
  // The opposite quarter turn: x is 1 - 0.2 - 0.4 = 0.4 and y is the old x, 0.1.
  expectRect(orientedRect(r, 270), 0.4, 0.1, 0.4, 0.3);
  // An angle that is no quarter turn leaves the rectangle as it was.
  expectRect(orientedRect(r, 45), 0.1, 0.2, 0.3, 0.4);
  expectRect(Face("x", r, 90).orientedRect(), 0.2, 0.6, 0.4, 0.3);
}

TEST(FaceCapabilities, MasterFacesByIdentifier) {
  auto reader = std::make_shared<MasterFaceReader>(makeFakeCatalog(3));
  EXPECT_TRUE(reader->hasDetectedFaces("M1"));
  EXPECT_FALSE(reader->hasDetectedFaces("M2")) << "a reader error answers false";
  EXPECT_FALSE(reader->hasDetectedFaces("M3"));
  EXPECT_FALSE(reader->hasDetectedFaces("nope"));
  try {
    // The yes-or-no question above swallows an unknown master, while the uuid query by identifier
    // reports it as an error.
    reader->detectedFaceUuids("nope");
    FAIL();
  } catch (const CatalogError& e) {
    EXPECT_EQ(e.errorCase(), CatalogError::Case::cannotAccessMaster);
    EXPECT_EQ(e.payload(), "The master with ID nope was not found in the known list of masters");
  }
}

TEST(FaceCapabilities, CoordinatorFaceQueriesFollowTheVersionsMaster) {
  auto reader = std::make_shared<MasterFaceReader>(makeFakeCatalog(3));
  ConversionCoordinator coordinator(reader, nullptr);
  testing::FakeVersion v1({"V1", "M1", std::nullopt});
  // Its master M9 is not in the catalog, so the coordinator has no master to ask about.
  testing::FakeVersion unknown({"V9", "M9", std::nullopt});
  EXPECT_TRUE(coordinator.readerHasFaces());
  EXPECT_TRUE(coordinator.hasFaces(v1));
  EXPECT_FALSE(coordinator.hasFaces(unknown));
  EXPECT_EQ(coordinator.detectedFaces(v1).size(), 2u);
  EXPECT_EQ(coordinator.detectedFaceUuids(v1), (std::vector<std::string>{"F1", "F2"}));
  // An unresolved master gives no value, which differs from the empty list of a master without
  // faces.
  EXPECT_FALSE(coordinator.detectedFaceUuids(unknown).has_value());
  const auto objects = coordinator.detectedFaceObjects(v1);
  ASSERT_TRUE(objects);
  // Two uuids but one object: F2 has no object by uuid and is left out instead of appearing as
  // null.
  ASSERT_EQ(objects->size(), 1u);
  EXPECT_EQ((*objects)[0]->faceUuid(), "F1");

  // This reader does not offer faces at all. The queries then differ: hasFaces() answers false,
  // detectedFaces(version) throws, and the object query and the catalog-wide query give no value.
  ConversionCoordinator bare(std::make_shared<testing::FakeReader>(makeFakeCatalog(1)), nullptr);
  EXPECT_FALSE(bare.readerHasFaces());
  EXPECT_FALSE(bare.hasFaces(v1));
  try {
    bare.detectedFaces(v1);
    FAIL();
  } catch (const CatalogError& e) {
    EXPECT_EQ(e.payload(), "This catalog does not support faces");
  }
  EXPECT_FALSE(bare.detectedFaceObjects(v1).has_value());
  EXPECT_FALSE(bare.detectedFaces().has_value());
}

}  // namespace
}  // namespace tremoline::kit
