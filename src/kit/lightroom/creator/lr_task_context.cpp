#include "kit/lightroom/creator/lr_task_context.h"

#include <utility>

#include "core/db/database.h"
#include "kit/lightroom/tasks/lr_task_support.h"

namespace tremoline::kit {

std::unordered_set<std::int64_t>& LRKnownRows::rowsOf(core::db::Database& db, Table table) {
  const void* connection = db.handle();
  if (connection != connection_ || db.undoCount() != undoCount_) {
    forget();
    connection_ = connection;
    undoCount_ = db.undoCount();
  }
  return table == Table::images ? images_ : keywords_;
}

bool LRKnownRows::exists(core::db::Database& db, Table table, std::int64_t id) {
  auto& rows = rowsOf(db, table);
  if (rows.count(id)) return true;
  const bool found = lightroomRowExists(db,
                                        table == Table::images ? "SELECT 1 FROM Adobe_images WHERE id_local = ?"
                                                               : "SELECT 1 FROM AgLibraryKeyword WHERE id_local = ?",
                                        id);
  if (found) rows.insert(id);
  return found;
}

void LRKnownRows::add(core::db::Database& db, Table table, std::int64_t id) { rowsOf(db, table).insert(id); }

void LRKnownRows::forget() {
  images_.clear();
  keywords_.clear();
}

namespace {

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
  std::call_once(modelsOnce_, [this] {
    if (modelFamily(sourceCatalogType) != ModelFamily::identity) {
      LRModelFamilyFactory factory;
      {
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
