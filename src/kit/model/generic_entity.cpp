#include "kit/model/generic_entity.h"

#include <algorithm>
#include <cassert>
#include <mutex>
#include <string_view>

#include "platform/crypto/digest.h"

namespace tremoline::kit {

std::string GenericEntity::key() const { return category.value_or("") + ":" + reference; }

bool GenericEntity::operator==(const GenericEntity& other) const {
  return id_local == other.id_local && uuid == other.uuid && reference == other.reference &&
         category == other.category && data == other.data;
}

bool GenericEntity::operator<(const GenericEntity& other) const { return data.value_or("") < other.data.value_or(""); }

std::string GenericEntity::description() const {
  return "GenericEntity(id_local: " + std::to_string(id_local) + ", uuid: " + uuid + ", reference: " + reference +
         ", category: " + category.value_or("nil") + ", data: " + data.value_or("nil") + ")";
}

GenericEntityGenerator::GenericEntityGenerator(std::map<std::string, std::int64_t> seededCounts)
    : counts_(std::move(seededCounts)) {}

std::string GenericEntityGenerator::lookupKey(const std::optional<std::string>& category,
                                              const std::string& reference) {
  return category.value_or(kNullCategory) + ":" + reference;
}

GenericEntity GenericEntityGenerator::entityOf(const Entry& entry) {
  const auto& [key, kept] = entry;
  return GenericEntity(kept.id_local, std::string(kept.uuid.data(), kept.uuid.size()),
                       key.substr(kept.categoryLength + 1), key.substr(0, kept.categoryLength), kept.data);
}

void GenericEntityGenerator::reset() {
  std::unique_lock lock(mutex_);
  counts_.clear();
  entitiesByCategories_.clear();
  lookup_.clear();
  superseded_.clear();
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

void GenericEntityGenerator::supersedeLocked(const Entry& entry) {
  auto list = entitiesByCategories_.find(entry.first.substr(0, entry.second.categoryLength));
  if (list == entitiesByCategories_.end()) return;
  // The latest entities are the likeliest to be taken back.
  for (auto it = list->second.rbegin(); it != list->second.rend(); ++it) {
    if (*it != &entry) continue;
    *it = &superseded_.emplace_back(entry);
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
  std::copy_n(entity.uuid.begin(), std::min(entity.uuid.size(), kept.uuid.size()), kept.uuid.begin());
  kept.categoryLength = static_cast<std::uint32_t>(c.size());
  kept.data = data;
  std::string key = lookupKey(c, reference);
  std::unique_lock lock(mutex_);
  entity.id_local = kept.id_local = ++counts_[c];
  auto [it, inserted] = lookup_.try_emplace(std::move(key));
  if (!inserted) supersedeLocked(*it);
  it->second = std::move(kept);
  entitiesByCategories_[c].push_back(&*it);
  return entity;
}

std::int64_t GenericEntityGenerator::nextKey(const std::string& category) {
  std::unique_lock lock(mutex_);
  return ++counts_[category];
}

const GenericEntityGenerator::Entry* GenericEntityGenerator::findLocked(const std::string& category,
                                                                        const std::string& reference) const {
  thread_local std::string key;
  key.assign(category).append(1, ':').append(reference);
  const auto it = lookup_.find(key);
  return it == lookup_.end() ? nullptr : &*it;
}

std::optional<GenericEntity> GenericEntityGenerator::existingEntity(const std::string& reference,
                                                                    const std::optional<std::string>& category) const {
  static const std::string nullCategory = kNullCategory;
  std::shared_lock lock(mutex_);
  const auto* found = findLocked(category ? *category : nullCategory, reference);
  if (!found) return std::nullopt;
  return entityOf(*found);
}

std::optional<std::int64_t> GenericEntityGenerator::existingId(const std::string& reference,
                                                               const std::string& category) const {
  std::shared_lock lock(mutex_);
  const auto* found = findLocked(category, reference);
  if (!found) return std::nullopt;
  return found->second.id_local;
}

std::optional<std::string> GenericEntityGenerator::existingData(const std::string& reference,
                                                                const std::string& category) const {
  std::shared_lock lock(mutex_);
  const auto* found = findLocked(category, reference);
  if (!found) return std::nullopt;
  return found->second.data;
}

std::optional<GenericEntity> GenericEntityGenerator::existingEntity(const CatalogEntityKey& key,
                                                                    const std::optional<std::string>& category) const {
  return existingEntity(key.entityKey(), category);
}

std::optional<std::vector<GenericEntity>> GenericEntityGenerator::entities(const std::string& category) const {
  std::shared_lock lock(mutex_);
  auto it = entitiesByCategories_.find(category);
  if (it == entitiesByCategories_.end()) return std::nullopt;
  std::vector<GenericEntity> listed;
  listed.reserve(it->second.size());
  for (const auto* entry : it->second) listed.push_back(entityOf(*entry));
  return listed;
}

bool GenericEntityGenerator::remove(const GenericEntity& entity) {
  std::unique_lock lock(mutex_);
  if (const auto found = lookup_.find(entity.key()); found != lookup_.end()) {
    supersedeLocked(*found);
    lookup_.erase(found);
  }
  if (!entity.category) return false;
  auto list = entitiesByCategories_.find(*entity.category);
  if (list == entitiesByCategories_.end()) return false;
  for (auto it = list->second.begin(); it != list->second.end(); ++it) {
    const auto& [key, kept] = **it;
    const std::string_view reference = std::string_view(key).substr(kept.categoryLength + 1);
    if (kept.id_local == entity.id_local && reference == entity.reference) {
      list->second.erase(it);
      return true;
    }
  }
  return false;
}

void GenericEntityGenerator::forgetCategory(const std::string& category) {
  std::unique_lock lock(mutex_);
  const auto list = entitiesByCategories_.find(category);
  if (list == entitiesByCategories_.end()) return;
  for (const auto* entry : list->second) {
    // A superseded entry is no longer in the look-up (its key may be another's now) and stays
    // where other lists may point.
    if (const auto found = lookup_.find(entry->first); found != lookup_.end() && &*found == entry) lookup_.erase(found);
  }
  entitiesByCategories_.erase(list);
}

std::map<std::string, std::int64_t> GenericEntityGenerator::counts() const {
  std::shared_lock lock(mutex_);
  return counts_;
}

}  // namespace tremoline::kit
