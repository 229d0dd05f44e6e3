#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kit/conversion/coordinator_task.h"
#include "kit/lightroom/lightroom_codes.h"
#include "kit/model/catalog_labels.h"
#include "kit/model/generic_entity.h"

namespace tremoline::kit {

class ConversionCoordinator;
class LightroomAlbumDefinition;

/// The key under which a collection's genealogy is shared between tasks: "Genealogy-<uuid>".
std::string collectionGenealogyKey(const std::string& uuid);
/// "/<digit count><id>", one genealogy component.
std::string lightroomGenealogyComponent(std::int64_t id);
/// The genealogy of collection `idLocal`: its parent's stored genealogy (when the parent has one)
/// followed by its own component. Stores it under the collection's key for its children.
std::string shareLightroomCollectionGenealogy(ConversionCoordinator& coordinator, std::int64_t idLocal,
                                              const std::optional<std::string>& parentCollectionId,
                                              const std::string& uuid);

/// Writes one collection or collection set: its AgLibraryCollection row, its colour label, its
/// change counter, and a membership row with its change counter for every version of the album it
/// stands for whose image row was written.
class LRCollectionCreationTask final : public SQLiteDatabaseCoordinatorTask {
 public:
  LRCollectionCreationTask(std::string uuid, std::optional<GenericEntity> entity, std::string collectionName,
                           std::optional<std::string> parentCollectionId, std::optional<GenericEntity> parentEntity,
                           LRCollectionType collectionType, std::optional<PhotoColorTag> colorTag, bool isExtra);
  /// A collection for an album, below an optional collection set.
  static std::shared_ptr<LRCollectionCreationTask> forAlbum(const LightroomAlbumDefinition& album,
                                                            std::optional<std::string> parentUuid,
                                                            std::optional<GenericEntity> parentEntity, bool isExtra);

  /// Needs an LRTaskContext; throws the database layer's error unchanged.
  std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext& context,
                                  ConversionCoordinator& coordinator) override;
  std::string description() const override { return "LRCollectionCreationTask"; }

  const std::string uuid;
  const std::optional<GenericEntity> entity;
  const std::string collectionName;
  const std::optional<std::string> parentCollectionId;
  const std::optional<GenericEntity> parentEntity;
  const LRCollectionType collectionType;
  const std::optional<PhotoColorTag> colorTag;
  const bool isExtra;
};

}  // namespace tremoline::kit
