#pragma once

// What the Apple Photos reader's files share: the column readers, the content read from the store
// and the database pass.

#include <algorithm>
#include <cctype>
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

#include "core/db/database_writer.h"
#include "core/db/row.h"
#include "core/util/monotonic_arena.h"
#include "kit/model/catalog_errors.h"
#include "kit/photos/new_apple_photos_catalog_helper.h"
#include "platform/plist/plist.h"

namespace tremoline::kit {

namespace new_apple_photos_rows {

// The metadata plist is a few hundred bytes; anything near this bound is no Core Data metadata.
const platform::PlistLimits kMetadataPlistLimits{4u * 1024u * 1024u, 64, 100'000};

template <class T>
std::optional<T> optionalColumn(const core::db::Row& row, std::string_view name) {
  if (!row.hasColumn(name)) return std::nullopt;
  try {
    return row.get<T>(name);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

inline const core::db::DatabaseValue& valueOf(const core::db::Row& row, std::string_view name) {
  static const core::db::DatabaseValue null;
  return row.hasColumn(name) ? row.value(name) : null;
}

// Column positions by name, found once per query: a lookup by name costs more than the value.
class ColumnIndex {
 public:
  // Names are string literals: their addresses tell them apart cheaply.
  std::optional<int> of(const core::db::Row& row, std::string_view name) {
    for (const auto& [known, index] : index_)
      if (known == name.data()) return index < 0 ? std::nullopt : std::optional<int>(index);
    const auto index = row.columnIndex(name);
    index_.emplace_back(name.data(), index.value_or(-1));
    return index;
  }

 private:
  std::vector<std::pair<const char*, int>> index_;
};

template <class T>
std::optional<T> optionalColumn(const core::db::Row& row, ColumnIndex& columns, std::string_view name) {
  const auto index = columns.of(row, name);
  if (!index) return std::nullopt;
  try {
    return row.get<T>(*index);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

template <class T>
T requiredColumn(const core::db::Row& row, ColumnIndex& columns, std::string_view name) {
  const auto index = columns.of(row, name);
  return index ? row.require<T>(*index) : row.require<T>(name);
}

inline const core::db::DatabaseValue& valueOf(const core::db::Row& row, ColumnIndex& columns, std::string_view name) {
  static const core::db::DatabaseValue null;
  const auto index = columns.of(row, name);
  return index ? row.value(*index) : null;
}

inline std::string lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

inline std::string join(const std::string& a, const std::string& b) { return (std::filesystem::path(a) / b).string(); }

}  // namespace new_apple_photos_rows

// The families read from the store, built once and then only read.
struct NewApplePhotosCatalogHelper::Content {
  template <class Key, class Value>
  using ArenaMap = std::map<Key, Value, std::less<>, core::ArenaAllocator<std::pair<const Key, Value>>>;
  explicit Content(std::shared_ptr<core::MonotonicArena> memory)
      : arena(std::move(memory)),
        masters(core::ArenaAllocator<int>(arena)),
        versions(core::ArenaAllocator<int>(arena)),
        keywordIds(core::ArenaAllocator<int>(arena)) {}
  // The masters, versions and their metadata and texts, and the nodes of the maps of them: one
  // asset's objects in one place, given back together.
  std::shared_ptr<core::MonotonicArena> arena;
  // Keyed by a view of the object's own uuid, whose text lives in the arena.
  ArenaMap<std::string_view, std::shared_ptr<NewApplePhotosMasterDefinition>> masters;
  ArenaMap<std::string_view, std::shared_ptr<NewApplePhotosVersionDefinition>> versions;
  std::map<std::string, std::shared_ptr<NewApplePhotosVideoMasterDefinition>> videos;
  std::map<std::string, std::shared_ptr<NewApplePhotosVideoVersionDefinition>> videoVersions;
  // Bursts of more than one frame handed on, by their ZAVALANCHEUUID.
  std::map<std::string, std::shared_ptr<NewApplePhotosBurstStack>> stacks;
  // The version uuid of a photo edited in another application to that of the edit's rendering.
  std::map<std::string, std::string> renderings;
  // The same of an edited video: its version's uuid to that of its rendered movie's.
  std::map<std::string, std::string> videoRenderings;
  // Additional-attributes row to its keyword ids (ZKEYWORD.Z_PK), in the join table's order, and
  // each asset uuid (a text in the arena) to its list there.
  std::map<std::int64_t, std::vector<std::int64_t>> keywordLinks;
  ArenaMap<std::string_view, const std::vector<std::int64_t>*> keywordIds;
  // Views of the masters' uuids.
  std::map<std::string, std::vector<std::string_view>> importMasters;
  std::set<std::string> masterFolders, videoFolders;
  // The top folders the referenced files cluster under (each holds files itself, or two folders
  // that do): the roots writers keep the files' layout below.
  std::vector<std::string> masterRoots, videoRoots;
};

template <class F>
auto NewApplePhotosCatalogHelper::read(F&& body) {
  if (!dbQueue()) throw CatalogError::cannotLoad("The Apple Photos library '" + getCatalogURL() + "' is not loaded");
  return dbQueue()->read(std::forward<F>(body));
}

}  // namespace tremoline::kit
