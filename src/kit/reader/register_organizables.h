#pragma once

// Filling a reader's index of organisation items (folders, albums, projects) after it loaded.

#include <memory>
#include <string>
#include <vector>

#include "kit/model/organizable_helper.h"
#include "kit/reader/catalog_helper.h"

namespace tremoline::kit {

/// Registers the folders of the ids, in order, as the resolver gives them; unknown ids are skipped.
/// Nothing without an index.
void registerOrganizables(OrganizableHelper* index, const std::vector<std::string>& forUUIDs,
                          HasOrganizationFolders& resolver);
/// Registers the items in order: each replaces one of the same uuid, and one without a parent
/// becomes the root. Nothing without an index.
template <class T>
void registerOrganizables(OrganizableHelper* index, const std::vector<std::shared_ptr<T>>& items) {
  if (!index) return;
  for (const auto& item : items) {
    if (!item) continue;
    index->registerOrganizables({item});
    if (!item->parentUuid()) index->setRoot(item);
  }
}
/// The folders, then the albums (without their members where the reader can leave them out), then
/// the projects of the reader, as far as it offers them; the root ends as the last top-level item
/// registered.
void registerLoadedOrganizables(OrganizableHelper* index, CatalogHelper& reader);

}  // namespace tremoline::kit
