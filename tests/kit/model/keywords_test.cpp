/*
 * Checks how keywords are registered, linked to their parents and laid out as a tree. A parent is
 * given as an id and may be added later than its child, or not at all; paths, ancestors, required
 * keywords and trees all follow those ids, so loops, missing parents and very long chains are
 * tried beside sound links. The last test settles the equality, hash and order of the keywords
 * themselves, on which lookups in the set of all keywords rest.
 */
#include "kit/model/keywords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "kit/model/generic_entity.h"

namespace tremoline::kit {
namespace {

// Unless a uuid is passed it is made from the id, so 3 gets "U3" and a test can look a keyword up
// either way. A null name gives a keyword with no name, not an empty one.
CatalogKeyword kw(std::int64_t id, const char* name, std::optional<std::int64_t> parent = std::nullopt,
                  bool referenced = false, std::string uuid = {}) {
  if (uuid.empty()) uuid = "U" + std::to_string(id);
  return CatalogKeyword(id, uuid, name ? std::optional<std::string>(name) : std::nullopt, parent, std::nullopt,
                        referenced, std::nullopt);
}

// The two kinds of clash end differently. A second keyword with id 1 is dropped whole, so its uuid
// OTHER is unknown too. Two ids with one uuid both stay, giving a count of 3, while the uuid leads
// to the later one, id 3.
TEST(KeywordManager, RegistrationKeepsTheFirstPerIdAndTheMapsAgree) {
  KeywordManager manager;
  manager.add(kw(1, "First"));
  manager.add(kw(1, "Second", std::nullopt, false, "OTHER"));
  EXPECT_EQ(manager.keyword(std::int64_t{1})->name, "First");
  EXPECT_FALSE(manager.keyword(std::string("OTHER")));

  manager.add(kw(2, "Shared", std::nullopt, true, "SAME"));
  manager.add(kw(3, "SharedLater", std::nullopt, true, "SAME"));
  EXPECT_EQ(manager.keywordCount(), 3u);
  EXPECT_EQ(manager.keyword(std::string("SAME"))->id, 3);
  // The set by uuid holds the same registration as the uuid map.
  auto all = manager.allKeywords();
  EXPECT_EQ(all.size(), 2u);
  // The probe shares only its uuid with the registered keyword, so finding it shows that the set
  // looks at neither id nor name.
  auto found = all.find(kw(0, nullptr, std::nullopt, false, "SAME"));
  ASSERT_NE(found, all.end());
  EXPECT_EQ(found->id, 3);
}

TEST(KeywordManager, RequiredKeywordsBringTheirAncestors) {
  KeywordManager manager;
  EXPECT_TRUE(manager.requiredKeywords().empty());
  manager.add(kw(1, "Europe"));
  manager.add(kw(2, "France", 1));
  manager.add(kw(3, "Paris", 2, true));
  manager.add(kw(4, "Italy", 1));
  auto required = manager.requiredKeywords();
  EXPECT_EQ(required.size(), 3u);
  EXPECT_EQ(required.count(kw(4, "Italy")), 0u);
  // Rome makes Italy an ancestor of a referenced keyword, so all five are required now. The
  // manager was asked before this add, and an answer kept from then would be out of date.
  manager.add(kw(5, "Rome", 4, true));
  EXPECT_EQ(manager.requiredKeywords().size(), 5u);
}

TEST(KeywordManager, PathsAndUuidsFromPaths) {
  KeywordManager manager;
  manager.add(kw(1, "A"));
  manager.add(kw(2, "B", 1));
  manager.add(kw(3, nullptr));
  manager.add(kw(4, "C", 3));
  EXPECT_EQ(manager.path(*manager.keyword(std::int64_t{2}), std::string("P")), "P|A|B");
  EXPECT_EQ(manager.path(*manager.keyword(std::int64_t{2})), "A|B");
  EXPECT_EQ(manager.path(*manager.keyword(std::int64_t{4})), "-|C");
  EXPECT_EQ(manager.path(*manager.keyword(std::int64_t{3})), "-");
  EXPECT_TRUE(manager.keywords("a").empty());
  // The new uuid depends on the path, not on the old uuid: both managers hold A|B, under U2 in one
  // and X2 in the other, and end with the same 64 digits.
  manager.replaceUUIDsWithPathHashes();
  EXPECT_EQ(manager.keyword(std::int64_t{2})->uuid(),
            "cfb6e8834699f9737eb031728d563a451274f04eab5efd8b7d1bdd2a6b82ba00");
  EXPECT_EQ(manager.keyword(std::int64_t{2})->uuid().size(), 64u);
  KeywordManager again;
  again.add(kw(1, "A", std::nullopt, false, "X1"));
  again.add(kw(2, "B", 1, false, "X2"));
  again.replaceUUIDsWithPathHashes();
  EXPECT_EQ(again.keyword(std::int64_t{2})->uuid(), manager.keyword(std::int64_t{2})->uuid());
}

TEST(KeywordManager, LoopsAndMissingParentsEndTheWalk) {
  KeywordManager manager;
  // Keywords 1 and 2 are each other's parent, 3 is its own, and 4 names a parent that was never
  // added. The walk up from 1 takes 2 and stops before meeting 1 again, which leaves one ancestor;
  // 3 and 4 have none.
  manager.add(kw(1, "A", 2, true));
  manager.add(kw(2, "B", 1));
  manager.add(kw(3, "Self", 3, true));
  manager.add(kw(4, "Orphan", 99, true));
  EXPECT_EQ(manager.ancestors(manager.keyword(std::int64_t{1})).size(), 1u);
  EXPECT_TRUE(manager.ancestors(manager.keyword(std::int64_t{3})).empty());
  EXPECT_TRUE(manager.ancestors(manager.keyword(std::int64_t{4})).empty());
  EXPECT_EQ(manager.path(*manager.keyword(std::int64_t{1})), "B|A");
  EXPECT_EQ(manager.path(*manager.keyword(std::int64_t{3})), "Self");
  EXPECT_EQ(manager.path(*manager.keyword(std::int64_t{4})), "Orphan");
  // A long chain that loops back far up ends where it would come round again.
  KeywordManager deep;
  // Each id has the next as its parent and 100 leads back to 1, so the path from 1 names all 100
  // keywords once, topmost first, with 99 separators.
  for (std::int64_t id = 1; id <= 100; ++id) deep.add(kw(id, std::to_string(id).c_str(), id == 100 ? 1 : id + 1));
  const auto path = deep.path(*deep.keyword(std::int64_t{1}));
  EXPECT_EQ(path.substr(0, 8), "100|99|9");
  EXPECT_EQ(path.substr(path.size() - 6), "|3|2|1");
  EXPECT_EQ(std::count(path.begin(), path.end(), '|'), 99);
  // Every keyword still appears in the tree: none is lost below an unreachable node.
  auto root = manager.keywordTree(false);
  std::set<std::int64_t> ids;
  for (const auto& node : root->descendants()) {
    ASSERT_TRUE(node->value());
    ids.insert(node->value()->id);
  }
  // No keyword in a loop can be reached from a parentless one, so a tree built only downwards from
  // the tops would leave out 1, 2 and 3.
  EXPECT_EQ(ids, (std::set<std::int64_t>{1, 2, 3, 4}));
}

// A reader hands on a tree every writer can follow: each keyword moved to the top is returned with
// why, under its id and its uuid alike, once.
TEST(KeywordManager, StrayKeywordsArePlacedAtTheTopAndReturnedOnce) {
  KeywordManager manager;
  manager.add(kw(1, "A", 2, true));
  manager.add(kw(2, "B", 1));
  manager.add(kw(3, "Self", 3, true));
  manager.add(kw(4, "Orphan", 99, true));
  manager.add(kw(5, "Child", 4, true));
  constexpr std::int64_t kChain = 600;
  // The chain runs from 100 to 699, each keyword below the one before. A piece may hold 256
  // levels, so 356 and 612 go to the top.
  for (std::int64_t id = 100; id < 100 + kChain; ++id)
    manager.add(kw(id, "Deep", id == 100 ? std::nullopt : std::optional<std::int64_t>(id - 1)));
  std::vector<std::pair<std::int64_t, std::string>> placed;
  for (const auto& moved : manager.placeStrayKeywords()) placed.emplace_back(moved.keyword.id, moved.why);
  // One move per loop is enough: with 2 at the top, 1 stays below it. Child 5 is not listed,
  // because its parent 4 is in the catalog and only 4 has to move.
  const std::vector<std::pair<std::int64_t, std::string>> expected{
      {2, "the keywords that held it hold each other"},
      {3, "the keywords that held it hold each other"},
      {4, "the keyword that held it is not in the catalog"},
      {100 + 256, "its keywords are nested too deep"},
      {100 + 512, "its keywords are nested too deep"}};
  EXPECT_EQ(placed, expected);
  // Lookups by id and by uuid must both show the parent cleared; a change made for one alone would
  // leave the old link in the other.
  for (const auto id : {std::int64_t{2}, std::int64_t{3}, std::int64_t{4}, std::int64_t{356}}) {
    EXPECT_FALSE(manager.keyword(id)->parent) << id;
    EXPECT_FALSE(manager.keyword("U" + std::to_string(id))->parent) << id;
  }
  EXPECT_EQ(manager.path(*manager.keyword(std::int64_t{1})), "B|A");
  EXPECT_EQ(manager.path(*manager.keyword(std::int64_t{5})), "Orphan|Child");
  // The last keyword, 699, now hangs in the piece that starts at 612, so its ancestors are 612 to
  // 698, which makes 87.
  EXPECT_EQ(manager.ancestors(manager.keyword(std::int64_t{100 + kChain - 1})).size(), 87u);
  EXPECT_TRUE(manager.placeStrayKeywords().empty()) << "what was placed stays placed";
}

TEST(KeywordTree, BuildsInAnyOrderWithOneSyntheticRoot) {
  KeywordManager manager;
  EXPECT_EQ(manager.keywordTree(true)->treeDescription(), "ROOT [-1]");
  // Children are added before their parents here. A and B are not referenced and are in the
  // required tree only as ancestors of C, hence no (*) after their names. Siblings are sorted by
  // name, not by id: Animals [11] comes before Travel [10].
  manager.add(kw(3, "C", 2, true));
  manager.add(kw(2, "B", 1));
  manager.add(kw(1, "A"));
  manager.add(kw(10, "Travel", std::nullopt, true));
  manager.add(kw(11, "Animals", std::nullopt, true));
  auto root = manager.keywordTree(true);
  EXPECT_TRUE(root->isSyntheticRoot());
  EXPECT_EQ(root->treeDescription(),
            "ROOT [-1]\n"
            "    A [1]\n"
            "        B [2]\n"
            "            C(*) [3]\n"
            "    Animals(*) [11]\n"
            "    Travel(*) [10]");
  auto c = root->node("C");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->parent()->value()->name, "B");
  EXPECT_EQ(root->flattened().size(), 6u);
}

TEST(KeywordTree, AVeryDeepChainIsBuiltAndReleasedWithoutRunningOutOfStack) {
  // A damaged or machine-made catalog can nest keywords far deeper than anyone would by hand: the
  // tree is built, walked and released without recursing once per level.
  constexpr std::int64_t kDepth = 300000;
  KeywordManager manager;
  // Only the deepest keyword is referenced, so the required tree has to gather the 299999 above it
  // as ancestors.
  for (std::int64_t id = 1; id <= kDepth; ++id)
    manager.add(kw(id, "K", id == 1 ? std::nullopt : std::optional<std::int64_t>(id - 1), id == kDepth));
  auto root = manager.keywordTree(true);
  ASSERT_TRUE(root);
  EXPECT_EQ(keywordNodesInNameOrder(root).size(), static_cast<std::size_t>(kDepth) + 1);
}

TEST(KeywordTree, AKeywordWhoseUuidDiffersOnlyInUnicodeFormKeepsItsChildrenBelowIt) {
  // Readers that name keywords by their text (iView's "Keywords/<name>") get both forms of one
  // accented name from a catalog edited on Windows and on a Mac: the two are one keyword, and the
  // children of either stay below it.
  KeywordManager manager;
  manager.add(kw(10, "Caf\u00e9", std::nullopt, true, "Keywords/Caf\u00e9"));
  manager.add(kw(11, "Cafe\u0301", std::nullopt, true, "Keywords/Cafe\u0301"));
  // The parent is id 11, the second of the two forms. Whichever form gets the node, the child must
  // reach it from that id and not drop to the synthetic root.
  manager.add(kw(12, "Terrasse", 11, true, "KeywordList/Cafe\u0301/Terrasse"));
  for (const bool requiredOnly : {false, true}) {
    SCOPED_TRACE(requiredOnly ? "required keywords" : "all keywords");
    auto root = manager.keywordTree(requiredOnly);
    const auto terrasse = root->node("Terrasse");
    ASSERT_TRUE(terrasse);
    ASSERT_TRUE(terrasse->parent());
    ASSERT_FALSE(terrasse->parent()->isSyntheticRoot()) << root->treeDescription();
    ASSERT_TRUE(terrasse->parent()->value());
    EXPECT_EQ(compareNormalizedText(terrasse->parent()->value()->name.value_or(""), "Caf\u00e9"), 0);
  }
}

TEST(KeywordTree, RenumbersInSortedPreOrder) {
  KeywordManager manager;
  manager.add(kw(1, "B", std::nullopt, true));
  manager.add(kw(2, "C", 1, true));
  manager.add(kw(3, "A", std::nullopt, true));
  auto root = manager.keywordTree(true);
  GenericEntityGenerator generator;
  for (int i = 0; i < 99; ++i) generator.nextLocalId();
  // Parents are numbered before their children and siblings by name: root 100, A 101, B 102, then
  // C 103 with parent 102. The -1 becomes the root's own parent. The old id stays readable through
  // sourceId(), and the uuid does not change.
  root->renumber(-1, generator);
  EXPECT_EQ(root->value()->id, 100);
  EXPECT_EQ(root->value()->parent, -1);
  auto a = root->node("A");
  auto b = root->node("B");
  auto c = root->node("C");
  EXPECT_EQ(a->value()->id, 101);
  EXPECT_EQ(a->value()->parent, 100);
  EXPECT_EQ(b->value()->id, 102);
  EXPECT_EQ(c->value()->id, 103);
  EXPECT_EQ(c->value()->parent, 102);
  EXPECT_EQ(c->sourceId(), 2);
  EXPECT_FALSE(c->value()->type);
  EXPECT_EQ(a->value()->uuid(), "U3");
}

TEST(KeywordTree, NodesNamedTakeTheFirstMatchOfEachChild) {
  auto root = CatalogKeywordTreeNode::syntheticRoot();
  // The first holder has the nodes 20 and 30 named X, the second 21 and 31. The search takes one
  // match below each child of the root, so 30 and 31 are not returned.
  for (int child = 0; child < 2; ++child) {
    auto holder = CatalogKeywordTreeNode::make(kw(10 + child, "Holder"));
    holder->addChild(CatalogKeywordTreeNode::make(kw(20 + child, "X")));
    holder->addChild(CatalogKeywordTreeNode::make(kw(30 + child, "X")));
    root->addChild(holder);
  }
  auto found = root->nodes("X");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0]->value()->id, 20);
  EXPECT_EQ(found[1]->value()->id, 21);
  EXPECT_EQ(root->children()[0]->description(), "Holder {X, X}");
  EXPECT_EQ(CatalogKeywordTreeNode::make(std::nullopt)->description(), "NULL");
}

TEST(CatalogKeyword, TextFormsAndOrder) {
  EXPECT_EQ(kw(12, "Travel", std::nullopt, true).description(), "Travel(*) [12]");
  EXPECT_EQ(kw(7, nullptr).description(), "??? [7]");
  // A keyword without a name sorts before a named one, and of two nameless ones neither is less,
  // whatever their ids, as sorting needs.
  EXPECT_TRUE(kw(1, nullptr) < kw(2, "a"));
  EXPECT_FALSE(kw(1, nullptr) < kw(2, nullptr));
  EXPECT_TRUE(kw(1, "Zebra") < kw(2, "apple"));  // upper case before lower case
  // Composed and decomposed accents are the same text.
  EXPECT_EQ(kw(1, "x", std::nullopt, false, "caf\u00e9"), kw(2, "y", std::nullopt, false, "cafe\u0301"));
  // Bytes that are no UTF-8 (a Latin-1 name read undecoded) are told apart by their bytes, not all
  // read as one replacement character.
  EXPECT_FALSE(kw(1, "x", std::nullopt, false, "caf\xE9") == kw(2, "y", std::nullopt, false, "caf\xE8"));
  EXPECT_NE(CatalogKeywordHash()(kw(1, "x", std::nullopt, false, "caf\xE9")),
            CatalogKeywordHash()(kw(2, "y", std::nullopt, false, "caf\xE8")));
  EXPECT_EQ(catalogKeywordTypeFromRawValue(4), CatalogKeywordType::folder);
  EXPECT_FALSE(catalogKeywordTypeFromRawValue(5));
  EXPECT_FALSE(catalogKeywordTypeFromRawValue(-1));
}

}  // namespace
}  // namespace tremoline::kit
