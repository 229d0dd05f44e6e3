/*
 * Keywords are registered in two maps, by id and by uuid, and from these come look-ups, paths,
 * sets and a tree of shared nodes. Each map holds its own copy of a keyword, so a change has to
 * reach both, and it drops the cached set of required keywords. Stray parents, rings and over-deep
 * chains are handled twice: placeStrayKeywords mends the registered keywords themselves, while
 * keywordTree mends only the nodes it builds. Nodes own their children and point weakly to their
 * parent. Renumbering walks a finished tree, taking new ids from a generator and remembering the
 * id each node had before.
 */
#include "kit/model/keywords.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/model/model_log.h"
#include "kit/model/tree_cuts.h"
#include "platform/crypto/digest.h"

namespace tremoline::kit {

// ---- KeywordManager ----

void KeywordManager::add(const CatalogKeyword& keyword) {
  // For an id the first registration wins, for a uuid the last. With id 5 and then id 9 added
  // under one uuid, both can be found by id, but the uuid leads to 9 and allKeywords gives only 9.
  if (keywordsMap_.count(keyword.id) > 0) return;
  keywordsMap_.emplace(keyword.id, keyword);
  keywordsUUIDMap_.insert_or_assign(keyword._uuid, keyword);
  requiredKeywordsMap_.reset();
}

void KeywordManager::setType(std::int64_t id, std::optional<CatalogKeywordType> type) {
  const auto found = keywordsMap_.find(id);
  if (found == keywordsMap_.end()) return;
  found->second.type = type;
  // The uuid's entry may belong to another keyword registered later under the same uuid; the id
  // test keeps this type from being put on that one.
  if (auto byUuid = keywordsUUIDMap_.find(found->second._uuid); byUuid != keywordsUUIDMap_.end() && byUuid->second.id == id)
    byUuid->second.type = type;
  requiredKeywordsMap_.reset();
}

// Clears the parent of each keyword that cannot hang where the catalog puts it, and returns those
// keywords with the reason, ordered by id. The keywords stay registered, and what hangs below them
// stays there.
std::vector<KeywordManager::PlacedKeyword> KeywordManager::placeStrayKeywords() {
  std::vector<PlacedKeyword> placed;
  const auto moveToTop = [&](CatalogKeyword& keyword, std::string why) {
    keyword.parent.reset();
    if (auto byUuid = keywordsUUIDMap_.find(keyword._uuid);
        byUuid != keywordsUUIDMap_.end() && byUuid->second.id == keyword.id)
      byUuid->second.parent.reset();
    // Copied after the parent is cleared, so the returned keyword already shows its new place at
    // the top.
    placed.push_back({keyword, std::move(why)});
  };
  std::vector<std::int64_t> ids;
  for (auto& [id, keyword] : keywordsMap_) {
    ids.push_back(id);
    if (keyword.parent && !keywordsMap_.contains(*keyword.parent))
      moveToTop(keyword, "the keyword that held it is not in the catalog");
  }
  // Has to follow the loop above: `at` throws for an id that is not registered, and by now every
  // parent still named is a registered one.
  cutRingsAndDeepChains(
      ids, [&](std::int64_t id) { return keywordsMap_.at(id).parent; },
      [&](std::int64_t id, TreeCut why) {
        moveToTop(keywordsMap_.at(id), why == TreeCut::ring ? "the keywords that held it hold each other"
                                                            : "its keywords are nested too deep");
      },
      kMaxKeywordDepth);
  if (!placed.empty()) requiredKeywordsMap_.reset();
  std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.keyword.id < b.keyword.id; });
  return placed;
}

CatalogKeywordSet KeywordManager::allKeywords() const {
  // Of two keywords sharing a uuid, the set holds the one the uuid map holds.
  CatalogKeywordSet set;
  for (const auto& [id, keyword] : keywordsMap_) {
    auto winner = keywordsUUIDMap_.find(keyword._uuid);
    if (winner != keywordsUUIDMap_.end() && winner->second.id == id) set.insert(keyword);
  }
  return set;
}

// Built on allKeywords, so a referenced keyword that lost its uuid to a later one is left out,
// unless the later one is referenced itself.
CatalogKeywordSet KeywordManager::referencedKeywords() const {
  CatalogKeywordSet set;
  for (const auto& keyword : allKeywords()) {
    if (keyword.isReferenced) set.insert(keyword);
  }
  return set;
}

// The referenced keywords and everything above them, so that each can be given its full path. The
// result is kept by id until a keyword changes, which is why this method cannot be const.
CatalogKeywordSet KeywordManager::requiredKeywords() {
  if (!requiredKeywordsMap_) {
    std::map<std::int64_t, CatalogKeyword> required;
    for (const auto& keyword : referencedKeywords()) {
      required.insert_or_assign(keyword.id, keyword);
      // Ancestors come from the id map, so one that lost its uuid to another keyword can get in
      // here although allKeywords leaves it out.
      for (const auto& ancestor : ancestors(keyword)) required.insert_or_assign(ancestor.id, ancestor);
    }
    requiredKeywordsMap_ = std::move(required);
  }
  CatalogKeywordSet set;
  for (const auto& [id, keyword] : *requiredKeywordsMap_) set.insert(keyword);
  return set;
}

std::optional<CatalogKeyword> KeywordManager::keyword(std::int64_t forId) const {
  auto it = keywordsMap_.find(forId);
  if (it == keywordsMap_.end()) return std::nullopt;
  return it->second;
}

// Looks for the uuid as it stands now: after replaceUUIDsWithPathHashes that is the path's hash,
// and the former uuid finds nothing.
std::optional<CatalogKeyword> KeywordManager::keyword(const std::string& forUUID) const {
  auto it = keywordsUUIDMap_.find(forUUID);
  if (it == keywordsUUIDMap_.end()) return std::nullopt;
  return it->second;
}

// Walks every registered keyword, including those that lost their uuid, and compares names
// exactly, without Unicode normalization.
std::vector<CatalogKeyword> KeywordManager::keywords(const std::string& named) const {
  std::vector<CatalogKeyword> out;
  for (const auto& [id, keyword] : keywordsMap_) {
    if (keyword.name && *keyword.name == named) out.push_back(keyword);
  }
  return out;
}

// None in three cases: no keyword given, a top-level keyword, or a parent id that is not
// registered.
std::optional<CatalogKeyword> KeywordManager::parent(const std::optional<CatalogKeyword>& of) const {
  if (!of || !of->parent) return std::nullopt;
  return keyword(*of->parent);
}

// Nearest first and without the keyword itself: for 7 below 3 below 1 the result is 3, 1. A
// keyword that names itself as parent has no ancestors, since its own id counts as visited from
// the start.
std::vector<CatalogKeyword> KeywordManager::ancestors(const std::optional<CatalogKeyword>& of) const {
  std::vector<CatalogKeyword> chain;
  if (!of) return chain;
  // A damaged catalog may name a parent that is not registered or loop back; the walk stops there.
  std::set<std::int64_t> visited{of->id};
  auto parentId = of->parent;
  while (parentId && visited.insert(*parentId).second) {
    auto found = keywordsMap_.find(*parentId);
    if (found == keywordsMap_.end()) break;
    chain.push_back(found->second);
    parentId = found->second.parent;
  }
  return chain;
}

// Names from the top down, joined by bars: "Cat" below "Animals" with the prefix "Nature" gives
// "Nature|Animals|Cat". A bar inside a name is not marked in any way; pathWithBarsAs is for
// callers that must tell the two apart.
std::string KeywordManager::path(const CatalogKeyword& of, const std::optional<std::string>& prefix) const {
  // The names up the walk `ancestors` takes, without copying the keywords: a listing makes a path
  // for every keyword of every version.
  static const std::string kUnnamed = "-";
  std::vector<const std::string*> parts{of.name ? &*of.name : &kUnnamed};
  std::vector<std::int64_t> visited{of.id};
  std::set<std::int64_t> visitedMany;  // a chain deeper than a few dozen keywords is looked up here
  // True the first time an id is met. Up to 32 ids, the starting one included, are searched in the
  // plain vector; the next call copies them into the set, which alone is used and extended from
  // then on.
  const auto firstVisit = [&](std::int64_t id) {
    if (visitedMany.empty() && visited.size() < 32) {
      if (std::find(visited.begin(), visited.end(), id) != visited.end()) return false;
      visited.push_back(id);
      return true;
    }
    if (visitedMany.empty()) visitedMany.insert(visited.begin(), visited.end());
    return visitedMany.insert(id).second;
  };
  for (auto parentId = of.parent; parentId && firstVisit(*parentId);) {
    const auto found = keywordsMap_.find(*parentId);
    if (found == keywordsMap_.end()) break;
    parts.push_back(found->second.name ? &*found->second.name : &kUnnamed);
    parentId = found->second.parent;
  }
  // Added last because the parts run from the keyword upwards and are joined in reverse, which
  // brings the prefix to the front.
  if (prefix) parts.push_back(&*prefix);
  std::string out;
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
    if (it != parts.rbegin()) out += '|';
    out += **it;
  }
  return out;
}

std::string KeywordManager::withBarsAs(std::string name, std::string_view standIn) {
  for (auto bar = name.find('|'); bar != std::string::npos; bar = name.find('|', bar + standIn.size()))
    name.replace(bar, 1, standIn);
  return name;
}

std::string KeywordManager::pathWithBarsAs(const CatalogKeyword& of, std::string_view standIn) const {
  std::string out = withBarsAs(of.name.value_or("-"), standIn);
  for (const auto& ancestor : ancestors(of)) out = withBarsAs(ancestor.name.value_or("-"), standIn) + "|" + out;
  return out;
}

// Gives each keyword the SHA-256 of its path as uuid, so the same names in the same nesting get
// the same uuid whatever their ids. Two keywords with equal paths then share one, and the uuid map
// keeps the one with the higher id.
void KeywordManager::replaceUUIDsWithPathHashes() {
  std::map<std::int64_t, CatalogKeyword> byId;
  std::map<std::string, CatalogKeyword> byUUID;
  for (const auto& [id, keyword] : keywordsMap_) {
    CatalogKeyword renamed = keyword;
    renamed._uuid = platform::Digest::hexOf(platform::DigestAlgorithm::sha256, path(keyword));
    byId.emplace(id, renamed);
    byUUID.insert_or_assign(renamed._uuid, renamed);
  }
  // The maps are swapped only after the loop, because `path` looks parents up in the id map while
  // the loop runs over it.
  keywordsMap_ = std::move(byId);
  keywordsUUIDMap_ = std::move(byUUID);
  requiredKeywordsMap_.reset();
}

std::shared_ptr<CatalogKeywordTreeNode> KeywordManager::keywordTree(bool requiredOnly) {
  auto root = CatalogKeywordTreeNode::syntheticRoot();
  auto set = requiredOnly ? requiredKeywords() : allKeywords();
  std::vector<CatalogKeyword> keywords(set.begin(), set.end());
  // A stable visiting order makes the tree the same on every run.
  std::sort(keywords.begin(), keywords.end(), [](const auto& a, const auto& b) { return a.id < b.id; });

  // Several ids may lead to one node. The index also owns the placeholders made for missing
  // parents, which hang below nothing and would otherwise be gone before their children are moved.
  std::map<std::int64_t, std::shared_ptr<CatalogKeywordTreeNode>> index;
  std::vector<std::shared_ptr<CatalogKeywordTreeNode>> topLevel;
  for (const auto& keyword : keywords) {
    auto& slot = index[keyword.id];
    if (slot) {
      slot->setValue(keyword);
    } else {
      slot = CatalogKeywordTreeNode::make(keyword);
    }
  }
  // A keyword that lost its uuid to another registration stands for the same keyword: its
  // children hang below the winner.
  for (const auto& [id, registered] : keywordsMap_) {
    if (index.count(id) > 0) continue;
    auto winner = keywordsUUIDMap_.find(registered._uuid);
    if (winner != keywordsUUIDMap_.end() && index.count(winner->second.id) > 0) {
      index[id] = index[winner->second.id];
      continue;
    }
    // The set keeps one of two uuids that differ only in Unicode form ("Café" composed and not).
    if (const auto same = set.find(registered); same != set.end() && index.count(same->id) > 0)
      index[id] = index[same->id];
  }
  for (const auto& keyword : keywords) {
    auto node = index[keyword.id];
    // A keyword that is its own parent goes to the top at once; added below itself it would form a
    // ring of one.
    if (!keyword.parent || *keyword.parent == keyword.id) {
      topLevel.push_back(node);
      continue;
    }
    auto& parentSlot = index[*keyword.parent];
    // A parent outside the set gets an empty node, shared by all its children, so that they stay
    // together until they are moved to the top.
    if (!parentSlot) parentSlot = CatalogKeywordTreeNode::make(std::nullopt);
    // Happens when the parent lost its uuid to this very keyword. If 9 names 5 as its parent and
    // both share a uuid, the index leads from 5 to the node of 9, which would become its own
    // child.
    if (parentSlot == node) {
      topLevel.push_back(node);
      continue;
    }
    parentSlot->addChild(node);
  }
  root->addChildren(topLevel);

  // Keywords below a parent that is missing from the set, or caught in a parent loop, would not be
  // reachable from the root; they are attached at the top level instead of being dropped.
  std::vector<std::shared_ptr<CatalogKeywordTreeNode>> keywordNodes;
  for (const auto& keyword : keywords) keywordNodes.push_back(index[keyword.id]);
  const auto moveToTop = [&](const std::shared_ptr<CatalogKeywordTreeNode>& node) {
    // The node must leave its old parent's list first, since addChild does not do that; otherwise
    // it would be listed in two places.
    if (auto up = node->parent()) {
      auto siblings = up->children();
      siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
      up->setChildren(std::move(siblings));
    }
    root->addChild(node);
  };
  // Each round frees one stray chain or ring and then measures again what the root reaches, until
  // nothing is left over. Every node was added below a single parent, so no ring can hang from the
  // root and flattening it comes to an end.
  while (true) {
    std::set<const CatalogKeywordTreeNode*> reachable;
    for (const auto& node : root->flattened()) reachable.insert(node.get());
    std::shared_ptr<CatalogKeywordTreeNode> stray;
    for (const auto& node : keywordNodes) {
      if (reachable.count(node.get()) == 0) {
        stray = node;
        break;
      }
    }
    if (!stray) break;
    // Walk up to the placeholder at the top of the stray chain, or to the node that closes a loop.
    std::set<const CatalogKeywordTreeNode*> seen;
    // For 4 and 5 naming each other as parent, the walk starts at 4, goes up to 5 and stops there,
    // as the parent of 5 has been seen. 5 moves to the top and 4 stays below it.
    auto current = stray;
    while (true) {
      seen.insert(current.get());
      auto up = current->parent();
      if (!up || seen.count(up.get()) > 0) break;
      current = up;
    }
    if (!current->value()) {
      TREMOLINE_MODEL_LOG(platform::LogLevel::warning,
                          "Keywords below a missing parent keyword are placed at the top level");
      auto children = current->children();
      current->setChildren({});
      for (const auto& child : children) root->addChild(child);
    } else {
      TREMOLINE_MODEL_LOG(platform::LogLevel::warning, "Keyword " + current->value()->description() +
                                                           " is its own ancestor; placed at the top level");
      moveToTop(current);
    }
  }
  // Deeper than any tree made by hand: each walk of the tree stays within a bounded depth.
  std::vector<std::pair<std::shared_ptr<CatalogKeywordTreeNode>, std::size_t>> pending;
  for (const auto& child : root->children()) pending.emplace_back(child, 1);
  bool cut = false;
  while (!pending.empty()) {
    auto [node, depth] = std::move(pending.back());
    pending.pop_back();
    if (depth > kMaxKeywordDepth) {
      // The node starts a new tree with its branch intact. Its depth becomes 1, so the levels
      // below are counted afresh and a very long chain is cut again each time it passes the limit.
      moveToTop(node);
      depth = 1;
      cut = true;
    }
    for (const auto& child : node->children()) pending.emplace_back(child, depth + 1);
  }
  if (cut)
    TREMOLINE_MODEL_LOG(platform::LogLevel::warning, "Keywords more than " + std::to_string(kMaxKeywordDepth) +
                                                         " levels down start new trees at the top level");
  return root;
}

// ---- CatalogKeywordTreeNode ----

CatalogKeywordTreeNode::CatalogKeywordTreeNode(std::optional<CatalogKeyword> keyword)
    : sourceId_(keyword ? keyword->id : -1), value_(std::move(keyword)) {}

CatalogKeywordTreeNode::~CatalogKeywordTreeNode() {
  // Nodes are released from a list rather than by nested destructors, which could exhaust the call
  // stack on a deep tree. A child pointer moved out of a node is left null, with a use count of 0,
  // so that node's own destructor passes over it.
  std::vector<std::shared_ptr<CatalogKeywordTreeNode>> pending = std::move(children_);
  while (!pending.empty()) {
    auto node = std::move(pending.back());
    pending.pop_back();
    // A node held elsewhere keeps its children; one held only here hands them on before it goes.
    if (node.use_count() == 1)
      for (auto& child : node->children_) pending.push_back(std::move(child));
  }
}

std::shared_ptr<CatalogKeywordTreeNode> CatalogKeywordTreeNode::make(std::optional<CatalogKeyword> keyword) {
  return std::make_shared<CatalogKeywordTreeNode>(std::move(keyword));
}

std::shared_ptr<CatalogKeywordTreeNode> CatalogKeywordTreeNode::syntheticRoot() {
  // The root carries a keyword with id -1 and not an empty value, so the flag, not the value, is
  // what tells it from other nodes.
  auto root = make(CatalogKeyword(-1));
  root->isSyntheticRoot_ = true;
  root->sourceId_ = -1;
  return root;
}

void CatalogKeywordTreeNode::setValue(std::optional<CatalogKeyword> keyword) {
  // Must run before the value is replaced: it keeps the id the node had until now. A node of
  // keyword 12 that becomes 3 has the source id 12; setting a value once more would make it 3.
  sourceId_ = value_ ? value_->id : -1;
  value_ = std::move(keyword);
}

void CatalogKeywordTreeNode::addChild(const std::shared_ptr<CatalogKeywordTreeNode>& child) {
  children_.push_back(child);
  // The link upwards is weak, as a strong one would keep parent and child alive through each
  // other. It is only set if this node is owned by a shared pointer, which is what `make`
  // provides.
  child->parent_ = weak_from_this();
}

void CatalogKeywordTreeNode::addChildren(const std::vector<std::shared_ptr<CatalogKeywordTreeNode>>& children) {
  for (const auto& child : children) addChild(child);
}

CatalogKeywordSet CatalogKeywordTreeNode::childKeywords() const {
  CatalogKeywordSet set;
  for (const auto& child : children_) {
    // Placeholders without a keyword are skipped, and their own children are not taken in their
    // stead.
    if (child->value_) set.insert(*child->value_);
  }
  return set;
}

std::vector<std::shared_ptr<CatalogKeywordTreeNode>> CatalogKeywordTreeNode::flattened() {
  std::vector<std::shared_ptr<CatalogKeywordTreeNode>> out{shared_from_this()};
  auto rest = descendants();
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

std::vector<std::shared_ptr<CatalogKeywordTreeNode>> CatalogKeywordTreeNode::descendants() const {
  std::vector<std::shared_ptr<CatalogKeywordTreeNode>> out;
  // In pre-order, by an explicit stack: a tree as read may be deep before it is cut.
  std::vector<std::shared_ptr<CatalogKeywordTreeNode>> pending(children_.rbegin(), children_.rend());
  while (!pending.empty()) {
    auto node = std::move(pending.back());
    pending.pop_back();
    // Children are pushed in reverse so that the first is popped first. For A, holding A1, and its
    // sibling B the order is A, A1, B.
    pending.insert(pending.end(), node->children_.rbegin(), node->children_.rend());
    out.push_back(std::move(node));
  }
  return out;
}

std::shared_ptr<CatalogKeywordTreeNode> CatalogKeywordTreeNode::node(const std::string& named) {
  if (value_ && value_->name && *value_->name == named) return shared_from_this();
  for (const auto& child : children_) {
    if (auto found = child->node(named)) return found;
  }
  return nullptr;
}

std::vector<std::shared_ptr<CatalogKeywordTreeNode>> CatalogKeywordTreeNode::nodes(const std::string& named) {
  std::vector<std::shared_ptr<CatalogKeywordTreeNode>> out;
  if (value_ && value_->name && *value_->name == named) out.push_back(shared_from_this());
  for (const auto& child : children_) {
    if (auto found = child->node(named)) out.push_back(found);
  }
  return out;
}

namespace {

std::vector<std::shared_ptr<CatalogKeywordTreeNode>> sortedByDescription(
    std::vector<std::shared_ptr<CatalogKeywordTreeNode>> nodes) {
  std::vector<std::pair<std::string, std::shared_ptr<CatalogKeywordTreeNode>>> keyed;
  // The text is built once for each node and not at every comparison, since it spells out the
  // whole branch. Nodes of the same name are therefore ordered by what lies below them.
  for (auto& node : nodes) keyed.emplace_back(node->description(), node);
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return compareNormalizedText(a.first, b.first) < 0; });
  std::vector<std::shared_ptr<CatalogKeywordTreeNode>> out;
  for (auto& [text, node] : keyed) out.push_back(node);
  return out;
}

}  // namespace

std::string CatalogKeywordTreeNode::description() const {
  std::string text = value_ ? value_->name.value_or("???") : "NULL";
  if (!children_.empty()) {
    text += " {";
    for (std::size_t i = 0; i < children_.size(); ++i) {
      if (i > 0) text += ", ";
      text += children_[i]->description();
    }
    text += "}";
  }
  return text;
}

std::string CatalogKeywordTreeNode::debugDescription() const {
  if (isSyntheticRoot_) return "ROOT [" + std::to_string(value_ ? value_->id : -1) + "]";
  if (!value_) return "NULL";
  return value_->name.value_or("");
}

std::vector<std::string> CatalogKeywordTreeNode::treeLines() const {
  std::vector<std::string> lines;
  if (isSyntheticRoot_) {
    lines.push_back("ROOT [" + std::to_string(value_ ? value_->id : -1) + "]");
  } else {
    lines.push_back(value_ ? value_->description() : "NULL");
  }
  for (const auto& child : sortedByDescription(children_)) {
    // Each level indents all the lines it gets from below, so a line two levels down carries eight
    // spaces.
    for (const auto& line : child->treeLines()) lines.push_back("    " + line);
  }
  return lines;
}

std::string CatalogKeywordTreeNode::treeDescription() const {
  std::string out;
  for (const auto& line : treeLines()) {
    if (!out.empty()) out += "\n";
    out += line;
  }
  return out;
}

std::shared_ptr<CatalogKeywordTreeNode> CatalogKeywordTreeNode::renumber(std::int64_t parentId,
                                                                         CatalogEntityGenerator& generator) {
  // Taken before the children get theirs, so ids run from parent to child and branch by branch.
  // From a fresh generator the root gets 1, its first child 2, that child's child 3 and the root's
  // second child 4.
  std::int64_t newId = generator.nextLocalId();
  if (value_) {
    CatalogKeyword renumbered(newId, value_->_uuid, value_->name, parentId, value_->searchName, value_->isReferenced,
                              std::nullopt);
    // Going through setValue keeps the former id as the source id, which links the new number to
    // the keyword it came from.
    setValue(renumbered);
  } else {
    setValue(CatalogKeyword(newId));
  }
  // The order depends on names alone, never on ids, so the numbers already changed do not affect
  // it.
  for (const auto& child : sortedByDescription(children_)) child->renumber(newId, generator);
  return shared_from_this();
}

bool keywordNodeNameOrder(const CatalogKeywordTreeNode& a, const CatalogKeywordTreeNode& b) {
  static const std::string kUnnamed = "-";
  const auto& nameA = a.value() && a.value()->name ? *a.value()->name : kUnnamed;
  const auto& nameB = b.value() && b.value()->name ? *b.value()->name : kUnnamed;
  return compareNormalizedText(nameA, nameB) < 0;
}

// Parents come before their children and siblings follow in name order, equal names keeping their
// stored order. The list starts with the root itself and is empty for a null root.
std::vector<std::shared_ptr<CatalogKeywordTreeNode>> keywordNodesInNameOrder(
    const std::shared_ptr<CatalogKeywordTreeNode>& root) {
  std::vector<std::shared_ptr<CatalogKeywordTreeNode>> out;
  if (!root) return out;
  // An explicit stack: keyword trees come from outside and may be deep.
  std::vector<std::shared_ptr<CatalogKeywordTreeNode>> pending{root};
  while (!pending.empty()) {
    auto node = std::move(pending.back());
    pending.pop_back();
    // A copy is sorted, so the order of children in the tree stays as it was.
    auto children = node->children();
    std::stable_sort(children.begin(), children.end(),
                     [](const auto& a, const auto& b) { return keywordNodeNameOrder(*a, *b); });
    pending.insert(pending.end(), children.rbegin(), children.rend());
    out.push_back(std::move(node));
  }
  return out;
}

}  // namespace tremoline::kit
