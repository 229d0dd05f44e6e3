#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/db/database.h"
#include "kit/folders/finder_catalog_helper.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/metadata/xmp_file.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/face_capabilities.h"
#include "support/image_fixtures.h"
#include "support/kit/aperture/aperture_fixture.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_fixture.h"
#include "support/kit/metadata/metadata_fixtures.h"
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

bool sameRegion(const ShownRegion& a, const ShownRegion& b) {
  return near(a.x, b.x) && near(a.y, b.y) && near(a.w, b.w) && near(a.h, b.h);
}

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

// A Photos sample library whose asset 13 shows Anna's face centred at (0.3, 0.8) from the bottom
// left of its stored image, on a camera's file of `orientation`, which Photos records as the asset's
// and the original's; `stem` names the asset's file.
struct PhotosFaceOnACameraFile : tremoline::testing::PhotosSampleLibrary {
  std::string stem;
};

PhotosFaceOnACameraFile photosFaceOnACameraFile(const fs::path& folder, std::uint16_t orientation) {
  const auto shape = tremoline::testing::currentPhotosGenerations().back();
  PhotosFaceOnACameraFile photos{
      tremoline::testing::buildPhotosSampleLibrary(folder / "photos", shape, "Sample", false), {}};
  core::db::Database db(photos.database.string());
  const std::string asset = shape.faceForColumns ? "ZASSETFORFACE" : "ZASSET";
  const std::string person = shape.faceForColumns ? "ZPERSONFORFACE" : "ZPERSON";
  db.execute("INSERT INTO ZDETECTEDFACE (Z_PK, Z_ENT, " + asset + ", " + person +
             ", ZCENTERX, ZCENTERY, ZSIZE, ZUUID) SELECT 6, Z_ENT, 13, 1, 0.3, 0.8, 0.2, 'F6' FROM "
             "ZDETECTEDFACE WHERE Z_PK = 1");
  db.execute("UPDATE ZASSET SET ZORIENTATION = ? WHERE Z_PK = 13", {std::int64_t{orientation}});
  db.execute("UPDATE ZADDITIONALASSETATTRIBUTES SET ZORIGINALORIENTATION = ? WHERE ZASSET = 13",
             {std::int64_t{orientation}});
  db.forEachRow("SELECT ZORIGINALFILENAME FROM ZADDITIONALASSETATTRIBUTES WHERE ZASSET = 13", {},
                [&](const core::db::Row& row) {
                  photos.stem = fs::path(row.get<std::string>("ZORIGINALFILENAME").value_or("")).stem().string();
                });
  db.forEachRow("SELECT ZDIRECTORY, ZFILENAME FROM ZASSET WHERE Z_PK = 13", {}, [&](const core::db::Row& row) {
    tremoline::testing::writeBytes(photos.package / "originals" / row.require<std::string>("ZDIRECTORY") /
                                       row.require<std::string>("ZFILENAME"),
                                   tremoline::testing::datedJpeg("2023:07:15 12:05:00", orientation));
  });
  return photos;
}

// A camera's mirrored orientations, which Photos records as the file's: the face lands mirrored where
// the photo shows it, and the sidecar keeps the file's orientation.
TEST(TurnedFaces, APhotosFaceOnAMirroredPhotoLandsWhereThePhotoShowsIt) {
  struct Case {
    std::uint16_t orientation;
    double x, y;  // the shown centre, from the top left
  };
  // The centre (0.3, 0.8) from the bottom left of the stored image is (0.3, 0.2) from its top left.
  const std::vector<Case> cases{{2, 0.7, 0.2}, {4, 0.3, 0.8}, {5, 0.2, 0.3}, {7, 0.8, 0.7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orientation);
    tests::TemporaryFolder folder;
    const auto photos = photosFaceOnACameraFile(folder.path(), c.orientation);
    const auto& stem = photos.stem;
    FoldersCatalogCreatorOptions options("Out", (folder.path() / "dest").string());
    options.exportSidecarXMP_ = true;
    ASSERT_TRUE(
        convertIntoFolders(CatalogHelperFactory::getCatalogHelper(photos.package.string(), {}), options).result);
    const auto out = folder.path() / "dest" / "Out";
    bool found = false;
    for (const auto& item : fs::recursive_directory_iterator(out)) {
      if (!item.is_regular_file() || item.path().extension() != ".xmp" || item.path().stem() != stem) continue;
      const auto xmp = XMPFile::fromFile(item.path().string());
      if (!xmp) continue;
      for (const auto& r : xmp->faceRegions()) {
        if (r.name != "Anna") continue;
        found = true;
        EXPECT_EQ(xmp->value("tiff:Orientation").value_or("1"), std::to_string(c.orientation));
        EXPECT_TRUE(near(r.x + r.width / 2, c.x) && near(1 - (r.y + r.height / 2), c.y))
            << r.x + r.width / 2 << ", " << 1 - (r.y + r.height / 2);
      }
    }
    EXPECT_TRUE(found) << printed(sidecarRegions(out));
  }
}

// Into Lightroom, the unedited asset of a camera's mirrored file keeps its mirror: the photo's code and
// its face's are the file's orientation's.
TEST(TurnedFaces, AMirroredPhotosAssetGoesIntoLightroomMirrored) {
  const std::pair<std::uint16_t, const char*> cases[] = {{2, "BA"}, {4, "DC"}, {5, "CB"}, {7, "AD"}, {6, "BC"}};
  for (const auto& c : cases) {
    // Named, not bound: a lambda below takes the code, which clang 14 refuses of a structured binding.
    const std::uint16_t exif = c.first;
    const std::string code = c.second;
    SCOPED_TRACE(exif);
    tests::TemporaryFolder folder;
    const auto photos = photosFaceOnACameraFile(folder.path(), exif);
    const auto& stem = photos.stem;
    LightroomCatalogCreatorOptions options("Sample", LRLibraryVersion::v12, (folder.path() / "lr").string());
    const auto outcome =
        convertIntoLightroom(CatalogHelperFactory::getCatalogHelper(photos.package.string(), {}), options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.catalogPath);
    core::db::Database written(*outcome.catalogPath);
    int faces = 0;
    written.forEachRow(
        "SELECT i.orientation, f.imageOrientation FROM AgLibraryFace f JOIN Adobe_images i "
        "ON i.id_local = f.image JOIN AgLibraryFile l ON l.id_local = i.rootFile WHERE l.baseName = ?",
        {stem}, [&](const core::db::Row& row) {
          ++faces;
          EXPECT_EQ(row.require<std::string>("orientation"), code);
          EXPECT_EQ(row.require<std::string>("imageOrientation"), code);
        });
    EXPECT_EQ(faces, 1);
  }
}

// The same face of the stored image (x 0.1 to 0.3, y 0.2 to 0.6 from its top left) on the photo shown
// with each EXIF orientation, and Lightroom's code of that orientation. Worked out from what each
// orientation does to the stored rows and columns: 2 mirrors them left to right, 4 top to bottom,
// 5 swaps rows and columns, 7 swaps them across the other diagonal.
struct Orientation {
  std::uint16_t exif;
  const char* lightroomCode;
  ShownRegion shown;
};
const std::vector<Orientation> kOrientations{
    {1, "AB", {"", 0.2, 0.4, 0.2, 0.4}}, {2, "BA", {"", 0.8, 0.4, 0.2, 0.4}}, {3, "CD", {"", 0.8, 0.6, 0.2, 0.4}},
    {4, "DC", {"", 0.2, 0.6, 0.2, 0.4}}, {5, "CB", {"", 0.4, 0.2, 0.4, 0.2}}, {6, "BC", {"", 0.6, 0.2, 0.4, 0.2}},
    {7, "AD", {"", 0.6, 0.8, 0.4, 0.2}}, {8, "DA", {"", 0.4, 0.8, 0.4, 0.2}},
};
const Orientation& orientation(std::uint16_t exif) { return kOrientations.at(exif - 1); }

// XMP's reals have a decimal point whatever the test's locale.
std::string decimal(double value) {
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// As exiftool writes a region: centre and size from the top left of the image as shown, with the
// sidecar's own orientation when it records one.
std::string exiftoolRegionSidecar(const ShownRegion& shown, std::optional<int> orientation) {
  std::ostringstream text;
  text << "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Image::ExifTool 12.76\">\n"
          "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
          "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
          "xmlns:Iptc4xmpExt=\"http://iptc.org/std/Iptc4xmpExt/2008-02-29/\" "
          "xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" "
          "xmlns:mwg-rs=\"http://www.metadataworkinggroup.com/schemas/regions/\" "
          "xmlns:stArea=\"http://ns.adobe.com/xmp/sType/Area#\" "
          "xmlns:stDim=\"http://ns.adobe.com/xap/1.0/sType/Dimensions#\">\n"
          "<dc:subject><rdf:Bag><rdf:li>J\u00FCrgen</rdf:li></rdf:Bag></dc:subject>\n"
          "<Iptc4xmpExt:PersonInImage><rdf:Bag><rdf:li>J\u00FCrgen</rdf:li></rdf:Bag></Iptc4xmpExt:PersonInImage>\n";
  if (orientation) text << "<tiff:Orientation>" << *orientation << "</tiff:Orientation>\n";
  text << "<mwg-rs:Regions rdf:parseType=\"Resource\">\n"
          "<mwg-rs:AppliedToDimensions stDim:w=\"64\" stDim:h=\"48\" stDim:unit=\"pixel\"/>\n"
          "<mwg-rs:RegionList><rdf:Bag><rdf:li rdf:parseType=\"Resource\">\n"
          "<mwg-rs:Area stArea:x=\""
       << decimal(shown.x) << "\" stArea:y=\"" << decimal(shown.y) << "\" stArea:w=\"" << decimal(shown.w)
       << "\" stArea:h=\"" << decimal(shown.h)
       << "\" stArea:unit=\"normalized\"/>\n"
          "<mwg-rs:Name>J\u00FCrgen</mwg-rs:Name><mwg-rs:Type>Face</mwg-rs:Type>\n"
          "</rdf:li></rdf:Bag></mwg-rs:RegionList>\n</mwg-rs:Regions>\n</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n";
  return text.str();
}

std::optional<std::string> sidecarOrientation(const fs::path& tree) {
  for (const auto& item : fs::recursive_directory_iterator(tree)) {
    if (!item.is_regular_file() || item.path().extension() != ".xmp") continue;
    if (const auto xmp = XMPFile::fromFile(item.path().string())) return xmp->value("tiff:Orientation");
  }
  return std::nullopt;
}

// Lightroom keeps a region's corners on the stored image beside the orientation it was found at; the
// photo may be turned or flipped in Lightroom since. The sidecar's region is on the photo as it is
// shown now, by the file's orientation or Lightroom's.
TEST(TurnedFaces, ALightroomFaceLandsWhereThePhotoIsShownNow) {
  struct Case {
    std::optional<std::uint16_t> fileOrientation;
    const char* imageCode;
    const char* faceCode;
    std::uint16_t shownAs;
  };
  const std::vector<Case> cases{
      {std::nullopt, "BC", "AB", 6},  // turned in Lightroom after the face was found
      {std::nullopt, "AB", "BC", 1},  // found turned, turned back
      {std::nullopt, "DA", "BC", 8},
      {std::nullopt, "CD", "AB", 3},
      {2, "BA", "BA", 2},  // the camera's mirrored orientations
      {4, "DC", "DC", 4},
      {5, "CB", "CB", 5},
      {7, "AD", "AD", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.imageCode) + " found at " + c.faceCode);
    tests::TemporaryFolder folder;
    const fs::path photos = folder.path() / "Pictures";
    tremoline::testing::writeBytes(photos / "京都.jpg",
                                   tremoline::testing::datedJpeg("2019:04:02 09:15:00", c.fileOrientation));
    const std::string catalog = (folder.path() / "Kenji.lrcat").string();
    {
      tests::LightroomFixture f(catalog);
      // Made on Windows; the photos lie beside the catalog.
      const auto root = f.addRootFolder("C:/Users/kenji/Pictures/", "Pictures", std::string("Pictures/"));
      tests::LightroomImageRow row;
      row.orientation = std::string(c.imageCode);
      const auto image = f.addMaster("M-KYOTO", f.addFolder(root, ""), "京都", row);
      const auto aiko = f.addKeyword("K-AIKO", std::string("Aiko"), std::nullopt, std::string("person"));
      f.tagImage(image, aiko);
      f.linkFace(f.addFace(image, 0.1, 0.2, 0.3, 0.2, 0.1, 0.6, 0.3, 0.6, c.faceCode), aiko, 1);
      f.close();
    }
    ASSERT_FALSE(intoTreeWithSidecars(catalog, folder.path() / "dest").error);
    const auto out = folder.path() / "dest" / "Out";
    EXPECT_EQ(sidecarOrientation(out).value_or("1"), std::to_string(c.shownAs));
    const auto regions = sidecarRegions(out);
    ASSERT_EQ(regions.size(), 1u) << printed(regions);
    EXPECT_TRUE(sameRegion(regions[0], orientation(c.shownAs).shown)) << printed(regions);
  }
}

// A region of a folder tree is on the photo as shown; Lightroom's corners are on the stored image,
// with the code of the file's orientation beside them, and the photo itself gets that code (a
// mirrored file shown unmirrored would put the face on the wrong side). Read back, the face shows
// where it was.
TEST(TurnedFaces, AFolderRegionGoesIntoLightroomOnTheStoredImage) {
  for (const auto& o : kOrientations) {
    SCOPED_TRACE(o.exif);
    tests::TemporaryFolder folder;
    const fs::path photos = folder.path() / "Volumes" / "Archiv" / "Fotos";
    fs::create_directories(photos);
    tremoline::testing::writeBytes(photos / "Bäume.jpg",
                                   tremoline::testing::datedJpeg("2020:08:15 17:30:00", o.exif, 64, 48));
    std::ofstream(photos / "Bäume.xmp") << exiftoolRegionSidecar(o.shown, std::nullopt);
    LightroomCatalogCreatorOptions options("Archiv", LRLibraryVersion::v12, (folder.path() / "lr").string());
    const auto outcome = convertIntoLightroom(FinderCatalogHelper::make(photos.string(), {}), options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.catalogPath);
    {
      core::db::Database written(*outcome.catalogPath);
      int rows = 0;
      written.forEachRow("SELECT tl_x, tl_y, br_x, br_y, imageOrientation FROM AgLibraryFace", {},
                         [&](const core::db::Row& row) {
                           ++rows;
                           EXPECT_NEAR(row.require<double>("tl_x"), 0.1, 1e-5);
                           EXPECT_NEAR(row.require<double>("tl_y"), 0.2, 1e-5);
                           EXPECT_NEAR(row.require<double>("br_x"), 0.3, 1e-5);
                           EXPECT_NEAR(row.require<double>("br_y"), 0.6, 1e-5);
                           EXPECT_EQ(row.require<std::string>("imageOrientation"), o.lightroomCode);
                         });
      EXPECT_EQ(rows, 1);
      written.forEachRow("SELECT orientation FROM Adobe_images", {}, [&](const core::db::Row& row) {
        EXPECT_EQ(row.require<std::string>("orientation"), o.lightroomCode);
      });
      written.forEachRow("SELECT lastImageOrientation FROM Adobe_libraryImageFaceProcessHistory", {},
                         [&](const core::db::Row& row) {
                           EXPECT_EQ(row.require<std::string>("lastImageOrientation"), o.lightroomCode);
                         });
    }
    auto back = CatalogHelperFactory::getCatalogHelper(*outcome.catalogPath, {});
    ASSERT_TRUE(back);
    back->load(CatalogLoadingHint::standard);
    const auto faces = capability<HasFaces>(back.get())->detectedFaces();
    ASSERT_EQ(faces.size(), 1u);
    const auto r = faces[0]->shownRect();
    EXPECT_TRUE(sameRegion({"", r.midX(), 1 - r.midY(), r.width(), r.height()}, o.shown));
  }
}

// Windows Photo Gallery draws its people tags on the photo as it shows it, as MWG does: on a camera's
// turned file, Lightroom's corners land on the stored image where the face is.
TEST(TurnedFaces, AWindowsPeopleTagOnATurnedPhotoGoesIntoLightroomOnTheStoredImage) {
  for (const std::uint16_t turn : {std::uint16_t{3}, std::uint16_t{6}, std::uint16_t{8}}) {
    const auto& o = orientation(turn);
    SCOPED_TRACE(o.exif);
    tests::TemporaryFolder folder;
    const fs::path photos = folder.path() / "Users" / "Lena" / "Pictures";
    const auto photo = photos / "WP_20130412.jpg";
    tremoline::testing::writeBytes(photo, tremoline::testing::datedJpeg("2013:04:12 16:20:00", o.exif, 64, 48));
    // Windows' rectangle: its top-left corner and size.
    const auto [status, output] = test::runProgram(
        {"exiftool", "-q", "-q", "-m", "-overwrite_original",
         "-RegionInfoMP={Regions=[{PersonDisplayName=Lena,Rectangle=" + decimal(o.shown.x - o.shown.w / 2) + "|, " +
             decimal(o.shown.y - o.shown.h / 2) + "|, " + decimal(o.shown.w) + "|, " + decimal(o.shown.h) + "}]}",
         photo.string()});
    ASSERT_EQ(status, 0) << output;
    LightroomCatalogCreatorOptions options("Lena", LRLibraryVersion::v12, (folder.path() / "lr").string());
    const auto outcome = convertIntoLightroom(FinderCatalogHelper::make(photos.string(), {}), options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.catalogPath);
    core::db::Database written(*outcome.catalogPath);
    int rows = 0;
    written.forEachRow("SELECT tl_x, tl_y, br_x, br_y, imageOrientation FROM AgLibraryFace", {},
                       [&](const core::db::Row& row) {
                         ++rows;
                         EXPECT_NEAR(row.require<double>("tl_x"), 0.1, 1e-5);
                         EXPECT_NEAR(row.require<double>("tl_y"), 0.2, 1e-5);
                         EXPECT_NEAR(row.require<double>("br_x"), 0.3, 1e-5);
                         EXPECT_NEAR(row.require<double>("br_y"), 0.6, 1e-5);
                         EXPECT_EQ(row.require<std::string>("imageOrientation"), o.lightroomCode);
                       });
    EXPECT_EQ(rows, 1);
  }
}

// Lightroom writes a photo turned after import into its sidecar (tiff:Orientation) and leaves the
// file as it is: the sidecar's region is on the photo as the sidecar turns it, not as the file does.
TEST(TurnedFaces, ASidecarsRegionIsOnThePhotoAsTheSidecarTurnsIt) {
  for (const std::uint16_t turn : {std::uint16_t{3}, std::uint16_t{6}, std::uint16_t{5}, std::uint16_t{8}}) {
    const auto& o = orientation(turn);
    SCOPED_TRACE(o.exif);
    tests::TemporaryFolder folder;
    const fs::path photos = folder.path() / "Users" / "mika" / "Pictures";
    fs::create_directories(photos);
    tremoline::testing::writeBytes(photos / "夜景.jpg",
                                   tremoline::testing::datedJpeg("2021:01:09 21:40:12", std::nullopt, 64, 48));
    std::ofstream(photos / "夜景.xmp") << exiftoolRegionSidecar(o.shown, o.exif);
    auto tree = FinderCatalogHelper::make(photos.string(), {});
    tree->load(CatalogLoadingHint::standard);
    // The regions are read with the masters' metadata.
    ASSERT_EQ(tree->masters(CancellationToken{}).size(), 1u);
    const auto faces = tree->detectedFaces();
    ASSERT_EQ(faces.size(), 1u);
    const auto stored = faces[0]->storedRect();
    // x 0.1 to 0.3 and y 0.2 to 0.6 from the top left of the stored image; the reader's origin is at
    // the bottom left.
    EXPECT_TRUE(
        sameRegion({"", stored.midX(), 1 - stored.midY(), stored.width(), stored.height()}, orientation(1).shown))
        << stored.midX() << ", " << 1 - stored.midY() << " " << stored.width() << "x" << stored.height();

    LightroomCatalogCreatorOptions options("Mika", LRLibraryVersion::v12, (folder.path() / "lr").string());
    const auto outcome = convertIntoLightroom(FinderCatalogHelper::make(photos.string(), {}), options);
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.catalogPath);
    core::db::Database written(*outcome.catalogPath);
    std::string imageCode, faceCode;
    written.forEachRow(
        "SELECT i.orientation, f.imageOrientation FROM AgLibraryFace f JOIN Adobe_images i "
        "ON i.id_local = f.image",
        {}, [&](const core::db::Row& row) {
          imageCode = row.require<std::string>("orientation");
          faceCode = row.require<std::string>("imageOrientation");
        });
    EXPECT_EQ(imageCode, o.lightroomCode);
    EXPECT_EQ(faceCode, o.lightroomCode);
  }
}

}  // namespace
}  // namespace tremoline::kit
