#pragma once

// A Lightroom Classic catalog whose virtual copies keep capture times of their own: a destination
// with one time per image shows the latest of them on every version.

#include <filesystem>
#include <string>

namespace tremoline::kit::testing {

/// Builds below `folder` the catalog "Copy Times.lrcat", its masters' uuids not in the order of
/// their rows:
///   root "D:/Fotos/" (Fotos/)
///     東京/IMG_2001.JPG  Z-TOKYO, taken "2023-05-04T09:30:00+09:00"; its copy "Evening"
///                        (Z-TOKYO-EVE) "2023-05-04T18:45:10+09:00", its copy "Undated" none
///     東京/IMG_2002.JPG  B-SINGLE, taken "2023-05-04T10:00:00+09:00", no copy
///   root "/Volumes/Archive/Trips/" (Trips/)
///     Lisboa/Café.jpg    M-CAFE (NFD name), taken "2019-06-22T14:05:31" without an offset; its copy
///                        "Earlier" (M-CAFE-EARLY) "2019-06-22T08:00:00"
/// Returns the catalog's path.
std::string buildCopyTimesLightroomCatalog(const std::filesystem::path& folder);

}  // namespace tremoline::kit::testing
