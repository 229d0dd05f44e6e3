#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/db/deferred_indexes.h"
#include "kit/conversion/catalog_creator.h"
#include "kit/metadata/file_types.h"
#include "kit/model/generic_entity.h"
#include "kit/photos/creator/new_apple_photos_catalog_creator_options.h"
#include "kit/photos/creator/photos_library_template.h"

namespace tremoline::core::db {
class DatabaseQueue;
}

namespace tremoline::kit {

/// One of the albums the writer makes itself: versions grouped by how well their edits convert.
struct NewApplePhotosInternalAlbum {
  std::string uuid;
  std::string name;
  std::int64_t orderNumber = 0;
  /// The number of versions planned into it; the plan keeps which they are.
  std::size_t memberCount = 0;
};

/// The writer of a new Apple Photos library: builds the empty library in the destination, reads
/// what the tasks need of it, and writes into it by direct inserts.
class NewApplePhotosCatalogCreator final : public DatabaseCatalogCreator {
 public:
  /// The creator for Photos options; null for no options or options of another writer.
  static std::shared_ptr<NewApplePhotosCatalogCreator> make(const CatalogCreatorOptions* options);
  ~NewApplePhotosCatalogCreator() override;
  NewApplePhotosCatalogCreator(const NewApplePhotosCatalogCreator&) = delete;
  NewApplePhotosCatalogCreator& operator=(const NewApplePhotosCatalogCreator&) = delete;

  const std::string TREMOLINE_IMPORT_FOLDER;
  const std::string EXACT_CONVERSION_COLLECTION;
  const std::string APPROX_CONVERSION_COLLECTION;
  const std::string LOSSY_CONVERSION_COLLECTION;
  const std::set<ImageType> EXCLUDED_IMAGE_TYPES;

  std::unique_ptr<CatalogCreatorOptions> options() const override { return _options.clone(); }
  const NewApplePhotosCatalogCreatorOptions& photosOptions() const { return _options; }
  /// Builds the library in "<output>/<name>/<name>.photoslibrary", makes the master, video and
  /// render folders, and reads the library's tables, entity numbers and album root. Throws
  /// CatalogCreatorError; a failure removes everything it made, so nothing half-made is left.
  void prepare() override;
  bool isPrepared() const override { return _isPrepared; }
  /// Completes the library (triggers back, key maxima raised) and closes it.
  void close() override;
  void doExport(ConversionCoordinator& coordinator, CatalogCreatorCompletionHandler completionHandler,
                platform::Observer<CatalogCreationState> observable) override;
  AdjustmentConversionQuality conversionQuality(const CatalogType& source,
                                                const ImageAdjustmentStack& stack) const override;
  std::optional<std::string> outputCatalogURL() const override { return _bundleURL; }

  /// The reader need not keep each version's decoded edit and metadata: the writer works out a
  /// part's edits before it plans the part, and its tasks ask for the rest when they write it.
  bool writesPhotosByPart() const override { return true; }
  /// The versions are tested for the list of losses as each part is planned (see `doExport`).
  bool testsLossesWhileWriting() const override { return true; }
  bool registersHeldPhotos() const override { return _options._registersHeldParts; }
  CreatorDatabases openDatabases() override;
  void closeDatabases() override { close(); }
  const CreatorProgressStep& fileOperationsStep() const override {
    return progressStep(NewApplePhotosCreatorProgressSteps::fileOperations);
  }
  const CreatorProgressStep& databaseOperationsStep() const override {
    return progressStep(NewApplePhotosCreatorProgressSteps::databaseOperations);
  }

  /// The indexes of the asset tables that no task after the core tasks writes, built while the
  /// thumbnails and property lists are written.
  std::function<void(core::db::Database&)> databaseWorkBesideFiles() override;

  /// Puts the library's triggers back and raises its key maxima; once per run, whatever ended it.
  void finishLibrary(core::db::Database& db);

  const std::optional<std::string>& pathURL() const { return _pathURL; }
  /// The library package: "NAME.photoslibrary.partial" until the run gives it its own name at its end.
  const std::optional<std::string>& bundleURL() const { return _bundleURL; }
  /// Completes and closes the finished library and renames it to "NAME.photoslibrary", moving every
  /// path inside it along; throws CatalogCreatorError when it cannot.
  void publishCatalog();
  const std::optional<std::string>& databaseURL() const { return _databaseURL; }
  const std::optional<std::string>& masterFolderURL() const { return _masterFolderURL; }
  /// Where the masters went, in one sentence for the run's summary: copied into the library, or
  /// copied into the master folder beside it (or left where they were) and referenced there.
  std::string mastersPlacement() const;
  const std::optional<std::string>& videoFolderURL() const { return _videoFolderURL; }
  const std::optional<std::string>& renderFolderURL() const { return _renderFolderUrl; }
  const std::shared_ptr<GenericEntityGenerator>& entityGenerator() const { return _entityGenerator; }
  const std::shared_ptr<const PhotosOutputStore>& store() const { return _store; }
  std::int64_t albumsRootID() const { return _albumsRootID; }

  std::map<AdjustmentConversionQuality, NewApplePhotosInternalAlbum> tremolineInternalAlbums;

 private:
  explicit NewApplePhotosCatalogCreator(NewApplePhotosCatalogCreatorOptions options);
  void _prepareTemplatesAndPaths(std::vector<std::string>& made);
  void _readLibrary();

  NewApplePhotosCatalogCreatorOptions _options;
  std::optional<std::string> _masterFolderURL;
  std::optional<std::string> _renderFolderUrl;
  std::optional<std::string> _videoFolderURL;
  std::optional<std::string> _pathURL;
  std::optional<std::string> _bundleURL;
  std::optional<std::string> _finalBundleURL;
  std::optional<std::string> _databaseURL;
  bool _isPrepared = false;
  std::shared_ptr<core::db::DatabaseQueue> _databaseQueueWrite;
  core::db::DeferredIndexes _deferredIndexes;
  bool _bulkJournal = false;
  std::shared_ptr<GenericEntityGenerator> _entityGenerator;
  std::shared_ptr<const PhotosOutputStore> _store;
  std::int64_t _albumsRootID = 0;
  std::mutex _finishMutex;
  bool _libraryFinished = false;
  bool _triggersDropped = false;

  friend class NewApplePhotosDatabaseTask;
};

}  // namespace tremoline::kit
