#include "kit/model/generic_entity.h"

#include <mutex>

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

void GenericEntityGenerator::reset() {
  std::unique_lock lock(mutex_);
  counts_.clear();
  lookup_.clear();
  entitiesByCategories_.clear();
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

std::optional<GenericEntity> GenericEntityGenerator::makeEntity(const std::string& reference,
                                                                const std::optional<std::string>& category,
                                                                const std::optional<std::string>& data) {
  std::string c = category.value_or(kNullCategory);
  GenericEntity entity(0, platform::randomUUIDText(), reference, c, data);
  std::unique_lock lock(mutex_);
  entity.id_local = ++counts_[c];
  lookup_[lookupKey(c, reference)] = entity;
  entitiesByCategories_[c].push_back(entity);
  return entity;
}

std::int64_t GenericEntityGenerator::nextKey(const std::string& category) {
  std::unique_lock lock(mutex_);
  return ++counts_[category];
}

const GenericEntity* GenericEntityGenerator::findLocked(const std::string& category,
                                                        const std::string& reference) const {
  thread_local std::string key;
  key.assign(category).append(1, ':').append(reference);
  const auto it = lookup_.find(key);
  return it == lookup_.end() ? nullptr : &it->second;
}

std::optional<GenericEntity> GenericEntityGenerator::existingEntity(const std::string& reference,
                                                                    const std::optional<std::string>& category) const {
  static const std::string nullCategory = kNullCategory;
  std::shared_lock lock(mutex_);
  const auto* found = findLocked(category ? *category : nullCategory, reference);
  if (!found) return std::nullopt;
  return *found;
}

std::optional<std::int64_t> GenericEntityGenerator::existingId(const std::string& reference,
                                                               const std::string& category) const {
  std::shared_lock lock(mutex_);
  const auto* found = findLocked(category, reference);
  if (!found) return std::nullopt;
  return found->id_local;
}

std::optional<std::string> GenericEntityGenerator::existingData(const std::string& reference,
                                                                const std::string& category) const {
  std::shared_lock lock(mutex_);
  const auto* found = findLocked(category, reference);
  if (!found) return std::nullopt;
  return found->data;
}

std::optional<GenericEntity> GenericEntityGenerator::existingEntity(const CatalogEntityKey& key,
                                                                    const std::optional<std::string>& category) const {
  return existingEntity(key.entityKey(), category);
}

std::optional<std::vector<GenericEntity>> GenericEntityGenerator::entities(const std::string& category) const {
  std::shared_lock lock(mutex_);
  auto it = entitiesByCategories_.find(category);
  if (it == entitiesByCategories_.end()) return std::nullopt;
  return it->second;
}

bool GenericEntityGenerator::remove(const GenericEntity& entity) {
  std::unique_lock lock(mutex_);
  lookup_.erase(entity.key());
  if (!entity.category) return false;
  auto list = entitiesByCategories_.find(*entity.category);
  if (list == entitiesByCategories_.end()) return false;
  for (auto it = list->second.begin(); it != list->second.end(); ++it) {
    if (it->id_local == entity.id_local && it->category == entity.category && it->reference == entity.reference) {
      list->second.erase(it);
      return true;
    }
  }
  return false;
}

std::map<std::string, std::int64_t> GenericEntityGenerator::counts() const {
  std::shared_lock lock(mutex_);
  return counts_;
}

}  // namespace tremoline::kit
