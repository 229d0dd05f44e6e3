/*
 * Declares a catalog writer and the pieces it works with: its options, progress ranges, id
 * generator and task context. The writer keeps a private copy of its options, and prepare() turns
 * them into paths that the getters expose. A caller makes the writer, calls prepare(), sets an
 * entity generator and then calls doExport(), which wraps the generator in a context for the
 * tasks. Derived writers add their work by overriding addTasks(). The generator is shared between
 * writer and context and does its own locking, while the writer's own fields have no lock.
 */
#pragma once

// The outline every destination writer follows, with its destination-specific pieces left as
// placeholders ("YOUR" types, "<<<Replace>>>" texts). A new writer is made from it; tests use it as a
// creator that writes into a temporary SQLite database.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "kit/conversion/catalog_creator.h"
#include "kit/conversion/coordinator_task.h"
#include "kit/conversion/folder_layout_type.h"
#include "kit/model/generic_entity.h"

namespace tremoline::core::db {
// A forward declaration is enough because the header holds the queue only through a shared_ptr;
// the source file includes the full type.
class DatabaseQueue;
}

namespace tremoline::kit {

/// File extension of the written catalog and of its template resource.
const std::string& CATALOG_FILE_EXTENSION();

/// The progress ranges of the skeleton: masters and versions, albums, database work, file work.
enum class YOURCreatorProgressSteps : uint8_t { mastersAndVersions, albums, databaseOperations, fileOperations };
const CreatorProgressStep& progressStep(YOURCreatorProgressSteps step);

/// The skeleton writer's own error enumeration (it raises none of its cases).
class YOURCatalogCreatorError : public KitError {
 public:
  enum class Case { cannotInitialize, inconsistentState };
  // The reason goes to the KitError base; only the case is stored here.
  YOURCatalogCreatorError(Case which, std::string reason = {}) : KitError(reason), case_(which) {}
  Case which() const { return case_; }

 private:
  Case case_;
};

/// Row identities of the skeleton: one running counter, entities kept by key.
class YOUREntityGenerator final : public CatalogEntityGenerator {
 public:
  std::int64_t nextLocalId() override;
  std::int64_t currentLocalId() override;
  std::optional<GenericEntity> makeEntity(const std::string& reference, const std::optional<std::string>& category,
                                          const std::optional<std::string>& data = std::nullopt) override;
  // Finds an entity made earlier by makeEntity(); this is not part of the overridden interface, as
  // the missing override shows.
  std::optional<GenericEntity> entity(const std::string& key) const;

 private:
  // Guards count_ and lookup_. It is mutable so that the const entity() can lock it.
  mutable std::mutex mutex_;
  // The last id handed out, not the next one.
  std::int64_t count_ = 0;
  // Only ever added to or overwritten, so entities stay available for as long as the generator
  // lives.
  std::map<std::string, GenericEntity> lookup_;
};

/// The context handed to every task of a skeleton export.
class YOURTaskContext final : public CoordinatorTaskContext {
 public:
  // entityGenerator must not be null, because the accessor below dereferences it unchecked;
  // doExport() tests it before building a context.
  YOURTaskContext(std::shared_ptr<YOUREntityGenerator> entityGenerator, std::string catalogRootPath,
                  bool adjustDevelopSettingsUsingML)
      : entityGenerator_(std::move(entityGenerator)),
        catalogRootPath_(std::move(catalogRootPath)),
        adjustDevelopSettingsUsingML_(adjustDevelopSettingsUsingML) {}
  std::string description() const override { return "YOURTaskContext with catalogRootPath " + catalogRootPath_; }
  YOUREntityGenerator& entityGenerator() const { return *entityGenerator_; }
  const std::string& catalogRootPath() const { return catalogRootPath_; }
  bool adjustDevelopSettingsUsingML() const { return adjustDevelopSettingsUsingML_; }

 private:
  // Shared ownership keeps the generator alive for the tasks even if the writer is given another
  // one.
  std::shared_ptr<YOUREntityGenerator> entityGenerator_;
  std::string catalogRootPath_;
  bool adjustDevelopSettingsUsingML_;
};

/// Options of the skeleton writer.
class CatalogCreator_TemplateOptions final : public CatalogCreatorOptions {
 public:
  CatalogCreator_TemplateOptions(std::string outputName, std::string outputFolderPath,
                                 std::optional<std::string> outputUUID = std::nullopt,
                                 std::optional<std::string> masterFolder = std::nullopt,
                                 std::optional<std::string> videoFolder = std::nullopt,
                                 std::optional<std::string> previewFolder = std::nullopt);

  // Uses the copy constructor, so settings changed after construction are carried over as well.
  std::unique_ptr<CatalogCreatorOptions> clone() const override {
    return std::make_unique<CatalogCreator_TemplateOptions>(*this);
  }
  CatalogType catalogType() const override { return CatalogType::unknown(); }
  std::string outputName() const override { return outputName_; }
  std::string outputFolderPath() const override { return outputFolderPath_; }
  std::optional<std::string> outputUUID() const override { return outputUUID_; }
  void setOutputUUID(std::optional<std::string> uuid) override { outputUUID_ = std::move(uuid); }
  bool copyReferencedMasterFiles() const override { return copyReferencedMasterFiles_; }
  bool embedMediaInLibrary() const override { return false; }
  bool exportSidecarXMP() const override { return exportSidecarXMP_; }
  bool ignoreVideos() const override { return ignoreVideos_; }
  bool adjustDevelopSettingsUsingML() const override { return adjustDevelopSettingsUsingML_; }
  bool shouldTransferDevelopSettings() const override { return shouldTransferDevelopSettings_; }
  FolderLayoutType folderLayout() const override { return folderLayout_; }
  PreviewImportType previewImportType() const override { return previewImportType_; }
  PreviewImportQuality previewImportQuality() const override { return previewImportQuality_; }
  std::string previewFileNameSuffix() const override { return previewFileNameSuffix_; }
  bool applyPreviewSuffixToVersionName() const override { return applyPreviewSuffixToVersionName_; }
  // Claims edit conversion for every source type, without looking at the argument.
  bool convertsEdits(const CatalogType&) const override { return true; }
  PresetsConversionType presetConversionType() const override { return presetConversionType_; }

  // Localized once, when the options are constructed, so the folder names stay the same for the
  // life of the object. Being const, these members also rule out assignment: options can be copied
  // into a new object but not assigned over an existing one.
  const std::string MASTER_FOLDER_NAME;
  const std::string VIDEO_FOLDER_NAME;
  const std::string PREVIEW_FOLDER_NAME;

  // These settings are public and meant to be changed directly after construction. Do so before
  // the writer is made, as it works on its own copy.
  bool copyReferencedMasterFiles_ = false;
  bool exportSidecarXMP_ = false;
  // On by default, so no video folder is created and the video step is skipped unless this is
  // turned off before prepare().
  bool ignoreVideos_ = true;
  // Also decides the usage state recorded in the export result and the flag passed to the task
  // context.
  bool adjustDevelopSettingsUsingML_ = true;
  bool shouldTransferDevelopSettings_ = true;
  FolderLayoutType folderLayout_ = FolderLayoutType::Flat;
  PreviewImportType previewImportType_ = PreviewImportType::Never;
  PreviewImportQuality previewImportQuality_ = PreviewImportQuality::FullSizeOnly;
  PresetsConversionType presetConversionType_ = PresetsConversionType::Never;
  std::string previewFileNameSuffix_;
  bool applyPreviewSuffixToVersionName_ = false;
  // Optional replacements for the default locations. When one is absent, the folder is derived
  // from the output folder or from the root given to folderPath().
  std::optional<std::string> masterFolder_;
  std::optional<std::string> previewFolder_;
  std::optional<std::string> videoFolder_;
  /// The empty catalog to copy; the bundled template when absent.
  std::optional<std::string> databaseTemplateUrl;

  std::string masterFolder() const;
  std::string videoFolder() const;
  std::string previewFolder() const;
  std::string folderPath(const CatalogCreatorOutputFolderType& type, const std::string& root) const;

 private:
  std::string outputName_;
  std::string outputFolderPath_;
  std::optional<std::string> outputUUID_;
};

/// The skeleton writer.
class CatalogCreator_Template : public DatabaseCatalogCreator {
 public:
  /// Null when the options are absent or of another writer.
  static std::shared_ptr<CatalogCreator_Template> make(const CatalogCreatorOptions* options);
  // Localizes the collection names and takes over the options; it does no disk work, which is left
  // to prepare().
  explicit CatalogCreator_Template(CatalogCreator_TemplateOptions options);
  ~CatalogCreator_Template() override;

  // Returns a clone, so changing it does not affect this writer.
  std::unique_ptr<CatalogCreatorOptions> options() const override { return options_.clone(); }
  void prepare() override;
  bool isPrepared() const override { return isPrepared_; }
  // Does nothing; the write queue is released through closeDatabases().
  void close() override {}
  // Call after prepare() and setEntityGenerator(). Missing preconditions are reported through the
  // observer and the handler, not thrown, and on a normal return the handler has already been
  // called.
  void doExport(ConversionCoordinator& coordinator, CatalogCreatorCompletionHandler completionHandler,
                platform::Observer<CatalogCreationState> observable) override;
  AdjustmentConversionQuality conversionQuality(const CatalogType& source,
                                                const ImageAdjustmentStack& stack) const override;
  // Empty until prepare() has succeeded, then the path of the copied database file.
  std::optional<std::string> outputCatalogURL() const override { return databaseURL_; }

  /// Opens the output catalog file for writing.
  CreatorDatabases openDatabases() override;
  void closeDatabases() override;
  const CreatorProgressStep& fileOperationsStep() const override {
    return progressStep(YOURCreatorProgressSteps::fileOperations);
  }
  const CreatorProgressStep& databaseOperationsStep() const override {
    return progressStep(YOURCreatorProgressSteps::databaseOperations);
  }

  // Must be called before doExport(). Ids continue from the given generator's counter, so passing
  // the same one to a second export does not restart at 1.
  void setEntityGenerator(std::shared_ptr<YOUREntityGenerator> generator) { entityGenerator_ = std::move(generator); }
  const std::optional<std::string>& masterFolderURL() const { return masterFolderURL_; }
  // Absent before prepare(), and also afterwards when the options ignore videos.
  const std::optional<std::string>& videoFolderURL() const { return videoFolderURL_; }
  const std::optional<std::string>& pathURL() const { return pathURL_; }
  const std::optional<std::string>& databaseURL() const { return databaseURL_; }

  const std::string TREMOLINE_IMPORT_FOLDER;
  const std::string EXACT_CONVERSION_COLLECTION;
  const std::string APPROX_CONVERSION_COLLECTION;
  const std::string LOSSY_CONVERSION_COLLECTION;

 protected:
  /// Where a writer queues its tasks on the coordinator, just before they run; the skeleton adds none.
  virtual void addTasks(ConversionCoordinator& /*coordinator*/, YOURTaskContext& /*context*/) {}

 private:
  void prepareTemplatesAndPaths();

  // The four path fields are filled by prepareTemplatesAndPaths(); the two catalog paths are
  // written last and mark a complete preparation.
  std::optional<std::string> masterFolderURL_;
  std::optional<std::string> videoFolderURL_;
  std::shared_ptr<YOUREntityGenerator> entityGenerator_;
  CatalogCreator_TemplateOptions options_;
  std::optional<std::string> pathURL_;
  std::optional<std::string> databaseURL_;
  bool isPrepared_ = false;
  // Null while closed. Created by the first openDatabases() and shared with its callers.
  std::shared_ptr<core::db::DatabaseQueue> writeQueue_;
};

}  // namespace tremoline::kit
