#pragma once

// Large Luminar catalogs for the benchmarks, one per generation: images in a hundred folders of one
// volume that is not mounted here, every tenth with a current edit state. Luminar 4's states hold the
// develop tools and a crop; Luminar AI's also every Luminar-only tool with its stored records; Luminar
// Neo's are its JSON documents with the develop tools, two AI tools and a crop.

#include <cstdint>
#include <string>

#include "kit/luminar/luminar_definitions.h"

namespace tremoline::bench {

/// Writes the catalog of `count` images into `folder` (with its History folder); gives its path.
std::string generateLuminarBenchCatalog(const std::string& folder, kit::LuminarAppVersion generation,
                                        std::int64_t count);

/// The catalog of `count` images from the benchmark cache ($TREMOLINE_BENCH_CACHE, else the system's
/// temporary folder), generated on first use.
std::string cachedLuminarBenchCatalog(kit::LuminarAppVersion generation, std::int64_t count);

}  // namespace tremoline::bench
