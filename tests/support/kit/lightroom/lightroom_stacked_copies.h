#pragma once

// A Lightroom Classic catalog whose virtual copies are what its stacks, faces and person keywords
// name: the report names a copy by its master's file and its own name.

#include <filesystem>
#include <string>

namespace tremoline::kit::testing {

/// Builds below `folder` the catalog "Copies.lrcat":
///   root "C:/Users/mei/Pictures/" (Pictures/)
///     2024/金閣寺.jpg  K1, and its virtual copies "Sepia" (K1-SEPIA: the person keyword Mei, an
///                      unnamed face) and "Crop" (K1-CROP)
///     2024/IMG_0042.CR2 K42: a RAW+JPEG pair, its JPEG beside it
///   root "/Volumes/Photo Disk/Trips/" (Trips/)
///     Lisboa/Café.jpg  M2 (NFD name), taken "2019-06-22T14:05:31" without an offset
///   a folder stack of K1 and its copy "Sepia" (one photo's versions), a collection stack of the copy
///   "Crop" and M2 (two folders) in the collection "Kyoto"; the person keyword "Tomás" and the
///   nested keyword Places|Portugal|Porto that no photo carries. The copy "Crop" and its link to
///   the collection are only in the write-ahead log. Returns the catalog's path.
std::string buildStackedCopiesLightroomCatalog(const std::filesystem::path& folder);

}  // namespace tremoline::kit::testing
