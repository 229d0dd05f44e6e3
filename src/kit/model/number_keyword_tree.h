#pragma once

#include <cstdint>
#include <memory>

#include "kit/model/generic_entity.h"
#include "kit/model/keywords.h"

namespace tremoline::kit {

/// Gives a keyword tree the identifiers of a destination catalog: walking down from `node`, every
/// node's keyword gets a new `id` from the generator and, as `parent`, the new id of its parent
/// node (`parentID` for `node` itself; -1, the root's marker, leaves it without parent). A node
/// without keyword gets a new one with a fresh uuid, so every node has a keyword afterwards. Names,
/// uuids and keyword types are kept. Returns `node`.
std::shared_ptr<CatalogKeywordTreeNode> numberKeywordTree(CatalogEntityGenerator& generator, std::int64_t parentID,
                                                          const std::shared_ptr<CatalogKeywordTreeNode>& node);

}  // namespace tremoline::kit
