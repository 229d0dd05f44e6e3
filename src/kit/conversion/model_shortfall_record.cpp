/*
 * Records are appended to a log under the lock without merging; the three readers sort that log on
 * demand and fold the repeats of an item as they walk it. Member sets are interned to numbers, so
 * comparing two of them is comparing integers. The readers are const yet reorder the log and may
 * intern new unions through mutable fields, so they need the lock as much as the writers do, and
 * they hold it while a visitor runs.
 */
#include "kit/conversion/model_shortfall_record.h"

#include <algorithm>

namespace tremoline::kit {

// A set's number is its place in `setsByNumber_`, which points at the map's own key. Map nodes
// keep their address as the map grows, so the pointer holds until clear(). With two sets known, a
// third gets number 2.
ModelShortfallRecord::Members ModelShortfallRecord::internedLocked(std::set<std::string>&& members) const {
  const auto [at, added] = sets_.try_emplace(std::move(members), static_cast<Members>(setsByNumber_.size()));
  if (added) setsByNumber_.push_back(&at->first);
  return at->second;
}

// The caller holds `mutex_`. `order` is the log's size before the push, so a later record sorts
// after the earlier ones of its item even if the log was sorted in between.
void ModelShortfallRecord::takeLocked(std::string_view item, std::set<std::string>&& members, std::uint32_t name) {
  const auto order = static_cast<std::uint32_t>(taken_.size());
  const Members interned = internedLocked(std::move(members));
  taken_.push_back({PackedUuidText(item), name, order, interned});
  sorted_ = false;
}

void ModelShortfallRecord::record(const std::string& item, const std::set<std::string>& members) {
  if (members.empty()) return;
  std::lock_guard lock(mutex_);
  takeLocked(item, std::set<std::string>(members), kUnnamed);
}

void ModelShortfallRecord::record(std::string item, std::set<std::string>&& members) {
  if (members.empty()) return;
  std::lock_guard lock(mutex_);
  takeLocked(item, std::move(members), kUnnamed);
}

void ModelShortfallRecord::record(std::string_view item, std::set<std::string>&& members, std::string_view name) {
  if (members.empty()) return;
  std::lock_guard lock(mutex_);
  takeLocked(item, std::move(members), names_.add(name));
}

void ModelShortfallRecord::mergedLocked(
    const std::function<void(const PackedUuidText&, Members, std::uint32_t)>& visit) const {
  if (!sorted_) {
    std::sort(taken_.begin(), taken_.end(), [](const Taken& a, const Taken& b) {
      const int order = compare(a.item, b.item);
      return order != 0 ? order < 0 : a.order < b.order;
    });
    sorted_ = true;
  }
  for (auto at = taken_.begin(); at != taken_.end();) {
    Members members = at->members;
    std::uint32_t name = at->name;
    auto next = at + 1;
    for (; next != taken_.end() && next->item == at->item; ++next) {
      // A repeat without a name leaves the name found so far in place.
      if (next->name != kUnnamed) name = next->name;
      if (next->members == members) continue;
      // The union is made on a copy, because an interned set is a map key that other items share.
      // An item recorded with {a} and then {b} ends with the number of {a, b}.
      auto both = membersOf(members);
      const auto& more = membersOf(next->members);
      both.insert(more.begin(), more.end());
      members = internedLocked(std::move(both));
    }
    visit(at->item, members, name);
    at = next;
  }
}

std::map<std::string, std::set<std::string>> ModelShortfallRecord::byItem() const {
  std::lock_guard lock(mutex_);
  std::map<std::string, std::set<std::string>> items;
  mergedLocked([this, &items](const PackedUuidText& item, Members members, std::uint32_t) {
    // Items arrive sorted, so the end is the likely place; a hint that misses costs time, not
    // correctness.
    items.emplace_hint(items.end(), item.text(), membersOf(members));
  });
  return items;
}

void ModelShortfallRecord::forEachItem(
    const std::function<void(const std::string&, const std::set<std::string>&)>& visit) const {
  std::lock_guard lock(mutex_);
  mergedLocked([this, &visit](const PackedUuidText& item, Members members, std::uint32_t) {
    visit(item.text(), membersOf(members));
  });
}

void ModelShortfallRecord::clear() {
  std::lock_guard lock(mutex_);
  // Swapping with an empty container gives the memory back. Log, sets and numbers go together,
  // since a number left over would refer to a set that is gone.
  std::deque<Taken>().swap(taken_);
  sets_.clear();
  std::vector<const std::set<std::string>*>().swap(setsByNumber_);
  names_ = core::TextPool();
  sorted_ = true;
}

void ModelShortfallRecord::forEachNamedItem(const std::function<void(const std::string&, const std::set<std::string>&,
                                                                     std::optional<std::string_view>)>& visit) const {
  std::lock_guard lock(mutex_);
  mergedLocked([this, &visit](const PackedUuidText& item, Members members, std::uint32_t name) {
    visit(item.text(), membersOf(members), name == kUnnamed ? std::nullopt : std::optional(names_.text(name)));
  });
}

}  // namespace tremoline::kit
