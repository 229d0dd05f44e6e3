#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kit/conversion/catalog_creator.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/conversion/distinct_folder_names.h"
#include "kit/luminar/creator/luminar_catalog_creator_options.h"
#include "kit/luminar/luminar_definitions.h"
#include "kit/model/generic_entity.h"
#include "kit/model/uuid_keyed_map.h"

namespace tremoline::core::db {
class DatabaseQueue;
}

namespace tremoline::kit {

class ConversionCoordinator;
class LuminarFolderHelper;
class LuminarWrittenVersions;

/// The writer of a new Luminar 4, Luminar AI or Luminar Neo catalog.
/// The model state of a run into Luminar: off unless asked for; asked for, on, but for a Luminar 4
/// or Luminar AI source (its values are already Luminar's), for which the creator disables them.
CatalogCreatorMLUsageState luminarModelUsageState(bool asked, const CatalogType& source);

class LuminarCatalogCreator final : public DatabaseCatalogCreator {
 public:
  /// None for absent options or the options of another writer.
  static std::shared_ptr<LuminarCatalogCreator> make(const CatalogCreatorOptions* options);
  ~LuminarCatalogCreator() override;
  LuminarCatalogCreator(const LuminarCatalogCreator&) = delete;
  LuminarCatalogCreator& operator=(const LuminarCatalogCreator&) = delete;

  const std::string TREMOLINE_IMPORT_FOLDER;
  /// Named like the other writers' exact collection; Luminar gets none, an unedited or exactly
  /// converted image needs no album to be found.
  const std::string EXACT_CONVERSION_COLLECTION;
  const std::string APPROX_CONVERSION_COLLECTION;
  const std::string LOSSY_CONVERSION_COLLECTION;
  const std::string VERSIONS_COLLECTION;
  const std::string MIGRATED_PREVIEWS_COLLECTION;

  std::unique_ptr<CatalogCreatorOptions> options() const override;
  const LuminarCatalogCreatorOptions& luminarOptions() const { return _options; }
  /// Lays the catalog out: its folder, the three databases, History/resources and the media
  /// folders. On failure everything it made is removed and the error is thrown.
  void prepare() override;
  bool isPrepared() const override { return _isPrepared; }
  void close() override;
  void doExport(ConversionCoordinator& coordinator, CatalogCreatorCompletionHandler completionHandler,
                platform::Observer<CatalogCreationState> observable) override;
  AdjustmentConversionQuality conversionQuality(const CatalogType& source,
                                                const ImageAdjustmentStack& stack) const override;
  std::optional<std::string> outputCatalogURL() const override { return _databaseURL; }
  /// The masters and versions are planned and run a part at a time; no later step reads a part's
  /// metadata or edits once it ran.
  bool writesPhotosByPart() const override { return true; }
  /// A part's versions are tested for the list of losses while the reader holds them.
  bool testsLossesWhileWriting() const override { return true; }
  /// Each part's versions are registered once the reader holds the part.
  bool registersHeldPhotos() const override { return true; }

  CreatorDatabases openDatabases() override;
  void closeDatabases() override { close(); }
  const CreatorProgressStep& fileOperationsStep() const override {
    return progressStep(LuminarCreatorProgressSteps::fileOperations);
  }
  const CreatorProgressStep& databaseOperationsStep() const override {
    return progressStep(LuminarCreatorProgressSteps::databaseOperations);
  }

  /// Makes the named special collection when it is new and records the version in it.
  void addVersion(const VersionDefinition* version, const std::string& collectionName);
  const std::map<std::int64_t, std::shared_ptr<LuminarAlbumDefinition>>& specialCollections() const {
    return _specialCollections;
  }

  const std::optional<std::string>& pathURL() const { return _pathURL; }
  /// The catalog file: "NAME.<extension>.partial" until the run gives it its own name at its end.
  const std::optional<std::string>& databaseURL() const { return _databaseURL; }
  const std::optional<std::string>& migrationDatabaseURL() const { return _migrationDatabaseURL; }
  const std::optional<std::string>& masterFolderURL() const { return _masterFolderURL; }
  const std::optional<std::string>& videoFolderURL() const { return _videoFolderURL; }
  const std::optional<std::string>& previewFolderURL() const { return _previewFolderURL; }
  const std::shared_ptr<GenericEntityGenerator>& entityGenerator() const { return _entityGenerator; }
  LuminarAppVersion appVersion() const { return _options.appVersion; }
  /// Removes what `prepare` made (after a failed or cancelled run); gives back what stayed.
  std::vector<std::string> removeDestination();
  /// Closes the finished catalog and gives its file its own name; throws CatalogCreatorError when
  /// it cannot.
  void publishCatalog();

 private:
  explicit LuminarCatalogCreator(LuminarCatalogCreatorOptions options);
  void _prepareTemplatesAndPaths();
  std::shared_ptr<LuminarFolderHelper> makeFolderHelper(const std::string& root);
  /// Plans `masters` (each with the import session of its pass) a part at a time, each part run
  /// before the next is planned; the reader holds each part's photos while it is planned and lets
  /// them go once it ran, as this list does its entries.
  void processMastersAndVersions(ConversionCoordinator& coordinator, CatalogCreatorResult& result,
                                 const std::function<void(const CatalogCreationState&)>& send,
                                 std::vector<std::pair<MasterDefinitionPtr, ImportDefinitionPtr>>& masters,
                                 LuminarFolderHelper* helper, double versionCount, double masterCount, bool& cancelled,
                                 const std::function<bool()>& runQueued);
  void processVersion(ConversionCoordinator& coordinator, CatalogCreatorResult& result,
                      const MasterDefinitionPtr& master, const VersionDefinitionPtr& version,
                      const ImportDefinitionPtr& session, bool copyMaster, LuminarFolderHelper* helper,
                      bool isFirstVersion, bool isSyntheticVersion = false,
                      const std::optional<std::string>& syntheticMasterFilePath = std::nullopt,
                      const std::optional<std::string>& photoCopyPath = std::nullopt);

  LuminarCatalogCreatorOptions _options;
  std::optional<std::string> _masterFolderURL;
  std::optional<std::string> _videoFolderURL;
  std::optional<std::string> _previewFolderURL;
  std::shared_ptr<GenericEntityGenerator> _entityGenerator;
  std::optional<std::string> _pathURL;
  std::optional<std::string> _databaseURL;
  std::optional<std::string> _finalDatabaseURL;
  std::optional<std::string> _migrationDatabaseURL;
  std::shared_ptr<core::db::DatabaseQueue> _databaseQueueWrite;
  std::shared_ptr<core::db::DatabaseQueue> _migrationDatabaseQueueWrite;
  std::optional<std::string> _migratedPreviewsCollAlbumName;
  std::map<std::int64_t, std::shared_ptr<LuminarAlbumDefinition>> _specialCollections;
  /// The versions recorded in each of them, in the order recorded, repeats included.
  /// Most versions of a run are in one of them: a deque grows without a copy of twice the room.
  std::map<std::int64_t, std::deque<UuidKey>> _specialMembers;
  /// The members of a special collection in the order of their texts, each once; forgotten here.
  std::vector<UuidKey> takeSpecialMembers(std::int64_t collection);
  /// Places the images made from previews, while a run plans its tasks.
  std::shared_ptr<LuminarFolderHelper> _previewFolderHelper;
  // The projects' folders, one name each below the masters', the previews' and the videos' folders.
  DistinctFolderNamesPtr _projectFolders = std::make_shared<DistinctFolderNames>();
  /// The topmost folders and files `prepare` made, to remove exactly those.
  std::vector<std::string> _made;
  std::int64_t _editedVersionsWithoutHistory = 0;
  std::int64_t _versionsWithHistory = 0;
  /// The name under which `source` is copied into `folder`: `name`, else its first free numbered
  /// variant ("<stem><n>.<ext>"). With `renames`, a copy planned under another name is noted there.
  std::string freeCopyName(const std::string& folder, const std::string& name, const std::string& source,
                           ConversionCoordinator* renames = nullptr);
  /// Lower-cased path of every copy planned in this run → the file it copies, so that two files of
  /// one name in one folder get free names while the versions of one master share its copy.
  std::map<std::string, std::string> _plannedCopies;
  bool _isPrepared = false;
  bool _didNeedVersionsCollection = false;
  /// The master and image of each version planned, for the collections written after the last part.
  std::shared_ptr<LuminarWrittenVersions> _writtenVersions;
  /// The (master, version) uuids of the images of the part being planned.
  std::vector<std::pair<std::string, std::string>> _partImages;
  void notePlanned(const MasterDefinition& master, const VersionDefinition& version);
  /// Removes the migration record of an image taken back after the records were written.
  void forgetMigratedImage(const std::string& imageGuid);
  /// Whether the filter is a collection of the run made only once a photo went in it (the quality
  /// collections are made in every run).
  bool isMadeWithFirstMember(std::int64_t filter) const;
};

/// The import sessions in the order the writer takes them: dated ones earliest first, then the
/// undated ones in the reader's order.
std::vector<ImportDefinitionPtr> sortedImportSessions(std::vector<ImportDefinitionPtr> sessions);

/// What one run of `convertIntoLuminar` ends with.
struct LuminarConversionOutcome {
  std::optional<CatalogCreatorResult> result;
  std::exception_ptr error;
  std::optional<std::string> catalogPath;
};

/// Runs a whole conversion of the (not yet loaded) reader into a new Luminar catalog.
LuminarConversionOutcome convertIntoLuminar(const std::shared_ptr<CatalogHelper>& reader,
                                            const LuminarCatalogCreatorOptions& options,
                                            const std::function<void(const CatalogCreationState&)>& onState = {},
                                            const std::function<bool()>& cancel = {});

}  // namespace tremoline::kit
