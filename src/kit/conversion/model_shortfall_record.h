#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/text_pool.h"
#include "kit/model/packed_uuid_text.h"

namespace tremoline::kit {

/// The members each item of a run (a version, a preset) went without, by item. Thread-safe.
/// Most items miss one of a few sets of members: each set is kept once, an item points to its own.
/// An item is kept in its uuid's 16 bytes where it is one: a run records one per version.
class ModelShortfallRecord {
 public:
  void record(const std::string& item, const std::set<std::string>& members);
  /// The same, taking the members: kept as they come and merged when asked for, so a writing
  /// thread that records one item per version sorts nothing.
  void record(std::string item, std::set<std::string>&& members);
  /// The same, with the name the report gives the item, for a run that forgets the item before
  /// the report is made. An item named again keeps its latest name.
  void record(std::string_view item, std::set<std::string>&& members, std::string_view name);
  std::map<std::string, std::set<std::string>> byItem() const;
  /// Calls `visit` once per item, in the order of the items, with all the members it went without,
  /// without copying them; `visit` must not use the record.
  void forEachItem(const std::function<void(const std::string&, const std::set<std::string>&)>& visit) const;
  /// Lets every item go, once the report has what it needs of them.
  void clear();
  /// The same, with the item's latest name; none when it was recorded without one.
  void forEachNamedItem(const std::function<void(const std::string&, const std::set<std::string>&,
                                                 std::optional<std::string_view> name)>& visit) const;

 private:
  // A number of `setsByNumber_`.
  using Members = std::uint32_t;
  static constexpr std::uint32_t kUnnamed = UINT32_MAX;
  // 32 bytes: the item in its 17, then three numbers; a pointer would pad it to 40.
  struct Taken {
    PackedUuidText item;
    // A number of `names_`, or kUnnamed.
    std::uint32_t name;
    // The order of recording, so that sorting in place keeps the latest name of an item last.
    std::uint32_t order;
    Members members;
  };
  static_assert(sizeof(Taken) == 32, "an item is recorded for every version of a run");
  Members internedLocked(std::set<std::string>&& members) const;
  const std::set<std::string>& membersOf(Members members) const { return *setsByNumber_[members]; }
  void takeLocked(std::string_view item, std::set<std::string>&& members, std::uint32_t name);
  // Sorts the items in place (no copy of the record beside it) and visits each item once, with the
  // union of its members and its latest name.
  void mergedLocked(const std::function<void(const PackedUuidText&, Members, std::uint32_t)>& visit) const;

  mutable std::mutex mutex_;
  mutable std::map<std::set<std::string>, Members> sets_;
  mutable std::vector<const std::set<std::string>*> setsByNumber_;
  // A deque: it grows without moving what it holds or reserving twice its size.
  mutable std::deque<Taken> taken_;
  mutable bool sorted_ = true;
  core::TextPool names_;
};

}  // namespace tremoline::kit
