#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "kit/lightroom/lr_library_version.h"

namespace tremoline::kit {

/// The SQL text files an empty catalog of one database generation is built from.
struct LightroomTemplateFiles {
  std::filesystem::path schema;
  std::filesystem::path rows;
};

/// The catalog templates of the Lightroom Classic writer. A template is an empty catalog built from
/// our own SQL text ("templates/lightroom/<generation>/schema.sql" and "rows.sql" in the resources);
/// v12 and v10 share the newer database generation, v9 and v8 the older one.
class LightroomCatalogTemplate {
 public:
  /// "EmptyCatalogBase.lrcat.template", the name of a built template.
  static constexpr std::string_view kTemplateFileName = "EmptyCatalogBase.lrcat.template";
  /// Total of fixed variable rows whose identifiers are renewed per conversion (an upper bound:
  /// a generation may hold fewer).
  static constexpr int kVariableRowCount = 39;
  /// Total of fixed AgPhotoPropertySpec rows whose identifiers are renewed (an upper bound).
  static constexpr int kPhotoPropertySpecRowCount = 7;

  /// The database generation folder of a target ("db1100000" or "db0700003").
  static std::string_view generation(LRLibraryVersion version);
  /// The value of the "Adobe_DBVersion" variable of a target's template.
  static std::string_view databaseVersion(LRLibraryVersion version);
  /// The folder of a target's SQL files in the shared resources; absent when the resources or the
  /// folder cannot be found.
  static std::optional<std::filesystem::path> folder(LRLibraryVersion version);
  /// The two SQL files of a template folder; they are not checked for existence.
  static LightroomTemplateFiles files(const std::filesystem::path& folder);
  /// Builds an empty catalog at `destination` from the files. The destination must not exist (it is
  /// created exclusively); on any failure nothing is left at the path. Throws std::runtime_error
  /// naming the file, or the database layer's error.
  static void build(const LightroomTemplateFiles& files, const std::filesystem::path& destination);
  /// `build` with the target's resource files; throws std::runtime_error when they are missing.
  static void build(LRLibraryVersion version, const std::filesystem::path& destination);
};

}  // namespace tremoline::kit
