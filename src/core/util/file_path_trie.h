#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tremoline::core {

/// A thread-safe trie of absolute folder paths. Readers insert the folder of every master
/// once per file (so a node's weight counts the files directly in it), then ask for the
/// cluster folders (the roots that hold the files) and for the cluster of each folder.
///
/// Every operation locks the trie once; none calls back into caller code, so nothing can
/// re-enter a trie from inside its own lock.
class FilePathTrie {
 public:
  /// An empty trie; with caching on, answers of clusterPath() are kept until the next change.
  explicit FilePathTrie(bool useClusterCaching);
  ~FilePathTrie();
  FilePathTrie(const FilePathTrie&) = delete;
  FilePathTrie& operator=(const FilePathTrie&) = delete;

  /// Stores the path and adds one to its weight; the empty string is ignored.
  void insert(std::string_view path);
  /// Stores the path without touching its weight.
  void insertUnweighted(std::string_view path);
  /// True when exactly this path is stored.
  bool contains(std::string_view path) const;
  /// The weight of a stored path, 0 for anything else.
  std::int64_t weight(std::string_view path) const;
  /// Forgets a stored path; a node with stored paths below it stays (with its weight).
  void remove(std::string_view path);

  /// Number of distinct stored paths.
  std::int64_t pathCount() const;
  bool isEmpty() const;

  /// Every stored path, parents before their descendants.
  std::vector<std::string> allPaths() const;
  /// The stored paths at and below a folder; empty when the folder is not in the trie.
  std::vector<std::string> paths(std::string_view under) const;
  /// The cluster folders: each highest folder that holds files itself or has two or more
  /// subfolders that do. "/Volumes" never becomes a cluster through its subfolders.
  std::vector<std::string> collectPaths();
  /// The cluster that holds a folder; absent when the folder is not in the trie or no
  /// cluster lies at or above it. The root cluster answers the empty string.
  std::optional<std::string> clusterPath(std::string_view path);

  /// The keyed archive of the trie: an object whose "paths" entry holds every stored path.
  std::vector<std::uint8_t> archivedData() const;
  /// A trie rebuilt from archivedData(): every path stored, all weights 0, caching off.
  /// Throws std::runtime_error when the data is not such an archive (no "paths" array of texts).
  static std::unique_ptr<FilePathTrie> fromArchivedData(const std::vector<std::uint8_t>& data);

  /// Path standardisation used by every operation: "." and ".." resolved, no trailing slash.
  static std::string standardizedPath(std::string_view path);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tremoline::core
