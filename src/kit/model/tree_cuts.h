#pragma once

// The folders, sets, groups and keywords of a damaged or machine-made catalog can hold each other
// or nest thousands deep; writers walk their trees from the top, so each reader cuts them first.

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace tremoline::kit {

/// Deeper than any tree filed by hand: a writer's walk of the tree stays within it.
inline constexpr std::size_t kDeepestFiledTree = 256;

/// Why `cutRingsAndDeepChains` takes a node's parent away.
enum class TreeCut { ring, tooDeep };

/// Gives every node a way to the top within `deepest` levels: walks up from each of `nodes`, in
/// their order, through `parentOf` (an optional Id, none at the top), and calls `cut(node, why)`
/// for the node that closes a ring of parents and for every `deepest`-th node of a deeper chain.
/// A node cut stands at the top from then on (`parentOf` is not asked for it again); each node's
/// depth is found once, so a deep chain costs one walk.
template <class Id, class ParentOf, class Cut>
void cutRingsAndDeepChains(const std::vector<Id>& nodes, ParentOf&& parentOf, Cut&& cut,
                           std::size_t deepest = kDeepestFiledTree) {
  std::map<Id, std::size_t> levelsAbove;
  for (const auto& node : nodes) {
    std::vector<Id> chain;
    std::set<Id> onChain;
    std::optional<std::size_t> aboveChain;
    for (Id current = node;;) {
      if (const auto known = levelsAbove.find(current); known != levelsAbove.end()) {
        aboveChain = known->second;
        break;
      }
      chain.push_back(current);
      onChain.insert(current);
      const std::optional<Id> parent = parentOf(current);
      if (!parent) break;
      if (onChain.contains(*parent)) {
        cut(current, TreeCut::ring);
        break;
      }
      current = *parent;
    }
    std::size_t depth = aboveChain ? *aboveChain + 1 : 0;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it, ++depth) {
      if (depth >= deepest) {
        cut(*it, TreeCut::tooDeep);
        depth = 0;
      }
      levelsAbove[*it] = depth;
    }
  }
}

}  // namespace tremoline::kit
