#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/luminar/luminar_definitions.h"
#include "kit/luminar/tasks/luminar_database_task.h"
#include "kit/luminar/tasks/luminar_written_versions.h"
#include "kit/model/keywords.h"
#include "kit/model/uuid_keyed_map.h"

namespace tremoline::kit {

class LuminarVersionPreparationTask;

/// Where a version's image is written: the file as the new catalog finds it.
struct LuminarImagePlacement {
  /// The folder holding the file and the file's name in it.
  std::string folderPath;
  std::string fileName;
};

/// The metadata of one version, built once for its image row and its migration record: the
/// container with the version's keywords and face names (null when none can be built).
struct LuminarVersionMetadata {
  std::optional<std::vector<CatalogKeyword>> keywords;
  std::optional<std::vector<std::string>> faces;
  std::shared_ptr<MetaContainer> container;
  /// The container's IPTC text as the migration record stores it, when made ahead (an empty inner
  /// value: there is none).
  std::optional<std::optional<std::string>> iptcText;
};

/// Writes one version as a Luminar image: its volume, folder and image rows.
class LuminarMasterCreationTask final : public LuminarDatabaseTask {
 public:
  LuminarMasterCreationTask(MasterDefinitionPtr master, VersionDefinitionPtr version, ImportDefinitionPtr importSession,
                            std::shared_ptr<GenericEntityGenerator> entityGenerator, bool isMaster,
                            LuminarImagePlacement placement,
                            std::shared_ptr<LuminarVersionPreparationTask> preparation = nullptr);
  std::string description() const override { return "Create Luminar master"; }
  /// The version's preparation, run before this task.
  ConcurrentCoordinatorTask* awaitedPreTask() const override;
  std::string debugDescription() const override;
  std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext& context,
                                  ConversionCoordinator& coordinator) override;
  std::optional<std::vector<std::shared_ptr<CoordinatorTask>>> secondaryDatabaseTasks(
      ConversionCoordinator& coordinator) override;
  /// Each version is an image of its own: without it, the version did not arrive.
  std::optional<LostOnFailure> lostOnFailure() const override {
    return version_ ? std::optional<LostOnFailure>(LostOnFailure{version_->uuid(), true}) : std::nullopt;
  }

 private:
  MasterDefinitionPtr master_;
  VersionDefinitionPtr version_;
  ImportDefinitionPtr importSession_;
  std::shared_ptr<GenericEntityGenerator> entityGenerator_;
  bool isMaster_;
  LuminarImagePlacement placement_;
  std::shared_ptr<LuminarVersionPreparationTask> preparation_;
  std::optional<LuminarVersionMetadata> metadata_;
};

/// Writes one version as a Luminar image inside the reference folders of its root folder.
class LuminarVersionInRefFolderCreationTask final : public LuminarDatabaseTask {
 public:
  struct Fields {
    MasterDefinitionPtr master;
    VersionDefinitionPtr version;
    std::shared_ptr<GenericEntityGenerator> entityGenerator;
    std::string fullFolderPath;
    std::string masterFolderURL;
    std::string relativeFolderPath;
    std::string fileName;
    ImportDefinitionPtr importSession;
    bool isMaster = false;
    bool isPreview = false;
    /// The version's preparation, run before this task.
    std::shared_ptr<LuminarVersionPreparationTask> preparation;
  };
  explicit LuminarVersionInRefFolderCreationTask(Fields fields) : f_(std::move(fields)) {}
  std::string description() const override { return "Create Luminar reference folder"; }
  ConcurrentCoordinatorTask* awaitedPreTask() const override;
  std::string debugDescription() const override;
  std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext& context,
                                  ConversionCoordinator& coordinator) override;
  std::optional<std::vector<std::shared_ptr<CoordinatorTask>>> secondaryDatabaseTasks(
      ConversionCoordinator& coordinator) override;
  /// A version's preview is no photo of its own.
  std::optional<LostOnFailure> lostOnFailure() const override {
    if (!f_.version || f_.isPreview) return std::nullopt;
    return LostOnFailure{f_.version->uuid(), true};
  }

 private:
  Fields f_;
  std::optional<LuminarVersionMetadata> metadata_;
};

/// Takes back what was written for one version whose image is a copy, once the copies have run, when
/// that copy did not arrive: its image and the rows naming it, the state files of its history and
/// its migration record. Its photo is then not converted, so the report lists no loss of it.
/// An image made from a preview goes also when the copy of the photo it shows did not arrive.
class LuminarUnarrivedCopyRemovalTask final : public LuminarDatabaseTask {
 public:
  /// Forgets the migration record of the image of that guid (that database is not the task's).
  using MigrationForgetter = std::function<void(const std::string& imageGuid)>;
  /// Whether the filter of that id is a collection the run made for its photos (not a source's album).
  using RunCollection = std::function<bool(std::int64_t filter)>;
  /// `photoCopyPath`: for an image made from a preview, the copy of its photo, when that was copied.
  LuminarUnarrivedCopyRemovalTask(std::string masterUuid, std::string versionUuid, std::string copyPath,
                                  MigrationForgetter forgetMigration, RunCollection isRunCollection,
                                  bool isPreview = false, std::optional<std::string> photoCopyPath = std::nullopt)
      : masterUuid_(std::move(masterUuid)),
        versionUuid_(std::move(versionUuid)),
        copyPath_(std::move(copyPath)),
        forgetMigration_(std::move(forgetMigration)),
        isRunCollection_(std::move(isRunCollection)),
        isPreview_(isPreview),
        photoCopyPath_(std::move(photoCopyPath)) {}
  std::string description() const override { return "LuminarUnarrivedCopyRemovalTask"; }
  std::string debugDescription() const override {
    return "LuminarUnarrivedCopyRemovalTask for version " + versionUuid_ + " copied to " + copyPath_;
  }
  std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext& context,
                                  ConversionCoordinator& coordinator) override;
  /// Removes the state files and the migration record of the image whose rows `run` took back.
  void rowsSaved() override;

 private:
  std::string masterUuid_;
  std::string versionUuid_;
  std::string copyPath_;
  MigrationForgetter forgetMigration_;
  RunCollection isRunCollection_;
  bool isPreview_;
  std::optional<std::string> photoCopyPath_;
  // What goes once the rows' removal is saved: while it can be taken back, the image keeps them.
  std::vector<std::filesystem::path> stateFiles_;
  std::optional<std::string> imageGuid_;
};

/// Links every reference folder of the run to its parent.
class LuminarRefFolderSystemCreationTask final : public LuminarDatabaseTask {
 public:
  explicit LuminarRefFolderSystemCreationTask(std::shared_ptr<GenericEntityGenerator> entityGenerator)
      : entityGenerator_(std::move(entityGenerator)) {}
  std::string description() const override { return "Create Luminar reference folder system"; }
  std::string debugDescription() const override { return "LuminarRefFolderSystemCreationTask"; }
  std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext& context,
                                  ConversionCoordinator& coordinator) override;

 private:
  std::shared_ptr<GenericEntityGenerator> entityGenerator_;
};

/// Records one written version in the migration database.
class LuminarPopulateMigrationDBTask final : public LuminarDatabaseTask {
 public:
  /// A given `container` is the version's metadata with these keywords, already built.
  LuminarPopulateMigrationDBTask(MasterDefinitionPtr master, VersionDefinitionPtr version,
                                 std::optional<std::vector<CatalogKeyword>> keywords,
                                 std::optional<std::vector<std::string>> faces,
                                 std::optional<std::shared_ptr<MetaContainer>> container = std::nullopt,
                                 std::optional<std::optional<std::string>> iptcText = std::nullopt)
      : master_(std::move(master)),
        version_(std::move(version)),
        keywords_(std::move(keywords)),
        faces_(std::move(faces)),
        container_(std::move(container)),
        iptcText_(std::move(iptcText)) {}
  std::string description() const override;
  std::string debugDescription() const override;
  std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext& context,
                                  ConversionCoordinator& coordinator) override;

 private:
  MasterDefinitionPtr master_;
  VersionDefinitionPtr version_;
  std::optional<std::vector<CatalogKeyword>> keywords_;
  std::optional<std::vector<std::string>> faces_;
  std::optional<std::shared_ptr<MetaContainer>> container_;
  std::optional<std::optional<std::string>> iptcText_;
};

/// Writes one album (and the folders above it) as Luminar filters.
class LuminarFilterCreationTask final : public LuminarDatabaseTask {
 public:
  LuminarFilterCreationTask(AlbumDefinitionPtr album, std::shared_ptr<GenericEntityGenerator> entityGenerator,
                            bool isTrueAlbum, std::shared_ptr<LuminarAlbumDefinition> albumGeneratedOnTheFly);
  std::string description() const override { return "Create luminar collection '" + album_->name() + "'"; }
  std::string debugDescription() const override {
    return "LuminarFilterCreationTask for entity " + album_->debugDescription();
  }
  std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext& context,
                                  ConversionCoordinator& coordinator) override;

  static constexpr const char* kDropTrigger = "DROP TRIGGER IF EXISTS filter_image_insert_trigger";
  static constexpr const char* kCreateTrigger =
      "CREATE TRIGGER IF NOT EXISTS filter_image_insert_trigger AFTER INSERT ON filters_images                  "
      "          BEGIN                            SELECT NotifyFilterRefUpdate('filters_images', 'INSERT', "
      "NEW._key_id_int_64, NEW._val_id_int_64);                            END;";
  /// Registers the no-op stand-in of the function Luminar's trigger calls, on this connection.
  static void registerNotifyFunction(core::db::Database& db);
  /// Where a member the coordinator forgot once written finds its master.
  void setWrittenVersions(std::shared_ptr<const LuminarWrittenVersions> written) {
    writtenVersions_ = std::move(written);
  }
  /// The members of a collection of the writer's own, in the order of their texts, each once;
  /// without them the members are the collection's own.
  void setMembers(std::vector<UuidKey> members) { members_ = std::move(members); }

 private:
  std::shared_ptr<const LuminarWrittenVersions> writtenVersions_;
  std::optional<std::vector<UuidKey>> members_;
  AlbumDefinitionPtr album_;
  std::shared_ptr<GenericEntityGenerator> entityGenerator_;
  bool isTrueAlbum_;
  std::shared_ptr<LuminarAlbumDefinition> albumGeneratedOnTheFly_;
};

}  // namespace tremoline::kit
