#pragma once

// Where a Capture One reading that let its photos' metadata and develop settings go makes them
// again: a writer that takes the catalog a part at a time holds one part's, not every photo's.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "kit/captureone/captureone_records.h"

namespace tremoline::core::db {
class Database;
class DatabaseReader;
class RowColumns;
class Statement;
}  // namespace tremoline::core::db

namespace tremoline::kit {

class CaptureOneMetadata;
class CaptureOneMasterDefinition;
class CaptureOneVersionDefinition;

namespace captureone_detail {

/// One row of the layer join split into its three records.
struct LayerRows {
  ZVARIANTLAYER layer;
  ZVARIANT variant;
  ZVARIANTMETADATA metadata;
};

/// Where the fields of a layer join's three records sit among its columns.
struct LayerJoinShape {
  FieldPositions<ZVARIANTLAYER::columns.size()> layer{};
  FieldPositions<ZVARIANT::columns.size()> variant{};
  FieldPositions<ZVARIANTMETADATA::columns.size()> metadata{};
};
LayerJoinShape layerJoinShape(core::db::Database& db, core::db::Statement& statement);

/// Walks the rows of a layer join (`variantLayerInfoQuery`), one record triple at a time.
void forEachLayerRow(core::db::Statement& statement, const LayerJoinShape& shape,
                     const std::function<void(LayerRows&&)>& body);

/// The keys as a JSON array, the one argument of a statement restricted by `json_each`.
std::string jsonKeyList(const std::vector<std::int64_t>& keys);

}  // namespace captureone_detail

class CaptureOnePhotoSource {
 public:
  explicit CaptureOnePhotoSource(std::shared_ptr<core::db::DatabaseReader> database);
  /// The metadata of these masters as the reading made it, by image key; a master whose rows
  /// cannot be read again has none (logged).
  std::map<std::int64_t, std::shared_ptr<CaptureOneMetadata>> masterMetadata(
      const std::vector<const CaptureOneMasterDefinition*>& masters) const;
  /// The rows of these layers with their variant and metadata, by layer key; none once closed or
  /// when they cannot be read (logged).
  std::map<std::int64_t, captureone_detail::LayerRows> layers(const std::vector<std::int64_t>& layerKeys) const;
  /// The versions of the reading in its order, the one a run asks for them in; each knows its place.
  void keepVersionOrder(std::vector<const CaptureOneVersionDefinition*> versions);
  /// Takes these versions out of the reading's order before they are freed.
  void forgetVersions(const std::vector<const CaptureOneVersionDefinition*>& versions);
  /// Up to `count` versions of the reading from `version`'s place on, but for forgotten ones; none
  /// where it is not there, and once closed.
  std::vector<const CaptureOneVersionDefinition*> versionsFrom(const CaptureOneVersionDefinition& version,
                                                               std::size_t count) const;
  /// Waits for what is being read, then refuses every later reading.
  void close();

 private:
  mutable std::shared_mutex mutex_;
  std::shared_ptr<core::db::DatabaseReader> database_;
  // Owned by the reading, which outlives them until it closes this; null once forgotten.
  std::vector<const CaptureOneVersionDefinition*> versions_;
  // Asked for one photo at a time by the tests of a loss list: the join's shape is worked out once.
  mutable std::mutex shapeMutex_;
  mutable std::optional<captureone_detail::LayerJoinShape> shape_;
};

}  // namespace tremoline::kit
