#pragma once

// The empty library a conversion into Apple Photos starts from, and what the writer reads of the
// library it writes: its tables and columns, its triggers and its entity numbers.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/db/database_value.h"
#include "kit/photos/photos_schema.h"

namespace tremoline::core::db {
class Database;
}

namespace tremoline::kit {

/// Builds a new library package from the template files of the resources.
class PhotosLibraryTemplate {
 public:
  /// "templates/photos" of the kit's resources; none when it is missing.
  static std::optional<std::filesystem::path> folder();
  /// Makes the package `bundle` (which must not exist) from the template folder: the package's
  /// folders, "database/Photos.sqlite" with the schema and fixed rows and a fresh store identifier,
  /// and "database/DataModelVersion.plist". A failure removes what it made.
  static void build(const std::filesystem::path& templateFolder, const std::filesystem::path& bundle);
  /// Copies a library package given as a template (regular files and folders only; anything else
  /// is refused). The destination must not exist; a failure removes what it made.
  static void copyPackage(const std::filesystem::path& from, const std::filesystem::path& bundle);
};

/// The store of the library being written, as read once when the writer prepares.
struct PhotosOutputStore {
  /// Table name to its column names.
  std::map<std::string, std::set<std::string>> columns;
  /// The triggers, name and creation text, in the store's order.
  std::vector<std::pair<std::string, std::string>> triggers;
  PhotosEntityNumbers entities;

  static PhotosOutputStore read(core::db::Database& db);
  bool hasTable(const std::string& table) const { return columns.count(table) > 0; }
  bool hasColumn(const std::string& table, const std::string& column) const;
  /// The entity number of a name the library must have; throws std::runtime_error naming it otherwise.
  std::int64_t entity(NewApplePhotosEntity kind) const;
  /// A row's values by column; the names are the writer's own texts, which outlive the row.
  using ColumnValues = std::vector<std::pair<std::string_view, core::db::DatabaseValue>>;
  /// Inserts one row, naming only the columns the table has: a column of another generation is
  /// left out. Throws when the table itself is missing.
  void insert(core::db::Database& db, std::string_view table, const ColumnValues& values) const;
  void insert(core::db::Database& db, std::string_view table,
              const std::vector<std::pair<std::string, core::db::DatabaseValue>>& values) const;
  /// The greatest Z_PK of each entity's table, under the table's name; empty and missing tables are
  /// left out.
  static std::map<std::string, std::int64_t> lastLocalIds(core::db::Database& db);

  /// The statement texts `insert` made, by table and named columns: each row of the same shape
  /// takes its text from here instead of building it again. Shared by copies of the store.
  struct InsertPlans;
  std::shared_ptr<InsertPlans> insertPlans;
};

/// The entity names every conversion writes to; a library without one of them cannot be written.
const std::vector<NewApplePhotosEntity>& requiredPhotosEntities();

/// The functions Core Data's trigger bodies call, as functions that do nothing, so a statement
/// that fires a trigger never fails on a missing function.
void registerCoreDataTriggerFunctions(core::db::Database& db);
/// Drops every trigger the store had when it was read and still has.
void dropStoreTriggers(core::db::Database& db, const PhotosOutputStore& store);
/// Creates again, with their own texts, the triggers of the store that are missing now.
void restoreStoreTriggers(core::db::Database& db, const PhotosOutputStore& store);
/// Raises the Z_MAX of every root entity of Z_PRIMARYKEY whose table holds larger keys.
void raiseKeyMaxima(core::db::Database& db);

}  // namespace tremoline::kit
