// Which albums and stacks of a run a destination loses by their members, for the report. A member
// whose master the reader could not give is never written (the run reports it as not converted):
// it neither makes an album partial nor a stack mixed, and an album's order is that of the others.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/conversion/conversion_coordinator.h"
#include "kit/conversion/destination_loss_items.h"
#include "kit/conversion/loss_item_names.h"

namespace tremoline::kit::loss_items {

std::vector<CatalogObjectProxy> captureOneAlbumItems(const ConversionCoordinator& coordinator) {
  std::vector<CatalogObjectProxy> items;
  const auto ids = coordinator.albumIds();
  if (!ids) return items;
  const auto& photos = coordinator.photoRegistry();
  for (const auto& id : *ids) {
    const auto album = coordinator.readerAlbum(id);
    if (!album) continue;
    const auto members = album->versionsUuids();
    const auto partial = std::any_of(members.begin(), members.end(), [&](const std::string& uuid) {
      const auto rank = photos.versionRank(uuid);
      if (!rank || !photos.isRegistered(photos.masterOf(*rank))) return false;
      const auto siblings = photos.versionsOf(photos.masterOf(*rank));
      return std::any_of(siblings.begin(), siblings.end(),
                         [&](std::uint32_t sibling) { return !members.count(photos.versionUuid(sibling).text()); });
    });
    if (partial) items.push_back(CatalogObjectProxy::named(CatalogObjectProxy::Case::album, album->name()));
  }
  return items;
}

std::vector<CatalogObjectProxy> customOrderAlbumItems(const ConversionCoordinator& coordinator) {
  std::vector<CatalogObjectProxy> items;
  const auto ids = coordinator.albumIds();
  if (!ids) return items;
  const auto& photos = coordinator.photoRegistry();
  for (const auto& id : *ids) {
    const auto album = coordinator.readerAlbum(id);
    if (!album || !album->keepsMemberOrder()) continue;
    const auto members = album->versionsUuids();
    const auto written = std::count_if(members.begin(), members.end(),
                                       [&](const std::string& uuid) { return !photos.isOfUnregisteredMaster(uuid); });
    if (written > 1) items.push_back(CatalogObjectProxy::named(CatalogObjectProxy::Case::album, album->name()));
  }
  return items;
}

std::vector<CatalogObjectProxy> captureOneStackItems(const ConversionCoordinator& coordinator) {
  std::vector<CatalogObjectProxy> items;
  auto* stacks = capability<HasStacks>(&coordinator.reader());
  if (!stacks) return items;
  const auto options = coordinator.creatorOptions();
  const auto& registry = coordinator.photoRegistry();
  for (const auto& stack : stacks->stacks()) {
    if (!stack) continue;
    std::set<std::string> folders;  // as the files lie in the new catalog
    std::set<std::string> photos;   // a Capture One stack holds images, not one image's variants
    std::size_t members = 0;
    for (const auto& uuid : stack->versionUuids()) {
      const auto rank = registry.versionRank(uuid);
      if (!rank || !registry.isRegistered(registry.masterOf(*rank))) continue;
      const auto masterUuid = registry.masterUuid(registry.masterOf(*rank)).text();
      photos.insert(masterUuid);
      ++members;
      // The version's file is its master's; one held may still say otherwise.
      const auto held = coordinator.version(uuid);
      const auto master = coordinator.master(masterUuid);
      const auto path = held ? held->masterPath() : master ? master->masterPath() : std::nullopt;
      const auto m = path && options ? master : nullptr;
      const auto placed = m ? options->folderInDestination(*m, m->fileIsReference(), *path) : std::nullopt;
      if (path) folders.insert(placed ? *placed : path->substr(0, path->find_last_of('/')));
    }
    if (folders.size() > 1 || (photos.size() == 1 && members > 1))
      if (auto item = stackLossItem(*stack, coordinator)) items.push_back(std::move(*item));
  }
  return items;
}

}  // namespace tremoline::kit::loss_items
