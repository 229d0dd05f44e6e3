#include "kit/luminar/creator/luminar_task_context.h"

#include <algorithm>
#include <filesystem>

#include "kit/luminar/creator/luminar_catalog_creator_options.h"
#include "kit/luminar/creator/luminar_ml_models.h"
#include "kit/luminar/tasks/luminar_history_task.h"

namespace tremoline::kit {

namespace {
std::mutex& factoryMutex() {
  static std::mutex mutex;
  return mutex;
}
LuminarModelFactory& factorySlot() {
  static LuminarModelFactory factory = [](const CatalogType& source) -> std::shared_ptr<const MLModelContext> {
    return LuminarMLModelContext::make(source);
  };
  return factory;
}
}  // namespace

LuminarTaskContext::LuminarTaskContext(CatalogType sourceCatalogType, LuminarAppVersion appVersion,
                                       std::shared_ptr<GenericEntityGenerator> entityGenerator,
                                       std::string catalogRootPath, bool adjustDevelopSettingsUsingML)
    : sourceCatalogType(std::move(sourceCatalogType)),
      appVersion(appVersion),
      entityGenerator(std::move(entityGenerator)),
      catalogRootPath(std::move(catalogRootPath)),
      adjustDevelopSettingsUsingML(adjustDevelopSettingsUsingML) {}

LuminarTaskContext::~LuminarTaskContext() { finishStateFiles(); }

void LuminarTaskContext::startStateFileWriter(std::size_t threads, std::size_t versionsAhead) {
  if (!stateFiles_) stateFiles_ = std::make_unique<LuminarStateFileWriter>(threads, versionsAhead);
}

void LuminarTaskContext::finishStateFiles() {
  if (stateFiles_) stateFiles_->finish();
}

LuminarModelFactory LuminarTaskContext::setModelFactory(LuminarModelFactory factory) {
  std::lock_guard lock(factoryMutex());
  auto previous = std::move(factorySlot());
  factorySlot() = std::move(factory);
  return previous;
}

const MLModelContext& LuminarTaskContext::models() const {
  std::call_once(modelsOnce_, [this] {
    LuminarModelFactory factory;
    {
      std::lock_guard lock(factoryMutex());
      factory = factorySlot();
    }
    if (factory) models_ = factory(sourceCatalogType);
    if (!models_) models_ = std::make_shared<EyeMLModelContext>(sourceCatalogType);
  });
  return *models_;
}

const WhiteBalanceMLModel& LuminarTaskContext::whiteBalanceMLModel() const { return models().whiteBalanceMLModel(); }
const ExposureMLModel& LuminarTaskContext::exposureMLModel() const { return models().exposureMLModel(); }
const DynamicRangeMLModel& LuminarTaskContext::dynamicRangeMLModel() const { return models().dynamicRangeMLModel(); }
const ColorMixMLModel& LuminarTaskContext::grayMixMLModel() const { return models().grayMixMLModel(); }
const ExposureGreyMLModel& LuminarTaskContext::exposureGreyMLModel() const { return models().exposureGreyMLModel(); }
std::shared_ptr<const ModelUsage> LuminarTaskContext::modelUsage() const { return models().modelUsage(); }

const MLModelContext* LuminarTaskContext::stateModels() const {
  if (appVersion == LuminarAppVersion::luminarAI && sourceCatalogType.rawValue() == CatalogType::luminar4().rawValue())
    return nullptr;
  return adjustDevelopSettingsUsingML ? this : nullptr;
}

void LuminarTaskContext::recordModelShortfall(const std::string& versionUuid, const std::set<std::string>& members,
                                              std::optional<std::string> name) const {
  if (members.empty()) return;
  std::lock_guard lock(shortfallMutex_);
  auto found = findUuid(shortfallsByVersion_, versionUuid);
  if (found == shortfallsByVersion_.end()) found = shortfallsByVersion_.try_emplace(UuidKey(versionUuid)).first;
  auto& kept = found->second;
  if (name) kept.name = std::move(name);
  if (!kept.members) {
    kept.members = &*shortfallSets_.insert(members).first;
  } else if (!std::includes(kept.members->begin(), kept.members->end(), members.begin(), members.end())) {
    auto merged = *kept.members;
    merged.insert(members.begin(), members.end());
    kept.members = &*shortfallSets_.insert(std::move(merged)).first;
  }
}

std::map<std::string, std::set<std::string>> LuminarTaskContext::modelShortfallsByVersion() const {
  std::lock_guard lock(shortfallMutex_);
  std::map<std::string, std::set<std::string>> byVersion;
  for (const auto& [uuid, kept] : shortfallsByVersion_)
    byVersion.emplace_hint(byVersion.end(), uuid.text(), *kept.members);
  return byVersion;
}

void LuminarTaskContext::takeModelShortfalls(const std::function<void(const std::string&, const std::set<std::string>&,
                                                                      const std::optional<std::string>&)>& visit) {
  std::map<UuidKey, Shortfall, UuidKeyLess> byVersion;
  std::set<std::set<std::string>> sets;
  {
    std::lock_guard lock(shortfallMutex_);
    byVersion.swap(shortfallsByVersion_);
    sets.swap(shortfallSets_);
  }
  // Each version's record goes as its lines are made.
  while (!byVersion.empty()) {
    const auto node = byVersion.extract(byVersion.begin());
    visit(node.key().text(), *node.mapped().members, node.mapped().name);
  }
}

std::string LuminarTaskContext::description() const {
  return "LuminarTaskContext with catalogRootPath='" + catalogRootPath + "', history path='" +
         (std::filesystem::path(catalogRootPath) / HISTORY_FOLDER_NAME).string() + "'";
}

}  // namespace tremoline::kit
