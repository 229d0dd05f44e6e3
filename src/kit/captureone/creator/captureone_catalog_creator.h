#pragma once

#include <exception>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/db/deferred_indexes.h"
#include "kit/captureone/creator/captureone_catalog_creator_options.h"
#include "kit/captureone/creator/captureone_catalog_template.h"
#include "kit/conversion/catalog_creator.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/conversion/distinct_folder_names.h"
#include "kit/model/generic_entity.h"

namespace tremoline::core::db {
class DatabaseQueue;
}

namespace tremoline::kit {

class CatalogHelper;
class MasterCatalogObject;

/// The writer of a new Capture One catalog: builds "<name>.cocatalog/<name>.cocatalogdb" from our
/// own template in the destination with the masters, previews and videos folders beside it, seeds
/// the entity generator with the keys the template holds, and hands the export its database.
class CaptureOneCatalogCreator final : public DatabaseCatalogCreator {
 public:
  static constexpr const char* catalogPackageExtension = "cocatalog";
  static constexpr const char* catalogDatabaseExtension = "cocatalogdb";

  /// The creator for Capture One options; null for no options or options of another writer.
  static std::shared_ptr<CaptureOneCatalogCreator> make(const CatalogCreatorOptions* options);
  ~CaptureOneCatalogCreator() override;
  CaptureOneCatalogCreator(const CaptureOneCatalogCreator&) = delete;
  CaptureOneCatalogCreator& operator=(const CaptureOneCatalogCreator&) = delete;

  const std::string TREMOLINE_IMPORT_FOLDER;
  const std::string EXACT_CONVERSION_COLLECTION;
  const std::string APPROX_CONVERSION_COLLECTION;
  const std::string LOSSY_CONVERSION_COLLECTION;
  /// The uuid of the writer's own folder of generated collections.
  const std::string uuidOfTremolineCollectionSet;

  std::unique_ptr<CatalogCreatorOptions> options() const override;
  const CaptureOneCatalogCreatorOptions& captureOneOptions() const { return _options; }
  /// Builds the output once; on failure everything it made is removed again, so a retry starts
  /// from the same state and nothing of ours is left in the destination.
  void prepare() override;
  bool isPrepared() const override { return _isPrepared; }
  void close() override { closeDatabases(); }
  void doExport(ConversionCoordinator& coordinator, CatalogCreatorCompletionHandler completionHandler,
                platform::Observer<CatalogCreationState> observable) override;
  bool writesPhotosByPart() const override { return true; }
  bool testsLossesWhileWriting() const override { return true; }
  bool registersHeldPhotos() const override { return true; }
  AdjustmentConversionQuality conversionQuality(const CatalogType& source,
                                                const ImageAdjustmentStack& stack) const override;
  std::optional<std::string> outputCatalogURL() const override { return catalogURL(); }

  CreatorDatabases openDatabases() override;
  void closeDatabases() override;
  const CreatorProgressStep& fileOperationsStep() const override {
    return progressStep(CaptureOneCreatorProgressSteps::fileOperations);
  }
  const CreatorProgressStep& databaseOperationsStep() const override {
    return progressStep(CaptureOneCreatorProgressSteps::databaseOperations);
  }

  const std::optional<std::string>& pathURL() const { return _pathURL; }
  const std::optional<std::string>& databaseURL() const { return _databaseURL; }
  /// The package folder that holds the database: "NAME.cocatalog.partial" until the run gives it
  /// its own name at its end.
  std::optional<std::string> catalogURL() const;
  /// Renames the finished package to "NAME.cocatalog"; throws CatalogCreatorError when it cannot.
  void publishCatalog();
  /// Starts putting on disk what the catalog holds so far, beside the run, so that its one sync at
  /// the close waits for less. One at a time: a call while the last one runs does nothing.
  void startWritingBack();
  /// Has the next close run `work` first, once: what needs every task's rows but not the catalog
  /// goes on beside the index builds. An empty `work` takes back what was set.
  void beforeClosing(std::function<void()> work) { _beforeClosing = std::move(work); }
  const std::optional<std::string>& masterFolderURL() const { return _masterFolderURL; }
  const std::optional<std::string>& previewFolderURL() const { return _previewFolderURL; }
  const std::optional<std::string>& videoFolderURL() const { return _videoFolderURL; }
  const std::shared_ptr<GenericEntityGenerator>& entityGenerator() const { return _entityGenerator; }

  /// The largest key of each keyed table of the catalog, read from an open catalog; a table the
  /// catalog lacks (an older generation) has none.
  static std::map<std::string, std::int64_t> lastLocalIds(core::db::Database& db);

 private:
  explicit CaptureOneCatalogCreator(CaptureOneCatalogCreatorOptions options);
  void _prepareTemplatesAndPaths(std::vector<std::string>& made);

  CaptureOneCatalogCreatorOptions _options;
  std::optional<std::string> _pathURL;
  std::optional<std::string> _databaseURL;
  std::optional<std::string> _finalCatalogURL;
  std::optional<std::string> _masterFolderURL;
  std::optional<std::string> _previewFolderURL;
  std::optional<std::string> _videoFolderURL;
  std::shared_ptr<core::db::DatabaseQueue> _databaseQueueWrite;
  std::shared_ptr<GenericEntityGenerator> _entityGenerator;
  /// The kinds the template's largest tables held, which the writer goes on noting as it writes.
  std::optional<CaptureOneEntityKinds> _templateKinds;
  bool _isPrepared = false;
  /// The new catalog is written with its journal in memory and no syncs until it is closed.
  bool _bulkJournal = false;
  /// The write-back started last; the close waits for it before it syncs.
  std::future<void> _writingBack;
  /// The template's indexes, made again from the written rows when the catalog is closed.
  core::db::DeferredIndexes _deferredIndexes;
  std::function<void()> _beforeClosing;
};

/// Whether the writer copies a master's file rather than referencing it where it is.
bool captureOneCopiesFile(const CatalogCreatorOptions& options, bool isReference);
/// The folder below `root` that the writer copies a master's file into under this layout; with
/// `projects`, a project's folder is the one the run gives its name.
std::string captureOneCopyFolder(const std::string& root, FolderLayoutType layout, const MasterCatalogObject& item,
                                 DistinctFolderNames* projects = nullptr);

/// What one run of `convertIntoCaptureOne` ends with.
struct CaptureOneConversionOutcome {
  std::optional<CatalogCreatorResult> result;
  std::exception_ptr error;
  /// The database file written, once the creator made it.
  std::optional<std::string> catalogPath;
};

/// Runs a whole conversion of the (not yet loaded) reader into a new Capture One catalog.
CaptureOneConversionOutcome convertIntoCaptureOne(const std::shared_ptr<CatalogHelper>& reader,
                                                  const CaptureOneCatalogCreatorOptions& options,
                                                  const std::function<void(const CatalogCreationState&)>& onState = {},
                                                  const std::function<bool()>& cancel = {});

}  // namespace tremoline::kit
