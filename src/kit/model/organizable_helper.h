#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/model/catalog_definitions.h"

namespace tremoline::kit {

/// The organisation items of a catalog by uuid, answering path questions. Parent chains that loop
/// (a damaged catalog) end where an item would be visited twice.
class OrganizableHelper : public OrganizablePathResolver {
 public:
  OrganizableHelper() = default;

  /// Stores the items under their uuids (a later one replaces an earlier one).
  void registerOrganizables(const std::vector<std::shared_ptr<Organizable>>& items);
  void setRoot(std::shared_ptr<Organizable> root) { root_ = std::move(root); }
  const std::map<std::string, std::shared_ptr<Organizable>>& items() const { return items_; }

  std::optional<std::vector<std::shared_ptr<Organizable>>> path(const std::string& uuid,
                                                                bool includingSelf) const override;
  std::shared_ptr<Organizable> root() const override { return root_; }
  bool hasChildren(const Organizable& item) const override;
  /// "OrganizableHelper:\n" followed by the items.
  std::string description() const;

 private:
  std::map<std::string, std::shared_ptr<Organizable>> items_;
  std::shared_ptr<Organizable> root_;
};

/// Orders organisation items parents first (then by name), so writers can create parents before
/// their children.
class OrganizableTreeSorter {
 public:
  explicit OrganizableTreeSorter(const std::vector<std::shared_ptr<Organizable>>& items);

  /// Known and named as nobody's parent.
  bool isLeaf(const std::string& uuid) const;
  /// By depth, then name; a parent missing from the items counts as depth 0, and a loop ends at the
  /// item met twice.
  std::vector<std::shared_ptr<Organizable>> sorted() const;

 private:
  std::size_t depth(const std::string& uuid, std::map<std::string, std::size_t>& known) const;

  std::map<std::string, std::shared_ptr<Organizable>> nodes_;
  std::vector<std::string> order_;
  std::set<std::string> parentNodes_;
};

}  // namespace tremoline::kit
