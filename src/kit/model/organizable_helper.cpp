/*
 * Indexes organisation items by uuid and follows their parent uuids, either to list the way down
 * to one item or to order a whole set with parents first. The helper answers from whatever is
 * registered at the time of the call, so items must be registered before paths are asked for. The
 * sorter takes its items once, in its constructor, and works out depths anew in each sort.
 */
#include "kit/model/organizable_helper.h"

#include <algorithm>

namespace tremoline::kit {

void OrganizableHelper::registerOrganizables(const std::vector<std::shared_ptr<Organizable>>& items) {
  for (const auto& item : items) {
    if (item) items_[item->uuid()] = item;
  }
}

// An unknown uuid gives nullopt, while a known item without a registered parent and without itself
// included gives an empty list.
std::optional<std::vector<std::shared_ptr<Organizable>>> OrganizableHelper::path(const std::string& uuid,
                                                                                 bool includingSelf) const {
  auto found = items_.find(uuid);
  if (found == items_.end()) return std::nullopt;
  std::vector<std::shared_ptr<Organizable>> chain;
  if (includingSelf) chain.push_back(found->second);
  // Starting with the item itself ends a loop before it comes round: with A under B and B under A,
  // the path of A is B, A.
  std::set<std::string> visited{uuid};
  auto parentId = found->second->parentUuid();
  while (parentId && visited.insert(*parentId).second) {
    auto parent = items_.find(*parentId);
    if (parent == items_.end()) break;
    chain.push_back(parent->second);
    parentId = parent->second->parentUuid();
  }
  // The walk collects the nearest parent first, so the chain is turned to run from the top down.
  std::reverse(chain.begin(), chain.end());
  return chain;
}

// Scans every registered item, so the cost of each call grows with the catalog.
bool OrganizableHelper::hasChildren(const Organizable& item) const {
  auto uuid = item.uuid();
  return std::any_of(items_.begin(), items_.end(), [&uuid](const auto& entry) {
    auto parent = entry.second->parentUuid();
    return parent && *parent == uuid;
  });
}

std::string OrganizableHelper::description() const {
  std::string text = "OrganizableHelper:\n[";
  bool first = true;
  for (const auto& [uuid, item] : items_) {
    if (!first) text += ", ";
    first = false;
    text += "\"" + uuid + "\": " + item->description();
  }
  return text + "]";
}

OrganizableTreeSorter::OrganizableTreeSorter(const std::vector<std::shared_ptr<Organizable>>& items) {
  for (const auto& item : items) {
    if (!item) continue;
    auto uuid = item->uuid();
    // A repeated uuid keeps its first place in the order but takes the later item.
    if (nodes_.count(uuid) == 0) order_.push_back(uuid);
    nodes_[uuid] = item;
    if (auto parent = item->parentUuid()) parentNodes_.insert(*parent);
  }
}

bool OrganizableTreeSorter::isLeaf(const std::string& uuid) const {
  return nodes_.count(uuid) > 0 && parentNodes_.count(uuid) == 0;
}

std::size_t OrganizableTreeSorter::depth(const std::string& uuid, std::map<std::string, std::size_t>& known) const {
  if (auto it = known.find(uuid); it != known.end()) return it->second;
  // Walk up to the first item of known depth, a missing parent or a loop, then fill the chain in.
  std::vector<std::string> chain;
  std::set<std::string> visited;
  std::string current = uuid;
  std::size_t base = 0;
  while (true) {
    if (auto it = known.find(current); it != known.end()) {
      // The item last put on the chain is a child of this one, hence one deeper.
      base = it->second + 1;
      break;
    }
    auto node = nodes_.find(current);
    if (node == nodes_.end()) {
      base = chain.empty() ? 0 : 1;  // a parent missing from the items counts as depth 0
      break;
    }
    if (!visited.insert(current).second) {
      base = 0;
      break;
    }
    chain.push_back(current);
    auto parent = node->second->parentUuid();
    if (!parent) {
      base = 0;
      break;
    }
    current = *parent;
  }
  // `base` is the depth of the last item of the chain.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    // Filled from the top down: for a chain C, B, A where A has no parent, A gets 0, B 1 and C 2.
    known[*it] = base;
    ++base;
  }
  return known[uuid];
}

std::vector<std::shared_ptr<Organizable>> OrganizableTreeSorter::sorted() const {
  // Shared by all the depth calls of this sort, so a chain already measured is not walked again.
  std::map<std::string, std::size_t> known;
  std::vector<std::pair<std::size_t, std::shared_ptr<Organizable>>> keyed;
  for (const auto& uuid : order_) keyed.emplace_back(depth(uuid, known), nodes_.at(uuid));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return a.second->name() < b.second->name();
  });
  std::vector<std::shared_ptr<Organizable>> out;
  for (auto& [d, item] : keyed) out.push_back(item);
  return out;
}

}  // namespace tremoline::kit
