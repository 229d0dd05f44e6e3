#pragma once

// The frame every Capture One writer task runs in (a savepoint of its own name; on failure its new
// entities are taken back from the generator and the savepoint rolled back) and the inserts the
// tasks share: path locations, images, variants with their layers, memberships and sessions.

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/captureone/captureone_records.h"
#include "kit/captureone/creator/captureone_task_context.h"
#include "kit/captureone/tasks/captureone_develop_settings.h"
#include "kit/conversion/coordinator_task.h"
#include "kit/model/catalog_definitions.h"
#include "kit/model/generic_entity.h"

namespace tremoline::core::db {
class Database;
}

namespace tremoline::kit {

class CaptureOneSharedMetaContainer;
class CatalogHelper;
class ConversionCoordinator;
class MetaContainer;

namespace captureone_tasks {

/// The rows of a variant that need no database: the metadata row every layer carries (without its
/// key, its layer and the keyword text) and the default layer, adjustment layer and combined
/// settings in that order (without their keys), with the settings a style layer takes and the
/// variant row's product.
struct VariantRowsAhead {
  /// Bound from its fields, as the layers are.
  captureone_detail::ZVARIANTMETADATA metadata;
  /// The three layers, bound from their fields: 120 values each are too many to copy again.
  std::array<captureone_detail::ZVARIANTLAYER, 3> layers;
  VariantLayerSettings settings;
  std::optional<std::string> productID;
  /// The preset the version was developed with, read with its settings: the keyword text needs it
  /// too, and the settings are costly to read again on the writing thread.
  std::optional<std::string> presetName;
  /// The conversion-model members the version's settings were asked of without a model.
  std::set<std::string> modelsMissing;
  /// With models missing, the name the report gives the version, made beside the writes: a name
  /// looks up the master and its namesakes.
  std::optional<std::string> shortfallName;
  /// The uuids of the version's keywords, read from the source beside the writes.
  std::optional<std::vector<std::string>> keywordUuids;
};

}  // namespace captureone_tasks

/// What a preparation built ahead of a task for its photos. An error building a part is raised
/// where the task reads that part, as when the task builds it itself.
struct CaptureOneRowsAhead {
  /// The image row of `imageOf` without its key, import time, sidecar path and location.
  const PhotoDefinition* imageOf = nullptr;
  std::optional<captureone_detail::ZIMAGE> image;
  std::exception_ptr imageError;
  const VersionDefinition* variantOf = nullptr;
  std::optional<captureone_tasks::VariantRowsAhead> variant;
  std::exception_ptr variantError;
};

/// One run of a writer task: the connection, the context and the entities the run made.
struct CaptureOneTaskRun {
  core::db::Database& db;
  CaptureOneTaskContext& context;
  ConversionCoordinator& coordinator;
  GenericEntityGenerator& generator;
  std::vector<GenericEntity> newEntitiesInTransaction;
  /// The metadata of the photos the run writes, built once: an image and its first variant read the
  /// same master's.
  std::map<const PhotoDefinition*, std::shared_ptr<MetaContainer>> metaContainers;
  /// Rows a preparation built ahead for the run's photos, written where they are; none when no
  /// preparation built any.
  std::unique_ptr<CaptureOneRowsAhead> rowsAhead;
  /// The membership rows the run made, as (table, collection reference, member's row key).
  std::vector<std::tuple<CaptureOneMemberships*, std::string, std::int64_t>> newMembershipsInTransaction;

  std::shared_ptr<MetaContainer> metaContainer(const PhotoDefinition& photo);

  /// A new entity, listed so that a failed run takes it back. An image or a variant is kept as its
  /// key alone (`CaptureOneTaskContext::rowKeysOf`): its entity has no uuid of its own and no data.
  std::optional<GenericEntity> make(const std::string& reference, const std::string& category,
                                    const std::optional<std::string>& data = std::nullopt);
  std::optional<GenericEntity> existing(const std::string& reference, const std::string& category) const;
  /// The key of a new membership row of `category`, recorded in `table` and listed so that a
  /// failed run takes it back.
  std::int64_t makeMembership(CaptureOneMemberships& table, const std::string& category, const std::string& collection,
                              std::int64_t member);
  /// Only the id or the data of an entity: no copy of the rest.
  std::optional<std::int64_t> existingId(const std::string& reference, const std::string& category) const;
  std::optional<std::string> existingData(const std::string& reference, const std::string& category) const {
    return generator.existingData(reference, category);
  }
};

/// A task that writes rows of the new catalog inside its own savepoint, or, when it is also an
/// `InsertOnlyTask`, without one: a failed run then deletes the rows it inserted.
class CaptureOneDatabaseTask : public SQLiteDatabaseCoordinatorTask {
 public:
  static constexpr const char* kWrongContext = "Internal error [wrong Context]";
  static constexpr const char* kRolledBack = "Database error [Failed to rollback after an error]";

  std::unique_ptr<TaskResult> run(core::db::Database& db, CoordinatorTaskContext& context,
                                  ConversionCoordinator& coordinator) final;

 protected:
  /// The statements that open, release and roll back the task's own savepoint.
  struct Savepoint {
    const char* open;
    const char* release;
    const char* rollback;
  };
  /// None of them run for a task that only inserts.
  virtual Savepoint savepoint() const {
    return {"SAVEPOINT task", "RELEASE SAVEPOINT task", "ROLLBACK TRANSACTION TO SAVEPOINT task"};
  }
  /// A context of another kind is logged as the master task logs it; the version and collection
  /// tasks fail without a line.
  virtual bool logsWrongContext() const { return true; }
  /// The document task goes on when its savepoint cannot be released: its rows are the template's.
  virtual bool toleratesFailedRelease() const { return false; }
  /// The task's inserts; false fails the run, which then leaves no row and no entity behind.
  virtual bool insertSteps(CaptureOneTaskRun& run) = 0;
  virtual BasicTaskResult successResult() const = 0;
  /// Told once the savepoint is released or rolled back.
  virtual void finished(ConversionCoordinator& /*coordinator*/, bool /*succeeded*/) {}
};

namespace captureone_tasks {

/// The entity numbers the writer stores in Z_ENT.
namespace entity {
inline constexpr std::int64_t albumCollection = 2, smartCollection = 5, projectCollection = 7,
                              virtualFolderCollection = 8, image = 12, variantMetadata = 13, stack = 14, variant = 15,
                              adjustmentLayer = 17, defaultLayer = 18, styleLayer = 19, combinedLayer = 20,
                              stackImageLink = 33, catalogFolderCollection = 36, pathLocation = 38,
                              imageInCollectionProperties = 41, keyword = 44, imageInCollection = 47,
                              variantInCollection = 48;
}

/// The folder's path location and folder collection: found, or written with the rows of both.
std::optional<std::pair<GenericEntity, GenericEntity>> getAndInsertPathLocation(CaptureOneTaskRun& run,
                                                                                const std::string& folderPath);
/// The three parts of a path location of a folder: mount point in Mac form, path on the volume, volume.
struct PathLocationParts {
  std::string macRoot;
  std::string relativePath;
  std::string volume;
};
std::optional<PathLocationParts> pathLocationParts(const std::string& folder);
/// Whether `getAndInsertPathLocation` can give the folder a path location: false for a path
/// recorded on Windows ("C:/Photos", "//server/share"), which no Mac mount point holds.
bool canLocateFolder(const std::string& folderPath);

/// A master in a collection as the generation keeps it (a stack for v20, image rows later); true
/// when it is there now, written by this call or before. `madeKey`, where given, takes the key of
/// the membership row this call wrote (none for v20 or a master that was there before).
bool appendMasterToCatalogObject(CaptureOneTaskRun& run, const std::string& catalogObjectUUID,
                                 const std::optional<GenericEntity>& master, const std::string& masterUUID,
                                 const GenericEntity& collectionEntity, std::optional<std::int64_t>* madeKey = nullptr);
/// A variant in a collection (v23 only; true without a row for the older generations).
bool appendVariantToCatalogObject(CaptureOneTaskRun& run, const std::string& catalogObjectUUID,
                                  const std::string& variantUUID, const std::optional<GenericEntity>& variant,
                                  const GenericEntity& collectionEntity);
/// The session's collection below "Recent Imports" (written when first met) with the master in it.
std::optional<GenericEntity> appendMasterToSession(CaptureOneTaskRun& run, const ImportDefinition& session,
                                                   const GenericEntity& masterEntity);
/// The generator's reference of a session's collection.
std::string sessionReference(const ImportDefinition& session);
/// The variant in its master's session collection (v23 keeps sessions by variant).
bool appendVariantToSession(CaptureOneTaskRun& run, const ImportDefinition& session, const std::string& variantUUID,
                            const GenericEntity& variant);
/// The image row of a master or a video; `fileName` is the file's name on disk.
std::optional<GenericEntity> getAndInsertImage(CaptureOneTaskRun& run, const PhotoDefinition& definition,
                                               const GenericEntity& pathLocation, const std::string& fileName,
                                               const ImportDefinition* session);
/// The variant of a version with its layers and metadata rows. With `variantUuid` the variant is
/// another image's showing the version (a pair's second file): it gets that uuid, the version's
/// metadata and geometry, and none of its develop settings.
std::optional<GenericEntity> getAndInsertVariant(CaptureOneTaskRun& run, const VersionDefinition& version,
                                                 const MasterDefinition& master, AdjustmentConversionQuality quality,
                                                 bool useIPTCStatusForVersionName, bool isPreview,
                                                 const std::optional<std::string>& variantUuid = std::nullopt);
/// The image row of a master or video without its key, import time, sidecar path and location:
/// the part that needs no database. `container` is the photo's metadata container.
captureone_detail::ZIMAGE imageRowAhead(const PhotoDefinition& definition, const std::string& fileName,
                                        const std::shared_ptr<MetaContainer>& container, CatalogHelper* reader);
/// The camera's as-shot white of a raw-like master: its multipliers, else the file's as-shot neutral.
std::optional<std::string> asShotWhiteBalance(const MasterDefinition& master);
/// The rows of a version's variant that need no database, from the master's and the version's
/// metadata containers. `context`, when given, supplies the conversion models of the pair: the
/// white balance always goes through them, the tone and black-and-white values when the run
/// adjusts develop settings with the models. `asShot`, when given, gives the master's
/// `asShotWhiteBalance` (read once for all its versions).
VariantRowsAhead variantRowsAhead(const VersionDefinition& version, const MasterDefinition& master,
                                  const std::shared_ptr<MetaContainer>& masterContainer,
                                  const std::shared_ptr<MetaContainer>& versionContainer, bool transferDevelopSettings,
                                  bool useIPTCStatusForVersionName, bool isPreview,
                                  const CaptureOneTaskContext* context = nullptr,
                                  const std::function<std::optional<std::string>()>& asShot = {});
/// The variant of a video version: its combined layer and metadata only.
std::optional<GenericEntity> getAndInsertVideoVariant(CaptureOneTaskRun& run, const VideoVersionDefinition& version,
                                                      const VideoMasterDefinition& video);
/// The keyword text of a photo (`keywordEntriesText`): the photo's keywords with the writer's flag
/// and quality keywords, and the keywords of `keywordsAlso` (a video's master) too. `presetName`,
/// when given, is the version's preset as its settings name it, read before; `keywordUuids`, when
/// given, the uuids of the photo's own keywords, read before.
std::string buildKeywordString(CaptureOneTaskRun& run, const PhotoDefinition& photo,
                               AdjustmentConversionQuality quality, bool isPreview,
                               const PhotoDefinition* keywordsAlso = nullptr,
                               const std::optional<std::string>* presetName = nullptr,
                               const std::vector<std::string>* keywordUuids = nullptr);

/// The keyword text of keywords given by their paths of names from the top ("Animals|Dogs"), as
/// Capture One keeps it: one entry for each keyword and for each of its parents not written before,
/// parents first, each entry its names each followed by "|", then "|" and its number in the text,
/// entries apart by ",": "Animals||0,Animals|Dogs||1,Red||2".
std::string keywordEntriesText(const std::vector<std::string>& paths);
/// The paths of the entries of a keyword text, in its order: "Animals", "Animals|Dogs", "Red".
std::vector<std::string> keywordTextPaths(const std::string& text);

/// A keyword's name as ZKEYWORD keeps it: "," becomes "-", ">" and "<" their "≥" and "≤", so no
/// name holds a separator of the keyword text.
std::string keywordRowName(const std::string& name);
/// A keyword's name as the keyword tree is written: line breaks and bars, which part its paths, as blanks.
std::string keywordNameWithoutBreaks(std::string name);
/// A Capture One rule whose keyword criteria name the keywords as the new catalog spells them
/// (`keywordNameWithoutBreaks`, then `keywordRowName`), so that it finds the photos it found; the rule
/// as it is when none changes.
std::string withWrittenKeywordNames(const std::string& rule);

/// The colour index Capture One stores for a colour tag.
std::int64_t captureOneColorIndex(PhotoColorTag tag);

/// Process-wide identifiers of the keywords the writer adds, so the tree and the tasks agree.
struct CaptureOneSpecialKeywords {
  static const std::string& uuidOfRejectedFlagKeyword();
  static const std::string& uuidOfPickedFlagKeyword();
  static const std::string& uuidOfConversionQualityKeyword();
  static const std::string& uuidOfApproximateQualityKeyword();
  static const std::string& uuidOfLossyQualityKeyword();
  static const std::string& uuidOfFacesKeyword();
  static const std::string& uuidOfWithPresetFlagKeyword();
  static const std::string& uuidOfIsPreviewFlagKeyword();
  static const std::string& uuidOfHasPreviewFlagKeyword();
  static const std::string& uuidOfMissingPreviewFlagKeyword();
  /// The reference of a person's keyword below the faces keyword: apart from the source's own
  /// keyword of that person, which may carry the person's identifier.
  static std::string faceKeywordReference(const std::string& personUuid) { return "Face|" + personUuid; }
};

}  // namespace captureone_tasks
}  // namespace tremoline::kit
