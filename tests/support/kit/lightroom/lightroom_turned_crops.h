#pragma once

// A Lightroom Classic catalog of cropped photos whose files are stored on their side and turned by
// their EXIF orientation, as a camera held upright writes them.

#include <filesystem>
#include <string>

namespace tremoline::kit::testing {

/// Builds below `folder` the catalog "Turned.lrcat" and its files in "Pictures/": for each EXIF
/// orientation 1, 6 and 8 (Lightroom's "AB", "BC", "DA") a 40 x 30 JPEG cropped off centre, once
/// without and once with a straighten of 4 degrees: "IMG_<orientation>0.JPG" and
/// "IMG_<orientation>4.JPG". Returns the catalog's path.
std::string buildTurnedCropsLightroomCatalog(const std::filesystem::path& folder);

}  // namespace tremoline::kit::testing
