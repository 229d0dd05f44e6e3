#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/metadata/xmp_file.h"
#include "kit/reader/catalog_helper_factory.h"
#include "support/kit/aperture/aperture_fixture.h"
#include "support/kit/photos/photos_library_fixture.h"
#include "support/temporary_folder.h"

// Faces on photos their catalog turns: the MWG region of the sidecar lands where the face shows on
// the turned photo, whatever frame the source keeps its faces in.

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

// A region as MWG writes it: its centre and size, measured from the top left of the image as shown.
struct ShownRegion {
  std::string name;
  double x = 0, y = 0, w = 0, h = 0;
};

std::vector<ShownRegion> sidecarRegions(const fs::path& tree) {
  std::vector<ShownRegion> found;
  for (const auto& item : fs::recursive_directory_iterator(tree)) {
    if (!item.is_regular_file() || item.path().extension() != ".xmp") continue;
    const auto xmp = XMPFile::fromFile(item.path().string());
    if (!xmp) continue;
    // The document's regions have their origin at the bottom left.
    for (const auto& r : xmp->faceRegions())
      found.push_back({r.name, r.x + r.width / 2, 1 - (r.y + r.height / 2), r.width, r.height});
  }
  return found;
}

bool near(double a, double b) { return std::abs(a - b) < 1e-5; }

std::string printed(const std::vector<ShownRegion>& regions) {
  std::string text;
  for (const auto& r : regions)
    text += r.name + " (" + std::to_string(r.x) + ", " + std::to_string(r.y) + ") " + std::to_string(r.w) + "x" +
            std::to_string(r.h) + "\n";
  return text;
}

FolderConversionOutcome intoTreeWithSidecars(const std::string& catalog, const fs::path& out) {
  FoldersCatalogCreatorOptions options("Out", out.string(), FolderLayoutType::Flat);
  options.copyReferencedMasterFiles_ = true;
  options.exportSidecarXMP_ = true;
  return convertIntoFolders(CatalogHelperFactory::getCatalogHelper(catalog, {}), options);
}

// A face of the stored image at x 0.1 to 0.3 and y 0.2 to 0.6 from its top left (taller than wide
// and off centre, so that every turn shows), and where each turn shows it.
struct Turn {
  int degrees;
  ShownRegion shown;
};
const std::vector<Turn> kTurns{
    {0, {"", 0.2, 0.4, 0.2, 0.4}},
    {90, {"", 0.6, 0.2, 0.4, 0.2}},
    {180, {"", 0.8, 0.6, 0.2, 0.4}},
    {270, {"", 0.4, 0.8, 0.4, 0.2}},
};

// Aperture keeps a face's corners on the master's stored pixels (y upwards), each corner named after
// where the turned master shows it.
TEST(TurnedFaces, AnApertureFaceLandsWhereTheTurnedMasterShowsIt) {
  for (const auto& turn : kTurns) {
    SCOPED_TRACE(turn.degrees);
    tests::TemporaryFolder folder;
    std::string library;
    {
      tests::ApertureFixture f(folder.file("source"), "Turned");
      library = f.libraryPath();
      f.writeMasterFile("2013/05/11/Kl\u00E4rchen.jpg");
      const auto master = f.addMaster({"M-1", "2013/05/11/Kl\u00E4rchen.jpg"});
      tests::ApertureVersionSpec version;
      version.uuid = "V-1";
      version.masterId = master;
      version.masterUuid = "M-1";
      version.rotation = turn.degrees;
      const auto versionId = f.addVersion(version);
      f.addPerson("P-ANNA", "Anna", 11);
      // The stored corners, y upwards: left 0.1, right 0.3, bottom 0.4, top 0.8.
      const std::pair<double, double> tl{0.1, 0.8}, tr{0.3, 0.8}, bl{0.1, 0.4}, br{0.3, 0.4};
      tests::ApertureFaceSpec face{"M-1", 11, tl, tr, bl, br};
      if (turn.degrees == 90) face = {"M-1", 11, bl, tl, br, tr};
      if (turn.degrees == 180) face = {"M-1", 11, br, bl, tr, tl};
      if (turn.degrees == 270) face = {"M-1", 11, tr, br, tl, bl};
      f.addDetectedFace(face);
      f.nameFace(versionId, master, 11);
    }
    ASSERT_FALSE(intoTreeWithSidecars(library, folder.path() / "dest").error);
    const auto regions = sidecarRegions(folder.path() / "dest" / "Out");
    ASSERT_EQ(regions.size(), 1u) << printed(regions);
    EXPECT_EQ(regions[0].name, "Anna");
    EXPECT_TRUE(near(regions[0].x, turn.shown.x) && near(regions[0].y, turn.shown.y) &&
                near(regions[0].w, turn.shown.w) && near(regions[0].h, turn.shown.h))
        << printed(regions);
  }
}

// Photos keeps a face's centre on the asset's stored image, from its bottom left, and the asset's
// orientation beside it; the file of the turned photo holds no orientation of its own.
TEST(TurnedFaces, APhotosFaceLandsWhereTheLibraryShowsTheTurnedPhoto) {
  struct Case {
    int orientation;
    double x, y;  // the shown centre, from the top left
  };
  // The centre (0.3, 0.8) from the bottom left of the stored image is (0.3, 0.2) from its top left.
  const std::vector<Case> cases{{1, 0.3, 0.2}, {3, 0.7, 0.8}, {6, 0.8, 0.3}, {8, 0.2, 0.7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orientation);
    tests::TemporaryFolder folder;
    const auto shape = tremoline::testing::currentPhotosGenerations().back();
    const auto photos = tremoline::testing::buildPhotosSampleLibrary(folder.path() / "photos", shape, "Sample", false);
    {
      core::db::Database db(photos.database.string());
      const std::string asset = shape.faceForColumns ? "ZASSETFORFACE" : "ZASSET";
      const std::string person = shape.faceForColumns ? "ZPERSONFORFACE" : "ZPERSON";
      // Anna's, on the photo the library turns (row 13).
      db.execute("INSERT INTO ZDETECTEDFACE (Z_PK, Z_ENT, " + asset + ", " + person +
                 ", ZCENTERX, ZCENTERY, ZSIZE, ZUUID) SELECT 6, Z_ENT, 13, 1, 0.3, 0.8, 0.2, 'F6' FROM "
                 "ZDETECTEDFACE WHERE Z_PK = 1");
      db.execute("UPDATE ZASSET SET ZORIENTATION = ? WHERE Z_PK = 13", {std::int64_t{c.orientation}});
    }
    FoldersCatalogCreatorOptions options("Out", (folder.path() / "dest").string());
    options.exportSidecarXMP_ = true;
    ASSERT_TRUE(
        convertIntoFolders(CatalogHelperFactory::getCatalogHelper(photos.package.string(), {}), options).result);
    const auto regions = sidecarRegions(folder.path() / "dest" / "Out");
    bool found = false;
    for (const auto& r : regions)
      found = found || (r.name == "Anna" && near(r.x, c.x) && near(r.y, c.y) && near(r.w, 0.2) && near(r.h, 0.2));
    EXPECT_TRUE(found) << printed(regions);
  }
}

}  // namespace
}  // namespace tremoline::kit
