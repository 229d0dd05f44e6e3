#pragma once

// A Lightroom catalog whose masters carry copy names, as catalogs written by other tools (and by our
// own earlier writer) hold them, beside titles Lightroom keeps in each image's XMP only.

#include <filesystem>
#include <string>

namespace tremoline::kit::testing {

/// Builds below `folder` the catalog "Named.lrcat" over the files in `Photos/` (no title in the
/// catalog's IPTC rows, as Lightroom keeps it):
///   Abendrot.jpg  copy name "Rote Wand" beside the XMP title "Nordwand bei Sonnenuntergang"
///   Gipfel.jpg    copy name "Gipfelkreuz", which is its XMP title too
///   Hütte.jpg     copy name "Alte Hütte", without a title
///   Seil.jpg      copy name "Seil" (its file's), beside the XMP title "Am Grat"
/// Returns the catalog's path.
std::string buildNamedMastersLightroomCatalog(const std::filesystem::path& folder);

}  // namespace tremoline::kit::testing
