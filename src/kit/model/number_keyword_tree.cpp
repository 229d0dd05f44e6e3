#include "kit/model/number_keyword_tree.h"

#include <utility>
#include <vector>

namespace tremoline::kit {

std::shared_ptr<CatalogKeywordTreeNode> numberKeywordTree(CatalogEntityGenerator& generator, std::int64_t parentID,
                                                          const std::shared_ptr<CatalogKeywordTreeNode>& node) {
  if (!node) return node;
  // An explicit stack: keyword trees come from outside and may be deep.
  std::vector<std::pair<std::shared_ptr<CatalogKeywordTreeNode>, std::int64_t>> pending{{node, parentID}};
  while (!pending.empty()) {
    auto [current, parent] = std::move(pending.back());
    pending.pop_back();
    const std::int64_t newId = generator.nextLocalId();
    CatalogKeyword keyword = current->value() ? *current->value() : CatalogKeyword(newId);
    keyword.id = newId;
    keyword.parent = parent >= 0 ? std::optional<std::int64_t>(parent) : std::nullopt;
    current->setValue(keyword);
    const auto& children = current->children();
    // Reversed onto the stack so that siblings are numbered in their order.
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.emplace_back(*it, newId);
  }
  return node;
}

}  // namespace tremoline::kit
