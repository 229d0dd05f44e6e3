// Which albums, folders and projects of a run lose their place in a Luminar catalog, for the report.

#include <set>
#include <string>
#include <vector>

#include "kit/conversion/conversion_coordinator.h"
#include "kit/conversion/destination_loss_items.h"

namespace tremoline::kit::loss_items {

std::vector<CatalogObjectProxy> luminarAlbumPlaceItems(const ConversionCoordinator& coordinator) {
  using Case = CatalogObjectProxy::Case;
  std::vector<CatalogObjectProxy> items;
  auto& reader = coordinator.reader();
  auto* albums = capability<HasAlbums>(&reader);
  auto* projects = capability<HasProjects>(&reader);
  // The writer walks up from each album through the albums and projects above it, writing each as
  // a filter that holds the one below: those places stay. The walk ends at a folder that is neither.
  std::set<std::string> filters;
  if (albums) filters = albums->albumIds();
  std::set<std::string> projectIds;
  if (projects) projectIds = projects->projectIds();
  filters.insert(projectIds.begin(), projectIds.end());
  std::set<std::string> holders;
  if (albums)
    for (const auto& album : albums->albumsWithoutMembers()) {
      if (!album || !album->parentUuid()) continue;
      if (filters.count(*album->parentUuid())) {
        holders.insert(*album->parentUuid());
      } else if (albums->isRootAlbum(album->uuid()) == false) {
        items.push_back(CatalogObjectProxy::named(Case::album, album->name()));
      }
    }
  // A project becomes an album, also where it holds albums.
  if (projects)
    for (const auto& project : projects->projects())
      if (project) items.push_back(CatalogObjectProxy::named(Case::project, project->name()));
  // A folder of the source stays only as the album that holds another; a project is named above.
  for (const auto& id : coordinator.organizationFolderIds())
    if (!holders.count(id) && !projectIds.count(id))
      if (const auto folder = coordinator.organizationFolder(id))
        items.push_back(CatalogObjectProxy::named(Case::folder, folder->name()));
  return items;
}

}  // namespace tremoline::kit::loss_items
