#pragma once

#include <cstdint>

namespace tremoline::kit {
class CatalogHelper;
}

namespace tremoline::app {

/// How a catalog organises its photos, as its reader lists them: every front end (`info`, a run's
/// summary, the desktop result) counts these the same way.
struct OrganisationCounts {
  std::int64_t albums = 0;
  std::int64_t smartAlbums = 0;
  std::int64_t folders = 0;
  std::int64_t projects = 0;
  bool operator==(const OrganisationCounts&) const = default;
};

/// The counts of a loaded reader; a kind the reader does not have, or cannot list, counts 0.
OrganisationCounts organisationCounts(kit::CatalogHelper& reader);

}  // namespace tremoline::app
