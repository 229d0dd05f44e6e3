/*
 * Hands out numbered, uuid-bearing entities per category and answers look-ups of them by category
 * and reference. A category turns each reference text into a small number, which indexes its slots
 * of ids, uuids and data places; `entities` rebuilds whole entities from these in creation order.
 * A reference made a second time takes over its slot, and the earlier entity moves to a superseded
 * list but stays listed. The tables sit behind one shared mutex: look-ups share it, changes hold
 * it alone, and helpers ending in `Locked` expect the caller to hold it.
 */
#include "kit/model/generic_entity.h"

#include <algorithm>
#include <cassert>
#include <mutex>
#include <stdexcept>
#include <string_view>

#include "platform/crypto/digest.h"

namespace tremoline::kit {

// An absent category and an empty one give the same key: reference "12" becomes ":12" for both,
// though `==` tells the two apart.
std::string GenericEntity::key() const { return category.value_or("") + ":" + reference; }

bool GenericEntity::operator==(const GenericEntity& other) const {
  return id_local == other.id_local && uuid == other.uuid && reference == other.reference &&
         category == other.category && data == other.data;
}

// Orders by data alone, with absent data sorting as the empty text. Two entities that differ under
// `==` can therefore be equivalent here, and an ordered set would keep just one of them.
bool GenericEntity::operator<(const GenericEntity& other) const { return data.value_or("") < other.data.value_or(""); }

std::string GenericEntity::description() const {
  return "GenericEntity(id_local: " + std::to_string(id_local) + ", uuid: " + uuid + ", reference: " + reference +
         ", category: " + category.value_or("nil") + ", data: " + data.value_or("nil") + ")";
}

// Counting goes on from the seeds: a category seeded with 40 gives 41 as its next id.
GenericEntityGenerator::GenericEntityGenerator(std::map<std::string, std::int64_t> seededCounts)
    : counts_(std::move(seededCounts)) {}

// References that pack as a uuid and all others live in separate pools, each with its own
// numbering; the kUuidReference bit tells which pool a number belongs to. `find` has to choose the
// pool by the same test, or it would miss what was added here.
std::uint32_t GenericEntityGenerator::Category::add(std::string_view reference) {
  const auto uuid = UuidTextPool::packed(reference);
  const std::uint32_t number = uuid ? uuidReferences.add(*uuid) | kUuidReference : references.add(reference);
  // Numbers and superseded indexes must stay below the flag bits, since `order` holds both in one
  // integer and tells them apart by those bits.
  if ((number & ~kUuidReference) >= kUuidReference || superseded.size() >= kSuperseded)
    throw std::length_error("an entity category holds fewer than 2^30 entities of each kind of reference");
  return number;
}

std::optional<std::uint32_t> GenericEntityGenerator::Category::find(std::string_view reference) const {
  const auto uuid = UuidTextPool::packed(reference);
  if (!uuid) return references.find(reference);
  const auto number = uuidReferences.find(*uuid);
  if (!number) return std::nullopt;
  return *number | kUuidReference;
}

std::string GenericEntityGenerator::Category::text(std::uint32_t number) const {
  if (number & kUuidReference) return uuidReferences.text(number & ~kUuidReference);
  return std::string(references.text(number));
}

// Gives a place counted from 1 into the category's data, 0 meaning no data. The place lists reach
// only as far as the highest number that was given data, so an index past their end also means
// none.
std::uint32_t GenericEntityGenerator::Category::dataOf(std::uint32_t number) const {
  const auto& places = number & kUuidReference ? uuidKeptData : keptData;
  const std::size_t index = number & ~kUuidReference;
  return index < places.size() ? places[index] : 0;
}

void GenericEntityGenerator::Category::setData(std::uint32_t number, std::uint32_t place) {
  auto& places = number & kUuidReference ? uuidKeptData : keptData;
  const std::size_t index = number & ~kUuidReference;
  if (index >= places.size()) {
    // Clearing a place that was never stored needs no growth. With an empty list, setting number 5
    // to place 3 grows it to six entries, while setting number 9 to 0 leaves it alone.
    if (place == 0) return;
    places.resize(index + 1, 0);
  }
  places[index] = place;
}

GenericEntity GenericEntityGenerator::entityOf(const std::string& name, const Category& category,
                                               std::uint32_t reference, const Kept& kept, std::uint32_t data) {
  std::optional<std::string> text;
  if (data != 0) text = category.data[data - 1];
  return GenericEntity(kept.idLocal(), kept.uuid.text(), category.text(reference), name, std::move(text));
}

void GenericEntityGenerator::reset() {
  std::unique_lock lock(mutex_);
  counts_.clear();
  categories_.clear();
  unlabelledCount_ = 0;
}

std::int64_t GenericEntityGenerator::nextLocalId() {
  std::unique_lock lock(mutex_);
  return ++unlabelledCount_;
}

std::int64_t GenericEntityGenerator::currentLocalId() {
  std::shared_lock lock(mutex_);
  return unlabelledCount_;
}

// Copies the current entity of `number` to the superseded list and redirects its entry in `order`,
// which keeps its position. Callers do this before overwriting the slot or its data place, as both
// are read here.
void GenericEntityGenerator::supersedeLocked(Category& category, std::uint32_t number) {
  // The latest entities are the likeliest to be taken back.
  for (auto it = category.order.rbegin(); it != category.order.rend(); ++it) {
    if (*it != number) continue;
    *it = kSuperseded | static_cast<std::uint32_t>(category.superseded.size());
    category.superseded.push_back({number, category.dataOf(number), category.at(number)});
    return;
  }
}

std::optional<GenericEntity> GenericEntityGenerator::makeEntity(const std::string& reference,
                                                                const std::optional<std::string>& category,
                                                                const std::optional<std::string>& data) {
  std::string c = category.value_or(kNullCategory);
  GenericEntity entity(0, platform::randomUUIDText(), reference, c, data);
  assert(entity.uuid.size() == 36);
  Kept kept;
  kept.uuid = entity.uuid;
  std::unique_lock lock(mutex_);
  // Must come before `c` is moved into the table below.
  entity.id_local = ++counts_[c];
  kept.setIdLocal(entity.id_local);
  auto& list = categories_.try_emplace(std::move(c)).first->second;
  std::uint32_t place = 0;
  if (data) {
    list.data.push_back(*data);
    place = static_cast<std::uint32_t>(list.data.size());
  }
  const std::uint32_t number = list.add(reference);
  auto& held = list.keptOf(number);
  // A number equal to the slot count is a reference new to this pool, so slots stay parallel to
  // the pool's numbers. A smaller one was used before, by an entity that is still current or was
  // removed.
  if ((number & ~kUuidReference) == held.size()) {
    held.push_back(kept);
  } else {
    if (list.at(number).live()) supersedeLocked(list, number);
    list.at(number) = kept;
  }
  list.setData(number, place);
  // Appended after any superseding, whose backward search would otherwise hit this new entry.
  // Making a, b, a leaves superseded 0, b, a, listed with ids 1, 2, 3.
  list.order.push_back(number);
  return entity;
}

// Draws from the same counter as `makeEntity`, so keys and entity ids of a category never
// coincide: an entity with id 1 is followed by key 2. No category table is created.
std::int64_t GenericEntityGenerator::nextKey(const std::string& category) {
  std::unique_lock lock(mutex_);
  return ++counts_[category];
}

// The result points into the tables and is valid only while the caller's lock is held; the public
// look-ups copy out what they return.
std::optional<GenericEntityGenerator::Found> GenericEntityGenerator::findLocked(const std::string& category,
                                                                                std::string_view reference) const {
  const auto list = categories_.find(category);
  if (list == categories_.end()) return std::nullopt;
  const auto number = list->second.find(reference);
  if (!number || !list->second.at(*number).live()) return std::nullopt;
  return Found{&list->second, *number, &list->second.at(*number)};
}

std::optional<GenericEntity> GenericEntityGenerator::existingEntity(const std::string& reference,
                                                                    const std::optional<std::string>& category) const {
  static const std::string nullCategory = kNullCategory;
  const std::string& name = category ? *category : nullCategory;
  std::shared_lock lock(mutex_);
  const auto found = findLocked(name, reference);
  if (!found) return std::nullopt;
  return entityOf(name, *found->category, found->reference, *found->kept, found->category->dataOf(found->reference));
}

std::optional<std::int64_t> GenericEntityGenerator::existingId(const std::string& reference,
                                                               const std::string& category) const {
  std::shared_lock lock(mutex_);
  const auto found = findLocked(category, reference);
  if (!found) return std::nullopt;
  return found->kept->idLocal();
}

std::optional<PackedUuidText> GenericEntityGenerator::existingUuid(const std::string& reference,
                                                                   const std::string& category) const {
  std::shared_lock lock(mutex_);
  const auto found = findLocked(category, reference);
  if (!found) return std::nullopt;
  return found->kept->uuid;
}

std::optional<std::string> GenericEntityGenerator::existingData(const std::string& reference,
                                                                const std::string& category) const {
  std::shared_lock lock(mutex_);
  const auto found = findLocked(category, reference);
  const auto place = found ? found->category->dataOf(found->reference) : 0;
  // Place 0 covers both an unknown reference and an entity without data, so `found` is set beyond
  // this line.
  if (place == 0) return std::nullopt;
  return found->category->data[place - 1];
}

std::optional<GenericEntity> GenericEntityGenerator::existingEntity(const CatalogEntityKey& key,
                                                                    const std::optional<std::string>& category) const {
  return existingEntity(key.entityKey(), category);
}

// Absent when the category has no table; an empty list when it has one but its entities were all
// removed.
std::optional<std::vector<GenericEntity>> GenericEntityGenerator::entities(const std::string& category) const {
  std::shared_lock lock(mutex_);
  const auto it = categories_.find(category);
  if (it == categories_.end()) return std::nullopt;
  const auto& list = it->second;
  std::vector<GenericEntity> listed;
  listed.reserve(list.order.size());
  for (const auto at : list.order) {
    if (at & kSuperseded) {
      const auto& superseded = list.superseded[at & ~kSuperseded];
      listed.push_back(entityOf(it->first, list, superseded.reference, superseded.kept, superseded.data));
    } else {
      listed.push_back(entityOf(it->first, list, at, list.at(at), list.dataOf(at)));
    }
  }
  return listed;
}

// With ids 1 and 2 made for one reference, removing id 1 also ends the look-up of that reference,
// yet id 2 stays listed. True means an entry left the listing.
bool GenericEntityGenerator::remove(const GenericEntity& entity) {
  std::unique_lock lock(mutex_);
  // The look-up loses the key whichever of its entities this is; an entity without a category is
  // looked up under the empty one, as its key says.
  if (const auto list = categories_.find(entity.category.value_or("")); list != categories_.end())
    if (const auto number = list->second.find(entity.reference); number && list->second.at(*number).live()) {
      supersedeLocked(list->second, *number);
      list->second.at(*number) = Kept{};
      list->second.setData(*number, 0);
    }
  if (!entity.category) return false;
  const auto found = categories_.find(*entity.category);
  if (found == categories_.end()) return false;
  auto& list = found->second;
  for (auto it = list.order.begin(); it != list.order.end(); ++it) {
    std::uint32_t number = *it;
    const Kept* kept = nullptr;
    if (number & kSuperseded) {
      const auto& superseded = list.superseded[number & ~kSuperseded];
      number = superseded.reference;
      kept = &superseded.kept;
    } else {
      kept = &list.at(number);
    }
    if (kept->idLocal() == entity.id_local && list.text(number) == entity.reference) {
      // The superseded record itself stays, because other entries of `order` refer to that list by
      // index.
      list.order.erase(it);
      return true;
    }
  }
  return false;
}

// The counter is kept, so ids continue if the category is used again: after 1 to 3 comes 4.
// `reset` starts them over.
void GenericEntityGenerator::forgetCategory(const std::string& category) {
  std::unique_lock lock(mutex_);
  categories_.erase(category);
}

std::map<std::string, std::int64_t> GenericEntityGenerator::counts() const {
  std::shared_lock lock(mutex_);
  return counts_;
}

}  // namespace tremoline::kit
