/*
 * Keeps the state that the tasks of one conversion share, and the lookups they use to find rows
 * written earlier. The reader's capabilities and the models are worked out once, on first demand,
 * and then stay fixed; missing model members are collected per version and per preset.
 * CaptureOneRowKeys and CaptureOneMemberships each spread their entries over three stores, from a
 * compact array to a general container, and keep an entry in a single store, so reading, setting
 * and removing must agree on where it lies. letWrittenRowsGo empties the lookups. The rest builds
 * textual keys for entities and converts dates.
 */
#include "kit/captureone/creator/captureone_task_context.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "core/util/date_formatter.h"
#include "kit/metadata/metadata_types.h"
#include "core/util/machine_zone.h"
#include "kit/captureone/captureone_constants.h"
#include "kit/captureone/creator/captureone_ml_models.h"
#include "kit/conversion/photo_registry.h"
#include "kit/reader/face_capabilities.h"
#include "kit/reader/keyword_capabilities.h"

namespace tremoline::kit {

CaptureOneTaskContext::CaptureOneTaskContext(CatalogType sourceType, CaptureOneLibraryVersion version,
                                             std::shared_ptr<GenericEntityGenerator> generator, std::string rootPath,
                                             bool transferDevelopSettings, bool useModels,
                                             CaptureOneCatalogCreatorOptions runOptions)
    : targetLibraryVersion(version),
      shouldTransferDevelopSettings(transferDevelopSettings),
      sourceCatalogType(std::move(sourceType)),
      entityGenerator(std::move(generator)),
      catalogRootPath(std::move(rootPath)),
      adjustDevelopSettingsUsingML(useModels),
      options(std::move(runOptions)) {}

const CaptureOneTaskContext::ReaderCapabilities& CaptureOneTaskContext::readerCapabilities(
    CatalogHelper* reader) const {
  // Only the first call looks at its `reader`; later calls get the first answer whatever reader
  // they pass. For people just the presence is kept, not the capability itself.
  std::call_once(readerOnce_, [&] {
    reader_.keywords = capability<HasKeywords>(reader);
    reader_.people = capability<HasPeople>(reader) != nullptr;
  });
  return reader_;
}

namespace {
// A static inside a function is built on first use, and by one thread only, so the lock is ready
// even for a call made during static initialisation.
std::mutex& factoryMutex() {
  static std::mutex mutex;
  return mutex;
}
// Gives a reference to the one factory of the whole process, so it may be read or replaced only
// while factoryMutex is held.
CaptureOneModelFactory& factorySlot() {
  static CaptureOneModelFactory factory = [](const CatalogType& source) -> std::shared_ptr<const MLModelContext> {
    return CaptureOneMLModelContext::make(source);
  };
  return factory;
}
}  // namespace

// The previous factory comes back so that the caller can restore it. A context that has already
// built its models keeps them; the new factory reaches only those that have not asked yet.
CaptureOneModelFactory CaptureOneTaskContext::setModelFactory(CaptureOneModelFactory factory) {
  std::lock_guard lock(factoryMutex());
  auto previous = std::move(factorySlot());
  factorySlot() = std::move(factory);
  return previous;
}

const MLModelContext& CaptureOneTaskContext::models() const {
  // If the factory throws, call_once does not count the call as done, and the next request tries
  // again.
  std::call_once(modelsOnce_, [this] {
    CaptureOneModelFactory factory;
    {
      std::lock_guard lock(factoryMutex());
      // Copied under the lock but called outside it: making models may take long, and a factory
      // that itself called setModelFactory would otherwise lock the same mutex twice.
      factory = factorySlot();
    }
    if (factory) models_ = factory(sourceCatalogType);
    // Covers both an empty factory and one that returned null, so the dereference below has an
    // object in either case.
    if (!models_) models_ = std::make_shared<EyeMLModelContext>(sourceCatalogType);
  });
  return *models_;
}

// These accessors all go through models(), so whichever is called first builds the whole set.
// models_ is not replaced afterwards, and the references hold as long as this context does.
const WhiteBalanceMLModel& CaptureOneTaskContext::whiteBalanceMLModel() const { return models().whiteBalanceMLModel(); }
const ExposureMLModel& CaptureOneTaskContext::exposureMLModel() const { return models().exposureMLModel(); }
const DynamicRangeMLModel& CaptureOneTaskContext::dynamicRangeMLModel() const { return models().dynamicRangeMLModel(); }
const ColorMixMLModel& CaptureOneTaskContext::grayMixMLModel() const { return models().grayMixMLModel(); }
const ExposureGreyMLModel& CaptureOneTaskContext::exposureGreyMLModel() const { return models().exposureGreyMLModel(); }
std::shared_ptr<const ModelUsage> CaptureOneTaskContext::modelUsage() const { return models().modelUsage(); }

void CaptureOneTaskContext::recordModelShortfall(const std::string& versionUuid, const std::set<std::string>& members) {
  shortfalls_.record(versionUuid, members);
}

void CaptureOneTaskContext::recordModelShortfall(const std::string& versionUuid, std::set<std::string>&& members,
                                                 const std::optional<std::string>& name) {
  if (name) {
    shortfalls_.record(versionUuid, std::move(members), *name);
  } else {
    // The explicit copy makes both arguments temporaries, so the member set can be moved on here
    // as in the named case.
    shortfalls_.record(std::string(versionUuid), std::move(members));
  }
}

std::map<std::string, std::set<std::string>> CaptureOneTaskContext::modelShortfallsByVersion() const {
  return shortfalls_.byItem();
}

// The name arrives as a view, so a visitor that wants to keep it should copy it.
void CaptureOneTaskContext::forEachModelShortfall(
    const std::function<void(const std::string& versionUuid, const std::set<std::string>& members,
                             std::optional<std::string_view> name)>& visit) const {
  shortfalls_.forEachNamedItem(visit);
}

void CaptureOneTaskContext::recordPresetModelShortfall(const std::string& presetName,
                                                       const std::set<std::string>& members) {
  // Presets have a recorder of their own, so a preset's name cannot mix with a version's UUID. The
  // key is the name alone; the collection is not part of it.
  presetShortfalls_.record(presetName, members);
}

std::map<std::string, std::set<std::string>> CaptureOneTaskContext::modelShortfallsByPreset() const {
  return presetShortfalls_.byItem();
}

std::string CaptureOneTaskContext::description() const {
  return "CaptureOneTaskContext with catalogRootPath " + catalogRootPath + " for version " +
         std::string(name(targetLibraryVersion));
}

// Remembers the last date only, which pays when calls with the same date follow each other. The
// reference points at that remembered text, and the next call with another date overwrites it.
// Nothing is locked here, so calls must not overlap.
const std::string& CaptureOneTaskContext::sidecarDay(std::chrono::system_clock::time_point date) {
  static const core::DateFormatter dayFormatter("yyyy/MM/dd", core::TimeZone::current());
  if (lastSidecarDate_ != date) {
    lastSidecarDay_ = dayFormatter.string(date);
    lastSidecarDate_ = date;
  }
  return lastSidecarDay_;
}

std::string withoutPrivateTmp(std::string path) {
  // On macOS /tmp is a link to /private/tmp, so one folder can arrive in two spellings. Dropping
  // the 8 characters of "/private" turns "/private/tmp/a" into "/tmp/a", and both spellings give
  // one key.
  if (path.rfind("/private/tmp", 0) == 0) path.erase(0, 8);
  return path;
}

// Gives each rank of the registry one slot, all empty at first. The registry is held by address
// and must outlive its use here; the slots are counted now, so it has to be filled before this
// call.
void CaptureOneRowKeys::rankBy(const PhotoRegistry& registry, Ranks ranks) {
  registry_ = &registry;
  ranks_ = ranks;
  // The remembered rank came from the previous registry and would point at a wrong slot.
  hasLast_ = false;
  byRank_.assign(ranks == Ranks::masters ? registry.masterRanks() : registry.versionCount(), kNoKey);
}

std::optional<std::uint32_t> CaptureOneRowKeys::rankOf(const std::string& reference) const {
  if (!registry_) return std::nullopt;
  // A find followed by a set of the same reference asks the registry once. The absence of a rank
  // is remembered too. Since even the const lookups write this memory, they must not run at the
  // same time on one object.
  if (hasLast_ && reference == lastReference_) return lastRank_;
  lastRank_ = ranks_ == Ranks::masters ? registry_->masterRank(reference) : registry_->versionRank(reference);
  lastReference_ = reference;
  hasLast_ = true;
  return lastRank_;
}

std::optional<std::int64_t> CaptureOneRowKeys::find(const std::string& reference) const {
  if (const auto rank = rankOf(reference)) {
    // An empty slot does not settle the matter: a key stored before rankBy, or one that does not
    // fit a slot, lies in the stores asked below.
    if (byRank_[*rank] != kNoKey) return byRank_[*rank];
  }
  if (const auto key = byUuid_.find(reference)) return key;
  if (byText_.empty()) return std::nullopt;
  const auto found = byText_.find(reference);
  if (found != byText_.end()) return found->second;
  return std::nullopt;
}

// Tries the stores from the most compact to the most general and clears the reference from the
// others, so that one reference never has two keys.
void CaptureOneRowKeys::set(const std::string& reference, std::int64_t key) {
  if (const auto rank = rankOf(reference)) {
    auto& slot = byRank_[*rank];
    // kNoKey itself is excluded, since as a stored key it would read as an empty slot. Negative
    // keys do not fit either.
    if (key >= 0 && key < kNoKey) {
      // Counts filled slots, not calls: replacing key 5 by 9 leaves the count alone.
      ranked_ += slot == kNoKey ? 1 : 0;
      slot = static_cast<std::uint32_t>(key);
      byUuid_.erase(reference);
      if (!byText_.empty()) byText_.erase(reference);
      return;
    }
    // A key too large for the slot is kept with the other texts.
    ranked_ -= slot == kNoKey ? 0 : 1;
    slot = kNoKey;
  }
  if (byUuid_.set(reference, key)) {
    if (!byText_.empty()) byText_.erase(reference);
    return;
  }
  // The table did not take this entry. An older key it may still hold must go, because find asks
  // it before the texts and would answer with the old one.
  byUuid_.erase(reference);
  byText_.insert_or_assign(reference, key);
}

bool CaptureOneRowKeys::remove(const std::string& reference) {
  bool fromRank = false;
  if (const auto rank = rankOf(reference); rank && byRank_[*rank] != kNoKey) {
    byRank_[*rank] = kNoKey;
    --ranked_;
    fromRank = true;
  }
  // Each store is cleared in a statement of its own; joined in one expression with ||, the first
  // success would skip the others.
  const bool fromTable = byUuid_.erase(reference);
  const bool fromText = !byText_.empty() && byText_.erase(reference) > 0;
  return fromRank || fromTable || fromText;
}

// Call this only when no later step looks up a written row, as every find on the keys then comes
// back empty. Assigning fresh objects also gives back the arrays' memory, which clearing a vector
// would keep, and drops the link to the registry: rankBy is needed before ranks work again.
void CaptureOneTaskContext::letWrittenRowsGo() {
  folderPlacementOfImage = {};
  variantsOfImage = {};
  imageRankOfVariant = {};
  keywordPaths = {};
  imageKeys = {};
  variantKeys = {};
  imagesInCollections = {};
  variantsInCollections = {};
}

CaptureOneRowKeys* CaptureOneTaskContext::rowKeysOf(const std::string& table) {
  if (table == "ZIMAGE") return &imageKeys;
  if (table == "ZVARIANT") return &variantKeys;
  // Rows of other tables have no key lookup, so the caller must expect null.
  return nullptr;
}

// Called for many rows with few distinct kinds, so kinds 0 to 63 of two tables are remembered as
// bits: kind 5 in ZVARIANTMETADATA is slot 1, bit value 32. A repeat returns before the map is
// searched; other kinds and tables take the long way each time.
void CaptureOneTaskContext::noteWrittenKind(std::string_view table, const std::optional<std::int64_t>& kind) {
  if (!writtenKinds || !kind) return;
  const int slot = table == "ZVARIANTLAYER" ? 0 : table == "ZVARIANTMETADATA" ? 1 : -1;
  const bool small = slot >= 0 && *kind >= 0 && *kind < 64;
  // Shifting a 64-bit value by a negative count or by 64 and more is undefined, hence the range
  // check first.
  const auto bit = small ? std::uint64_t{1} << *kind : 0;
  if (small && (notedKindBits[static_cast<std::size_t>(slot)] & bit) != 0) return;
  const auto found = writtenKinds->find(table);
  if (found == writtenKinds->end()) return;
  found->second.insert(*kind);
  // Set only after the insert, so a kind of a table not in the map is not taken for noted.
  if (small) notedKindBits[static_cast<std::size_t>(slot)] |= bit;
}

// Only looks; a name not seen before gets its number in add.
std::optional<std::uint32_t> CaptureOneMemberships::collectionIndex(const std::string& collection) const {
  const auto found = collections_.find(collection);
  if (found == collections_.end()) return std::nullopt;
  return found->second;
}

// The collection takes the upper 32 bits and the member the lower: collection 3 and member 7 give
// 3 * 4294967296 + 7 = 12884901895. A member outside 32 bits, and the one pair equal to the
// free-slot mark, give none and are kept in others_.
std::optional<std::uint64_t> CaptureOneMemberships::packed(std::uint32_t collection, std::int64_t member) const {
  if (member < 0 || member > static_cast<std::int64_t>(UINT32_MAX)) return std::nullopt;
  const auto pair = (static_cast<std::uint64_t>(collection) << 32) | static_cast<std::uint64_t>(member);
  if (pair == kFreeSlot) return std::nullopt;
  return pair;
}

std::size_t CaptureOneMemberships::PairSet::home(std::uint64_t pair) const {
  // A pair's halves are small counters: mixed, so that neighbours do not crowd one run of slots.
  pair ^= pair >> 33;
  pair *= 0xff51afd7ed558ccdULL;
  pair ^= pair >> 33;
  // The mask replaces a division and works only for a size that is a power of two, which grow
  // guarantees by starting at 1024 and doubling.
  return static_cast<std::size_t>(pair) & (slots_.size() - 1);
}

bool CaptureOneMemberships::PairSet::contains(std::uint64_t pair) const {
  if (slots_.empty()) return false;
  const std::size_t mask = slots_.size() - 1;
  // Walks on from the home slot, round the end of the array if need be. It ends because insert
  // keeps at least a quarter of the slots free.
  for (std::size_t at = home(pair);; at = (at + 1) & mask) {
    if (slots_[at] == pair) return true;
    if (slots_[at] == kFreeSlot) return false;
  }
}

void CaptureOneMemberships::PairSet::grow() {
  auto old = std::move(slots_);
  slots_.assign(old.empty() ? 1024 : old.size() * 2, kFreeSlot);
  const std::size_t mask = slots_.size() - 1;
  // Every pair is placed anew, as its home depends on the size. size_ stays, since the pairs are
  // the same.
  for (const auto pair : old) {
    if (pair == kFreeSlot) continue;
    std::size_t at = home(pair);
    while (slots_[at] != kFreeSlot) at = (at + 1) & mask;
    slots_[at] = pair;
  }
}

void CaptureOneMemberships::PairSet::insert(std::uint64_t pair) {
  // At most three quarters full, so that a search meets a free slot soon.
  if ((size_ + 1) * 4 > slots_.size() * 3) grow();
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = home(pair);
  for (; slots_[at] != kFreeSlot; at = (at + 1) & mask)
    if (slots_[at] == pair) return;
  slots_[at] = pair;
  ++size_;
}

// Leaves no marker for a deleted pair. Simply freeing the slot would end a search too early for
// pairs that had been pushed past it, so these are moved up first.
void CaptureOneMemberships::PairSet::erase(std::uint64_t pair) {
  if (slots_.empty()) return;
  const std::size_t mask = slots_.size() - 1;
  std::size_t hole = home(pair);
  for (; slots_[hole] != pair; hole = (hole + 1) & mask)
    if (slots_[hole] == kFreeSlot) return;
  // Each follower of the run that the hole would cut off from its home moves into the hole.
  for (std::size_t next = (hole + 1) & mask; slots_[next] != kFreeSlot; next = (next + 1) & mask) {
    const std::size_t wanted = home(slots_[next]);
    // With the hole at 5 and a pair at 7, home 6 means that its search starts behind the hole, so
    // it stays; home 4 means that the search would stop at 5, so it moves there. The second form
    // is for a run that wraps round the end of the array.
    const bool reachable = hole <= next ? (wanted > hole && wanted <= next) : (wanted > hole || wanted <= next);
    if (reachable) continue;
    slots_[hole] = slots_[next];
    hole = next;
  }
  slots_[hole] = kFreeSlot;
  --size_;
}

bool CaptureOneMemberships::containsIndex(std::uint32_t collection, std::int64_t member) const {
  // A miss in the member's two slots is not final: its further collections lie in byPair_.
  if (dense(collection, member) && static_cast<std::size_t>(member) < firstOf_.size()) {
    const auto& first = firstOf_[static_cast<std::size_t>(member)];
    if (first[0] == collection || first[1] == collection) return true;
  }
  if (const auto pair = packed(collection, member)) return byPair_.contains(*pair);
  return others_.count({collection, member}) > 0;
}

bool CaptureOneMemberships::contains(const std::string& collection, std::int64_t member) const {
  const auto index = collectionIndex(collection);
  return index && containsIndex(*index, member);
}

void CaptureOneMemberships::add(const std::string& collection, std::int64_t member) {
  // A new name gets the count of names so far as its number. remove does not take names out, so
  // numbers are neither reused nor shifted.
  const auto index =
      collections_.try_emplace(collection, static_cast<std::uint32_t>(collections_.size())).first->second;
  // A pair is kept in one place only, so that taking it back leaves no copy.
  if (containsIndex(index, member)) return;
  if (dense(index, member)) {
    const auto at = static_cast<std::size_t>(member);
    if (at >= firstOf_.size()) firstOf_.resize(at + 1, {kNoCollection, kNoCollection});
    // A member's first two collections sit beside it in the array; a third finds both slots full
    // and goes on to byPair_.
    for (auto& slot : firstOf_[at]) {
      if (slot != kNoCollection) continue;
      slot = index;
      ++firstCount_;
      return;
    }
  }
  if (const auto pair = packed(index, member)) {
    byPair_.insert(*pair);
  } else {
    others_.insert({index, member});
  }
}

void CaptureOneMemberships::remove(const std::string& collection, std::int64_t member) {
  const auto index = collectionIndex(collection);
  if (!index) return;
  if (dense(*index, member) && static_cast<std::size_t>(member) < firstOf_.size()) {
    for (auto& slot : firstOf_[static_cast<std::size_t>(member)]) {
      if (slot != *index) continue;
      // The freed slot can take a later collection; pairs already in byPair_ are not moved back
      // into it. Since a pair has one place only, the search can stop here.
      slot = kNoCollection;
      --firstCount_;
      return;
    }
  }
  if (const auto pair = packed(*index, member)) {
    byPair_.erase(*pair);
  } else {
    others_.erase({*index, member});
  }
}

// The shapes keep kinds apart that share their parts: a folder's suffix separates it from the
// location of the same path, and one bar or two separate an image from a variant in a collection.
std::string CaptureOneEntityKey::entityKey() const {
  switch (which) {
    case Case::folderCollection:
      return withoutPrivateTmp(first) + "_FolderCollection";
    case Case::pathLocation:
      return first;
    case Case::imageInCollection:
      return first + "|" + second;
    case Case::variantInCollection:
      return first + "||" + second;
    case Case::presetKeywordInSource:
      return "PresetKeyword|" + first + "|";
    case Case::presetDefinitionUUIDInSource:
      return "PresetDefinitionUUID|" + first + "|";
  }
  // The switch covers every named case and returns in each; this line serves only a value outside
  // the enumeration.
  return first;
}

double C1DateHelper::c1Time(std::chrono::system_clock::time_point date) {
  // The wall clock by the system's zone rules, the ones the kit made the floating date with.
  return std::chrono::duration<double>(instantOfFloatingDate(date, 0).time_since_epoch()).count();
}

std::chrono::system_clock::time_point C1DateHelper::date(double c1Time) {
  return captureone_detail::wallClockToInstant(c1Time);
}

}  // namespace tremoline::kit
