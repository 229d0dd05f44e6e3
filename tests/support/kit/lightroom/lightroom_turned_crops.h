#pragma once

// A Lightroom Classic catalog of cropped photos whose files are stored on their side and turned by
// their EXIF orientation, as a camera held upright writes them.

#include <filesystem>
#include <map>
#include <ostream>
#include <string>

#include "kit/reader/catalog_helper.h"

namespace tremoline::kit::testing {

/// Builds below `folder` the catalog "Turned.lrcat" and its files in "Pictures/": for each EXIF
/// orientation 1, 6 and 8 (Lightroom's "AB", "BC", "DA") a 40 x 30 JPEG cropped off centre, once
/// without and once with a straighten of 4 degrees: "IMG_<orientation>0.JPG" and
/// "IMG_<orientation>4.JPG". Returns the catalog's path.
std::string buildTurnedCropsLightroomCatalog(const std::filesystem::path& folder);

/// The same catalog with more photos: files of orientation 1, 3, 6 and 8 turned further by the
/// user ("IMG_1BC0.JPG": a file of orientation 1 shown as "BC") and flipped by the user into each
/// mirrored code ("BA", "AD", "DC", "CB").
std::string buildTurnedAndMirroredCropsLightroomCatalog(const std::filesystem::path& folder);

/// How a version is shown: the EXIF orientation of its turn and mirror together, and its crop and
/// straighten as the catalog listing gives them.
struct ShownGeometry {
  int orientation = 0;
  std::string crop;
  bool operator==(const ShownGeometry&) const = default;
};
void PrintTo(const ShownGeometry& geometry, std::ostream* os);

/// The geometry of each version of the catalog at `path`, by its file's name.
std::map<std::string, ShownGeometry> shownGeometryByFile(const std::string& path,
                                                         const CatalogHelperConfiguration& configuration);

/// The orientation Lightroom shows a photo of the catalogs above in, from its file's name
/// ("IMG_6AD0.JPG": a file of orientation 6 flipped into "AD").
int shownInLightroom(const std::string& fileName);

}  // namespace tremoline::kit::testing
