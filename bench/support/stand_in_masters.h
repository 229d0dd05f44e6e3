#pragma once

// Stand-in master files for the generated Lightroom catalogs: a small JPEG, hard-linked under every
// path the catalog records (a fresh copy every 60,000 names, below the file system's limit), so
// that a conversion finds each master and references it where it is without copying image data.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tremoline::bench {

/// The stand-ins of `catalog` below `folder` (made once; a stamp file marks a finished folder). With
/// `skipEvery` above 0, every skipEvery-th file (in the catalog's file order) is left out: those
/// masters do not arrive.
void placeStandInMasters(const std::string& catalog, const std::string& folder, std::int64_t skipEvery = 0);

/// The recorded roots of the generated catalogs and where their stand-ins lie below `folder`.
std::vector<std::pair<std::string, std::string>> standInPathMaps(const std::string& folder);

/// Maps the recorded roots onto the stand-ins for this process.
void mapOntoStandIns(const std::string& folder);

}  // namespace tremoline::bench
