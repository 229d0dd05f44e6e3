#pragma once

// A quick stream of small images of a catalog's photos, taken from Lightroom's own pyramid files.

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/reader/catalog_helper.h"

namespace tremoline::core::db {
class DatabaseReader;
}

namespace tremoline::kit {

/// The smallest JPEG stream of every photo's pyramid file (masters and virtual copies), by capture
/// time, from `from` on (compared with the catalog's local capture-time texts), at most `limit`,
/// only photos whose `id_global` is in `restrictTo` when given. Streams that do not decode are
/// skipped. A failed catalog query is logged and ends the list.
std::vector<std::vector<std::uint8_t>> fastCatalogPreviewImages(
    core::db::DatabaseReader& catalog, const std::string& previewsFolderPath,
    std::optional<std::chrono::system_clock::time_point> from, std::size_t limit,
    const std::optional<std::set<std::string>>& restrictTo, CancellationToken cancellation);

}  // namespace tremoline::kit
