/*
 * Numbers the entities of a new catalog from one shared counter and remembers the listed ones by a
 * text key, so that they can be found again. Each draw goes through increment under the exclusive
 * lock, which also guards the uuid sequence, the lookup map and the interned texts, while the
 * plain reads take the shared lock. Listed, unlisted and interned values therefore share one run
 * of ids without repeats.
 */
#include "kit/lightroom/creator/adobe_lr_entity_generator.h"

#include <limits>
#include <mutex>
#include <stdexcept>

#include "kit/lightroom/creator/lightroom_writer_support.h"

namespace tremoline::kit {

AdobeLREntityGenerator::AdobeLREntityGenerator(std::int64_t count)
    : count_(count), unlistedUuidSequence_(lightroomUUIDSequenceStart()) {}

// No category and an empty one give the same key: reference "X1" becomes ":X1" for both, and
// "file:X1" under category "file".
std::string AdobeLREntityGenerator::lookupKey(const std::string& reference,
                                              const std::optional<std::string>& category) {
  return category.value_or(std::string()) + ":" + reference;
}

// Takes no lock itself: the caller must hold mutex_ exclusively. With a count of 44 it returns 45.
std::int64_t AdobeLREntityGenerator::increment() {
  // No real catalog comes near this; wrapping around would hand out ids twice.
  if (count_ == std::numeric_limits<std::int64_t>::max())
    throw std::overflow_error("The Lightroom catalog ran out of local identifiers");
  return ++count_;
}

std::int64_t AdobeLREntityGenerator::nextLocalId() {
  std::unique_lock lock(mutex_);
  return increment();
}

std::int64_t AdobeLREntityGenerator::currentLocalId() {
  std::shared_lock lock(mutex_);
  return count_;
}

GenericEntity AdobeLREntityGenerator::makeEntity(const std::string& reference,
                                                 const std::optional<std::string>& category) {
  std::unique_lock lock(mutex_);
  GenericEntity entity(increment(), lightroomNewUUIDText(), reference, category, std::nullopt);
  lookup_[lookupKey(reference, category)] = entity;
  return entity;
}

GenericEntity AdobeLREntityGenerator::makeUnlistedEntity(const std::string& reference) {
  std::unique_lock lock(mutex_);
  return GenericEntity(increment(), lightroomSequencedUUIDText(unlistedUuidSequence_), reference, std::nullopt,
                       std::nullopt);
}

std::optional<GenericEntity> AdobeLREntityGenerator::makeEntity(const std::string& reference,
                                                                const std::optional<std::string>& category,
                                                                const std::optional<std::string>& /*data*/) {
  // No lock is taken here, because the overload it calls locks mutex_ and one thread must not lock
  // a std::shared_mutex twice.
  return makeEntity(reference, category);
}

AdobeLREntityGenerator::InternedValue AdobeLREntityGenerator::internedValueId(std::size_t table,
                                                                              std::string_view value) {
  std::unique_lock lock(mutex_);
  auto& tables = *internedValues_;
  // A first request for table 3 on an empty list makes tables 0 to 3.
  if (tables.size() <= table) tables.resize(table + 1);
  auto& values = tables[table];
  // A pool's texts stay where they are as it grows, and as the list of tables grows.
  if (const auto number = values.texts.find(value)) return {values.ids[*number], false, values.texts.text(*number)};
  // Drawn first: a counter that ran out adds no value without an id.
  const std::int64_t id = increment();
  const std::uint32_t number = values.texts.add(value);
  // Appended together with the text, so the pool's number for a text stays the index of its id.
  values.ids.push_back(id);
  return {id, true, values.texts.text(number)};
}

std::optional<GenericEntity> AdobeLREntityGenerator::entity(const std::string& reference,
                                                            const std::optional<std::string>& category) const {
  std::shared_lock lock(mutex_);
  const auto it = lookup_.find(lookupKey(reference, category));
  if (it == lookup_.end()) return std::nullopt;
  // Returned as a copy, which stays valid after the lock is released even if the key is stored
  // anew.
  return it->second;
}

}  // namespace tremoline::kit
