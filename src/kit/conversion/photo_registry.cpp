/*
 * Keeps masters and versions as sorted arrays of packed uuids, where an item's rank is its place
 * and parallel arrays hold its facts. Filling goes in phases: masters first, then versions, then
 * seal(), which settles the final order, ranks masters that only versions name, and builds the
 * index from master to versions and the search guides. Whatever reorders an array has to reorder
 * its parallel arrays and translate stored ranks. Lookups by rank belong after the seal, since
 * ranks can change until then.
 */
#include "kit/conversion/photo_registry.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace tremoline::kit {

namespace {

bool less(const PackedUuidText& a, const PackedUuidText& b) { return compare(a, b) < 0; }

std::optional<std::uint32_t> rankIn(const std::vector<PackedUuidText>& sorted, const PackedUuidText& key,
                                    const PackedUuidGuide* guide = nullptr) {
  // With a guide, only the part of the array it gives for this key is searched; without one, the
  // whole array. The rank is still counted from the start of the array.
  const auto [first, last] =
      guide ? guide->range(key, sorted.size()) : std::pair<std::size_t, std::size_t>{0, sorted.size()};
  const auto end = sorted.begin() + static_cast<std::ptrdiff_t>(last);
  const auto at = std::lower_bound(sorted.begin() + static_cast<std::ptrdiff_t>(first), end, key, less);
  if (at == end || compare(*at, key) != 0) return std::nullopt;
  return static_cast<std::uint32_t>(at - sorted.begin());
}

// Puts `values` in the order of `order` (the old place of each new one).
template <class T>
void permute(std::vector<T>& values, const std::vector<std::uint32_t>& order) {
  // Each value is moved out, so `order` must name every old place exactly once. An order of {2, 0,
  // 1} turns {a, b, c} into {c, a, b}.
  std::vector<T> moved;
  moved.reserve(values.size());
  for (const auto from : order) moved.push_back(std::move(values[from]));
  values = std::move(moved);
}

}  // namespace

void PhotoRegistry::addMaster(const PackedUuidText& uuid) {
  // The first version sorts the masters and stores a rank among them; a master added later would
  // break both the order and the ranks stored so far.
  if (sealed_ || !versions_.empty()) throw std::logic_error("masters are registered before their versions");
  masters_.push_back(uuid);
  masterFacts_.push_back(kRegistered);
  ++registeredMasters_;
}

// Has to come before seal(), which turns these names into flags on the masters and sorts the rest
// for searching.
void PhotoRegistry::nameAsPair(std::string_view uuid) { namedPairs_.emplace_back(uuid); }

void PhotoRegistry::addVersion(const PackedUuidText& uuid, std::string_view masterUuid, PhotoColorTag colorTag,
                               bool isMasterVersion, std::string_view copyName) {
  if (sealed_) throw std::logic_error("a sealed registry takes no more versions");
  // Done once, at the first version: from here on the masters are in order and can be searched.
  if (versions_.empty()) sortMasters();
  // The size before the push below is this version's place, kept with the name until seal()
  // translates it into a rank.
  if (!isMasterVersion && !copyName.empty())
    copyNames_.emplace_back(static_cast<std::uint32_t>(versions_.size()), std::string(copyName));
  versions_.push_back(uuid);
  const PackedUuidText master(masterUuid);
  const auto rank = rankIn(masters_, master);
  // kNone marks a master that was not found. Each such mark has one entry in
  // `pendingMasterUuids_`, in the same order, and seal() relies on that pairing.
  versionMasters_.push_back(rank.value_or(kNone));
  // A master no reader listed: rare, so its uuid is kept apart until the seal ranks it.
  if (!rank) pendingMasterUuids_.push_back(master);
  const auto tag = static_cast<std::uint8_t>(static_cast<int>(colorTag) & kColorMask);
  versionFacts_.push_back(static_cast<std::uint8_t>(tag | (isMasterVersion ? kMasterVersion : 0)));
}

void PhotoRegistry::reserve(std::size_t masters, std::size_t versions) {
  masters_.reserve(masters);
  masterFacts_.reserve(masters);
  versions_.reserve(versions);
  versionMasters_.reserve(versions);
  versionFacts_.reserve(versions);
}

void PhotoRegistry::sortMasters() {
  if (std::is_sorted(masters_.begin(), masters_.end(), less)) return;
  // Places are sorted instead of the uuids, so that the same order can be applied to the facts as
  // well.
  std::vector<std::uint32_t> order(masters_.size());
  std::iota(order.begin(), order.end(), 0U);
  std::sort(order.begin(), order.end(),
            [this](std::uint32_t a, std::uint32_t b) { return less(masters_[a], masters_[b]); });
  permute(masters_, order);
  permute(masterFacts_, order);
}

void PhotoRegistry::seal() {
  if (sealed_) return;
  sealed_ = true;
  // With versions present, the first of them has already sorted the masters.
  if (versions_.empty()) sortMasters();
  // The masters only versions name take their places among the others.
  if (!pendingMasterUuids_.empty()) {
    // A copy is sorted and rid of repeats; the original must keep its order of adding to be
    // matched with the kNone marks below.
    auto extra = pendingMasterUuids_;
    std::sort(extra.begin(), extra.end(), less);
    extra.erase(std::unique(extra.begin(), extra.end(),
                            [](const PackedUuidText& a, const PackedUuidText& b) { return compare(a, b) == 0; }),
                extra.end());
    std::vector<PackedUuidText> merged;
    std::vector<std::uint8_t> facts;
    // Maps the old rank of a master to its new one. With masters B and D and the extra ones A and
    // C, the merged order is A, B, C, D and the map is {1, 3}.
    std::vector<std::uint32_t> newRank(masters_.size());
    merged.reserve(masters_.size() + extra.size());
    facts.reserve(masters_.size() + extra.size());
    std::size_t e = 0;
    for (std::size_t m = 0; m < masters_.size(); ++m) {
      for (; e < extra.size() && less(extra[e], masters_[m]); ++e) {
        merged.push_back(extra[e]);
        // No facts: without kRegistered, such a master can be told from one that was registered.
        facts.push_back(0);
      }
      newRank[m] = static_cast<std::uint32_t>(merged.size());
      merged.push_back(std::move(masters_[m]));
      facts.push_back(masterFacts_[m]);
    }
    for (; e < extra.size(); ++e) {
      merged.push_back(extra[e]);
      facts.push_back(0);
    }
    masters_ = std::move(merged);
    masterFacts_ = std::move(facts);
    // The n-th kNone takes the n-th pending uuid, so this must run before the versions are sorted,
    // while both are still in the order of adding. The search cannot miss, as each pending uuid
    // was merged in above.
    std::size_t pending = 0;
    for (auto& master : versionMasters_)
      master = master == kNone ? *rankIn(masters_, pendingMasterUuids_[pending++]) : newRank[master];
    std::vector<PackedUuidText>().swap(pendingMasterUuids_);
  }
  if (!std::is_sorted(versions_.begin(), versions_.end(), less)) {
    std::vector<std::uint32_t> order(versions_.size());
    std::iota(order.begin(), order.end(), 0U);
    std::sort(order.begin(), order.end(),
              [this](std::uint32_t a, std::uint32_t b) { return less(versions_[a], versions_[b]); });
    permute(versions_, order);
    permute(versionMasters_, order);
    permute(versionFacts_, order);
    if (!copyNames_.empty()) {
      // `order` gives the old place of each new rank, and the names need the reverse. An order of
      // {2, 0, 1} gives {1, 2, 0}: the version added first now has rank 1.
      std::vector<std::uint32_t> rankOf(order.size());
      for (std::uint32_t rank = 0; rank < order.size(); ++rank) rankOf[order[rank]] = rank;
      for (auto& [rank, name] : copyNames_) rank = rankOf[rank];
    }
  }
  // copyName() searches by rank, so the names must be in that order even when the versions arrived
  // sorted.
  std::sort(copyNames_.begin(), copyNames_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  copyNames_.shrink_to_fit();
  for (const auto& pair : namedPairs_)
    if (const auto rank = rankIn(masters_, pair)) masterFacts_[*rank] |= kNamedAsPair;
  // What names no master stays as text: a reader may still ask for it.
  std::erase_if(namedPairs_, [this](const PackedUuidText& pair) { return rankIn(masters_, pair).has_value(); });
  std::sort(namedPairs_.begin(), namedPairs_.end(), less);
  namedPairs_.shrink_to_fit();
  // Counts go one slot up, so that the running sum gives where each master's versions start and
  // the next slot where they end. For versions with masters {1, 0, 1} the counts {0, 1, 2} become
  // the starts {0, 1, 3}, and `versionsByMaster_` becomes {1, 0, 2}.
  firstOfMaster_.assign(masters_.size() + 1, 0);
  for (const auto master : versionMasters_) ++firstOfMaster_[master + 1];
  std::partial_sum(firstOfMaster_.begin(), firstOfMaster_.end(), firstOfMaster_.begin());
  versionsByMaster_.resize(versions_.size());
  std::vector<std::uint32_t> next(firstOfMaster_.begin(), firstOfMaster_.end() - 1);
  // `next` holds the next free slot of each master. Going through the versions by rank leaves each
  // master's versions in rank order.
  for (std::uint32_t v = 0; v < versions_.size(); ++v) versionsByMaster_[next[versionMasters_[v]]++] = v;
  // Built last, because the guides describe arrays that must not change order afterwards.
  versionGuide_.build(versions_);
  masterGuide_.build(masters_);
}

std::optional<std::uint32_t> PhotoRegistry::versionRank(std::string_view uuid) const {
  return rankIn(versions_, PackedUuidText(uuid), &versionGuide_);
}
std::optional<std::uint32_t> PhotoRegistry::versionRank(const PackedUuidText& uuid) const {
  return rankIn(versions_, uuid, &versionGuide_);
}
std::optional<std::uint32_t> PhotoRegistry::masterRank(std::string_view uuid) const {
  return rankIn(masters_, PackedUuidText(uuid), &masterGuide_);
}
std::optional<std::uint32_t> PhotoRegistry::masterRank(const PackedUuidText& uuid) const {
  return rankIn(masters_, uuid, &masterGuide_);
}

// An empty view means that no name was kept. Otherwise the view points into the registry's own
// string and must not outlive it.
std::string_view PhotoRegistry::copyName(std::uint32_t versionRank) const {
  const auto at = std::lower_bound(copyNames_.begin(), copyNames_.end(), versionRank,
                                   [](const auto& entry, std::uint32_t rank) { return entry.first < rank; });
  return at != copyNames_.end() && at->first == versionRank ? std::string_view(at->second) : std::string_view();
}

bool PhotoRegistry::isNamedAsPair(std::string_view masterUuid) const {
  const PackedUuidText key(masterUuid);
  // For a known master the flag decides; the list holds only the names that matched no master at
  // the seal.
  if (const auto rank = rankIn(masters_, key, &masterGuide_)) return masterFacts_[*rank] & kNamedAsPair;
  return std::binary_search(namedPairs_.begin(), namedPairs_.end(), key, less);
}

}  // namespace tremoline::kit
