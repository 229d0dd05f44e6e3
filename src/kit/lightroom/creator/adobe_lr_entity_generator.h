#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/util/text_pool.h"
#include "kit/model/generic_entity.h"

namespace tremoline::kit {

class LRInternedValuesCreationTask;

/// Hands out the identities of the rows of a new Lightroom Classic catalog: one id_local counter
/// for the whole catalog (seeded with the catalog's "Adobe_entityIDCounter") and a fresh UUID per
/// entity. Entities are kept under "<category or empty>:<reference>". Safe for concurrent use:
/// making entities and drawing ids is exclusive, lookups are shared.
class AdobeLREntityGenerator final : public CatalogEntityGenerator {
 public:
  /// `count` is the last id_local in use; the first id handed out is count + 1.
  explicit AdobeLREntityGenerator(std::int64_t count);

  std::int64_t nextLocalId() override;
  std::int64_t currentLocalId() override;
  /// Always gives an entity; `data` is ignored (entities of this writer carry none).
  std::optional<GenericEntity> makeEntity(const std::string& reference, const std::optional<std::string>& category,
                                          const std::optional<std::string>& data) override;
  /// A new entity stored under its key (replacing one stored under the same key).
  GenericEntity makeEntity(const std::string& reference, const std::optional<std::string>& category);
  GenericEntity makeEntity(const std::string& reference) { return makeEntity(reference, std::nullopt); }
  /// A new entity that is not kept, for a row no later lookup asks for (one of the many rows of
  /// every version): the generator's memory then grows with the catalog's objects, not its rows.
  /// Its uuid follows the one drawn before (lightroomSequencedUUIDText).
  GenericEntity makeUnlistedEntity(const std::string& reference);
  /// The entity stored under the key, or none.
  std::optional<GenericEntity> entity(const std::string& reference, const std::optional<std::string>& category) const;

  /// "<category or empty>:<reference>".
  static std::string lookupKey(const std::string& reference, const std::optional<std::string>& category);

  struct InternedValue {
    std::int64_t id = 0;
    /// Whether the id was drawn now.
    bool drawn = false;
    /// The generator's own copy of the value, kept as long as `internedTexts()` is held.
    std::string_view text;
  };
  /// The id_local of a value of the interned-value table numbered `table`, drawn from the catalog's
  /// counter on its first request.
  InternedValue internedValueId(std::size_t table, std::string_view value);
  /// Keeps the texts of the interned values: the tasks that write them hold this, not copies.
  std::shared_ptr<const void> internedTexts() const { return internedValues_; }
  /// The post task that writes the interned values drawn next; held by the coordinator's list.
  std::weak_ptr<LRInternedValuesCreationTask>& openInternedValues() { return openInternedValues_; }

 private:
  std::int64_t increment();

  mutable std::shared_mutex mutex_;
  std::int64_t count_;
  std::uint64_t unlistedUuidSequence_;
  // Looked up for every master and file of the export: hashed, since nothing walks it in order.
  std::unordered_map<std::string, GenericEntity> lookup_;
  // Value i of a table's pool has id i: a camera's serial number is a value per image, and a pool
  // keeps it in its bytes, without a node and a string.
  struct InternedTable {
    core::TextPool texts;
    std::vector<std::int64_t> ids;
  };
  std::shared_ptr<std::vector<InternedTable>> internedValues_ = std::make_shared<std::vector<InternedTable>>();
  std::weak_ptr<LRInternedValuesCreationTask> openInternedValues_;
};

}  // namespace tremoline::kit
