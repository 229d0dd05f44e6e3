#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tremoline::kit {

/// Marker of the identities writers give their rows.
class CatalogEntity {
 public:
  virtual ~CatalogEntity() = default;
};

/// The identity of one row a writer creates: local id, UUID, the source object it stands for and
/// its category (usually the destination table).
struct GenericEntity : CatalogEntity {
  std::int64_t id_local = 0;
  /// Upper-case 36-character UUID text, fresh for each entity.
  std::string uuid;
  std::string reference;
  std::optional<std::string> category;
  std::optional<std::string> data;

  GenericEntity() = default;
  GenericEntity(std::int64_t idLocal, std::string uuidText, std::string referenceText,
                std::optional<std::string> categoryText, std::optional<std::string> dataText)
      : id_local(idLocal),
        uuid(std::move(uuidText)),
        reference(std::move(referenceText)),
        category(std::move(categoryText)),
        data(std::move(dataText)) {}

  /// "<category or empty>:<reference>".
  std::string key() const;
  bool operator==(const GenericEntity& other) const;
  /// Ordered by `data`, absent counting as the empty text.
  bool operator<(const GenericEntity& other) const;
  bool operator<=(const GenericEntity& other) const { return !(other < *this); }
  bool operator>(const GenericEntity& other) const { return other < *this; }
  bool operator>=(const GenericEntity& other) const { return !(*this < other); }
  std::string description() const;
};

/// Something whose reference text is built from a case and its payload.
class CatalogEntityKey {
 public:
  virtual ~CatalogEntityKey() = default;
  virtual std::string entityKey() const = 0;
};

/// Hands out local ids and entities.
class CatalogEntityGenerator {
 public:
  virtual ~CatalogEntityGenerator() = default;
  /// The running counter plus one, stored; the first call gives 1.
  virtual std::int64_t nextLocalId() = 0;
  /// The counter (0 before the first nextLocalId).
  virtual std::int64_t currentLocalId() = 0;
  virtual std::optional<GenericEntity> makeEntity(const std::string& reference,
                                                  const std::optional<std::string>& category,
                                                  const std::optional<std::string>& data) = 0;
};

/// The shared generator of the database writers: ids numbered per category, every entity kept by
/// category and reference. Safe for concurrent use (writes exclusive, reads shared).
class GenericEntityGenerator : public CatalogEntityGenerator {
 public:
  static constexpr const char* kNullCategory = "NULL_CATEGORY";

  GenericEntityGenerator() = default;
  /// Seeds the per-category counts, e.g. with the largest ids already in a template database.
  explicit GenericEntityGenerator(std::map<std::string, std::int64_t> seededCounts);

  void reset();
  std::int64_t nextLocalId() override;
  std::int64_t currentLocalId() override;
  /// Always gives an entity; an absent category becomes "NULL_CATEGORY".
  std::optional<GenericEntity> makeEntity(const std::string& reference, const std::optional<std::string>& category,
                                          const std::optional<std::string>& data = std::nullopt) override;
  /// The category's next id, for a row no one looks up again: counted like an entity's, not kept.
  std::int64_t nextKey(const std::string& category);
  std::optional<GenericEntity> existingEntity(const std::string& reference,
                                              const std::optional<std::string>& category) const;
  std::optional<GenericEntity> existingEntity(const CatalogEntityKey& key,
                                              const std::optional<std::string>& category) const;
  /// An entity's id alone: most look-ups need no copy of its texts.
  std::optional<std::int64_t> existingId(const std::string& reference, const std::string& category) const;
  /// An entity's data alone; none when there is no such entity or it holds none.
  std::optional<std::string> existingData(const std::string& reference, const std::string& category) const;
  std::optional<std::vector<GenericEntity>> entities(const std::string& category) const;
  /// Takes back an entity (a rolled-back transaction): removes it from the lookup and from its
  /// category's list; false when the category is absent or the entity is not listed.
  bool remove(const GenericEntity& entity);
  /// Forgets every entity of the category (their rows are written and no look-up is left), keeping
  /// its count.
  void forgetCategory(const std::string& category);
  /// The last id handed out per category.
  std::map<std::string, std::int64_t> counts() const;

 private:
  // One entity as kept: its key ("<category>:<reference>") holds its category and reference, and
  // its UUID text is always 36 characters long. A writer keeps several per photo, so they are kept
  // once and small.
  struct Kept {
    std::int64_t id_local = 0;
    std::array<char, 36> uuid{};
    std::uint32_t categoryLength = 0;
    std::optional<std::string> data;
  };
  using Entry = std::pair<const std::string, Kept>;

  static std::string lookupKey(const std::optional<std::string>& category, const std::string& reference);
  static GenericEntity entityOf(const Entry& entry);
  // With the lock held; the key is built in a per-thread buffer, not allocated for each look-up.
  const Entry* findLocked(const std::string& category, const std::string& reference) const;
  // With the lock held: the entry's entity is listed from a copy of its own, before another takes
  // its key or it leaves the look-up.
  void supersedeLocked(const Entry& entry);

  mutable std::shared_mutex mutex_;
  std::map<std::string, std::int64_t> counts_;
  // Looked up for every row a writer links to another: hashed, as it holds one entry per entity.
  std::unordered_map<std::string, Kept> lookup_;
  // Every entity made, by category in the order made: entries of the look-up (whose addresses stay
  // put), or of `superseded_` for those whose key another entity took.
  std::map<std::string, std::vector<const Entry*>> entitiesByCategories_;
  std::deque<Entry> superseded_;
  std::int64_t unlabelledCount_ = 0;
};

}  // namespace tremoline::kit
