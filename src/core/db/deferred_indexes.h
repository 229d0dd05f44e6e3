#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tremoline::core::db {

class Database;

/// Ordinary indexes set aside during a bulk load and made again afterwards: building an index
/// once from sorted rows costs far less than keeping it up to date on every insert.
class DeferredIndexes {
 public:
  DeferredIndexes() = default;

  /// Drops the indexes that CREATE INDEX made on `tables` and are not unique (a unique index keeps
  /// enforcing its constraint during the load), remembering their SQL text.
  static DeferredIndexes drop(Database& db, const std::vector<std::string>& tables);
  /// The same, but the indexes named in `keep` stay (those the load's own queries use).
  static DeferredIndexes drop(Database& db, const std::vector<std::string>& tables,
                              const std::vector<std::string>& keep);

  /// Creates every dropped index again from its own SQL text, in one transaction (a savepoint
  /// inside a running one), so the schema ends as it began. Does nothing the second time.
  void restore(Database& db);
  /// Creates again, in their order, the dropped indexes before the first one on a table of
  /// `stillWritten`, so that those rows can still be written without them, and the schema's order
  /// of entries stays the one `restore` alone gives. The rest waits for `restore`.
  void restoreBefore(Database& db, const std::vector<std::string>& stillWritten);

  bool empty() const { return indexes_.empty(); }
  /// The names of the indexes waiting to be made again.
  std::vector<std::string> names() const;

 private:
  struct Index {
    std::string name, table, sql;
  };
  std::vector<Index> indexes_;
};

/// Runs `build` (the making of deferred indexes) with SQLite's sorts on file, then lets
/// `writingSettings` put the writing's own temporary storage and page cache back, also when `build`
/// throws (its failure is the one reported). With temporary storage in memory SQLite sorts all of an
/// index's keys in memory at once, beside all a run still holds (tens of MiB at 100,000 images); on
/// file it sorts runs of at most the page cache's size, which the step keeps at 4 MiB, and merges them.
/// `helperThreads` sorting threads beside the connection's own, none again afterwards.
void withIndexSortsOnFile(Database& db, const std::function<void()>& build,
                          const std::function<void(Database&)>& writingSettings, int helperThreads = 0);

}  // namespace tremoline::core::db
