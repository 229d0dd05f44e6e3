#pragma once

// A Lightroom Classic catalog whose previews folder holds a sound pyramid file beside damaged
// ones, as a copy interrupted half way or a disk's bad sector leaves them.

#include <filesystem>
#include <string>

namespace tremoline::kit::testing {

/// Builds below `folder` the catalog "Damaged.lrcat" over "Photos/", with its "Damaged Previews.lrdata":
///   sound.jpg       its pyramid readable
///   garbled.jpg     a pyramid file holding no JPEG stream at all
///   truncated.jpg   a pyramid file cut in its only stream
///   unrendered.jpg  no pyramid: Lightroom never rendered it
///   a virtual copy "Kopie 1" of sound.jpg whose own pyramid is cut too
/// Every photo and the copy are edited. Returns the catalog's path.
std::string buildDamagedPreviewsLightroomCatalog(const std::filesystem::path& folder);

/// Builds below `folder` the catalog "Namesakes.lrcat" of two edited photos "garbled.jpg", in
/// "Photos/東京" and "Photos/Kyoto", whose pyramid files hold no JPEG stream. Returns its path.
std::string buildNamesakeDamagedPreviewsLightroomCatalog(const std::filesystem::path& folder);

/// Builds below `folder` the catalog "Cut.lrcat" of one edited photo, "cut.jpg" (2560 by 1707),
/// whose pyramid has five levels up to 2560 pixels and ends inside the last one: Lightroom stopped
/// while it rendered it. Each stream carries an EXIF thumbnail, as a camera JPEG's rendering does.
/// Returns the catalog's path.
std::string buildCutFullLevelLightroomCatalog(const std::filesystem::path& folder);

}  // namespace tremoline::kit::testing
