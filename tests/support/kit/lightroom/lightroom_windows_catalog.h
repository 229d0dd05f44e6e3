#pragma once

// A Lightroom Classic catalog made on Windows, its roots and folders written with backslashes (as
// tools other than Lightroom write them) or with the slashes Lightroom itself writes.

#include <filesystem>
#include <string>

namespace tremoline::tests {

/// Builds `name`.lrcat below `folder`, every root and folder path separated by `separator` ("/" or a
/// backslash):
///   root "C:<sep>Users<sep>ines<sep>Pictures<sep>", found relative to the catalog (Pictures/):
///     ""                 top.jpg (uuid TOP)
///     "2024<sep>"        IMG_2.jpg (Y2), clip.mov (a video, VID)
///     "2024<sep>東京<sep>" IMG_1.jpg (J1)
///   root "<sep><sep>nas<sep>photos<sep>" (a share, offline here):
///     "2019<sep>Trip<sep>" old.jpg (T3)
///   root "/Volumes/Photos/" (a Mac disk, offline here): "2019/June/" mac.jpg (M4)
/// The files of the first root are written below `folder`/Pictures (once for both separators).
/// Returns the catalog's path.
std::string buildWindowsLightroomCatalog(const std::filesystem::path& folder, const std::string& name,
                                         const std::string& separator);

}  // namespace tremoline::tests
