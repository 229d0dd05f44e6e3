#pragma once

// The tasks the Lightroom export submits, made in one place from the values each step gathers.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>

#include "kit/conversion/coordinator_task.h"
#include "kit/lightroom/creator/adobe_lr_entity_generator.h"
#include "kit/model/catalog_definitions.h"
#include "kit/model/catalog_labels.h"
#include "kit/reader/catalog_helper.h"

namespace tremoline::kit {
class ConversionCoordinator;
class DatabaseCatalogCreator;
}

namespace tremoline::kit::lightroom_export_tasks {

using TaskPtr = std::shared_ptr<CoordinatorTask>;

TaskPtr importSessionCreation(std::int64_t localId, Date importDate, const std::string& uuid);
TaskPtr importSessionReference(std::int64_t localId, const std::string& masterUuid, const std::string& sessionUuid);
TaskPtr smartCollectionCreation(const std::string& keywordName, const std::string& collectionName,
                                const std::string& uuid, PhotoColorTag colorTag, bool isExtra);
/// With `copyPath`, the sidecar is written only once that copy arrived.
TaskPtr masterXmpFileCreation(const std::string& masterUuid, const std::string& path,
                              const std::optional<std::string>& copyPath = std::nullopt);
TaskPtr versionXMPCompute(const std::string& versionUuid);
TaskPtr virtualCopyCreation(std::int64_t masterIdLocal, const std::string& masterUuid, const std::string& uuid,
                            bool isMasterVersion, const GenericEntity& masterFileEntity);
TaskPtr virtualCopyPreviewCreation(const MasterDefinitionPtr& previewMaster, const VersionDefinitionPtr& previewVersion,
                                   std::int64_t masterIdLocal, const std::string& originalVersionUuid,
                                   const std::string& newVersionUuid, const GenericEntity& masterForPreviewFileEntity);
/// `countedAsVideo` false for a Live Photo's motion, which counts as its still.
TaskPtr videoVirtualCopyCreation(std::int64_t masterIdLocal, const std::string& masterUuid, const std::string& uuid,
                                 bool isMasterVersion, const GenericEntity& rootVideoFileEntity,
                                 bool countedAsVideo = true);
TaskPtr stackCreation(const GenericEntity& entity, const StackDefinitionPtr& stack, const std::string& collectionAlbum);
/// One face-region task per detected face of every person of the source.
void addDetectedFaceTasks(ConversionCoordinator& coordinator);
/// The "Adobe_entityIDCounter" task, run after every other task so that the counter covers every
/// identifier drawn.
void addEntityCounterTask(ConversionCoordinator& coordinator, std::shared_ptr<AdobeLREntityGenerator> generator);
/// The smart collections of the new catalog's template (parent set's id or 0, name, rules) where the source is
/// a Lightroom catalog with smart collections of its own; none else.
std::set<std::tuple<std::int64_t, std::string, std::string>> templateSmartCollections(
    DatabaseCatalogCreator& creator, const ConversionCoordinator& coordinator);
/// A collection set at the top of the new catalog's template, as a source's set of its name takes it.
struct TemplateCollectionSet {
  std::int64_t idLocal = 0;
  std::string genealogy;
};
/// The template's top collection sets by name ("Smart Collections") where the source is a Lightroom
/// catalog, whose own set of that name is the template's; none else.
std::map<std::string, TemplateCollectionSet> templateTopCollectionSets(DatabaseCatalogCreator& creator,
                                                                       const ConversionCoordinator& coordinator);
/// Whether a master the reader gives no versions for is an Aperture master without alternate master.
bool isCorruptedApertureMaster(const CatalogType& source, const MasterDefinition& master);

}  // namespace tremoline::kit::lightroom_export_tasks
