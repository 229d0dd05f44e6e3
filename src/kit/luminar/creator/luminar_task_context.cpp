/*
 * Holds what the tasks of one Luminar export share and gathers what they report back. Each model
 * getter goes through models(), which runs the process-wide factory once per context and falls
 * back to the identity models. Shortfalls are appended as small records under shortfallMutex_ and
 * are sorted and joined by version only when they are read or taken. The factory slot has a mutex
 * of its own, shared by all contexts.
 */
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
// Built on first use, so it is ready even for a caller that runs during static initialisation.
// Read or change the slot only with factoryMutex held.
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

// The body runs before the members are destroyed, so the writer finishes while the rest of the
// context still exists.
LuminarTaskContext::~LuminarTaskContext() { finishStateFiles(); }

void LuminarTaskContext::startStateFileWriter(std::size_t threads, std::size_t versionsAhead) {
  if (!stateFiles_) stateFiles_ = std::make_unique<LuminarStateFileWriter>(threads, versionsAhead);
}

void LuminarTaskContext::finishStateFiles() {
  if (stateFiles_) stateFiles_->finish();
}

LuminarModelFactory LuminarTaskContext::setModelFactory(LuminarModelFactory factory) {
  std::lock_guard lock(factoryMutex());
  // Taken and refilled under one lock, so models() cannot copy the slot in between. A context that
  // already made its models keeps them.
  auto previous = std::move(factorySlot());
  factorySlot() = std::move(factory);
  return previous;
}

const MLModelContext& LuminarTaskContext::models() const {
  // If the factory throws, call_once leaves the flag unset and the next call tries again.
  std::call_once(modelsOnce_, [this] {
    LuminarModelFactory factory;
    {
      // Only the copy is made under the lock. The factory runs without it, so a slow one holds up
      // no other context and one that calls setModelFactory does not deadlock.
      std::lock_guard lock(factoryMutex());
      factory = factorySlot();
    }
    if (factory) models_ = factory(sourceCatalogType);
    // Covers an empty factory as well as one that returned null; the dereference after call_once
    // relies on it.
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
  // Elements of a std::set stay where they are while others are inserted, so a record can point at
  // its set; an equal set already present is reused.
  const auto* kept = &*shortfallSets_.insert(members).first;
  shortfalls_.push_back(Shortfall{UuidKey(versionUuid), kept, name ? shortfallNames_.add(*name) + 1 : 0});
}

// Once sorted by version, the records of a version follow each other in the order recorded: one
// version's members are joined, its last name given is kept.
void LuminarTaskContext::forEachMergedShortfall(
    std::deque<Shortfall>& records,
    const std::function<void(const UuidKey&, const std::set<std::string>&, std::optional<std::uint32_t>)>& visit) {
  // The sort has to be stable: "last name given" means the order of recording, which an ordinary
  // sort could lose among equal versions.
  std::stable_sort(records.begin(), records.end(),
                   [](const Shortfall& a, const Shortfall& b) { return compare(a.version, b.version) < 0; });
  for (std::size_t i = 0; i < records.size();) {
    std::size_t next = i + 1;
    const std::set<std::string>* members = records[i].members;
    std::uint32_t name = records[i].name;
    // Filled only when a version has a second record, so a single record hands on the kept set
    // without a copy. Name numbers 0, 2, 0 within one version end as 2, which visit receives as 1.
    std::optional<std::set<std::string>> joined;
    for (; next < records.size() && compare(records[next].version, records[i].version) == 0; ++next) {
      if (records[next].name) name = records[next].name;
      if (!joined) joined = *members;
      joined->insert(records[next].members->begin(), records[next].members->end());
    }
    visit(records[i].version, joined ? *joined : *members,
          name ? std::optional<std::uint32_t>(name - 1) : std::nullopt);
    i = next;
  }
}

std::map<std::string, std::set<std::string>> LuminarTaskContext::modelShortfallsByVersion() const {
  // Held until the map is built, because the copied records still point into shortfallSets_, which
  // takeModelShortfalls empties.
  std::lock_guard lock(shortfallMutex_);
  auto records = shortfalls_;
  std::map<std::string, std::set<std::string>> byVersion;
  forEachMergedShortfall(
      records, [&](const UuidKey& version, const std::set<std::string>& members, std::optional<std::uint32_t>) {
        byVersion.emplace_hint(byVersion.end(), version.text(), members);
      });
  return byVersion;
}

void LuminarTaskContext::takeModelShortfalls(const std::function<void(const std::string&, const std::set<std::string>&,
                                                                      const std::optional<std::string>&)>& visit) {
  std::deque<Shortfall> records;
  std::set<std::set<std::string>> sets;
  core::TextPool names;
  {
    std::lock_guard lock(shortfallMutex_);
    // Swapping a std::set moves no element, so the pointers in records now lead into the local
    // sets, which must outlive the visits. These run without the lock, so visit may itself record
    // shortfalls.
    records.swap(shortfalls_);
    sets.swap(shortfallSets_);
    std::swap(names, shortfallNames_);
  }
  forEachMergedShortfall(
      records, [&](const UuidKey& version, const std::set<std::string>& members, std::optional<std::uint32_t> name) {
        visit(version.text(), members, name ? std::optional<std::string>(names.text(*name)) : std::nullopt);
      });
}

std::string LuminarTaskContext::description() const {
  return "LuminarTaskContext with catalogRootPath='" + catalogRootPath + "', history path='" +
         (std::filesystem::path(catalogRootPath) / HISTORY_FOLDER_NAME).string() + "'";
}

}  // namespace tremoline::kit
