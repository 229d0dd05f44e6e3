#pragma once

// The offline-volume question is asked about what stays out of reach once --path-map and
// --volume-map are applied, and maps that find nothing are told.

#include <cstdint>
#include <string>
#include <vector>

namespace tremoline::kit {
class CatalogHelper;
}
namespace tremoline::platform {
class VolumeService;
}

namespace tremoline::app {

/// The masters of a loaded reader that are not here after every rule (maps, catalog-relative
/// paths, mounted volumes): their recorded paths.
std::vector<std::string> unreachableMasterPaths(kit::CatalogHelper& reader);

/// How many of `paths` lie on the volume recorded at `volumeURL` ("/Volumes/Photos", "C:"), below
/// one of the other roots the catalog records on it (`recordedRoots`, "D:/Photos"), or where the maps
/// of that volume send its files; drive letters compare without case.
std::int64_t pathsOnVolume(const std::vector<std::string>& paths, const std::string& volumeURL,
                           const platform::VolumeService& volumes, const std::vector<std::string>& recordedRoots = {});

/// One warning per map that cannot be what the user meant: a volume name no volume of the catalog
/// has, a target that is no folder here.
std::vector<std::string> mapWarnings(kit::CatalogHelper& reader, const platform::VolumeService& volumes);

}  // namespace tremoline::app
