#pragma once

// The previews Lightroom Classic keeps beside a catalog: "<name> Previews.lrdata" holds an index
// ("previews.db") and one pyramid file per image and develop state, the same picture as complete
// JPEG streams in ascending size. Nothing here is ever written.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/model/version_preview.h"

namespace tremoline::core::db {
class Database;
class DatabasePool;
class Row;
}  // namespace tremoline::core::db

namespace tremoline::kit {

/// One size level of a pyramid, a row of "PyramidLevel".
struct LightroomPyramidLevel {
  std::string uuid;
  std::string digest;
  /// 1-based position of the level's stream in the pyramid file.
  std::int64_t level = 0;
  double longDimension = 0;
  double width = 0;
  double height = 0;

  /// By position (uuid, digest, level, longDimension, width, height); throws on NULL or a text where
  /// a number is expected.
  static LightroomPyramidLevel decode(const core::db::Row& row);
  /// The levels of a pyramid by ascending long dimension; a missing uuid matches NULL.
  static std::vector<LightroomPyramidLevel> fetch(core::db::Database& db, const std::optional<std::string>& uuid,
                                                  const std::string& digest);
  bool operator==(const LightroomPyramidLevel&) const = default;
};

/// The preview operations over one catalog's previews folder.
class LightroomPreviewFolders {
 public:
  /// `catalogPath` is the ".lrcat" file.
  explicit LightroomPreviewFolders(std::string catalogPath);

  /// "<base> Previews.lrdata" beside the catalog (only the last extension is removed).
  std::string previewsFolderPath() const;
  std::string smartPreviewsFolderPath() const;
  /// "previews.db" opened read-only; none when it cannot be opened.
  std::unique_ptr<core::db::DatabasePool> openPreviewsDatabase(bool readOnly) const;

  /// Mini, small, large and full previews from the pyramid file (and a full-size rendition file when
  /// the version is unedited); none for versions of other readers or without a pyramid file.
  std::optional<std::vector<VersionPreview>> allPreviews(const VersionDefinition& version) const;
  std::optional<VersionPreview> fullSizePreview(const VersionDefinition& version) const;
  /// The pyramid file exists and is not empty.
  bool hasPreview(const VersionDefinition& version) const;

 private:
  std::string catalogPath_;
};

}  // namespace tremoline::kit
