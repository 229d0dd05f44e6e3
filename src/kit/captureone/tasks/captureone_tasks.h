#pragma once

// The tasks of the Capture One writer: one per master (with its first version), further version,
// video, collection, the keyword tree, and the document's own identity.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/captureone/tasks/captureone_database_task.h"
#include "kit/captureone/tasks/captureone_task_preparation.h"
#include "kit/conversion/insert_only_task.h"
#include "kit/model/keywords.h"
#include "kit/reader/catalog_helper.h"

namespace tremoline::kit {

/// A master with its first version: the folder's location and collection, the image row, its
/// membership in the folder, and the variant. For an image made from the preview of a version,
/// `previewOfVersionUuid` names that version: the task says whether its preview came across, before
/// the version's own variant is written.
class CaptureOneMasterCreationTask final : public CaptureOneDatabaseTask, public InsertOnlyTask {
 public:
  CaptureOneMasterCreationTask(MasterDefinitionPtr master, VersionDefinitionPtr version,
                               AdjustmentConversionQuality conversionQuality, ImportDefinitionPtr importSession,
                               std::string fullFolderPath, std::string fileName, bool useIPTCStatusForVersionName,
                               bool isPreview, std::optional<std::string> previewOfVersionUuid = std::nullopt);
  std::string description() const override { return "CaptureOneMasterCreationTask"; }
  std::string debugDescription() const override;
  /// The second file of a RAW+JPEG pair: written, but the pair counts as one photo. Without a version
  /// of its own it gets a variant of the pair's version (`pairVersion`), with its metadata and
  /// without its develop settings, which were made on the other file.
  void setPairCompanion(VersionDefinitionPtr pairVersion = nullptr) {
    countsAsMaster_ = false;
    pairVersion_ = std::move(pairVersion);
  }
  /// What a worker builds for the task ahead of it.
  void setPreparation(std::shared_ptr<CaptureOneTaskPreparation> preparation) { preparation_ = std::move(preparation); }
  ConcurrentCoordinatorTask* awaitedPreTask() const override { return preparation_.get(); }
  /// Without its image row, none of the master's variants is there.
  std::optional<LostOnFailure> lostOnFailure() const override;

 protected:
  bool insertSteps(CaptureOneTaskRun& run) override;
  BasicTaskResult successResult() const override;
  void finished(ConversionCoordinator& coordinator, bool succeeded) override;

 private:
  MasterDefinitionPtr master_;
  VersionDefinitionPtr version_;
  AdjustmentConversionQuality conversionQuality_;
  ImportDefinitionPtr importSession_;
  std::string fullFolderPath_;
  std::string fileName_;
  bool useIPTCStatusForVersionName_;
  bool isPreview_;
  bool countsAsMaster_ = true;
  VersionDefinitionPtr pairVersion_;
  std::optional<std::string> previewOfVersionUuid_;
  std::shared_ptr<CaptureOneTaskPreparation> preparation_;
};

/// A further version of a master written before it.
class CaptureOneVersionCreationTask final : public CaptureOneDatabaseTask, public InsertOnlyTask {
 public:
  CaptureOneVersionCreationTask(MasterDefinitionPtr master, VersionDefinitionPtr version,
                                AdjustmentConversionQuality conversionQuality, ImportDefinitionPtr importSession,
                                bool useIPTCStatusForVersionName);
  std::string description() const override { return "CaptureOneMasterCreationTask"; }
  /// What a worker builds for the task ahead of it.
  void setPreparation(std::shared_ptr<CaptureOneTaskPreparation> preparation) { preparation_ = std::move(preparation); }
  ConcurrentCoordinatorTask* awaitedPreTask() const override { return preparation_.get(); }
  /// The variant is the version's own: without it, the version did not arrive.
  std::optional<LostOnFailure> lostOnFailure() const override {
    return version_ ? std::optional<LostOnFailure>(LostOnFailure{version_->uuid(), true}) : std::nullopt;
  }

 protected:
  bool logsWrongContext() const override { return false; }
  bool insertSteps(CaptureOneTaskRun& run) override;
  BasicTaskResult successResult() const override { return BasicTaskResult::withCounts(true, 0, 1, 0); }

 private:
  MasterDefinitionPtr master_;
  VersionDefinitionPtr version_;
  AdjustmentConversionQuality conversionQuality_;
  ImportDefinitionPtr importSession_;
  bool useIPTCStatusForVersionName_;
  std::shared_ptr<CaptureOneTaskPreparation> preparation_;
};

/// A video with its versions.
class CaptureOneVideoCreationTask final : public CaptureOneDatabaseTask {
 public:
  CaptureOneVideoCreationTask(VideoMasterDefinitionPtr video, std::vector<VideoVersionDefinitionPtr> versions,
                              ImportDefinitionPtr importSession, std::string fullFolderPath, std::string fileName);
  std::string description() const override { return "CaptureOneVideoCreationTask"; }
  std::string debugDescription() const override;
  /// A Live Photo's motion: written beside its still, counted with it as one photo.
  void setMotionOfStill() { countsAsVideo_ = false; }

 protected:
  Savepoint savepoint() const override {
    return {"SAVEPOINT videoVersion", "RELEASE SAVEPOINT videoVersion",
            "ROLLBACK TRANSACTION TO SAVEPOINT videoVersion"};
  }
  bool insertSteps(CaptureOneTaskRun& run) override;
  BasicTaskResult successResult() const override;

 private:
  VideoMasterDefinitionPtr video_;
  std::vector<VideoVersionDefinitionPtr> versions_;
  ImportDefinitionPtr importSession_;
  std::string fullFolderPath_;
  std::string fileName_;
  bool countsAsVideo_ = true;
};

/// An album, smart album, project or folder of the source, or one of the writer's own collections.
class CaptureOneCollectionCreationTask final : public CaptureOneDatabaseTask {
 public:
  /// `parentUuid` is the collection the writer puts this one in: its own folder, the object's parent
  /// when that is written too, or none for the top.
  CaptureOneCollectionCreationTask(std::shared_ptr<const Organizable> catalogObject, bool isOriginalAlbum, bool isExtra,
                                   std::int64_t zCollectionOffset, std::optional<std::string> parentUuid);
  std::string description() const override { return "CaptureOneCollectionCreationTask"; }
  std::string debugDescription() const override;

  /// What the collection is written as. An object a reader hands on in several roles (a takeout's
  /// folder is an album and a project) is written as the role it was listed in.
  enum class Role { deduced, album, project, folder };
  /// `reference` names the collection's entity when the object's uuid names another collection (a
  /// set that holds both photos and sets: its group, and beside it the album of its photos).
  void setRole(Role role, std::optional<std::string> reference = std::nullopt) {
    role_ = role;
    reference_ = std::move(reference);
  }

 protected:
  Savepoint savepoint() const override {
    return {"SAVEPOINT collection", "RELEASE SAVEPOINT collection", "ROLLBACK TRANSACTION TO SAVEPOINT collection"};
  }
  bool logsWrongContext() const override { return false; }
  bool insertSteps(CaptureOneTaskRun& run) override;
  BasicTaskResult successResult() const override;

 private:
  std::shared_ptr<const Organizable> catalogObject_;
  bool isOriginalAlbum_;
  bool isExtra_;
  std::int64_t zCollectionOffset_;
  std::optional<std::string> parentUuid_;
  Role role_ = Role::deduced;
  std::optional<std::string> reference_;
};

/// A stack of the source: its masters' images as one stack in the folder of the first (the pick);
/// members in other folders, or not written, stay out of it.
class CaptureOneStackCreationTask final : public CaptureOneDatabaseTask, public InsertOnlyTask {
 public:
  CaptureOneStackCreationTask(std::string stackUuid, std::vector<std::string> masterUuids, bool isExpanded);
  std::string description() const override { return "CaptureOneStackCreationTask"; }

 protected:
  bool insertSteps(CaptureOneTaskRun& run) override;
  BasicTaskResult successResult() const override { return BasicTaskResult::successResult(); }

 private:
  std::string stackUuid_;
  std::vector<std::string> masterUuids_;
  bool isExpanded_;
};

/// Runs after the file phase for one copied master or video: when its copy did not arrive, the rows
/// of its image (variants, layers, metadata, memberships, stacks it is the pick of that hold one other
/// image at most; a larger one is picked by its next image) are removed and the counts given back, so
/// that the catalog names no missing file. The failed copy is reported by its own task. For an image made from a version's preview (`previewOfVersionUuid`), the version's
/// variant is marked as missing its preview instead of having one. `countsAsMaster` false: a pair's
/// second file or a Live Photo's motion, whose counts go with another file.
class CaptureOneUnarrivedCopyRemovalTask final : public SQLiteDatabaseCoordinatorTask {
 public:
  CaptureOneUnarrivedCopyRemovalTask(std::string masterUuid, std::string copyPath, bool isVideo,
                                     bool countsAsMaster = true,
                                     std::optional<std::string> previewOfVersionUuid = std::nullopt,
                                     bool showsUncountedPairVariant = false)
      : masterUuid_(std::move(masterUuid)),
        copyPath_(std::move(copyPath)),
        isVideo_(isVideo),
        countsAsMaster_(countsAsMaster),
        showsUncountedPairVariant_(showsUncountedPairVariant),
        previewOfVersionUuid_(std::move(previewOfVersionUuid)) {}
  std::string description() const override { return "CaptureOneUnarrivedCopyRemovalTask"; }
  std::string debugDescription() const override {
    return "CaptureOneUnarrivedCopyRemovalTask for master " + masterUuid_ + " copied to " + copyPath_;
  }
  std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext& context,
                                  ConversionCoordinator& coordinator) override;

 private:
  std::string masterUuid_;
  std::string copyPath_;
  bool isVideo_;
  bool countsAsMaster_;
  // A pair's second file shows the pair's version in a variant no version was counted for.
  bool showsUncountedPairVariant_;
  std::optional<std::string> previewOfVersionUuid_;
};

/// Drops the indexes the removals of copies that did not arrive made; the catalog is left with its
/// own schema.
void dropUnarrivedRemovalIndexes(core::db::Database& db);

/// The keyword tree as ZKEYWORD rows (parent links and a nested set), in one savepoint: either the
/// whole tree is written or none of it.
class CaptureOneKeywordCreationTask final : public SQLiteDatabaseCoordinatorTask {
 public:
  explicit CaptureOneKeywordCreationTask(std::shared_ptr<CatalogKeywordTreeNode> keywordRootNode)
      : keywordRootNode_(std::move(keywordRootNode)) {}
  std::string description() const override { return "CaptureOne Keyword Creation"; }
  std::string debugDescription() const override { return "CaptureOneKeywordCreationTask"; }
  std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext& context,
                                  ConversionCoordinator& coordinator) override;

  /// One keyword row to write.
  struct NestedNode {
    std::string uuid;
    std::string value;
    std::int64_t localId = 0;
    std::int64_t parentLocalId = 0;
    std::int64_t left = 0;
    std::int64_t right = 0;
  };
  /// The tree's keywords in preorder with nested-set numbers, keys from `firstLocalId` on.
  static std::vector<NestedNode> flattenKeywordTree(const CatalogKeywordTreeNode& root, std::int64_t firstLocalId = 1);

 private:
  std::shared_ptr<CatalogKeywordTreeNode> keywordRootNode_;
};

/// Gives the new catalog its own document identifier.
class CaptureOneDocumentTask final : public CaptureOneDatabaseTask {
 public:
  explicit CaptureOneDocumentTask(std::string catalogUUID) : catalogUUID_(std::move(catalogUUID)) {}
  std::string description() const override { return "CaptureOneDocumentTask"; }

 protected:
  Savepoint savepoint() const override {
    return {"SAVEPOINT document", "RELEASE SAVEPOINT document", "ROLLBACK TRANSACTION TO SAVEPOINT document"};
  }
  bool toleratesFailedRelease() const override { return true; }
  bool insertSteps(CaptureOneTaskRun& run) override;
  BasicTaskResult successResult() const override { return BasicTaskResult::withVideoCounts(true, 0, 0); }

 private:
  std::string catalogUUID_;
};

/// Brings ZENTITIES's ZMAX up to the keys the run wrote; the last task of a run.
class CaptureOneEntityMaximaTask final : public CaptureOneDatabaseTask {
 public:
  std::string description() const override { return "CaptureOneEntityMaximaTask"; }

 protected:
  Savepoint savepoint() const override {
    return {"SAVEPOINT entities", "RELEASE SAVEPOINT entities", "ROLLBACK TRANSACTION TO SAVEPOINT entities"};
  }
  bool insertSteps(CaptureOneTaskRun& run) override;
  BasicTaskResult successResult() const override { return BasicTaskResult::successResult(); }
};

}  // namespace tremoline::kit
