#include "kit/luminar/tasks/luminar_version_preparation_task.h"

#include <any>
#include <filesystem>
#include <mutex>
#include <unordered_map>

#include "kit/conversion/conversion_coordinator.h"
#include "kit/conversion/file_geometry.h"
#include "kit/luminar/creator/luminar_task_context.h"
#include "kit/metadata/meta_container.h"
#include "kit/metadata/meta_utilities.h"
#include "kit/model/keywords.h"
#include "kit/reader/catalog_helper.h"
#include "kit/reader/keyword_capabilities.h"

namespace tremoline::kit {
namespace {

namespace fs = std::filesystem;

void removeFiles(const LuminarPreparedHistory& history) {
  // Files still being written are removed once they are.
  if (history.pending) history.pending->wait();
  for (const auto& file : history.files) {
    std::error_code ignored;
    fs::remove(file, ignored);
  }
}

using PeopleNames = std::shared_ptr<const std::unordered_map<std::string, std::string>>;

// The source's people by uuid, read once per run: the other readers name a face by its person.
PeopleNames peopleNames(ConversionCoordinator& coordinator) {
  static const std::string key = "LuminarPeopleNames";
  if (const auto stored = coordinator.data(key))
    if (const auto* names = std::any_cast<PeopleNames>(&*stored)) return *names;
  auto names = std::make_shared<std::unordered_map<std::string, std::string>>();
  if (auto* people = capability<HasPeople>(coordinator.readerPointer())) {
    try {
      for (const auto& person : people->people())
        if (person && !person->name().empty()) names->emplace(person->uuid(), person->name());
    } catch (const std::exception&) {
      names->clear();
    }
  }
  PeopleNames shared = std::move(names);
  coordinator.setData(std::any(shared), key);
  return shared;
}

// The name of the person keyword of that uuid, as a face region of Lightroom names its person.
std::optional<std::string> personKeywordName(ConversionCoordinator& coordinator, const std::string& uuid) {
  auto* keywords = capability<HasKeywords>(coordinator.readerPointer());
  const auto manager = keywords ? keywords->keywordManager() : nullptr;
  const auto keyword = manager ? manager->keyword(uuid) : std::nullopt;
  if (!keyword || keyword->type != CatalogKeywordType::person || !keyword->name || keyword->name->empty())
    return std::nullopt;
  return keyword->name;
}

}  // namespace

std::optional<std::vector<std::string>> luminarFaceNames(ConversionCoordinator& coordinator,
                                                         const VersionDefinition& version,
                                                         const std::optional<std::vector<CatalogKeyword>>& keywords) {
  const auto& reader = coordinator.readerPointer();
  if (!capability<HasFacesInVersions>(reader) && !capability<HasFacesInMasters>(reader)) return std::nullopt;
  // Versions are prepared on several workers, and readers build their people lazily, unguarded.
  static std::mutex faceReads;
  std::lock_guard lock(faceReads);
  std::vector<std::string> names;
  try {
    if (!coordinator.hasFaces(version)) return names;
    const auto people = peopleNames(coordinator);
    // A face names its person, or the person keyword the version carries for it (Lightroom's people).
    std::unordered_map<std::string, std::string> personKeywords;
    if (keywords)
      for (const auto& keyword : *keywords)
        if (keyword.type == CatalogKeywordType::person && keyword.name)
          personKeywords.emplace(keyword.uuid(), *keyword.name);
    for (const auto& detected : coordinator.detectedFaces(version)) {
      if (!detected) continue;
      if (const auto person = people->find(detected->faceUuid()); person != people->end()) {
        names.push_back(person->second);
      } else if (const auto keyword = personKeywords.find(detected->faceUuid()); keyword != personKeywords.end()) {
        names.push_back(keyword->second);
      } else if (const auto name = personKeywordName(coordinator, detected->faceUuid())) {
        // A region may name a person keyword the photo does not carry itself (Lightroom links them apart).
        names.push_back(*name);
      }
    }
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return names;
}

std::optional<std::string> luminarIptcText(const VersionDefinition& version,
                                           const std::shared_ptr<MetaContainer>& given,
                                           const std::function<std::shared_ptr<MetaContainer>()>& make) {
  try {
    const auto container = given || !make ? given : make();
    std::optional<IPTC> iptc;
    if (container && container->iptc) iptc = *container->iptc;
    // What the reader hands on as the version's texts is what the catalog shows, where the file's
    // IPTC lacks it (a takeout's title, a legacy library's caption).
    if (const auto metadata = version.metadata()) {
      const auto put = [&](std::optional<std::string> text, auto&& field) {
        if (!text || text->empty()) return;
        if (!iptc) iptc.emplace();
        field(*iptc) = std::move(*text);
      };
      put(
          metadata->title(), [](IPTC & i) -> auto& { return i.status.title; });
      put(
          metadata->caption(), [](IPTC & i) -> auto& { return i.content.description; });
      put(
          metadata->copyright(), [](IPTC & i) -> auto& { return i.copyright.copyright; });
      put(
          metadata->usageTerms(), [](IPTC & i) -> auto& { return i.copyright.usageTerms; });
      if (const auto creator = metadata->creator(); creator && !creator->empty()) {
        if (!iptc) iptc.emplace();
        if (!iptc->contact.creator || iptc->contact.creator->empty())
          iptc->contact.creator = std::vector<std::string>{*creator};
      }
    }
    if (iptc) return iptc->toJSON();
  } catch (const std::exception&) {
    // A version whose metadata cannot be built is recorded without IPTC.
  }
  return std::nullopt;
}

LuminarVersionMetadata luminarVersionMetadata(ConversionCoordinator& coordinator, const VersionDefinition& version) {
  LuminarVersionMetadata metadata;
  if (auto* keywords = capability<HasKeywords>(coordinator.readerPointer())) {
    try {
      metadata.keywords = keywords->keywords(&version);
    } catch (const std::exception&) {
      metadata.keywords.reset();
    }
  }
  metadata.faces = luminarFaceNames(coordinator, version, metadata.keywords);
  try {
    metadata.container = MetaUtilities::makeMetaContainer(version, false, metadata.keywords, metadata.faces);
  } catch (const std::exception&) {
    metadata.container.reset();
  }
  return metadata;
}

std::unique_ptr<TaskResult> LuminarVersionPreparationTask::run(CoordinatorTaskContext& context,
                                                               ConversionCoordinator& coordinator) {
  // The folder comes first: the version's copy goes into it once its image task has run.
  std::unique_ptr<TaskResult> folderFailure;
  for (const auto& task : folderTasks_) {
    auto* runnable = dynamic_cast<RunnableCoordinatorTask*>(task.get());
    if (!runnable) continue;
    auto result = runnable->run(context, coordinator);
    if (result && !result->success() && !folderFailure) folderFailure = std::move(result);
  }
  std::optional<LuminarVersionMetadata> metadata;
  std::optional<LuminarPreparedHistory> history;
  // The file's size and orientation, which the image row and the states take, are read here on a
  // worker; the database task finds them remembered.
  if (const auto path = version_->masterPath()) fileGeometry(*path, coordinator.master(version_->masterUuid()).get());
  try {
    metadata = luminarVersionMetadata(coordinator, *version_);
    // The migration record's text too, so that its write only stores it.
    metadata->iptcText = luminarIptcText(*version_, metadata->container);
  } catch (...) {
    metadata.reset();
  }
  const auto* luminar = dynamic_cast<const LuminarTaskContext*>(&context);
  if (historyImagePath_ && luminar) {
    try {
      history = luminarPrepareHistory(*luminar, coordinator, *historyImagePath_, *version_);
    } catch (...) {
      // The history task makes the states itself and reports what fails.
      history.reset();
    }
  }
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
    if (!metadataAsked_) metadata_ = std::move(metadata);
    if (!historyAsked_) {
      history_ = std::move(history);
      history.reset();
    }
  }
  // Asked for before they were ready: the history task made its own files.
  if (history) removeFiles(*history);
  if (folderFailure) return folderFailure;
  return std::make_unique<BasicTaskResult>(BasicTaskResult::successResult());
}

std::optional<LuminarVersionMetadata> LuminarVersionPreparationTask::takeMetadata() {
  std::lock_guard lock(mutex_);
  metadataAsked_ = true;
  if (!finished_) return std::nullopt;
  auto taken = std::move(metadata_);
  metadata_.reset();
  return taken;
}

std::optional<LuminarPreparedHistory> LuminarVersionPreparationTask::takeHistory() {
  std::optional<LuminarPreparedHistory> taken;
  {
    std::lock_guard lock(mutex_);
    historyAsked_ = true;
    if (!finished_) return std::nullopt;
    taken = std::move(history_);
    history_.reset();
  }
  // Handed over once every file is there; files that could not be written are gone already.
  if (taken && taken->pending) {
    if (!taken->pending->wait()) return std::nullopt;
    taken->pending.reset();
  }
  return taken;
}

}  // namespace tremoline::kit
