#pragma once

// A Lightroom Classic catalog whose RAW+JPEG pairs share their names with photos of other folders,
// as cards imported into folders of their own do once the camera's counter wraps.

#include <filesystem>
#include <string>
#include <vector>

namespace tremoline::kit::testing {

/// A photo of that catalog: its image uuid, its file below the root ("Card B/IMG_0001.CR2") and the
/// JPEG its raw file keeps beside it, if any.
struct PairClashPhoto {
  std::string uuid, file, jpeg;
};

/// The photos, in the catalog's order:
///   Card A/IMG_0001.JPG                    a photo of its own
///   Card B/IMG_0001.CR2 + IMG_0001.JPG     a pair whose JPEG meets the photo above
///   Card C/IMG_0002.CR2                    a raw photo of its own
///   Card D/IMG_0002.CR2 + IMG_0002.JPG     a pair whose raw meets the photo above
///   Card E/夕焼け.CR2 + 夕焼け.JPG         a pair whose uuid sorts before the photo it meets
///   Card F/夕焼け.JPG                      a photo of its own
std::vector<PairClashPhoto> pairClashesPhotos();

/// The bytes the fixture writes into a file: its path below the root, so each copy tells its source.
std::string pairClashesFileBytes(const std::string& file);

/// Builds below `folder` the catalog "Pairs.lrcat" over a Windows root ("C:/Users/anna/Pictures/",
/// found beside the catalog as "Pictures/") holding those photos. Returns the catalog's path.
std::string buildPairClashesLightroomCatalog(const std::filesystem::path& folder);

}  // namespace tremoline::kit::testing
