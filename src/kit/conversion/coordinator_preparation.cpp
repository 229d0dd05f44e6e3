// The coordinator's preparation (reading the source into its maps) and its queries of the reader.

#include <algorithm>
#include <atomic>
#include <exception>
#include <set>
#include <stdexcept>

#include "kit/conversion/conversion_coordinator.h"
#include "kit/conversion/destination_capabilities.h"
#include "kit/conversion/thumbnail_helper.h"
#include "kit/model/version_preview.h"
#include "kit/reader/engine_support.h"
#include "kit/reader/preview_capabilities.h"
#include "kit/reader/written_photos.h"

namespace tremoline::kit {

using engine_detail::logger;

// Shared with the subscriptions of `prepare()`, so one made after the coordinator is gone sees it.
struct ConversionCoordinator::PreparationState {
  // Held for the whole of a running preparation, not just while the pointer is read, so the
  // destructor waits for a preparation on another thread to end before the members it uses go
  // away.
  std::mutex mutex;
  // Null once the coordinator is destroyed. The subscription closure owns this state through a
  // shared_ptr but not the coordinator, so it must look here before touching any member.
  ConversionCoordinator* coordinator = nullptr;
};

// Detaches from the subscriptions first, then closes the writer. `preparationState_` exists only
// once `prepare()` has been called, so a coordinator that was never prepared skips the first step.
ConversionCoordinator::~ConversionCoordinator() {
  if (preparationState_) {
    std::lock_guard lock(preparationState_->mutex);
    preparationState_->coordinator = nullptr;
  }
  // A destructor is noexcept by default, so an exception leaving it would end the process. A
  // failed close is therefore logged instead of passed on.
  try {
    if (creator_) creator_->close();
  } catch (const std::exception& e) {
    logger().log(platform::LogLevel::severe,
                 "An unexpected error was returned when closing the conversion: " + localizedDescriptionOf(e),
                 {"deinit", __FILE__, __LINE__});
  }
}

// Swaps the handlers out under the lock and calls them outside it, so a handler may take
// `cancelMutex_` itself without deadlock. Each registered handler runs at most once: the list is
// left empty, and one added while these run waits for the next call.
void ConversionCoordinator::callCancelCompletionHandler() {
  std::vector<std::function<void()>> handlers;
  {
    std::lock_guard lock(cancelMutex_);
    handlers.swap(cancelCompletionHandlers_);
  }
  for (auto& handler : handlers) handler();
}

// Keeps a master in one of two ways: as an object in `masterPhotoUuids_`, or, in a run by parts,
// as its uuid alone in `mastersLeft_` while the reader keeps the object. The first master decides:
// once one has gone into the map, the map is no longer empty and all later ones follow it there.
// Either way the registry made so far is dropped, as it does not know this master.
void ConversionCoordinator::registerMasterPhoto(const std::string& uuid, MasterDefinitionPtr master) {
  forgetPhotoRegistry();
  // Only a reader that finds the master by the uuid registered can answer for it.
  if (registersPhotosByPart_ && master && masterPhotoUuids_.empty())
    if (auto* reader = readerMasters_;
        reader && (mastersLeftToReader_ || reader->master(uuid).get() == master.get())) {
      // The lookup comparing the two objects is made only until this is set; later masters skip
      // it, which saves a search in the reader per master. From here on a null
      // `mastersLeftToReader_` means "the map holds the masters".
      mastersLeftToReader_ = reader;
      mastersLeft_.emplace_back(uuid);
      // The pair's other uuid has to be noted now, since the object is not kept here and the
      // registry is built later from these lists alone.
      if (const auto* paired = dynamic_cast<const MasterWithAlternate*>(master.get()))
        if (const auto alternate = paired->alternateMasterUuid()) pairsLeft_.push_back(*alternate);
      return;
    }
  masterPhotoUuids_.assign(uuid, std::move(master));
}

const UuidKeyedMap<MasterDefinitionPtr>& ConversionCoordinator::masterPhotoUuids() const {
  // Read as the whole run's masters, an empty map would list none.
  if (mastersLeftToReader_)
    throw std::logic_error("the run's masters are kept by the reader: ask the registry, or one master");
  return masterPhotoUuids_;
}

void ConversionCoordinator::forEachMasterPhoto(
    const std::function<void(const std::string&, const MasterDefinitionPtr&)>& visit) const {
  // With the map, the objects are at hand and are visited in the order of their uuids. The other
  // branch keeps that same order, so a visitor need not know which way the masters are held.
  if (!mastersLeftToReader_) {
    for (auto at = masterPhotoUuids_.begin(); at != masterPhotoUuids_.end(); ++at) visit(at.key(), at.value());
    return;
  }
  const auto& registry = madePhotoRegistry();
  // The reader lists its masters in the registry's order: walked side by side, a master costs no
  // search in the reader's table. One it no longer lists (let go) is asked for alone.
  const auto listed = mastersLeftToReader_->masters(nullptr);
  // `next` only moves forward, so both lists are walked once. With A, B, C registered and A, C
  // listed: A matches and moves `next` to C; B is less than C, so it is asked for by uuid and
  // `next` stays; then C matches. This holds only while the reader's list is sorted as the
  // registry is.
  std::size_t next = 0;
  for (std::uint32_t rank = 0; rank < registry.masterRanks(); ++rank) {
    // A rank may belong to a uuid that was never registered as a master; such ranks are not part
    // of the run and are passed over.
    if (!registry.isRegistered(rank)) continue;
    const auto& key = registry.masterUuid(rank);
    while (next < listed.size() && (!listed[next] || compare(PackedUuidText(listed[next]->uuid()), key) < 0)) ++next;
    const auto uuid = key.text();
    if (next < listed.size() && listed[next]->uuid() == uuid) {
      visit(uuid, listed[next++]);
    } else {
      // The visitor gets whatever the reader returns for this uuid, so it must be ready for a null
      // master; `forEachMasterFacts` turns that into null facts.
      visit(uuid, mastersLeftToReader_->master(uuid));
    }
  }
}

LetsWrittenPhotosGo* ConversionCoordinator::masterFactsOfReader() const {
  // Facts are used only when the masters were left to the reader. If the map holds them, this
  // returns null and callers ask the objects.
  auto* reader = mastersLeftToReader_ ? readerLetsPhotosGo_ : nullptr;
  return reader && reader->givesMasterFacts() ? reader : nullptr;
}

void ConversionCoordinator::forEachMasterFacts(
    const std::function<void(const std::string&, const MasterFacts*)>& visit) const {
  // The facts are built on the stack for each master, so the pointer handed to `visit` is valid
  // only during that call. A null pointer means the master is registered but its object is gone.
  const auto fromObjects = [&] {
    forEachMasterPhoto([&](const std::string& uuid, const MasterDefinitionPtr& master) {
      if (!master) return visit(uuid, nullptr);
      const auto facts = MasterFacts::of(*master);
      visit(uuid, &facts);
    });
  };
  auto* reader = masterFactsOfReader();
  if (!reader) return fromObjects();
  const auto& registry = madePhotoRegistry();
  // Both walk in the order of the uuids: a registered master the reader no longer knows is visited
  // without facts where the reader's walk passes it.
  std::uint32_t rank = 0;
  // Visits, without facts, the registered masters that come before `key`, and stops at the first
  // one not before it; a null `key` runs to the end. With A, B, C registered and facts given for A
  // and C: at C this visits B with null and stops on C, which the caller then matches.
  const auto passTo = [&](const PackedUuidText* key) {
    for (; rank < registry.masterRanks(); ++rank) {
      if (!registry.isRegistered(rank)) continue;
      const auto& at = registry.masterUuid(rank);
      if (key && compare(at, *key) >= 0) return;
      visit(at.text(), nullptr);
    }
  };
  bool visited = false;
  const bool given = reader->forEachMasterFacts([&](const MasterFacts& facts) {
    visited = true;
    const PackedUuidText key(facts.uuid);
    passTo(&key);
    // Facts of a master that is not registered match no rank here and are dropped, without moving
    // `rank`. The increment after a match keeps the next `passTo` from visiting the same master
    // again without facts.
    if (rank < registry.masterRanks() && registry.masterUuid(rank) == facts.uuid) {
      visit(facts.uuid, &facts);
      ++rank;
    }
  });
  // A walk that fails before its first master can be replaced by the objects. One that fails
  // midway cannot, since the masters already visited would be visited twice; the rest then come
  // without facts from the closing `passTo`.
  if (!given) {
    // Nothing was handed on yet: the objects answer instead.
    if (!visited) return fromObjects();
    logger().log(platform::LogLevel::error, "The reader stopped handing on the masters' facts",
                 {"forEachMasterFacts(_:)", __FILE__, __LINE__});
  }
  passTo(nullptr);
}

std::optional<MasterFacts> ConversionCoordinator::masterFacts(const std::string& uuid, unsigned texts) const {
  // `texts` selects which text fields are filled in, so a caller that needs one field does not pay
  // for the others. No value means that the master is not known.
  if (auto* reader = masterFactsOfReader()) return reader->masterFacts(uuid, texts);
  const auto found = master(uuid);
  if (!found) return std::nullopt;
  return MasterFacts::of(*found, texts);
}

std::optional<ImageType> ConversionCoordinator::masterFileFormat(const std::string& uuid) const {
  if (auto* reader = masterFactsOfReader()) {
    const auto facts = reader->masterFacts(uuid, MasterFacts::kNoTexts);
    return facts ? std::optional(facts->fileFormat) : std::nullopt;
  }
  // Without records, the object answers: its facts would ask it for its date, made again when let go.
  const auto found = master(uuid);
  return found ? std::optional(found->fileFormat()) : std::nullopt;
}

std::optional<std::string> ConversionCoordinator::alternateMasterUuid(const std::string& uuid) const {
  std::optional<std::string> alternate;
  if (auto* reader = masterFactsOfReader()) {
    if (auto facts = reader->masterFacts(uuid, MasterFacts::kAlternate))
      alternate = std::move(facts->alternateMasterUuid);
  } else if (const auto found = master(uuid)) {
    if (const auto* paired = dynamic_cast<const MasterWithAlternate*>(found.get()))
      alternate = paired->alternateMasterUuid();
  }
  // A master that names itself as its alternate is treated as having none, so a caller following
  // the pair does not come back to the same master.
  if (alternate && *alternate == uuid) alternate.reset();
  return alternate;
}

void ConversionCoordinator::registerVersionPhoto(const std::string& uuid, VersionDefinitionPtr version) {
  // Registering a version makes any registry already built out of date, so it is dropped and built
  // again at the next request. Registering the same uuid again replaces the earlier version.
  forgetPhotoRegistry();
  versionPhotoUuids_.assign(uuid, std::move(version));
}

void ConversionCoordinator::registerHeldVersionPhoto(const std::string& uuid, VersionDefinitionPtr version) {
  // Made again, the registry would lose the stacks marked in it; it knows every version already.
  if (!registersPhotosByPart_) return registerVersionPhoto(uuid, std::move(version));
  if (!madePhotoRegistry().versionRank(uuid))
    logger().log(platform::LogLevel::error, "The held version " + uuid + " is none the run registered",
                 {"registerHeldVersionPhoto(_:_:)", __FILE__, __LINE__});
  // Only the map changes here, and the registry is kept. A version the registry does not know is
  // logged but still stored, so it can be found by uuid although it has no rank.
  versionPhotoUuids_.assign(uuid, std::move(version));
}

namespace {
// On wherever reader and writer both can: tests switch it off to compare with a whole reading.
constexpr bool kRegistersByPartWhereAble = true;
std::atomic<bool> registersByPartWhereAble_{kRegistersByPartWhereAble};
}  // namespace

bool ConversionCoordinator::registersByPartWhereAble() { return registersByPartWhereAble_.load(); }
void ConversionCoordinator::setRegistersByPartWhereAble(bool able) { registersByPartWhereAble_.store(able); }

// Brings the versions of the part about to be written into `versionPhotoUuids_`, together with
// those of each master's alternate. Does nothing in a run that registered its versions whole,
// where they are in the map already. Its counterpart is `putHeldPhotosBack`, or
// `releaseWrittenPhotos` once they are written.
void ConversionCoordinator::registerHeldVersionsOf(const std::vector<std::string>& masterUuids) {
  if (!registersPhotosByPart_) return;
  auto* reader = readerVersions_;
  if (!reader) return;
  // Both masters of a pair may be in the list. For A paired with B and the list A, B: A is done, B
  // is done as its alternate, and B's own turn then returns null at once, so no versions are read
  // twice.
  std::set<std::string> done;
  const auto registerOf = [&](const std::string& uuid) -> MasterDefinitionPtr {
    if (!done.insert(uuid).second) return nullptr;
    auto master = this->master(uuid);
    if (!master) return nullptr;
    try {
      if (const auto versions = reader->versions(*master))
        for (const auto& version : *versions)
          if (version) registerHeldVersionPhoto(version->uuid(), version);
    } catch (const std::exception& error) {
      // A master written already (its versions went with it), or one whose versions cannot be
      // read: the writer meets that failure where it asks for them.
      logger().log(platform::LogLevel::debug, "The versions of " + uuid + " are not held: " + error.what(),
                   {"registerHeldVersionsOf(_:)", __FILE__, __LINE__});
    }
    // Returned even when its versions could not be read, so that the caller still goes on to the
    // alternate.
    return master;
  };
  for (const auto& uuid : masterUuids)
    if (const auto master = registerOf(uuid))
      if (const auto* paired = dynamic_cast<const MasterWithAlternate*>(master.get()))
        if (const auto alternate = paired->alternateMasterUuid()) registerOf(*alternate);
}

void ConversionCoordinator::putHeldPhotosBack(const std::vector<std::string>& masterUuids) {
  if (!registersPhotosByPart_) return;
  auto* reader = readerLetsPhotosGo_;
  if (!reader) return;
  // The reader decides which versions go and names them. Their entries are erased here as well,
  // because the map's pointers would otherwise keep the objects alive after the reader has put
  // them back.
  for (const auto& versionUuid : reader->putHeldPhotosBack(masterUuids)) versionPhotoUuids_.erase(versionUuid);
  versionPhotoUuids_.letHolesGo();
}

void ConversionCoordinator::forgetPhotoRegistry() {
  // Every registration passes here, so the usual case during preparation, no registry made yet,
  // returns before taking the lock.
  if (!photoRegistryMade_.load(std::memory_order_relaxed) && !photoRegistry_) return;
  const std::lock_guard lock(photoRegistryMutex_);
  photoRegistryMade_.store(nullptr);
  // A list made before may still read the old one: it stays until the coordinator goes.
  if (photoRegistry_) retiredPhotoRegistries_.push_back(std::move(photoRegistry_));
}

const PhotoRegistry& ConversionCoordinator::photoRegistry() const { return madePhotoRegistry(); }

const UuidKeyedMap<VersionDefinitionPtr>& ConversionCoordinator::versionPhotoUuids() const {
  // Read as the whole run's versions, a map that holds only the parts held would list too few.
  if (registersPhotosByPart_)
    throw std::logic_error("the run's versions are held a part at a time: ask the registry, or one version");
  return versionPhotoUuids_;
}

// Builds the registry at the first request and returns the same one until `forgetPhotoRegistry`
// drops it. The reference stays valid even then, since dropped registries are kept until the
// coordinator is destroyed.
PhotoRegistry& ConversionCoordinator::madePhotoRegistry() const {
  // The acquire load pairs with the release store at the end: a thread that sees the pointer also
  // sees the finished, sealed registry. Threads that find none queue on the mutex and look again
  // under it, so only the first one builds.
  if (auto* made = photoRegistryMade_.load(std::memory_order_acquire)) return *made;
  const std::lock_guard lock(photoRegistryMutex_);
  if (auto* made = photoRegistryMade_.load(std::memory_order_relaxed)) return *made;
  const auto withMasters = [this] {
    auto registry = std::make_unique<PhotoRegistry>();
    // One of the two master containers is normally empty, so their sum is the number of masters
    // whichever way they are kept.
    registry->reserve(masterPhotoUuids_.size() + mastersLeft_.size(), versionPhotoUuids_.size());
    if (mastersLeftToReader_) {
      if (mastersLeft_.empty())
        logger().log(platform::LogLevel::error, "The registry is made again after the masters' uuids were let go",
                     {"madePhotoRegistry()", __FILE__, __LINE__});
      for (const auto& uuid : mastersLeft_) registry->addMaster(uuid);
      for (const auto& uuid : pairsLeft_) registry->nameAsPair(uuid);
      return registry;
    }
    // The maps walk in the order of their uuids: the registry's ranks need no sorting.
    for (auto at = masterPhotoUuids_.begin(); at != masterPhotoUuids_.end(); ++at) registry->addMaster(at.packedKey());
    for (const auto& master : masterPhotoUuids_.values())
      if (const auto* paired = dynamic_cast<const MasterWithAlternate*>(master.get()))
        if (const auto alternate = paired->alternateMasterUuid()) registry->nameAsPair(*alternate);
    return registry;
  };
  auto registry = withMasters();
  // A run that makes its versions a part at a time knows them from the reader's facts; where the
  // reader cannot give them all, from the versions registered.
  auto* facts = registersPhotosByPart_ && !versionFactsFailed_ ? readerLetsPhotosGo_ : nullptr;
  const bool fromFacts = facts && facts->forEachPhotoVersionFacts([&registry](const PhotoVersionFacts& version) {
    registry->addVersion(version.uuid, version.masterUuid, version.colorTag, version.isMasterVersion, version.copyName);
  });
  if (!fromFacts) {
    // The walk may have stopped after adding some versions, and adding them again from the map
    // would mix two sources. The registry is therefore started afresh with its masters only. The
    // flag stops later builds from trying the facts again and tells `prepare()` to read the
    // versions whole.
    if (facts) {
      versionFactsFailed_ = true;
      registry = withMasters();
    }
    for (auto at = versionPhotoUuids_.begin(); at != versionPhotoUuids_.end(); ++at)
      if (const auto& version = at.value()) {
        // Only copies carry a name of their own into the registry. A master version is added with
        // an empty name, and so is a copy without one.
        const auto copyName = version->isMasterVersion() ? std::nullopt : version->versionName();
        registry->addVersion(at.packedKey(), version->masterUuid(), version->colorTag(), version->isMasterVersion(),
                             copyName.value_or(""));
      }
  }
  // Sealing comes after the last addition and before the pointer is published, so no other thread
  // can meet a registry that is still being filled.
  registry->seal();
  photoRegistry_ = std::move(registry);
  photoRegistryMade_.store(photoRegistry_.get(), std::memory_order_release);
  return *photoRegistry_;
}
void ConversionCoordinator::registerVersionsLeftToParts() {
  // The facts could not be read: the versions are read whole after all, or the run would know none,
  // and the run goes on as one that registers them whole.
  versionsLeftToParts_ = false;
  // Must be cleared before the registrations below: `willRegisterPhotos` and the next build of the
  // registry both choose their way by it. With it false, the registry is built from
  // `versionPhotoUuids_` instead of the reader's facts.
  registersPhotosByPart_ = false;
  auto* versions = readerVersions_;
  if (!versions) return;
  const auto list = versions->versions(this);
  if (isCancelled()) throw CatalogError::cannotPrepare("Versions building was cancelled");
  // No masters are announced, because they were registered during the reader's preparation and are
  // not read again here.
  willRegisterPhotos(0, list.size());
  for (const auto& version : list)
    if (version) registerVersionPhoto(version->uuid(), version);
}

void ConversionCoordinator::willRegisterPhotos(std::size_t masters, std::size_t versions) {
  // Readers mostly list their photos in the order of their uuids: the tables then fill at their
  // size, without growing by copies.
  if (registersPhotosByPart_ && masterPhotoUuids_.empty() && readerMasters_)
    mastersLeft_.reserve(mastersLeft_.size() + masters);
  else
    masterPhotoUuids_.reserve(masterPhotoUuids_.size() + masters);
  // Only a size hint on top of what is already held, so it may be given several times, for example
  // once for the masters and once for the versions.
  versionPhotoUuids_.reserve(versionPhotoUuids_.size() + versions);
}
void ConversionCoordinator::registerMasterVideo(const std::string& uuid, VideoMasterDefinitionPtr video) {
  masterVideoUuids_[uuid] = std::move(video);
}
void ConversionCoordinator::registerVersionVideo(const std::string& uuid, VideoVersionDefinitionPtr videoVersion) {
  versionVideoUuids_[uuid] = std::move(videoVersion);
}

// Called by the writer when the given masters are written. The order matters: stacks are gathered
// first, then the losses are tested, and only then does the reader let the objects go, since the
// first two steps need versions that are gone afterwards.
void ConversionCoordinator::releaseWrittenPhotos(const std::vector<std::string>& masterUuids) {
  auto* reader = readerLetsPhotosGo_;
  if (!reader) return;
  auto& registry = madePhotoRegistry();
  if (!gatheredAtRelease_) {
    // Set before the attempt, so the stacks are read at most once even if reading them fails.
    gatheredAtRelease_ = true;
    if (auto* stacks = capability<HasStacks>(reader_)) {
      try {
        auto& gathered = stacksAtRelease_.emplace(stacks->stacks());
        // The ranks are collected first and marked only after the loop over the stacks has ended,
        // so an exception on the way leaves no version marked. A member the registry does not know
        // has no rank and is left out.
        std::vector<std::uint32_t> members;
        for (const auto& stack : gathered) {
          if (!stack) continue;
          for (const auto& versionUuid : stack->versionUuids())
            if (const auto rank = registry.versionRank(versionUuid)) members.push_back(*rank);
        }
        for (const auto rank : members) registry.markStackMember(rank);
      } catch (const std::exception& error) {
        // Drops the stored list so that `stacks()` asks the reader again instead of returning what
        // could not be gathered in full.
        stacksAtRelease_.reset();
        // Without the stacks, no version is known to be asked for no more: all are kept.
        forgetsWrittenVersions_ = false;
        logger().log(platform::LogLevel::error,
                     std::string("The written versions are kept: the stacks cannot be read: ") + error.what(),
                     {"releaseWrittenPhotos(_:)", __FILE__, __LINE__});
      }
    }
  }
  // One call: the reader finds each master once to let it go and to forget its versions.
  std::function<bool(const std::string&)> keepsVersions;
  // A master named as another's pair keeps its versions, because that other master may be written
  // in a later part and still look them up. The function stays empty when versions are not to be
  // forgotten.
  if (forgetsWrittenVersions_)
    keepsVersions = [&registry](const std::string& uuid) { return registry.isNamedAsPair(uuid); };
  // A version the list has not tested yet is tested while the reader still holds what it read.
  testDestinationLosses(masterUuids);
  // The writer registered none of the versions of a master it skipped: they go untested otherwise.
  if (lossesTestedWhileWriting_ && registersPhotosByPart_) lossesTestedWhileWriting_->testUnheldVersionsOf(masterUuids);
  for (const auto& versionUuid : reader->letWrittenPhotosGo(masterUuids, keepsVersions))
    versionPhotoUuids_.erase(versionUuid);
  // No task runs while a writer lets its photos go: the map's entries may move.
  versionPhotoUuids_.letHolesGo();
}

// Lets go of whole masters, a step beyond `releaseWrittenPhotos`, and only of those nothing later
// in the run will ask for. The stack marks it tests are set by `releaseWrittenPhotos`, so that has
// to have run first.
void ConversionCoordinator::forgetWrittenMasters(const std::vector<std::string>& masterUuids) {
  if (!registersPhotosByPart_ || !forgetsWrittenVersions_) return;
  auto* reader = readerLetsPhotosGo_;
  if (!reader) return;
  const auto& registry = madePhotoRegistry();
  std::vector<std::string> forgotten;
  for (const auto& uuid : masterUuids) {
    const auto rank = registry.masterRank(uuid);
    // Asked of the facts where the reader gives them, as every look-up outside a part.
    bool known = false;
    std::optional<std::string> alternate;
    if (!rank) continue;
    if (auto* facts = masterFactsOfReader()) {
      if (const auto found = facts->masterFacts(uuid, MasterFacts::kAlternate)) {
        known = true;
        alternate = found->alternateMasterUuid;
      }
    } else if (const auto found = master(uuid)) {
      known = true;
      if (const auto* paired = dynamic_cast<const MasterWithAlternate*>(found.get()))
        alternate = paired->alternateMasterUuid();
    }
    // A master is kept if it can no longer be found, if another names it as its pair, if it has an
    // alternate itself, or if one of its versions is in a stack. For example, a lone master with
    // three versions, one of them stacked, stays; without the stack it is forgotten.
    if (!known || registry.isNamedAsPair(uuid)) continue;
    // A pair's other master looks this one up in its own part; the stacks' phase asks for the
    // path of a member's master.
    if (alternate) continue;
    const auto versions = registry.versionsOf(*rank);
    if (std::any_of(versions.begin(), versions.end(), [&](std::uint32_t v) { return registry.isStackMember(v); }))
      continue;
    forgotten.push_back(uuid);
  }
  // The key stays, without its object.
  for (const auto& uuid : reader->forgetWrittenMasters(forgotten))
    if (!mastersLeftToReader_) masterPhotoUuids_.assign(uuid, nullptr);
}

void ConversionCoordinator::testDestinationLosses(const std::vector<std::string>& masterUuids) const {
  if (lossesTestedWhileWriting_) lossesTestedWhileWriting_->testVersionsOf(masterUuids);
}

CatalogType ConversionCoordinator::sourceCatalogType() const { return reader_->getCatalogType(); }

std::optional<CatalogInfo> ConversionCoordinator::sourceCatalogInfo() const { return reader_->getInfo(); }

std::string ConversionCoordinator::sourceCatalogName() const {
  // The name is worked out once and then reused, and the lock makes that work for several threads.
  // A reader without catalog information gives the name of the unknown type, which is kept just
  // the same.
  std::lock_guard lock(sourceNameMutex_);
  if (!sourceCatalogName_) {
    const auto info = reader_->getInfo();
    sourceCatalogName_ = info ? info->type.name() : CatalogType::unknown().name();
  }
  return *sourceCatalogName_;
}

const CatalogHelperConfiguration& ConversionCoordinator::readerConfiguration() const {
  return reader_->configuration();
}

// Only resets the state and returns an observable; the work happens when someone subscribes,
// synchronously on the subscribing thread. The start date is taken here, so it includes any time
// before the subscription.
platform::Observable<CatalogReadingProgress> ConversionCoordinator::prepare() {
  isCancelled_.store(false);
  isPrepared_.store(false);
  {
    std::lock_guard lock(dateMutex_);
    startPrepareDate_ = Clock::now();
  }
  if (!preparationState_) {
    preparationState_ = std::make_shared<PreparationState>();
    preparationState_->coordinator = this;
  }
  auto state = preparationState_;
  return platform::Observable<CatalogReadingProgress>([state](platform::Observer<CatalogReadingProgress> observer) {
    const auto fail = [&observer](const CatalogError& error) {
      if (observer.onError) observer.onError(std::make_exception_ptr(error));
    };
    // Stays locked until the preparation ends, so the observer's callbacks run under it. A
    // callback must not destroy the coordinator or subscribe again on the same thread, as both
    // take this non-recursive mutex.
    std::lock_guard lock(state->mutex);
    auto* self = state->coordinator;
    if (self == nullptr) {
      fail(CatalogError::cannotPrepare("Failed to prepare export because of an unexpected error: not prepared"));
      return platform::AnyCancellable();
    }
    self->isPrepared_.store(false);
    const platform::LogSite site{"prepare()", __FILE__, __LINE__};
    try {
      // A source that cannot be loaded leaves no destination behind.
      self->reader_->load(CatalogLoadingHint::migration);
      // Without a writer the source is only read (a check foreseeing what a run would lose).
      if (self->creator_) self->creator_->prepare();
      // The reader is told after it is loaded and before `rxPrepare`, so it knows while preparing
      // that photos will be written and let go a part at a time.
      if (self->creator_ && self->creator_->writesPhotosByPart())
        if (auto* reader = capability<LetsWrittenPhotosGo>(self->reader_)) reader->willWritePhotosByPart();
      const auto* facts = capability<LetsWrittenPhotosGo>(self->reader_);
      // Only where both sides can: a writer that asks for versions it did not register would find none.
      if (registersByPartWhereAble() && self->creator_ && self->creator_->writesPhotosByPart() &&
          self->creator_->registersHeldPhotos() && facts && facts->givesPhotoVersionFacts())
        self->registersPhotosByPart_ = true;
      // The outcome of an earlier preparation must not carry over: the facts are tried again, and
      // the uuid lists start empty or they would hold each master twice.
      self->versionFactsFailed_ = false;
      self->mastersLeft_.clear();
      self->pairsLeft_.clear();
      self->versionsLeftToParts_ = self->registersPhotosByPart_ && facts && facts->givesPhotoVersionFacts();
      const bool ok = self->reader_->rxPrepare(*self, [&observer](const CatalogReadingProgress& progress) {
        if (observer.onValue) observer.onValue(progress);
      });
      // Made while the preparation's thread is alone: the whole run's users only read it.
      if (ok) {
        self->photoRegistry();
        // The first build found the facts unusable, so the registry lacks the versions.
        // Registering them drops that registry, and the second call builds a complete one.
        // `mastersLeft_` has to be still filled at this point, which is why it is emptied only
        // afterwards.
        if (self->versionsLeftToParts_ && self->versionFactsFailed_) {
          self->registerVersionsLeftToParts();
          self->photoRegistry();
        }
        // The registry holds them from now on. Swapped out: assigning `{}` keeps the capacity.
        std::vector<PackedUuidText>().swap(self->mastersLeft_);
        std::vector<std::string>().swap(self->pairsLeft_);
      }
      self->versionsLeftToParts_ = false;
      // A reader may end without an error and still return false. The observer then gets
      // `onCompleted` as usual, so completion alone does not mean prepared: `isPrepared_` tells.
      self->isPrepared_.store(ok);
      {
        std::lock_guard dates(self->dateMutex_);
        self->finishPrepareDate_ = Clock::now();
      }
      if (observer.onCompleted) observer.onCompleted();
    } catch (const CatalogCreatorError& e) {
      self->isPrepared_.store(false);
      // For these two cases the reason is passed on as it is; other errors are wrapped in a
      // sentence with their description. In each case the observer receives a `CatalogError`.
      if (e.which() == CatalogCreatorError::Case::cannotInitialize ||
          e.which() == CatalogCreatorError::Case::cannotCreateDestination) {
        logger().log(platform::LogLevel::error, "Failed to prepare export for reason: " + e.reason(), site);
        fail(CatalogError::cannotPrepare(e.reason()));
      } else {
        const std::string text = "Failed to prepare export because of error " + e.localizedDescription();
        logger().log(platform::LogLevel::error, text, site);
        fail(CatalogError::cannotPrepare(text));
      }
    } catch (const CatalogError& e) {
      self->isPrepared_.store(false);
      if (e.errorCase() == CatalogError::Case::cannotLoad) {
        logger().log(platform::LogLevel::error, "Failed to prepare export for reason: " + e.payload(), site);
        // A load failure reaches the observer unchanged, so its case still reads `cannotLoad` and
        // not `cannotPrepare`.
        fail(e);
      } else {
        const std::string text = "Failed to prepare export because of error " + e.localizedDescription();
        logger().log(platform::LogLevel::error, text, site);
        fail(CatalogError::cannotPrepare(text));
      }
    } catch (const std::exception& e) {
      self->isPrepared_.store(false);
      const std::string text = std::string("Failed to prepare export because of error ") + e.what();
      logger().log(platform::LogLevel::error, text, site);
      fail(CatalogError::cannotPrepare(text));
    }
    return platform::AnyCancellable();
  });
}

// ---- reader queries ----

std::optional<std::vector<MasterDefinitionPtr>> ConversionCoordinator::masters() const {
  // In these queries no value means that the reader lacks the capability, while an empty list
  // means that it has the capability but nothing to list. Those returning a pointer, a plain list
  // or a plain set cannot show the difference.
  if (auto* r = readerMasters_) return r->masters(nullptr);
  return std::nullopt;
}
std::optional<MasterRootFolder> ConversionCoordinator::masterRootFolder(const std::string& masterPath) const {
  if (auto* r = readerMasters_) return r->masterRootFolder(masterPath);
  return std::nullopt;
}
std::optional<std::vector<VersionDefinitionPtr>> ConversionCoordinator::versions() const {
  if (auto* r = readerVersions_) return r->versions(nullptr);
  return std::nullopt;
}
std::optional<std::vector<VersionDefinitionPtr>> ConversionCoordinator::versions(const MasterDefinition& master) const {
  if (auto* r = readerVersions_) return r->versions(master);
  return std::nullopt;
}
std::optional<std::vector<VideoMasterDefinitionPtr>> ConversionCoordinator::videos() const {
  if (auto* r = capability<HasVideos>(reader_)) return r->videos(nullptr);
  return std::nullopt;
}
std::optional<std::vector<MasterRootFolder>> ConversionCoordinator::videoRootFolders() const {
  if (auto* r = capability<HasVideos>(reader_)) return r->videoRootFolders();
  return std::nullopt;
}
std::optional<MasterRootFolder> ConversionCoordinator::videoRootFolder(const std::string& path) const {
  if (auto* r = capability<HasVideos>(reader_)) return r->videoRootFolder(path);
  return std::nullopt;
}
std::optional<std::vector<VideoVersionDefinitionPtr>> ConversionCoordinator::videoVersions() const {
  if (auto* r = capability<HasVideoVersions>(reader_)) return r->videoVersions(nullptr);
  return std::nullopt;
}
std::optional<std::vector<VideoVersionDefinitionPtr>> ConversionCoordinator::videoVersions(
    const VideoMasterDefinition& videoMaster) const {
  if (auto* r = capability<HasVideoVersions>(reader_)) return r->videoVersions(videoMaster);
  return std::nullopt;
}
std::optional<std::vector<ImportDefinitionPtr>> ConversionCoordinator::importSessions() const {
  if (auto* r = capability<HasImportSessions>(reader_)) return r->importSessions();
  return std::nullopt;
}
std::optional<std::set<std::string>> ConversionCoordinator::albumIds() const {
  if (auto* r = capability<HasAlbums>(reader_)) return r->albumIds();
  return std::nullopt;
}
AlbumDefinitionPtr ConversionCoordinator::readerAlbum(const std::string& forId) const {
  if (auto* r = capability<HasAlbums>(reader_)) return r->album(forId);
  return nullptr;
}
std::optional<bool> ConversionCoordinator::isRootAlbum(const std::string& id) const {
  if (auto* r = capability<HasAlbums>(reader_)) return r->isRootAlbum(id);
  return std::nullopt;
}
std::optional<std::set<std::string>> ConversionCoordinator::projectIds() const {
  if (auto* r = capability<HasProjects>(reader_)) return r->projectIds();
  return std::nullopt;
}
ProjectDefinitionPtr ConversionCoordinator::project(const std::string& forId) const {
  if (auto* r = capability<HasProjects>(reader_)) return r->project(forId);
  return nullptr;
}
AlbumDefinitionPtr ConversionCoordinator::syntheticAlbum(const std::string& projectId) const {
  if (auto* r = capability<HasProjects>(reader_)) return r->syntheticAlbum(projectId);
  return nullptr;
}
std::optional<bool> ConversionCoordinator::isRootProject(const std::string& id) const {
  if (auto* r = capability<HasProjects>(reader_)) return r->isRootProject(id);
  return std::nullopt;
}
std::vector<std::string> ConversionCoordinator::organizationFolderIds() const {
  if (auto* r = capability<HasOrganizationFolders>(reader_)) return r->folderIds();
  return {};
}
OrganizationFolderPtr ConversionCoordinator::organizationFolder(const std::string& forId) const {
  if (auto* r = capability<HasOrganizationFolders>(reader_)) return r->folder(forId);
  return nullptr;
}
std::optional<bool> ConversionCoordinator::isRootFolder(const std::string& id) const {
  if (auto* r = capability<HasOrganizationFolders>(reader_)) return r->isRootFolder(id);
  return std::nullopt;
}
std::set<std::string> ConversionCoordinator::presetIds() const {
  if (auto* r = capability<HasPresets>(reader_)) return r->presetIds();
  return {};
}
StackDefinitionPtr ConversionCoordinator::stack(const std::string& forId) const {
  if (auto* r = capability<HasStacks>(reader_)) return r->stack(forId);
  return nullptr;
}
std::vector<StackDefinitionPtr> ConversionCoordinator::stacks() const {
  // Once gathered at the first release, the stacks are answered from that list and the reader is
  // not asked again.
  if (stacksAtRelease_) return *stacksAtRelease_;
  if (auto* r = capability<HasStacks>(reader_)) return r->stacks();
  return {};
}
std::optional<std::string> ConversionCoordinator::stackVersionMaster(const std::string& versionUuid) const {
  // Looks at the registry without building one. It answers only for stack members and only after
  // `releaseWrittenPhotos` has marked them, so no value can also mean "not released yet", and the
  // caller must then find the master through the version.
  const auto* registry = photoRegistryMade_.load(std::memory_order_acquire);
  if (!registry || !gatheredAtRelease_) return std::nullopt;
  const auto rank = registry->versionRank(versionUuid);
  if (!rank || !registry->isStackMember(*rank)) return std::nullopt;
  return registry->masterUuid(registry->masterOf(*rank)).text();
}
bool ConversionCoordinator::readerHasFaces() const { return capability<HasFaces>(reader_) != nullptr; }
bool ConversionCoordinator::readerHasPreviews() const { return capability<HasPreviews>(reader_) != nullptr; }

std::optional<std::vector<DetectedFacePtr>> ConversionCoordinator::detectedFaces() const {
  auto* r = capability<HasFaces>(reader_);
  if (!r) return std::nullopt;
  // A failure while reading faces counts as having none to offer, so it does not stop the caller.
  // No value therefore covers both a missing capability and a failed read.
  try {
    return r->detectedFaces();
  } catch (...) {
    return std::nullopt;
  }
}

DetectedFacePtr ConversionCoordinator::detectedFace(const std::string& withUuid) const {
  auto* r = capability<HasFaces>(reader_);
  if (!r) return nullptr;
  try {
    return r->detectedFace(withUuid);
  } catch (...) {
    return nullptr;
  }
}

std::optional<std::vector<DetectedFacePtr>> ConversionCoordinator::detectedFaces(const std::string& forId) const {
  auto* r = capability<HasFaces>(reader_);
  if (!r) return std::nullopt;
  try {
    return r->detectedFaces(forId);
  } catch (...) {
    return std::nullopt;
  }
}

bool ConversionCoordinator::hasFaces(const VersionDefinition& version) const {
  // Faces kept per version take precedence. A reader that knows them only per master is asked by
  // the version's master uuid, so all versions of one master get the same answer.
  if (auto* r = capability<HasFacesInVersions>(reader_)) return r->hasDetectedFaces(version);
  if (auto* r = capability<HasFacesInMasters>(reader_)) return r->hasDetectedFaces(version.masterUuid());
  return false;
}

std::vector<DetectedFacePtr> ConversionCoordinator::detectedFaces(const VersionDefinition& ofVersion) const {
  if (auto* r = capability<HasFacesInVersions>(reader_)) return r->detectedFaces(ofVersion);
  if (auto* r = capability<HasFacesInMasters>(reader_)) return r->detectedFaces(ofVersion.masterUuid(), true);
  // Unlike the other face queries this one throws when the reader has neither capability, and it
  // lets the reader's own errors through; `detectedFaceObjects` turns both into no value.
  throw CatalogError(CatalogError::Case::cannotAccessDetectedFaces, "This catalog does not support faces");
}

std::optional<std::vector<std::string>> ConversionCoordinator::detectedFaceUuids(
    const VersionDefinition& ofVersion) const {
  try {
    if (auto* r = capability<HasFacesInVersions>(reader_)) return r->detectedFaceUuids(ofVersion);
    if (auto* r = capability<HasFacesInMasters>(reader_)) return r->detectedFaceUuids(ofVersion.masterUuid());
  } catch (...) {
  }
  return std::nullopt;
}

std::optional<std::vector<DetectedFacePtr>> ConversionCoordinator::detectedFaceObjects(
    const VersionDefinition& ofVersion) const {
  std::vector<DetectedFacePtr> faces;
  try {
    faces = detectedFaces(ofVersion);
  } catch (...) {
    return std::nullopt;
  }
  // Each face is looked up again by its uuid, and the object found that way is returned in place
  // of the version's own. Faces the reader does not find by uuid are left out, so the list may be
  // shorter than that of `detectedFaces`, or empty.
  std::vector<DetectedFacePtr> kept;
  for (const auto& face : faces) {
    if (!face) continue;
    if (auto known = detectedFace(face->faceUuid())) kept.push_back(known);
  }
  return kept;
}

namespace {
// The pixel size the reader read from the master file at `path`, both sides known; none when it
// read none (or has no file properties).
std::optional<core::CGSize> readMasterFileSize(const VersionDefinition& version, const std::string& path,
                                               CatalogHelper* reader) {
  auto* masters = capability<HasMasters>(reader);
  const auto master = masters ? masters->master(version.masterUuid()) : nullptr;
  const auto* reads = dynamic_cast<const HasMasterFileProperties*>(master.get());
  // The size counts only if it belongs to the file asked about: a master whose path differs from
  // `path` gives none, even if its properties are known.
  if (!reads || master->masterPath() != path) return std::nullopt;
  const auto properties = reads->masterIOProperties();
  if (!properties) return std::nullopt;
  const auto width = properties->pixelWidth(), height = properties->pixelHeight();
  if (!width || !height || !(*width > 0) || !(*height > 0)) return std::nullopt;
  return core::CGSize{*width, *height};
}
}  // namespace

std::optional<VersionThumbnail> ConversionCoordinator::thumbnail(const VersionDefinition& version) const {
  ThumbnailHelper helper;
  // The reader is tried first, and the master file itself only if that throws. An empty result
  // without an exception is returned as it is, with no second attempt.
  try {
    return helper.fastThumbnailImage(version, reader_.get(), core::ThumbnailsSize::mini, core::ThumbnailsSize::huge);
  } catch (const std::exception&) {
    const auto path = version.masterPath();
    if (!path) return std::nullopt;
    constexpr double kMinimum = 256.0;
    // The reader has read the size of this very file: one too small to give a thumbnail is not
    // opened again.
    if (const auto size = readMasterFileSize(version, *path, reader_.get());
        size && std::max(size->width, size->height) < kMinimum)
      return std::nullopt;
    return helper.fastThumbnailImage(*path, 2048.0, 1u, kMinimum);
  }
}

const OrganizablePathResolver* ConversionCoordinator::organizablePathResolver() const {
  // The pointer belongs to the reader and is null when the reader does not offer this interface.
  return dynamic_cast<const OrganizablePathResolver*>(reader_.get());
}

}  // namespace tremoline::kit
