#include "core/db/deferred_indexes.h"

#include <algorithm>

#include "core/db/database.h"

namespace tremoline::core::db {

DeferredIndexes DeferredIndexes::drop(Database& db, const std::vector<std::string>& tables) {
  return drop(db, tables, {});
}

DeferredIndexes DeferredIndexes::drop(Database& db, const std::vector<std::string>& tables,
                                      const std::vector<std::string>& keep) {
  DeferredIndexes deferred;
  for (const auto& table : tables) {
    const auto rows = db.fetchAll(
        "SELECT m.name, m.sql FROM pragma_index_list(?1) AS l JOIN sqlite_master AS m ON m.name = l.name "
        "WHERE l.\"unique\" = 0 AND l.origin = 'c' AND m.type = 'index' AND m.sql IS NOT NULL ORDER BY m.rowid",
        {table});
    for (const auto& row : rows) {
      auto name = row.require<std::string>(0);
      if (std::find(keep.begin(), keep.end(), name) != keep.end()) continue;
      deferred.indexes_.push_back({std::move(name), table, row.require<std::string>(1)});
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
  indexes_.clear();
}

void DeferredIndexes::restoreBefore(Database& db, const std::vector<std::string>& stillWritten) {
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

}  // namespace tremoline::core::db
