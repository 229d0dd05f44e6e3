#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "kit/conversion/coordinator_task.h"
#include "kit/model/catalog_definitions.h"
#include "kit/model/generic_entity.h"

namespace tremoline::core::db {
class Database;
}

namespace tremoline::kit {

class MetaContainer;

/// The entities one task run makes. A run that does not commit (it throws, or fails) takes them
/// back from the generator: its savepoint takes back their rows.
class LuminarEntityJournal {
 public:
  explicit LuminarEntityJournal(GenericEntityGenerator& generator);
  ~LuminarEntityJournal();
  LuminarEntityJournal(const LuminarEntityJournal&) = delete;
  LuminarEntityJournal& operator=(const LuminarEntityJournal&) = delete;
  void commit() { committed_ = true; }
  /// Records an entity made on this thread while a journal is open.
  static void note(const GenericEntity& entity);

 private:
  GenericEntityGenerator& generator_;
  std::vector<GenericEntity> made_;
  LuminarEntityJournal* previous_;
  bool committed_ = false;
};

/// The get-or-create operations the Luminar database tasks share: an entity found in the generator
/// means its row is written; an entity made here whose row cannot be inserted is taken back, so no
/// later task finds a row that does not exist.
class LuminarDatabaseTask : public SQLiteDatabaseCoordinatorTask {
 public:
  /// The volume description of the mounted volume holding `path` (or its nearest existing parent);
  /// absent when no volume holds it.
  static std::optional<nlohmann::json> volumeInfoJSON(const std::string& path);
  /// The `volumes` row of the volume holding `path`, keyed by its mount point.
  static std::optional<GenericEntity> getAndInsertVolume(core::db::Database& db, const std::string& path,
                                                         const nlohmann::json& volumeInfo,
                                                         GenericEntityGenerator& generator);
  /// The `paths` row of a folder, keyed by its volume and its path below the volume.
  static std::optional<GenericEntity> getAndInsertPath(core::db::Database& db, const std::string& fullFolderPath,
                                                       const GenericEntity& volume, const nlohmann::json& volumeInfo,
                                                       GenericEntityGenerator& generator,
                                                       const std::optional<std::string>& relativePath);
  /// The image rows of one version: `images`, `paths_images`, `image_user_attributes` and
  /// `image_exiv_attributes`. `fileName` is the name of the file as the catalog finds it. A given
  /// `versionMetadata` is the version's metadata container already built (null: none could be).
  static std::optional<GenericEntity> getAndInsertImage(
      core::db::Database& db, const MasterDefinition& master, const VersionDefinition& version,
      const std::string& fileName, const GenericEntity& path, GenericEntityGenerator& generator,
      const ImportDefinition* importSession, const std::shared_ptr<MetaContainer>* versionMetadata = nullptr);
  /// The reference folders from the root folder down the relative path; the highest level below the
  /// root (the root itself for an empty relative path).
  static std::optional<GenericEntity> getAndInsertRefFolder(core::db::Database& db, const GenericEntity& volume,
                                                            const std::string& rootFolder,
                                                            const nlohmann::json& volumeInfo,
                                                            const std::string& relativePath,
                                                            GenericEntityGenerator& generator);
  /// One `reffolder_system` row per reference folder of the run, under its parent (1 at the top).
  static void getAndInsertRefFolderSystem(core::db::Database& db, GenericEntityGenerator& generator);

  /// The folder path below its volume, with its leading "/".
  static std::string volumeRelativePath(const std::string& path, const nlohmann::json& volumeInfo);
  /// One leading "/" and then one trailing "/" removed.
  static std::string trimmingEnclosingSlashes(std::string path);
  /// The key of a version's image: master uuid, "|", version uuid.
  static std::string imageKey(const MasterDefinition& master, const VersionDefinition& version);
  /// The identity of a row no task looks up again (an image's attribute rows, its history states
  /// and their proxies, its migration record): its id is the next of its category's count, and the
  /// generator keeps nothing of it, so that a run does not hold one entry per such row to its end.
  static GenericEntity unlistedEntity(GenericEntityGenerator& generator, const std::string& reference,
                                      const std::string& category);
};

}  // namespace tremoline::kit
