/*
 * Checks a tree of folder paths that counts how often each folder was inserted and derives
 * clusters, the common folders that best stand for groups of files. Inserting a path adds to its
 * weight, cluster queries work from those weights, and answers may be cached. Removal and
 * archiving are therefore tested for their effect on later cluster queries too. Results without a
 * promised order are sorted before they are compared.
 */
#include "core/util/file_path_trie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace tremoline::core {
namespace {

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Folders inserted once per file, as the catalog readers do.
void insertFiles(FilePathTrie& trie, const std::vector<std::pair<std::string, int>>& folders) {
  for (const auto& [folder, files] : folders)
    for (int i = 0; i < files; ++i) trie.insert(folder);
}

TEST(FilePathTrieTest, WorkedExampleFindsClustersAndTheirMembers) {
  // The cache may change only the speed, so both settings have to give the same answers.
  for (bool caching : {true, false}) {
    FilePathTrie trie(caching);
    // Twelve insertions make five distinct paths. Pictures holds no files itself but branches into
    // two folders that do, so it is the cluster for both; Archive has files of its own and takes
    // Raw in with it.
    insertFiles(trie, {{"/Users/u1/Pictures/2019", 3},
                       {"/Users/u1/Pictures/2020", 2},
                       {"/Volumes/Disk1/Photos", 4},
                       {"/Volumes/Disk2/Archive", 1},
                       {"/Volumes/Disk2/Archive/Raw", 2}});
    EXPECT_EQ(trie.pathCount(), 5);
    EXPECT_EQ(sorted(trie.collectPaths()),
              (std::vector<std::string>{"/Users/u1/Pictures", "/Volumes/Disk1/Photos", "/Volumes/Disk2/Archive"}));
    for (int round = 0; round < 2; ++round) {  // second round answers from the cache when on
      EXPECT_EQ(trie.clusterPath("/Users/u1/Pictures/2019"), "/Users/u1/Pictures");
      EXPECT_EQ(trie.clusterPath("/Volumes/Disk2/Archive/Raw"), "/Volumes/Disk2/Archive");
      // A folder above a cluster belongs to none, and neither does a path that was never inserted.
      EXPECT_EQ(trie.clusterPath("/Users/u1"), std::nullopt);
      EXPECT_EQ(trie.clusterPath("/Users/u2"), std::nullopt);
    }
    EXPECT_EQ(trie.weight("/Users/u1/Pictures/2019"), 3);
  }
}

TEST(FilePathTrieTest, ClusterShapes) {
  struct Case {
    std::vector<std::pair<std::string, int>> files;
    std::vector<std::string> clusters;
  };
  const std::vector<Case> cases = {
      {{{"/Volumes/Disk1", 1}, {"/Volumes/Disk2", 1}}, {"/Volumes/Disk1", "/Volumes/Disk2"}},  // never /Volumes
      {{{"/A", 1}, {"/B", 1}}, {"/"}},
      {{{"/A", 1}, {"/A/X/Y1", 1}, {"/A/X/Y2", 1}}, {"/A", "/A/X"}},  // nested below a folder with files
      {{}, {}},
  };
  for (const auto& c : cases) {
    FilePathTrie trie(true);
    insertFiles(trie, c.files);
    // /Volumes is not a cluster even when it branches, while the root can be one. Below /A, which
    // has its own files, /A/X still forms a second cluster because it branches.
    EXPECT_EQ(sorted(trie.collectPaths()), c.clusters);
  }
}

TEST(FilePathTrieTest, NestedClusterMembership) {
  FilePathTrie trie(true);
  insertFiles(trie, {{"/A", 1}, {"/A/X/Y1", 1}, {"/A/X/Y2", 1}});
  // The nearest cluster above the path wins, so /A/X is the answer although /A also contains it.
  EXPECT_EQ(trie.clusterPath("/A/X/Y1"), "/A/X");
  EXPECT_EQ(trie.clusterPath("/A"), "/A");
  EXPECT_EQ(trie.clusterPath("/A/"), "/A");  // standardised walk, rebuilt path

  FilePathTrie root(false);
  insertFiles(root, {{"/A", 1}, {"/B", 1}});
  EXPECT_EQ(root.clusterPath("/A"), "/");
}

TEST(FilePathTrieTest, InsertionVariantsAndStandardisation) {
  FilePathTrie trie(true);
  // An empty path is ignored and does not count as the root.
  trie.insert("");
  EXPECT_TRUE(trie.isEmpty());
  trie.insert("/a/c");
  // Dot segments and trailing slashes are resolved before storing, so these three insertions are
  // one path of weight 3.
  trie.insert("/a/b/../c");
  trie.insert("/a/c/");
  EXPECT_EQ(trie.pathCount(), 1);
  EXPECT_EQ(trie.weight("/a/c"), 3);
  // Marks the path as stored without counting a file, which is why it is contained but has weight
  // 0.
  trie.insertUnweighted("/a/d");
  EXPECT_EQ(trie.pathCount(), 2);
  EXPECT_TRUE(trie.contains("/a/d"));
  EXPECT_EQ(trie.weight("/a/d"), 0);
  EXPECT_FALSE(trie.contains("/a"));  // only lies above stored paths
  EXPECT_EQ(trie.weight("/a"), 0);
  EXPECT_FALSE(trie.contains(""));
  EXPECT_EQ(FilePathTrie::standardizedPath("//x/./y//z/.."), "/x/y");
  // Going up from the root stays at the root.
  EXPECT_EQ(FilePathTrie::standardizedPath("/.."), "/");
}

TEST(FilePathTrieTest, Listing) {
  FilePathTrie trie(false);
  EXPECT_TRUE(trie.allPaths().empty());
  trie.insert("/p");
  trie.insert("/p/q/r");
  trie.insert("/p/s");
  trie.insert("/t");
  auto all = trie.allPaths();
  EXPECT_EQ(sorted(all), (std::vector<std::string>{"/p", "/p/q/r", "/p/s", "/t"}));
  // A stored folder comes before the paths below it; the order among siblings is left open.
  EXPECT_LT(std::find(all.begin(), all.end(), "/p"), std::find(all.begin(), all.end(), "/p/q/r"));
  auto under = trie.paths("/p/");
  ASSERT_FALSE(under.empty());
  EXPECT_EQ(under.front(), "/p");
  EXPECT_EQ(sorted(under), (std::vector<std::string>{"/p", "/p/q/r", "/p/s"}));
  // The starting folder is itself listed only if it was stored, as /p is above and /p/q is not.
  EXPECT_EQ(trie.paths("/p/q"), (std::vector<std::string>{"/p/q/r"}));  // intermediate folder
  EXPECT_TRUE(trie.paths("/nope").empty());
}

TEST(FilePathTrieTest, Removal) {
  FilePathTrie trie(true);
  trie.insert("/a/b");
  trie.insert("/a/b");
  trie.insert("/a/b/c/d");
  trie.remove("/a/x");  // not stored
  trie.remove("/a");    // intermediate
  EXPECT_EQ(trie.pathCount(), 2);

  // A stored path with paths below it keeps its node and weight, loses only its mark.
  trie.remove("/a/b");
  EXPECT_EQ(trie.pathCount(), 1);
  EXPECT_FALSE(trie.contains("/a/b"));
  // Storing the path again without weight brings the old count of 2 back into view, which shows
  // that removal left it on the node.
  trie.insertUnweighted("/a/b");
  EXPECT_EQ(trie.weight("/a/b"), 2);

  // A leaf is pruned up to the next stored path.
  trie.remove("/a/b/c/d");
  EXPECT_FALSE(trie.contains("/a/b/c/d"));
  // Pruning took /a/b/c along with the leaf but stopped at /a/b, which is stored again.
  EXPECT_EQ(trie.paths("/a/b"), (std::vector<std::string>{"/a/b"}));
  trie.remove("/a/b");
  EXPECT_TRUE(trie.isEmpty());
  EXPECT_TRUE(trie.allPaths().empty());
}

TEST(FilePathTrieTest, RemovalDropsTheClusterCache) {
  FilePathTrie trie(true);
  insertFiles(trie, {{"/A/X", 1}, {"/A/Y", 1}});
  // This first query puts the answer into the cache, so the last one would still say /A if removal
  // did not drop it.
  EXPECT_EQ(trie.clusterPath("/A/X"), "/A");
  trie.remove("/A/Y");
  trie.remove("/A/X");
  EXPECT_EQ(trie.clusterPath("/A/X"), std::nullopt);  // gone, not answered from the cache
}

TEST(FilePathTrieTest, ArchiveRoundTripKeepsPathsWithoutWeights) {
  FilePathTrie trie(true);
  insertFiles(trie, {{"/Volumes/D/Photos", 2}, {"/Users/u/P", 1}});
  auto data = trie.archivedData();
  auto decoded = FilePathTrie::fromArchivedData(data);
  EXPECT_EQ(sorted(decoded->allPaths()), sorted(trie.allPaths()));
  // The archive holds paths only. With every weight at 0 the decoded tree has no clusters until
  // something is inserted again.
  EXPECT_EQ(decoded->weight("/Volumes/D/Photos"), 0);
  EXPECT_TRUE(decoded->collectPaths().empty());
  EXPECT_EQ(decoded->clusterPath("/Users/u/P"), std::nullopt);
  decoded->insert("/Users/u/P");
  // One insertion gives the folder weight and makes it a cluster, so the empty answer from before
  // must not persist.
  EXPECT_EQ(decoded->clusterPath("/Users/u/P"), "/Users/u/P");

  EXPECT_THROW(FilePathTrie::fromArchivedData({1, 2, 3}), std::runtime_error);
}

TEST(FilePathTrieTest, ConcurrentInsertsAndQueries) {
  FilePathTrie trie(true);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // The thread number is captured by value because the loop goes on changing it; the tree is
    // shared by reference.
    threads.emplace_back([&trie, t] {
      for (int i = 0; i < 200; ++i) {
        trie.insert("/Volumes/D" + std::to_string(t % 2) + "/f" + std::to_string(i % 10));
        (void)trie.clusterPath("/Volumes/D0/f1");
        (void)trie.pathCount();
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(trie.pathCount(), 20);
  // Four of the eight threads write to each disk, and each of them reaches a given folder 200 / 10
  // = 20 times, so a lost update would show as less than 80. Two disks with ten folders each make
  // the 20 paths.
  EXPECT_EQ(trie.weight("/Volumes/D0/f3"), 4 * 20);
  EXPECT_EQ(sorted(trie.collectPaths()), (std::vector<std::string>{"/Volumes/D0", "/Volumes/D1"}));
}

}  // namespace
}  // namespace tremoline::core
