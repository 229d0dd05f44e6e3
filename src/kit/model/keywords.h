#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "kit/metadata/catalog_keyword.h"
#include "kit/model/catalog_definitions.h"
#include "kit/model/generic_entity.h"

namespace tremoline::kit {

class CatalogKeywordTreeNode;

/// A reader's registry of keywords, by id and by uuid. No lock: its owner serialises use.
///
/// Parent chains are walked with a visited set: a chain that loops, or that names a parent id that
/// is not registered, ends there instead of running forever.
class KeywordManager {
 public:
  KeywordManager() = default;

  CatalogKeywordSet allKeywords() const;
  CatalogKeywordSet referencedKeywords() const;
  /// Referenced keywords with every ancestor they need; cached until the next change.
  CatalogKeywordSet requiredKeywords();
  std::size_t keywordCount() const { return keywordsMap_.size(); }
  /// The first keyword registered under an id wins; the uuid map keeps the later of two keywords
  /// with the same uuid, unless the later one was refused for its id.
  void add(const CatalogKeyword& keyword);
  /// Gives the keyword of `id` another type, under its id and its uuid alike.
  void setType(std::int64_t id, std::optional<CatalogKeywordType> type);
  std::optional<CatalogKeyword> keyword(std::int64_t forId) const;
  std::optional<CatalogKeyword> keyword(const std::string& forUUID) const;
  std::vector<CatalogKeyword> keywords(const std::string& named) const;
  std::optional<CatalogKeyword> parent(const std::optional<CatalogKeyword>& of) const;
  /// Nearest parent first.
  std::vector<CatalogKeyword> ancestors(const std::optional<CatalogKeyword>& of) const;
  /// "prefix|top|...|parent|keyword", "-" for a missing name.
  std::string path(const CatalogKeyword& of, const std::optional<std::string>& prefix = std::nullopt) const;
  /// `path`, with each "|" inside a name written as `standIn`, for a destination that parts paths at
  /// every bar.
  std::string pathWithBarsAs(const CatalogKeyword& of, std::string_view standIn) const;
  static std::string withBarsAs(std::string name, std::string_view standIn);
  /// The synthetic root of the tree of the required (or all) keywords. A keyword more than
  /// `kMaxKeywordDepth` levels down (a damaged or machine-made catalog) starts a new tree at the top.
  std::shared_ptr<CatalogKeywordTreeNode> keywordTree(bool requiredOnly);
  /// A keyword `placeStrayKeywords` moved to the top, and why ("the keywords that held it hold each
  /// other").
  struct PlacedKeyword {
    CatalogKeyword keyword;
    std::string why;
  };
  /// Gives every keyword a way to the top within `kMaxKeywordDepth` levels (a damaged or machine-made
  /// catalog): a keyword below one that is not registered, the one that closes a ring of parents and
  /// every `kMaxKeywordDepth`-th of a deeper chain lose their parent. Returns those, by id.
  std::vector<PlacedKeyword> placeStrayKeywords();
  /// Every uuid becomes the lower-case SHA-256 hex of the keyword's path.
  void replaceUUIDsWithPathHashes();

 private:
  std::map<std::int64_t, CatalogKeyword> keywordsMap_;
  std::map<std::string, CatalogKeyword> keywordsUUIDMap_;
  std::optional<std::map<std::int64_t, CatalogKeyword>> requiredKeywordsMap_;
};

inline constexpr std::size_t kMaxKeywordDepth = 256;

/// One node of a keyword tree. Nodes own their children; the parent link is weak.
class CatalogKeywordTreeNode : public std::enable_shared_from_this<CatalogKeywordTreeNode> {
 public:
  explicit CatalogKeywordTreeNode(std::optional<CatalogKeyword> keyword = std::nullopt);
  /// Lets its subtree go level by level, not by recursing once per level.
  ~CatalogKeywordTreeNode();
  CatalogKeywordTreeNode(const CatalogKeywordTreeNode&) = delete;
  CatalogKeywordTreeNode& operator=(const CatalogKeywordTreeNode&) = delete;
  static std::shared_ptr<CatalogKeywordTreeNode> make(std::optional<CatalogKeyword> keyword = std::nullopt);
  static std::shared_ptr<CatalogKeywordTreeNode> syntheticRoot();

  const std::optional<CatalogKeyword>& value() const { return value_; }
  /// Replacing the value keeps the replaced keyword's id as the source id (-1 when there was none).
  void setValue(std::optional<CatalogKeyword> keyword);
  std::int64_t sourceId() const { return sourceId_; }
  bool isSyntheticRoot() const { return isSyntheticRoot_; }
  std::shared_ptr<CatalogKeywordTreeNode> parent() const { return parent_.lock(); }
  void setParent(const std::shared_ptr<CatalogKeywordTreeNode>& parent) { parent_ = parent; }
  const std::vector<std::shared_ptr<CatalogKeywordTreeNode>>& children() const { return children_; }
  void setChildren(std::vector<std::shared_ptr<CatalogKeywordTreeNode>> children) { children_ = std::move(children); }

  void addChild(const std::shared_ptr<CatalogKeywordTreeNode>& child);
  void addChildren(const std::vector<std::shared_ptr<CatalogKeywordTreeNode>>& children);
  /// The children's keywords (children without one are skipped).
  CatalogKeywordSet childKeywords() const;
  /// This node, then its descendants in pre-order.
  std::vector<std::shared_ptr<CatalogKeywordTreeNode>> flattened();
  std::vector<std::shared_ptr<CatalogKeywordTreeNode>> descendants() const;
  std::shared_ptr<CatalogKeywordTreeNode> node(const std::string& named);
  std::vector<std::shared_ptr<CatalogKeywordTreeNode>> nodes(const std::string& named);
  std::vector<std::string> treeLines() const;
  std::string treeDescription() const;
  /// "Europe {France, Italy {Rome}}".
  std::string description() const;
  std::string debugDescription() const;
  /// New ids from the generator in pre-order over siblings sorted by description.
  std::shared_ptr<CatalogKeywordTreeNode> renumber(std::int64_t parentId, CatalogEntityGenerator& generator);

 private:
  std::int64_t sourceId_ = -1;
  bool isSyntheticRoot_ = false;
  std::optional<CatalogKeyword> value_;
  std::weak_ptr<CatalogKeywordTreeNode> parent_;
  std::vector<std::shared_ptr<CatalogKeywordTreeNode>> children_;
};

/// Orders siblings by name (`compareNormalizedText`, "-" for a node without a name).
bool keywordNodeNameOrder(const CatalogKeywordTreeNode& a, const CatalogKeywordTreeNode& b);
/// `root` and its descendants, every parent before its children, siblings in name order; siblings
/// of one name keep their order in the tree.
std::vector<std::shared_ptr<CatalogKeywordTreeNode>> keywordNodesInNameOrder(
    const std::shared_ptr<CatalogKeywordTreeNode>& root);

}  // namespace tremoline::kit
