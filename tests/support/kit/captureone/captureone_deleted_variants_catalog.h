#pragma once

// A Capture One catalog whose images lost their first variants: the variants left keep the
// positions they had.

#include <filesystem>

namespace tremoline::testing {

/// "Deleted.cocatalog" below `folder` (managed files in the package): "IMG_0201.JPG" whose only
/// variant is the second (index 254), rated 3, blue and titled "Second"; "IMG_0202.JPG" with its
/// second and third variants (rated 2, then 4 and titled "Third"); and "CLIP_0201.MOV" whose only
/// variant is the second, rated 4.
std::filesystem::path writeDeletedVariantsCaptureOneCatalog(const std::filesystem::path& folder);

}  // namespace tremoline::testing
