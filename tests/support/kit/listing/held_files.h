#pragma once

// What the masters and videos of two listings hold on disk: a destination measures the files it
// holds, so their sizes may differ from what a source recorded, but only where the file itself came
// through byte for byte.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kit/reader/catalog_listing.h"
#include "support/kit/listing/same_content.h"

namespace tremoline::kit::testing {

/// The file of a master (its resolved path) or a video (its path) when one is there.
std::optional<std::filesystem::path> heldFile(const std::string& section, const ListingRow& row);

/// The masters and videos whose file the second listing holds is not the first's byte for byte (a
/// copy truncated or altered on the way), or is not there although the first's is: field "file",
/// each side as "<n> bytes", "other bytes" or "null".
std::vector<ContentDifference> heldFileDifferences(const CatalogListing& expected, const CatalogListing& actual);

/// A master's or video's size that differs between the listings is allowed only where the second
/// records the size of the file it holds and that file is as large as the first's (a source that
/// recorded another figure for it), or where neither has its file at hand and the second has no size
/// of it: none where it `measuresItsFiles` and keeps no sizes of its own (Lightroom, a tree), or 0
/// where the first knew none either.
std::vector<AllowedLoss> sizesOfTheFilesHeld(const CatalogListing& expected, const CatalogListing& actual,
                                             bool measuresItsFiles = true);

}  // namespace tremoline::kit::testing
