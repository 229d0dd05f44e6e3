#pragma once

// The rows of a catalog's videos: a video's own row, and one per virtual copy of it, so that what
// becomes of a copy (its name, marks and texts) shows beside what becomes of its video.

#include <memory>
#include <vector>

#include "kit/model/keywords.h"
#include "kit/reader/catalog_helper.h"
#include "kit/reader/catalog_listing.h"

namespace tremoline::kit::listing_detail {

/// A row per video, and per copy of a video: its key is its video's, then "|copy:<name>", as a photo's
/// copy follows its master's. `videos` in uuid order; `keywords` names the keywords by their paths.
std::vector<ListingRow> videoRows(const CatalogHelperPtr& reader, const std::vector<VideoMasterDefinitionPtr>& videos,
                                  const std::shared_ptr<KeywordManager>& keywords);

}  // namespace tremoline::kit::listing_detail
