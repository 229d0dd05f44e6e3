/*
 * Builds catalogs of cropped photos and reads back how the reader shows them. The file name ties
 * the two halves together: the builder writes the orientation into it, shownGeometryByFile uses it
 * as the key of what was read, and shownInLightroom works out the expected orientation from it. A
 * change to the naming scheme must therefore be made in the builder and in shownInLightroom alike.
 */
#include "support/kit/lightroom/lightroom_turned_crops.h"

#include <cstdint>
#include <initializer_list>
#include <variant>

#include "kit/adjustments/geometry_adjustments.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_listing.h"
#include "support/image_fixtures.h"
#include "support/kit/folder_fixture.h"
#include "support/kit/lightroom/lightroom_fixture.h"

namespace tremoline::kit::testing {

namespace fs = std::filesystem;

namespace {

// The code a file has when nobody has turned it further. Values other than 3, 6 and 8 give "AB".
const char* lightroomCodeOf(std::uint16_t exif) {
  switch (exif) {
    case 3:
      return "CD";
    case 6:
      return "BC";
    case 8:
      return "DA";
    default:
      return "AB";
  }
}

// What the file itself says, and what the catalog says; the two differ where the user turned or
// flipped the photo.
struct Orientation {
  std::uint16_t exif;
  const char* lightroom;
};

// A photo's name tells its file's orientation and, where Lightroom's differs, Lightroom's code.
std::string buildCatalog(const fs::path& folder, std::initializer_list<Orientation> orientations) {
  const fs::path pictures = folder / "Pictures";
  fs::create_directories(folder);
  const std::string catalog = (folder / "Turned.lrcat").string();
  tests::LightroomFixture f(catalog);
  const auto root = f.addRootFolder("/Users/anna/Pictures/", "Pictures", std::string("Pictures/"));
  const auto album = f.addFolder(root, "Portraits/");
  for (const auto& o : orientations) {
    // Orientation 6 with "BC" is the file's own and gives "IMG_60" and "IMG_64"; orientation 1
    // with "BC" gives "IMG_1BC0" and "IMG_1BC4". Leaving the code out in both cases would make
    // names clash, as 1 occurs with three codes.
    const bool own = std::string(o.lightroom) == lightroomCodeOf(o.exif);
    for (const bool straightened : {false, true}) {
      const std::string name = "IMG_" + std::to_string(o.exif) + (own ? "" : o.lightroom) + (straightened ? "4" : "0");
      tremoline::testing::writeBytes(pictures / "Portraits" / (name + ".JPG"),
                                     tremoline::testing::datedJpeg("2024:05:01 10:00:00", o.exif, 40, 30));
      tests::LightroomImageRow row;
      row.uuid = "TURNED-" + name;
      row.rootFile = f.addFile(album, name, "JPG");
      row.orientation = std::string(o.lightroom);
      // The size as stored, the same 40 x 30 as the JPEG written above, whatever the orientation.
      row.fileWidth = 40;
      row.fileHeight = 30;
      row.captureTime = std::string("2024-05-01T10:00:00+02:00");
      const auto image = f.addImage(row);
      // Off centre, so a crop placed on the wrong side of the file shows; the cropped size is the
      // file's, as Lightroom records it.
      const std::string edges = straightened ? "CropLeft = 0.3,\nCropTop = 0.2,\nCropRight = 0.7,\nCropBottom = 0.8,\n"
                                               "CropAngle = 4"
                                             : "CropLeft = 0.1,\nCropTop = 0.2,\nCropRight = 0.6,\nCropBottom = 0.9";
      // For the crop without a straighten, the size follows from the edges: (0.6 - 0.1) * 40 = 20
      // wide and (0.9 - 0.2) * 30 = 21 high.
      f.addDevelopSettings(image,
                           tests::LightroomFixture::developText("HasCrop = true,\nExposure2012 = 0.35,\n" + edges),
                           straightened ? 14 : 20, straightened ? 16 : 21);
    }
  }
  f.close();
  return catalog;
}

}  // namespace

std::string buildTurnedCropsLightroomCatalog(const fs::path& folder) {
  return buildCatalog(folder, {{1, "AB"}, {6, "BC"}, {8, "DA"}});
}

// Ten orientations, each without and with a straighten, make twenty photos.
std::string buildTurnedAndMirroredCropsLightroomCatalog(const fs::path& folder) {
  // Turned further by the user, and mirrored by Lightroom's flip: each mirrored code once.
  return buildCatalog(
      folder,
      {{1, "AB"}, {6, "BC"}, {8, "DA"}, {3, "CD"}, {1, "BC"}, {6, "CD"}, {1, "BA"}, {6, "AD"}, {3, "DC"}, {8, "CB"}});
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ShownGeometry. No space is written before the crop because each of its entries begins with one.
void PrintTo(const ShownGeometry& geometry, std::ostream* os) {
  *os << "orientation " << geometry.orientation << geometry.crop;
}

// Goes through the reader's normal load and the catalog listing rather than the database, so the
// result is what the reader made of the rows.
std::map<std::string, ShownGeometry> shownGeometryByFile(const std::string& path,
                                                         const CatalogHelperConfiguration& configuration) {
  auto reader = CatalogHelperFactory::getCatalogHelper(path, configuration);
  reader->load(CatalogLoadingHint::standard);
  std::map<std::string, ShownGeometry> out;
  const auto listing = catalogListing(reader, {"versions"});
  for (const auto& row : listing.section("versions")->rows) {
    ShownGeometry geometry;
    // These stand when a version lists no rotation or flip.
    std::int64_t rotation = 0;
    FlipType flip = FlipType::noFlip;
    for (const auto& field : row.fields) {
      const auto& n = field.name;
      if (n == "rotation" && std::holds_alternative<std::int64_t>(field.value))
        rotation = std::get<std::int64_t>(field.value);
      if (n == "flip.type") {
        const auto text = listingValueText(field.value);
        flip = text == "horizontal" ? FlipType::FlipHorizontal
               : text == "vertical" ? FlipType::FlipVertical
               : text == "both"     ? FlipType::FlipBoth
                                    : FlipType::noFlip;
      }
      // rfind from position 0 tests for a prefix. Entries are joined in listing order, so two
      // geometries are equal only if their fields also come in the same order.
      if (n.rfind("crop.", 0) == 0 || n.rfind("straighten.", 0) == 0)
        geometry.crop += " " + n + "=" + listingValueText(field.value);
    }
    // Combined after the loop, since rotation and flip are separate fields and both must have been
    // read.
    geometry.orientation = static_cast<int>(orientationOf(static_cast<int>(rotation), flip));
    // Keeps the part of the key before the first "|", or all of it if there is none, and then its
    // last path component. Versions sharing a file name would overwrite each other; the catalogs
    // built here have one version per file.
    out[fs::path(row.matchKey.substr(0, row.matchKey.find('|'))).filename().string()] = geometry;
  }
  return out;
}

// The values are EXIF orientations, with the mirrored codes at 2, 4, 5 and 7.
int shownInLightroom(const std::string& fileName) {
  const std::map<std::string, int> codes{{"AB", 1}, {"BC", 6}, {"CD", 3}, {"DA", 8},
                                         {"BA", 2}, {"AD", 7}, {"DC", 4}, {"CB", 5}};
  // A code stands at positions 5 and 6: "IMG_1BC0.JPG" yields "BC" and so 6. "IMG_60.JPG" yields
  // "0.", which is no code, and falls through to its digit.
  if (fileName.size() > 7) {
    if (const auto found = codes.find(fileName.substr(5, 2)); found != codes.end()) return found->second;
  }
  // Without a code the file's own orientation counts, the digit after "IMG_"; a name too short to
  // have one gives 0.
  return fileName.size() > 4 ? fileName[4] - '0' : 0;
}

}  // namespace tremoline::kit::testing
