/*
 * Remembers for the tasks of one export which rows are known to exist and which conversion models
 * the source needs. LRKnownRows answers from its bits and asks the database only about ids it has
 * not seen, dropping the bits when the connection or its undo count changes. The models are made
 * on first use: the source kind picks a family, the installed factory may build it, and the
 * identity models serve otherwise. A factory therefore has to be installed before a context is
 * first asked for a model, since a later one does not reach models already made.
 */
#include "kit/lightroom/creator/lr_task_context.h"

#include <algorithm>
#include <utility>

#include "core/db/database.h"
#include "kit/lightroom/tasks/lr_task_support.h"

namespace tremoline::kit {

namespace {

// Ids beyond this are looked up each time rather than given a bit (64 Mi ids, 8 MiB of bits).
constexpr std::int64_t kMostKnownIds = std::int64_t{1} << 26;

}  // namespace

LRKnownRows::Bits& LRKnownRows::rowsOf(core::db::Database& db, Table table) {
  const void* connection = db.handle();
  // An undo may have taken back rows noted earlier, and another connection may not have them at
  // all, so both tables start afresh.
  if (connection != connection_ || db.undoCount() != undoCount_) {
    forget();
    connection_ = connection;
    undoCount_ = db.undoCount();
  }
  return table == Table::images ? images_ : keywords_;
}

bool LRKnownRows::has(const Bits& bits, std::int64_t id) {
  return id >= 0 && static_cast<std::uint64_t>(id) < bits.size() && bits[static_cast<std::size_t>(id)];
}

void LRKnownRows::note(Bits& bits, std::int64_t id) {
  // An id outside the range is simply not noted; exists still answers for it, with a query each
  // time.
  if (id < 0 || id >= kMostKnownIds) return;
  const auto index = static_cast<std::size_t>(id);
  // Grown by half again at least, so that ids handed out one by one resize it rarely.
  if (index >= bits.size()) bits.resize(std::max(index + 1, bits.size() + bits.size() / 2));
  bits[index] = true;
}

bool LRKnownRows::exists(core::db::Database& db, Table table, std::int64_t id) {
  auto& rows = rowsOf(db, table);
  if (has(rows, id)) return true;
  const bool found = lightroomRowExists(db,
                                        table == Table::images ? "SELECT 1 FROM Adobe_images WHERE id_local = ?"
                                                               : "SELECT 1 FROM AgLibraryKeyword WHERE id_local = ?",
                                        id);
  // Only a row that was found is noted. A missing one may be written later, and a remembered no
  // would then be wrong.
  if (found) note(rows, id);
  return found;
}

// Going through rowsOf clears bits from before an undo first; otherwise the next lookup would wipe
// the row noted here along with them.
void LRKnownRows::add(core::db::Database& db, Table table, std::int64_t id) { note(rowsOf(db, table), id); }

bool LRLocalIdSet::contains(std::int64_t id) const {
  // The same bounds as in insert decide which store holds an id; if the two differed, an inserted
  // id would be looked for in the wrong one.
  if (id >= 0 && id < kMostKnownIds)
    return static_cast<std::uint64_t>(id) < bits_.size() && bits_[static_cast<std::size_t>(id)];
  return others_.count(id) != 0;
}

void LRLocalIdSet::insert(std::int64_t id) {
  if (id < 0 || id >= kMostKnownIds) {
    others_.insert(id);
    return;
  }
  const auto index = static_cast<std::size_t>(id);
  // With 100 bits, id 100 grows them to 150 and id 1000 to 1001.
  if (index >= bits_.size()) bits_.resize(std::max(index + 1, bits_.size() + bits_.size() / 2));
  bits_[index] = true;
}

void LRKnownRows::forget() {
  images_.clear();
  keywords_.clear();
}

namespace {

// Made on the first call, so that code installing a factory during static initialization finds
// both the mutex and the slot ready.
std::mutex& factoryMutex() {
  static std::mutex mutex;
  return mutex;
}

LRModelFamilyFactory& factorySlot() {
  static LRModelFamilyFactory factory;
  return factory;
}

}  // namespace

LRTaskContext::LRTaskContext(CatalogType sourceCatalogType, LRLibraryVersion targetLibraryVersion,
                             std::shared_ptr<AdobeLREntityGenerator> entityGenerator, std::string catalogRootPath,
                             std::int64_t changeCount, bool adjustDevelopSettingsUsingML,
                             bool shouldTransferDevelopSettings)
    : sourceCatalogType(std::move(sourceCatalogType)),
      targetLibraryVersion(targetLibraryVersion),
      entityGenerator(std::move(entityGenerator)),
      catalogRootPath(std::move(catalogRootPath)),
      changeCount(changeCount),
      adjustDevelopSettingsUsingML(adjustDevelopSettingsUsingML),
      shouldTransferDevelopSettings(shouldTransferDevelopSettings) {}

// Kinds are compared by raw value, and one that is not named here gets the identity models.
LRTaskContext::ModelFamily LRTaskContext::modelFamily(const CatalogType& source) {
  const auto raw = source.rawValue();
  if (raw == CatalogType::aperture().rawValue()) return ModelFamily::aperture;
  if (raw == CatalogType::luminar4().rawValue() || raw == CatalogType::luminarAI().rawValue())
    return ModelFamily::luminar;
  return ModelFamily::identity;
}

void LRTaskContext::setModelFamilyFactory(LRModelFamilyFactory factory) {
  std::lock_guard lock(factoryMutex());
  factorySlot() = std::move(factory);
}

LRModelFamilyFactory LRTaskContext::modelFamilyFactory() {
  std::lock_guard lock(factoryMutex());
  return factorySlot();
}

const MLModelContext& LRTaskContext::models() const {
  // When the factory throws, call_once leaves the flag unset, so the next request tries again.
  std::call_once(modelsOnce_, [this] {
    if (modelFamily(sourceCatalogType) != ModelFamily::identity) {
      LRModelFamilyFactory factory;
      {
        // The factory is copied under the lock and called after it is released: building models
        // does not hold up other threads, and the factory may itself ask for modelFamilyFactory
        // without a deadlock.
        std::lock_guard lock(factoryMutex());
        factory = factorySlot();
      }
      if (factory) models_ = factory(sourceCatalogType);
    }
    // A source without a trained family converts through the identity models.
    if (!models_) models_ = std::make_shared<EyeMLModelContext>(sourceCatalogType);
  });
  return *models_;
}

const WhiteBalanceMLModel& LRTaskContext::whiteBalanceMLModel() const { return models().whiteBalanceMLModel(); }
const ExposureMLModel& LRTaskContext::exposureMLModel() const { return models().exposureMLModel(); }
const DynamicRangeMLModel& LRTaskContext::dynamicRangeMLModel() const { return models().dynamicRangeMLModel(); }
const ColorMixMLModel& LRTaskContext::grayMixMLModel() const { return models().grayMixMLModel(); }
const ExposureGreyMLModel& LRTaskContext::exposureGreyMLModel() const { return models().exposureGreyMLModel(); }
std::shared_ptr<const ModelUsage> LRTaskContext::modelUsage() const { return models().modelUsage(); }

std::string LRTaskContext::description() const {
  return "LRTaskContext with catalogRootPath " + catalogRootPath + " for version " +
         std::string(name(targetLibraryVersion));
}

}  // namespace tremoline::kit
