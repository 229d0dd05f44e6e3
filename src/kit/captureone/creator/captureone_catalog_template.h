#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/captureone/creator/captureone_catalog_creator_options.h"

namespace tremoline::core::db {
class Database;
}

namespace tremoline::kit {

/// The entity kinds each table's rows hold, by table name.
using CaptureOneEntityKinds = std::map<std::string, std::set<std::int64_t>, std::less<>>;

/// The two SQL files an empty Capture One catalog is built from.
struct CaptureOneTemplateFiles {
  std::filesystem::path schema;
  std::filesystem::path rows;
};

/// Builds the empty catalog of a generation from our own SQL text: the shared schema of
/// "templates/captureone/schema.sql" and the generation's "templates/captureone/vNN/rows.sql".
class CaptureOneCatalogTemplate {
 public:
  /// The generation's files in the resources; none when either is missing.
  static std::optional<CaptureOneTemplateFiles> files(CaptureOneLibraryVersion version);
  /// Creates the database at `destination`, which must not exist; on any failure nothing is left there.
  static void build(const CaptureOneTemplateFiles& files, const std::filesystem::path& destination);
  /// Sets each entity's ZMAX in ZENTITIES to the largest key its rows hold (0 without rows). A table
  /// in `known` holds no kinds but those listed: each one's key is looked up from the top of the
  /// table instead of reading every row. Kinds listed without rows only cost that look-up time.
  static void refreshEntityMaxima(core::db::Database& db, const CaptureOneEntityKinds* known = nullptr);
  /// The tables holding most of a written catalog's bytes, whose kinds the writer notes as it writes.
  static const std::vector<std::string>& kindNotedTables();
  /// The kinds the rows of each of `tables` hold, read from every row.
  static CaptureOneEntityKinds entityKinds(core::db::Database& db, const std::vector<std::string>& tables);
};

}  // namespace tremoline::kit
