#pragma once

#include <filesystem>
#include <optional>

#include "kit/luminar/luminar_definitions.h"

namespace tremoline::kit {

/// The empty catalogs a Luminar destination starts from, built from our own SQL text: the shared
/// "templates/luminar/schema.sql" with the generation's "<template name>/rows.sql", the migration
/// database from "migration_schema.sql", and the cache database, whose schema Luminar makes itself,
/// as an empty database.
class LuminarCatalogTemplate {
 public:
  /// The folder of the Luminar SQL files in the resources; absent when they cannot be found.
  static std::optional<std::filesystem::path> folder();
  /// Builds the catalog of a generation at `destination`, created exclusively; on failure nothing
  /// is left there. Throws std::runtime_error naming the file, or the database layer's error.
  static void buildCatalog(LuminarAppVersion version, const std::filesystem::path& destination);
  static void buildMigrationDatabase(const std::filesystem::path& destination);
  static void buildCacheDatabase(const std::filesystem::path& destination);
  /// Copies a given template file; the destination must not exist.
  static void copyTemplate(const std::filesystem::path& from, const std::filesystem::path& destination);
};

}  // namespace tremoline::kit
