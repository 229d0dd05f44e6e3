#pragma once

#include <string>

namespace tremoline::tests {

/// Writes the golden Luminar catalog at `path` (".luminar", ".luminarai" or ".luminarneo"): two Mac
/// volumes, a CJK folder and a decomposed (NFD) file name, filled and unfilled EXIF rows, flags and
/// labels, albums, import sessions, an image without user attributes, trashed and deleted images,
/// and edit states. A Luminar Neo catalog also gets a migration database with recorded names and
/// IPTC.
void writeGoldenLuminarCatalog(const std::string& path);

}  // namespace tremoline::tests
