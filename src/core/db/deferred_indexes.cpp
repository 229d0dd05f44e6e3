/*
 * Drops plain indexes of chosen tables ahead of a bulk load and later creates them again from the
 * SQL text SQLite keeps for each. The object that drop returns holds that text, so it must live
 * until restore has run. Its list follows the order of the given tables, then the schema's, and
 * restoreBefore takes a prefix of it. Each batch of drops or creations runs in one savepoint, so
 * it takes effect whole or not at all.
 */
#include "core/db/deferred_indexes.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/db/database.h"

namespace tremoline::core::db {

DeferredIndexes DeferredIndexes::drop(Database& db, const std::vector<std::string>& tables) {
  return drop(db, tables, {});
}

DeferredIndexes DeferredIndexes::drop(Database& db, const std::vector<std::string>& tables,
                                      const std::vector<std::string>& keep) {
  DeferredIndexes deferred;
  // The schema's indexes with their SQL, in its order, read once: joined to each table's index list,
  // SQLite read the whole schema again for every index of every table.
  std::vector<std::pair<std::string, std::string>> schema;
  // The automatic indexes behind PRIMARY KEY and UNIQUE constraints have no SQL text and cannot be
  // dropped, so they are left out.
  db.forEachRow("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY rowid", {},
                [&](const Row& row) { schema.emplace_back(row.require<std::string>(0), row.require<std::string>(1)); });
  for (const auto& table : tables) {
    std::vector<std::string> ordinary;
    for (const auto& row :
         db.fetchAll("SELECT name FROM pragma_index_list(?1) WHERE \"unique\" = 0 AND origin = 'c'", {table}))
      ordinary.push_back(row.require<std::string>(0));
    for (const auto& [name, sql] : schema) {
      if (std::find(ordinary.begin(), ordinary.end(), name) == ordinary.end()) continue;
      if (std::find(keep.begin(), keep.end(), name) != keep.end()) continue;
      deferred.indexes_.push_back({name, table, sql});
    }
  }
  if (deferred.indexes_.empty()) return deferred;
  db.inSavepoint([&](Database& d) {
    for (const auto& index : deferred.indexes_) d.execute("DROP INDEX " + quoteIdentifier(index.name));
  });
  return deferred;
}

void DeferredIndexes::restore(Database& db) {
  if (indexes_.empty()) return;
  db.inSavepoint([&](Database& d) {
    for (const auto& index : indexes_) d.execute(index.sql);
  });
  // Reached only once the savepoint has succeeded; after a throw the list is still whole and
  // restore can be called again.
  indexes_.clear();
}

void DeferredIndexes::restoreBefore(Database& db, const std::vector<std::string>& stillWritten) {
  // Stops at the first index whose table is still written, even if later ones are ready: with
  // indexes on a, b and c in that order and b still written, only a's are created, and c's wait
  // behind b's.
  const auto end = std::find_if(indexes_.begin(), indexes_.end(), [&](const Index& index) {
    return std::find(stillWritten.begin(), stillWritten.end(), index.table) != stillWritten.end();
  });
  if (end == indexes_.begin()) return;
  db.inSavepoint([&](Database& d) {
    for (auto index = indexes_.begin(); index != end; ++index) d.execute(index->sql);
  });
  indexes_.erase(indexes_.begin(), end);
}

std::vector<std::string> DeferredIndexes::names() const {
  std::vector<std::string> result;
  result.reserve(indexes_.size());
  for (const auto& index : indexes_) result.push_back(index.name);
  return result;
}

void withIndexSortsOnFile(Database& db, const std::function<void()>& build,
                          const std::function<void(Database&)>& writingSettings, int helperThreads) {
  const auto settingsBack = [&] {
    if (helperThreads > 0) db.execute("PRAGMA threads = 0");
    writingSettings(db);
  };
  // SQLite discards the connection's temporary tables when this setting changes, so build cannot
  // rely on any made earlier.
  db.execute("PRAGMA temp_store = FILE");
  db.execute("PRAGMA cache_size = -4096");
  try {
    if (helperThreads > 0) db.execute("PRAGMA threads = " + std::to_string(helperThreads));
    build();
  } catch (...) {
    try {
      settingsBack();
    } catch (...) {
      // The build's own failure is the one to report.
    }
    throw;
  }
  // Outside the try, so after a successful build a failure to put the settings back reaches the
  // caller.
  settingsBack();
}

}  // namespace tremoline::core::db
