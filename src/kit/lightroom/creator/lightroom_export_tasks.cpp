#include "kit/lightroom/creator/lightroom_export_tasks.h"

#include "kit/conversion/conversion_coordinator.h"
#include "kit/lightroom/tasks/lr_import_session_tasks.h"
#include "kit/lightroom/tasks/lr_smart_collection_creation_task.h"
#include "kit/lightroom/tasks/lr_update_adobe_variable_task.h"

namespace tremoline::kit::lightroom_export_tasks {

TaskPtr importSessionCreation(std::int64_t localId, Date importDate, const std::string& uuid) {
  return std::make_shared<LRImportSessionCreationTask>(localId, importDate, uuid);
}
TaskPtr importSessionReference(std::int64_t localId, const std::string& masterUuid, const std::string& sessionUuid) {
  return std::make_shared<LRImportSessionReferenceTask>(localId, masterUuid, sessionUuid);
}
TaskPtr smartCollectionCreation(const std::string& keywordName, const std::string& collectionName,
                                const std::string& uuid, PhotoColorTag colorTag, bool isExtra) {
  return std::make_shared<LRSmartCollectionCreationTask>(keywordName, collectionName, uuid, colorTag, isExtra);
}
TaskPtr masterXmpFileCreation(const std::string&, const std::string&) { return nullptr; }
TaskPtr versionXMPCompute(const std::string&) { return nullptr; }
TaskPtr virtualCopyCreation(std::int64_t, const std::string&, const std::string&, bool, const GenericEntity&) {
  return nullptr;
}
TaskPtr virtualCopyPreviewCreation(const MasterDefinitionPtr&, const VersionDefinitionPtr&, std::int64_t,
                                   const std::string&, const std::string&, const GenericEntity&) {
  return nullptr;
}
TaskPtr videoVirtualCopyCreation(std::int64_t, const std::string&, const std::string&, bool, const GenericEntity&) {
  return nullptr;
}
TaskPtr stackCreation(const GenericEntity&, const StackDefinitionPtr&, const std::string&) { return nullptr; }
void addDetectedFaceTasks(ConversionCoordinator&) {}

void addEntityCounterTask(ConversionCoordinator& coordinator, std::shared_ptr<AdobeLREntityGenerator> generator) {
  // Post-file tasks run last of all: collection members and interned values draw identifiers while
  // the core and post tasks run.
  coordinator.addTask(LRUpdateAdobeVariableTask::entityCounter(std::move(generator)),
                      CoordinatorTaskType::postFileTask);
}

bool isCorruptedApertureMaster(const MasterDefinition&) { return false; }

}  // namespace tremoline::kit::lightroom_export_tasks
