#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/db/deferred_indexes.h"
#include "core/db/paced_write_back.h"
#include "kit/conversion/catalog_creator.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/conversion/coordinator_task.h"
#include "kit/lightroom/creator/adobe_lr_entity_generator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator_options.h"
#include "kit/lightroom/creator/lightroom_folder_helper.h"
#include "kit/metadata/file_types.h"
#include "kit/model/catalog_definitions.h"
#include "kit/model/catalog_volume.h"
#include "kit/model/keywords.h"

namespace tremoline::core::db {
class DatabaseQueue;
}

namespace tremoline::kit {

class ConversionCoordinator;

/// A person of the source catalog, as the export turns it into a person keyword.
struct LRPersonDefinition {
  std::string uuid;
  std::string name;
};

/// The keyword tree of the source reader (its keywords, unreferenced ones included), or, when it
/// has none and `createRootIfMissing` is set, a new synthetic root; numbered with the generator.
std::shared_ptr<CatalogKeywordTreeNode> sourceKeywordTree(CatalogEntityGenerator& entityGenerator,
                                                          bool createRootIfMissing, ConversionCoordinator& coordinator);

/// Whether keyword node `a` is written before `b`: by name (normalised, case-sensitive), a node
/// without name counting as "-".
bool lightroomKeywordNodeOrder(const CatalogKeywordTreeNode& a, const CatalogKeywordTreeNode& b);

/// The progress steps of the Lightroom Classic writer, in export order.
enum class LRCreatorProgressStep : int { mastersAndVersions, videos, albums, databaseOperations, fileOperations };
/// The range of the export's progress a step covers.
const CreatorProgressStep& progressStep(LRCreatorProgressStep step);

/// The writer of a new Lightroom Classic catalog: builds an empty catalog and its previews bundle in
/// the destination, renews the template's identifiers, draws the rows' identities, and gives the
/// export its output database.
class LightroomCatalogCreator final : public DatabaseCatalogCreator {
 public:
  /// The creator for Lightroom options; null for no options or options of another writer.
  static std::shared_ptr<LightroomCatalogCreator> make(const CatalogCreatorOptions* options);
  ~LightroomCatalogCreator() override;

  LightroomCatalogCreator(const LightroomCatalogCreator&) = delete;
  LightroomCatalogCreator& operator=(const LightroomCatalogCreator&) = delete;

  // Names of the collections and collection sets the export makes.
  const std::string TREMOLINE_IMPORT_FOLDER;
  const std::string TREMOLINE_COLLECTION_SET;
  const std::string ALBUM_COLLECTION_SET;
  const std::string PROJECTS_COLLECTION_SET;
  const std::string ALL_ALBUMS_COLLECTION_SET;
  const std::string ALL_PROJECTS_COLLECTION_SET;
  const std::string TREMOLINE_IMPORT_COLLECTION;
  const std::string EXACT_CONVERSION_COLLECTION;
  const std::string APPROX_CONVERSION_COLLECTION;
  const std::string LOSSY_CONVERSION_COLLECTION;
  const std::string COMPLEX_STACKS_COLLECTION;
  const std::string VIDEOS_COLLECTION;
  const std::string MIGRATED_PREVIEWS_COLLECTION;

  // Progress texts of the export.
  const std::string START_MESSAGE;
  const std::string END_MESSAGE;
  const std::string PREPARE_MASTERS_AND_VERSIONS_MESSAGE;
  const std::string CONVERT_MASTERS_AND_VERSIONS_MESSAGE;
  const std::string PROCESSING_STACKS_MESSAGE;
  const std::string PREPARING_VIDEOS_MESSAGE;
  const std::string CONVERTING_VIDEOS_MESSAGE;
  const std::string CONVERTING_COLLECTIONS_MESSAGE;
  const std::string CONVERTING_PROJECTS_MESSAGE;

  /// Master types the export leaves out.
  const std::set<ImageType> EXCLUDED_IMAGE_TYPES;

  static constexpr const char* kCatalogExtension = "lrcat";
  static constexpr const char* kPreviewsExtension = "lrdata";
  static constexpr const char* kPreviewsBundleExtension = "lrcat-data";

  std::unique_ptr<CatalogCreatorOptions> options() const override;
  const LightroomCatalogCreatorOptions& lightroomOptions() const { return _options; }
  /// Builds the output: catalog and previews bundle, the masters, preview and video folders, new
  /// template identifiers and the entity generator. Does nothing once it succeeded. On failure
  /// everything it made is removed again, so a retry starts from the same state.
  void prepare() override;
  bool isPrepared() const override { return _isPrepared; }
  bool writesPhotosByPart() const override { return true; }
  bool testsLossesWhileWriting() const override { return true; }
  bool registersHeldPhotos() const override { return true; }
  void close() override;
  void doExport(ConversionCoordinator& coordinator, CatalogCreatorCompletionHandler completionHandler,
                platform::Observer<CatalogCreationState> observable) override;
  AdjustmentConversionQuality conversionQuality(const CatalogType& source,
                                                const ImageAdjustmentStack& stack) const override;
  std::optional<std::string> outputCatalogURL() const override { return _databaseURL; }

  /// The output database, opened at the first call and kept; none without a catalog or when it cannot
  /// be opened. Until close() the ordinary indexes of the per-version tables are set aside.
  CreatorDatabases openDatabases() override;
  void closeDatabases() override { close(); }
  const CreatorProgressStep& fileOperationsStep() const override {
    return progressStep(LRCreatorProgressStep::fileOperations);
  }
  const CreatorProgressStep& databaseOperationsStep() const override {
    return progressStep(LRCreatorProgressStep::databaseOperations);
  }

  const std::optional<std::string>& pathURL() const { return _pathURL; }
  /// The catalog being written: "<name>.lrcat.partial" until `publishCatalog` gives it its name.
  const std::optional<std::string>& databaseURL() const { return _databaseURL; }
  /// Gives the finished catalog its own name; never replaces a file of that name.
  void publishCatalog();
  const std::optional<std::string>& previewsBundleURL() const { return _previewsBundleURL; }
  const std::optional<std::string>& masterFolderURL() const { return _masterFolderURL; }
  const std::optional<std::string>& previewFolderURL() const { return _previewFolderURL; }
  const std::optional<std::string>& videoFolderURL() const { return _videoFolderURL; }
  const std::shared_ptr<AdobeLREntityGenerator>& entityGenerator() const { return _entityGenerator; }
  /// The layout of the copies below every root of the run, which names its projects' folders alike.
  LightroomFolderLayout folderLayout() const { return {_options.folderLayout(), _projectFolders}; }

  /// Finds or makes the entity of a reference: without a reference the category serves as reference
  /// and there is no category. The flag tells whether the entity was made by this call; no entity
  /// comes back before `prepare()` made the generator.
  std::pair<std::optional<GenericEntity>, bool> _entity(const std::optional<std::string>& reference,
                                                        const std::string& category);

  /// The root-folder entity of a folder that receives copied files, and whether it was made now.
  std::pair<std::optional<GenericEntity>, bool> _getRootFolderEntity(const std::string& rootPath, bool isVideo,
                                                                     bool fileNeedsToBeCopied);
  /// The library folder a referenced file belongs to, below the root folder the source reader
  /// names for it; declares the root and library folders the first time they are met.
  std::optional<GenericEntity> _getLibraryFolderEntityFrom(const std::optional<std::string>& masterPath,
                                                           const CatalogVolume& catalogVolume,
                                                           ConversionCoordinator& coordinator, bool isVideo,
                                                           bool fileNeedsToBeCopied);
  /// The file's folder relative to its root folder, ending in "/" ("/" directly in the root).
  std::optional<std::string> _extractRelativePathFrom(const std::optional<std::string>& masterPath,
                                                      ConversionCoordinator& coordinator, bool isVideo);

  /// Puts the people of the source under a "--Faces--" keyword, one person keyword per name (names
  /// differing only in case are one person). A person already in the tree as a person keyword
  /// stays where it is; an ordinary keyword of the same name is never taken for a person.
  void _addPersonKeywords(const std::vector<LRPersonDefinition>& faces,
                          const std::shared_ptr<CatalogKeywordTreeNode>& root);
  /// The person keyword ids stored for the people, in order, skipping unknown people: by uuid,
  /// else by name.
  std::vector<std::int64_t> _personKeywordIDs(const std::vector<LRPersonDefinition>& people,
                                              const ConversionCoordinator& coordinator) const;
  /// A migration keyword with a new entity; none without a generator.
  std::optional<CatalogKeyword> _makeKeyword(const std::string& name, const std::string& reference,
                                             const std::string& category, const std::optional<CatalogKeyword>& parent,
                                             ConversionCoordinator& coordinator);
  /// The keyword of versions whose preview could not be migrated, named after the source kind.
  std::optional<CatalogKeyword> _makeMissingPreviewKeyword(const std::string& reference, const std::string& category,
                                                           const std::optional<CatalogKeyword>& parent,
                                                           ConversionCoordinator& coordinator);

  /// One "extra structure" issue per album, naming it, in list order.
  static void _reportExtraAlbums(const std::vector<std::shared_ptr<AlbumDefinition>>& albums,
                                 CatalogCreatorResult& result);

  /// Adds each task as a pre-task of the coordinator, in list order.
  void addPreTasks(ConversionCoordinator& coordinator, const std::vector<std::shared_ptr<CoordinatorTask>>& tasks);

  /// first × 522240 + second × 10240 bytes, plus the master and video bytes when masters are copied.
  static std::uint64_t estimatedOutputSize(std::uint64_t firstCount, std::uint64_t secondCount,
                                           std::uint64_t masterBytes, std::uint64_t videoBytes,
                                           const CatalogCreatorOptions& options);

 private:
  explicit LightroomCatalogCreator(LightroomCatalogCreatorOptions options);
  void _prepareTemplatesAndPaths(std::vector<std::string>& made);
  void renewTemplateGlobalIDs(std::string_view sql, const std::string& prefix, int count);

  std::optional<std::string> _pathURL;
  std::optional<std::string> _databaseURL;
  // Where the catalog goes once the run is complete; until then it is built under a working name
  // beside it, so an interrupted run never leaves something that looks like a finished catalog.
  std::optional<std::string> _finalDatabaseURL;
  std::optional<std::string> _previewsBundleURL;
  std::optional<std::string> _masterFolderURL;
  std::optional<std::string> _previewFolderURL;
  std::optional<std::string> _videoFolderURL;
  std::shared_ptr<core::db::DatabaseQueue> _databaseQueueWrite;
  // The ordinary indexes of the tables every version writes to, made again when the output closes.
  core::db::DeferredIndexes _deferredIndexes;
  // The SQL of the triggers set aside while the rows are written, made again when the output closes.
  std::vector<std::string> _deferredTriggers;
  // Whether the output is written with an in-memory journal until it closes.
  bool _bulkJournal = false;
  // Without it the kernel kept every page of the catalog for the final sync, which then waited on
  // the disk for all of them at once.
  core::db::PacedWriteBack _writingBack;
  bool _isPrepared = false;
  std::shared_ptr<AdobeLREntityGenerator> _entityGenerator;
  LightroomCatalogCreatorOptions _options;
  DistinctFolderNamesPtr _projectFolders = std::make_shared<DistinctFolderNames>();
};

/// What one run of `convertIntoLightroom` ends with.
struct LightroomConversionOutcome {
  std::optional<CatalogCreatorResult> result;
  /// The failure of preparation or export, when there was one.
  std::exception_ptr error;
  /// The catalog file written, once the creator made it.
  std::optional<std::string> catalogPath;
};

/// Runs a whole conversion of the (not yet loaded) reader into a new Lightroom Classic catalog:
/// prepares the coordinator, exports, and hands every progress state to `onState`. `cancel`, when
/// set, is polled between states and, once true, cancels the run through the coordinator.
LightroomConversionOutcome convertIntoLightroom(const std::shared_ptr<CatalogHelper>& reader,
                                                const LightroomCatalogCreatorOptions& options,
                                                const std::function<void(const CatalogCreationState&)>& onState = {},
                                                const std::function<bool()>& cancel = {});

}  // namespace tremoline::kit
