#pragma once

// The tasks that write a new Apple Photos library. Each database task writes its rows inside one
// savepoint; a task whose work fails leaves no rows and forgets the identities it drew.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kit/adjustments/geometry_adjustments.h"
#include "kit/conversion/coordinator_task.h"
#include "kit/conversion/insert_only_task.h"
#include "kit/model/catalog_definitions.h"
#include "kit/model/catalog_volume.h"
#include "kit/model/generic_entity.h"
#include "kit/model/keywords.h"
#include "kit/model/packed_uuid_text.h"
#include "kit/reader/catalog_helper.h"

namespace tremoline::kit {

class NewApplePhotosTaskContext;
struct PhotosEdit;

/// The shared run of the Photos database tasks: the context check, the savepoint, and the rollback
/// of a work that gives nothing.
class NewApplePhotosDatabaseTaskBase : public SQLiteDatabaseCoordinatorTask {
 public:
  std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext& context,
                                  ConversionCoordinator& coordinator) final;

 protected:
  /// The name failed results carry.
  virtual std::string failureName() const = 0;
  /// Writes the rows; a failed result (or none) rolls them back. Never throws for database errors.
  virtual std::unique_ptr<TaskResult> work(core::db::Database& db, ConversionCoordinator& coordinator,
                                           NewApplePhotosTaskContext& context,
                                           std::vector<GenericEntity>& newEntities) = 0;
};

/// The writer's folder of the source's top-level projects: Photos has no tree of projects.
inline constexpr const char* kPhotosProjectsFolderUuid = "__TremolineProjects__";
inline constexpr const char* kPhotosProjectsFolderName = "All Projects";

/// A folder, project or album of the source, or one of the writer's own.
struct NewApplePhotosCollectionSource {
  std::string uuid;
  std::string name;
  std::optional<std::string> parentUuid;
  std::optional<std::int64_t> orderNumber;
  OrganizableRootType rootType = OrganizableRootType::unset;
  enum class Kind { folder, project, album } kind = Kind::folder;
  /// The members of an album, in its order.
  std::vector<std::string> versionsUuids;
  /// Or the reader's identifier of the album, whose members are read in their order as it is
  /// written: the albums wait for every asset, and a copy of each member list meanwhile is a
  /// large run's share of the peak.
  std::optional<std::string> readerAlbumId;
  /// Or its members' identifiers, packed, asked for only as the album is written (in the order of
  /// the identifiers, each once): an album of every version of a run holds no list of them
  /// meanwhile, as the writer's plan has them already.
  std::function<std::vector<PackedUuidText>()> memberUuids;
};

class NewApplePhotosCollectionTask final : public NewApplePhotosDatabaseTaskBase {
 public:
  NewApplePhotosCollectionTask(NewApplePhotosCollectionSource source, bool isLeaf, bool isOriginalAlbum, bool isExtra)
      : source_(std::move(source)), isLeaf_(isLeaf), isOriginalAlbum_(isOriginalAlbum), isExtra_(isExtra) {}
  std::string description() const override { return "NewApplePhotosCollectionCreationTask"; }
  std::string debugDescription() const override {
    return "NewApplePhotosCollectionCreationTask for entity " + source_.name + " ";
  }
  const NewApplePhotosCollectionSource& source() const { return source_; }

 protected:
  std::string failureName() const override { return "NewApplePhotosCollectionCreationTask"; }
  std::unique_ptr<TaskResult> work(core::db::Database& db, ConversionCoordinator& coordinator,
                                   NewApplePhotosTaskContext& context,
                                   std::vector<GenericEntity>& newEntities) override;

 private:
  NewApplePhotosCollectionSource source_;
  bool isLeaf_, isOriginalAlbum_, isExtra_;
};

class NewApplePhotosImportSessionTask final : public NewApplePhotosDatabaseTaskBase {
 public:
  explicit NewApplePhotosImportSessionTask(ImportDefinitionPtr session) : session_(std::move(session)) {}
  std::string description() const override { return "NewApplePhotosImportSessionTask"; }
  std::string debugDescription() const override {
    return "NewApplePhotosImportSessionTask for entity " + session_->description() + " ";
  }

 protected:
  std::string failureName() const override { return "NewApplePhotosImportSessionTask"; }
  std::unique_ptr<TaskResult> work(core::db::Database& db, ConversionCoordinator& coordinator,
                                   NewApplePhotosTaskContext& context,
                                   std::vector<GenericEntity>& newEntities) override;

 private:
  ImportDefinitionPtr session_;
};

class NewApplePhotosKeywordTask final : public NewApplePhotosDatabaseTaskBase {
 public:
  explicit NewApplePhotosKeywordTask(CatalogKeyword keyword) : keyword_(std::move(keyword)) {}
  std::string description() const override { return "NewApplePhotosKeywordTask"; }
  std::string debugDescription() const override {
    return "NewApplePhotosKeywordTask for entity " + keyword_.description() + " ";
  }

 protected:
  std::string failureName() const override { return "NewApplePhotosKeywordTask"; }
  std::unique_ptr<TaskResult> work(core::db::Database& db, ConversionCoordinator& coordinator,
                                   NewApplePhotosTaskContext& context,
                                   std::vector<GenericEntity>& newEntities) override;

 private:
  CatalogKeyword keyword_;
};

class NewApplePhotosVolumeTask final : public NewApplePhotosDatabaseTaskBase {
 public:
  explicit NewApplePhotosVolumeTask(CatalogVolume volume) : volume_(std::move(volume)) {}
  std::string description() const override { return "NewApplePhotosVolumeTask"; }
  std::string debugDescription() const override {
    return "NewApplePhotosVolumeTask for entity " + volume_.description() + " ";
  }

 protected:
  std::string failureName() const override { return "NewApplePhotosVolumeTask"; }
  std::unique_ptr<TaskResult> work(core::db::Database& db, ConversionCoordinator& coordinator,
                                   NewApplePhotosTaskContext& context,
                                   std::vector<GenericEntity>& newEntities) override;

 private:
  CatalogVolume volume_;
};

/// The values of one asset (its metadata container parsed, its keywords found), made on a worker
/// ahead of the database task that writes them.
class NewApplePhotosAssetPreparationTask final : public ConcurrentCoordinatorTask {
 public:
  NewApplePhotosAssetPreparationTask(VersionDefinitionPtr version, VideoMasterDefinitionPtr video);
  ~NewApplePhotosAssetPreparationTask() override;
  std::string description() const override { return "NewApplePhotosAssetPreparationTask"; }
  std::unique_ptr<TaskResult> run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override;

  struct Values;
  /// What the run made, once; null when it has not run.
  std::unique_ptr<Values> take();
  /// The version's edit as the planning found it, so that it is not worked out again.
  void setEdit(std::shared_ptr<const PhotosEdit> edit) { edit_ = std::move(edit); }
  const std::shared_ptr<const PhotosEdit>& edit() const { return edit_; }

 private:
  VersionDefinitionPtr version_;
  VideoMasterDefinitionPtr video_;
  std::shared_ptr<const PhotosEdit> edit_;
  std::mutex mutex_;
  std::unique_ptr<Values> values_;
};

/// The asset of one photo version or one video, with its attributes, adjustment record and keywords.
/// It only inserts (see InsertOnlyTask): a failed one deletes its rows again.
class NewApplePhotosMasterAndVersionTask final : public NewApplePhotosDatabaseTaskBase, public InsertOnlyTask {
 public:
  NewApplePhotosMasterAndVersionTask(VersionDefinitionPtr version, VideoMasterDefinitionPtr video,
                                     bool embedMediaInLibrary)
      : version_(std::move(version)), video_(std::move(video)), embedMediaInLibrary_(embedMediaInLibrary) {}
  std::string description() const override { return "NewApplePhotosMasterCreationTask"; }
  std::string debugDescription() const override;
  /// The task that makes this one's values ahead; it runs before this one.
  void setPreparation(std::shared_ptr<NewApplePhotosAssetPreparationTask> preparation) {
    preparation_ = std::move(preparation);
  }
  ConcurrentCoordinatorTask* awaitedPreTask() const override { return preparation_.get(); }
  /// Each version and video is an asset of its own.
  std::optional<LostOnFailure> lostOnFailure() const override;

 protected:
  std::string failureName() const override { return "NewApplePhotosMasterCreationTask"; }
  std::unique_ptr<TaskResult> work(core::db::Database& db, ConversionCoordinator& coordinator,
                                   NewApplePhotosTaskContext& context,
                                   std::vector<GenericEntity>& newEntities) override;

 private:
  VersionDefinitionPtr version_;
  VideoMasterDefinitionPtr video_;
  bool embedMediaInLibrary_;
  std::shared_ptr<NewApplePhotosAssetPreparationTask> preparation_;
};

/// The resource rows of an asset's files and, for a file left outside the library, its bookmark.
/// It only inserts (see InsertOnlyTask): a failed one deletes its rows again.
/// What a version's resource rows take of it, kept from its planning: the version itself may be
/// gone by the time they are written.
struct PhotosResourceVersion {
  std::string uuid, masterUuid;
  std::optional<CGFloat> pixelWidth, pixelHeight;
};

class NewApplePhotosInternalResAndBookmarkTask final : public NewApplePhotosDatabaseTaskBase, public InsertOnlyTask {
 public:
  NewApplePhotosInternalResAndBookmarkTask(VersionDefinitionPtr version, VideoMasterDefinitionPtr video,
                                           bool shouldCreateBookMark)
      : version_(std::move(version)), video_(std::move(video)), shouldCreateBookMark_(shouldCreateBookMark) {}
  NewApplePhotosInternalResAndBookmarkTask(PhotosResourceVersion version, bool shouldCreateBookMark)
      : planned_(std::move(version)), shouldCreateBookMark_(shouldCreateBookMark) {}
  std::string description() const override { return "NewApplePhotosBookmarkCreationTask"; }
  std::string debugDescription() const override {
    return "NewApplePhotosBookmarkCreationTask for entity " +
           (version_   ? version_->description()
            : planned_ ? "version " + planned_->uuid
            : video_   ? video_->description()
                       : std::string()) +
           " ";
  }
  /// The version's edit as the planning found it, so that it is not worked out again.
  void setEdit(std::shared_ptr<const PhotosEdit> edit) { edit_ = std::move(edit); }
  const std::shared_ptr<const PhotosEdit>& edit() const { return edit_; }
  /// What the plan kept of the version, where the task was made from it.
  const std::optional<PhotosResourceVersion>& planned() const { return planned_; }

 protected:
  std::string failureName() const override { return "NewApplePhotosBookmarkCreationTask"; }
  std::unique_ptr<TaskResult> work(core::db::Database& db, ConversionCoordinator& coordinator,
                                   NewApplePhotosTaskContext& context,
                                   std::vector<GenericEntity>& newEntities) override;

 private:
  VersionDefinitionPtr version_;
  std::optional<PhotosResourceVersion> planned_;
  VideoMasterDefinitionPtr video_;
  bool shouldCreateBookMark_;
  std::shared_ptr<const PhotosEdit> edit_;
};

/// Takes the library's triggers away before the assets are written (`remove`), or puts them back and
/// raises the key maxima at the end (`create`).
class NewApplePhotosDatabaseTask final : public SQLiteDatabaseCoordinatorTask {
 public:
  enum class DatabaseAction : int { remove = 0, create = 1 };
  NewApplePhotosDatabaseTask(DatabaseAction action, std::function<void(core::db::Database&)> script)
      : action_(action), script_(std::move(script)) {}
  DatabaseAction action() const { return action_; }
  std::string description() const override { return "NewApplePhotosMasterCreationTask"; }
  std::string debugDescription() const override { return "NewApplePhotosMasterCreationTask for entity"; }
  std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext& context,
                                  ConversionCoordinator& coordinator) override;

 private:
  DatabaseAction action_;
  std::function<void(core::db::Database&)> script_;
};

/// A file's path as its task keeps it until it writes the file: the folder, shared by the run's
/// files that lie in it, and the file's name, so that each of a library's tasks does not hold the
/// whole path.
class PhotosFilePath {
 public:
  // A whole path, as it is.
  PhotosFilePath(std::string path) : name_(std::move(path)) {}  // NOLINT(google-explicit-constructor): a path is one
  PhotosFilePath(std::shared_ptr<const std::string> folder, std::string name)
      : folder_(std::move(folder)), name_(std::move(name)) {}
  std::string path() const;
  /// The shared folder, null for a whole path; the name, or the whole path.
  const std::shared_ptr<const std::string>& folder() const { return folder_; }
  const std::string& name() const { return name_; }

 private:
  std::shared_ptr<const std::string> folder_;
  std::string name_;
};

/// The adjustment property list of an edited version.
class NewApplePhotosPlistFileTask final : public FileBasedCoordinatorTask {
 public:
  NewApplePhotosPlistFileTask(VersionDefinitionPtr version, PhotosFilePath plistPath)
      : version_(std::move(version)), plistPath_(std::move(plistPath)) {}
  std::string description() const override { return "New Apple photo Plist creation"; }
  std::string debugDescription() const override {
    return "New Apple photo Plist creation for " + version_->description() + " at " + plistPath_.path();
  }
  bool runsBesideOthers() const override { return true; }
  std::unique_ptr<TaskResult> run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override;

 private:
  VersionDefinitionPtr version_;
  PhotosFilePath plistPath_;
};

/// The thumbnail Photos shows for an asset until it makes its own: the source's preview of the
/// version, else its thumbnail, as a JPEG. An edited or raw version without a preview gets its
/// thumbnail masked with a text saying so, and a failed result.
class NewApplePhotosCopyPreviewTask final : public FileBasedCoordinatorTask {
 public:
  NewApplePhotosCopyPreviewTask(VersionDefinitionPtr version, PhotosFilePath destinationPath)
      : version_(std::move(version)), destinationPath_(std::move(destinationPath)) {}
  std::string description() const override { return "New Apple photo Preview creation"; }
  std::string debugDescription() const override {
    return "New Apple photo preview creation at " + destinationPath_.path();
  }
  bool runsBesideOthers() const override { return true; }
  std::unique_ptr<TaskResult> run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override;
  /// The version's edit as the planning found it, so that it is not worked out again.
  void setEdit(std::shared_ptr<const PhotosEdit> edit) { edit_ = std::move(edit); }
  const std::shared_ptr<const PhotosEdit>& edit() const { return edit_; }

 private:
  std::unique_ptr<TaskResult> noPreview(const std::string& destination) const;
  VersionDefinitionPtr version_;
  PhotosFilePath destinationPath_;
  std::shared_ptr<const PhotosEdit> edit_;
};

/// Lets the reader go of a part of the masters and their versions (`masters[first, first + count)`)
/// once the files of the part are written. It runs alone in the file phase, after every file task
/// queued before it: the part's thumbnails and property lists are the last to read its versions.
class NewApplePhotosLetPartGoTask final : public FileBasedCoordinatorTask {
 public:
  NewApplePhotosLetPartGoTask(std::shared_ptr<const std::vector<MasterDefinitionPtr>> masters, std::size_t first,
                              std::size_t count)
      : masters_(std::move(masters)), first_(first), count_(count) {}
  std::string description() const override { return "NewApplePhotosLetPartGoTask"; }
  std::unique_ptr<TaskResult> run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override;

 private:
  std::shared_ptr<const std::vector<MasterDefinitionPtr>> masters_;
  std::size_t first_, count_;
};

/// The orientation code Photos records for a version: its rotation as an EXIF code, combined
/// with its flip (a mirrored picture keeps its mirror whatever its rotation).
std::int64_t photosOrientationCode(const VersionDefinition& version);
/// The same from a rotation in clockwise degrees (other than 90, 180 and 270 counts as none) and a flip.
std::int64_t photosOrientationCodeFor(int rotationDegrees, FlipType flip);

/// The generator's reference of a collection row: the source's identifiers of folders, projects,
/// albums and import sessions come from different tables and may be equal, so each kind has its own.
std::string collectionReference(NewApplePhotosCollectionSource::Kind kind, const std::string& uuid);
std::string importSessionReference(const std::string& uuid);
/// The generator's reference of a keyword's row: its title, as Photos holds one keyword per title
/// (paths that end in one name share it); its identifier where it has no name.
std::string photosKeywordReference(const CatalogKeyword& keyword);

/// The name a master's file is known by: the source's original name, given the file's own extension
/// when it has none (some catalogs record the base name only); the file's name without one.
std::string photosOriginalFileName(const std::optional<std::string>& originalFileName, const std::string& path);

/// The name of the file of a version beyond its master's own (a virtual copy), which becomes a photo
/// of its own in Photos with its own copy of the file: the master's name with the version's name
/// ("IMG_1 (Black and white).jpg"); the master's name for a master version.
std::string photosVersionFileName(const VersionDefinition& version, const std::string& masterFileName);

/// Seconds since 2001-01-01 UTC.
double photosReferenceSeconds(Date date);

/// The instant a floating capture date stands for, as an asset is dated: placed at the offset it was
/// recorded at, or at this machine's without one.
Date photosCaptureInstant(Date date, std::optional<int> offset);
/// The same of a version's capture date.
std::optional<Date> photosCaptureInstant(const VersionDefinition& version);

/// The date that stands in for a missing capture date, as Photos takes it on an import: the last
/// change of the file; none when the file cannot be read.
std::optional<Date> photosFileDate(const std::string& path);

/// A version's keywords as Photos holds them: flat, each by its own name, a parent the version
/// carries beside its child among them.
struct PhotosKeywordLinks {
  std::vector<CatalogKeyword> keywords;
  /// The paths of the kept keywords that had parents ("People|Alice"), which Photos cannot show.
  std::vector<std::string> flattenedPaths;
};
PhotosKeywordLinks photosKeywordLinks(const std::vector<CatalogKeyword>& keywords, const KeywordManager* manager);

}  // namespace tremoline::kit
