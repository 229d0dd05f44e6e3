#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/util/text_pool.h"
#include "kit/model/packed_uuid_text.h"
#include "kit/model/uuid_text_pool.h"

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
  /// An entity's own uuid alone, as kept.
  std::optional<PackedUuidText> existingUuid(const std::string& reference, const std::string& category) const;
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
  // One entity as kept. Its reference is a text of its category's pool, whose number for it is
  // its place among the category's records. A writer keeps several per photo: a hashed node with a
  // key text of its own took about 200 bytes of each, this under a hundred.
  // Its data is kept apart (`Category::dataOf`): most entities have none.
  struct Kept {
    // None for a reference with no entity now (taken back).
    PackedUuidText uuid;
    // Unaligned, so that an entity takes 25 bytes rather than 32.
    std::array<std::uint8_t, sizeof(std::int64_t)> id{};
    std::int64_t idLocal() const {
      std::int64_t value;
      std::memcpy(&value, id.data(), sizeof value);
      return value;
    }
    void setIdLocal(std::int64_t value) { std::memcpy(id.data(), &value, sizeof value); }
    bool live() const { return uuid.has_value(); }
  };
  static_assert(sizeof(Kept) == 25 && alignof(Kept) == 1, "an entity in 25 bytes");
  // An entity whose reference another took, or one taken back still listed, with its data's place.
  struct Superseded {
    std::uint32_t reference;
    std::uint32_t data;
    Kept kept;
  };
  struct Category {
    // A reference in the usual uuid form (an asset's, one per photo) is held as its bytes and
    // numbered with `kUuidReference` set; any other as its text.
    core::TextPool references;
    UuidTextPool uuidReferences;
    // By the reference's number; deques, so that growing them copies nothing.
    std::deque<Kept> kept;
    std::deque<Kept> uuidKept;
    std::vector<std::string> data;
    // The place of an entity's data in `data` plus one (0 for none), by its reference's number as
    // `kept` and `uuidKept`: each made only once an entity there has data, and no longer than the
    // last number with data.
    std::deque<std::uint32_t> keptData;
    std::deque<std::uint32_t> uuidKeptData;
    // Every entity made, in the order made: the number of its reference while it holds it, else
    // `kSuperseded` and its place in `superseded` (an entity whose reference another took, or one
    // taken back that is still listed).
    std::vector<std::uint32_t> order;
    std::vector<Superseded> superseded;

    std::uint32_t add(std::string_view reference);
    std::optional<std::uint32_t> find(std::string_view reference) const;
    std::string text(std::uint32_t number) const;
    // The entities by the numbers of one kind of reference, and the place of `number` in them.
    std::deque<Kept>& keptOf(std::uint32_t number) { return number & kUuidReference ? uuidKept : kept; }
    Kept& at(std::uint32_t number) { return keptOf(number)[number & ~kUuidReference]; }
    const Kept& at(std::uint32_t number) const {
      return (number & kUuidReference ? uuidKept : kept)[number & ~kUuidReference];
    }
    std::uint32_t dataOf(std::uint32_t number) const;
    void setData(std::uint32_t number, std::uint32_t place);
  };
  static constexpr std::uint32_t kSuperseded = 0x80000000u;
  static constexpr std::uint32_t kUuidReference = 0x40000000u;

  static GenericEntity entityOf(const std::string& name, const Category& category, std::uint32_t reference,
                                const Kept& kept, std::uint32_t data);
  struct Found {
    const Category* category = nullptr;
    std::uint32_t reference = 0;
    const Kept* kept = nullptr;
  };
  // With the lock held: the live entity of `reference` in the category; none without one.
  std::optional<Found> findLocked(const std::string& category, std::string_view reference) const;
  // With the lock held: the entity of reference `number` is listed from a copy of its own, before
  // another takes its reference or it is taken back.
  static void supersedeLocked(Category& category, std::uint32_t number);

  mutable std::shared_mutex mutex_;
  std::map<std::string, std::int64_t> counts_;
  // Looked up for every row a writer links to another: each category's references hashed in its pool.
  std::map<std::string, Category, std::less<>> categories_;
  std::int64_t unlabelledCount_ = 0;
};

}  // namespace tremoline::kit
