#pragma once

#include <filesystem>
#include <optional>

#include "kit/captureone/creator/captureone_catalog_creator_options.h"

namespace tremoline::core::db {
class Database;
}

namespace tremoline::kit {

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
  /// Sets each entity's ZMAX in ZENTITIES to the largest key its rows hold (0 without rows).
  static void refreshEntityMaxima(core::db::Database& db);
};

}  // namespace tremoline::kit
