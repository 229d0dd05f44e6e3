#pragma once

// A Lightroom Classic catalog whose collection tree holds what a writer's tree may lose: sets and
// collections of one name side by side, an empty set and an empty collection, names holding path
// characters, and a collection in a custom order.

#include <filesystem>
#include <string>

namespace tremoline::kit::testing {

/// Builds below `folder` the catalog "Tree.lrcat" and four photos "P1.jpg" ... "P4.jpg" on disk:
///   - the set "Trips" holding two collections "Summer" (P1; P2) and "summer" (P3);
///   - the empty set "Empty set" and, at the top, the empty collection "Nothing";
///   - the set "A/B" holding the collection "x: y" (P4);
///   - the collection "Ordered" in its custom order P4, P1, P3, P2.
/// Returns the catalog's path.
std::string buildAlbumTreeLightroomCatalog(const std::filesystem::path& folder);

}  // namespace tremoline::kit::testing
