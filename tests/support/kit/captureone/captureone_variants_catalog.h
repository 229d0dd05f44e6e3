#pragma once

// A Capture One catalog whose images have several variants each, some of which a reading skips,
// for runs that make their versions a part at a time.

#include <filesystem>

namespace tremoline::testing {

/// "Variants.cocatalog" below `folder`, of the current generation (1600): "IMG_0101.JPG" (managed) with three variants
/// (the second a titled copy rated 7, beyond Capture One's scale, the third with a local layer and a curve that does
/// not decode), "東京.jpg" on a Mac root, "Ame\u0301lie.jpg" (NFD) whose file is missing, "IMG_0104.JPG" with a variant
/// of no default layer and one of no uuid beside its own, "IMG_0105.JPG" and "IMG_0106.JPG" (with `sharedUuid`, their
/// variants share a uuid, the later titled "Later"), and a trashed image. Keywords, the album "Trip" (variants of three
/// images) and a stack of the first and fourth images.
std::filesystem::path writeVariantsCaptureOneCatalog(const std::filesystem::path& folder, bool sharedUuid = false);

}  // namespace tremoline::testing
