#pragma once

// The writer whose destination is a plain folder tree: masters and videos copied into a layout of
// folders under "<outputFolderPath>/<outputName>", optionally with an XMP sidecar beside each copy.
// Every file-system effect is a coordinator task; nothing is written while the export plans.

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/conversion/catalog_creator.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/conversion/coordinator_task.h"
#include "kit/conversion/distinct_folder_names.h"
#include "kit/conversion/file_tasks.h"
#include "kit/conversion/folder_layout_type.h"
#include "kit/model/catalog_definitions.h"

namespace tremoline::kit {

class CatalogHelper;

/// "flat", "by Year/Month" ...
std::string displayText(FolderLayoutType layout);
/// "Flat", "YearMonth" ... "YYYY/YYYY-MM-DD".
std::string shortName(FolderLayoutType layout);
bool isProjectBased(FolderLayoutType layout);
/// From a short name or a command-line spelling ("year-month-day"); absent when unknown.
std::optional<FolderLayoutType> folderLayoutTypeFromName(const std::string& name);

/// The folder components below a root for an item with this capture date and project; with
/// `projects`, a project's folder is the one the run gives its name (and `projectKey`), else its
/// name made safe.
std::vector<std::string> folderComponents(FolderLayoutType layout, const std::optional<std::string>& projectName,
                                          const std::optional<std::chrono::system_clock::time_point>& captureDate,
                                          DistinctFolderNames* projects = nullptr,
                                          const std::optional<std::string>& projectKey = std::nullopt);

/// The progress ranges of a folder export.
enum class FoldersCreatorProgressSteps { mastersAndVersions, albums, filePreparationOperations, fileOperations };
double overallProgress(FoldersCreatorProgressSteps step, double fraction);

/// Options of a folder export.
class FoldersCatalogCreatorOptions final : public CatalogCreatorOptions {
 public:
  FoldersCatalogCreatorOptions(std::string outputName, std::string outputFolderPath,
                               FolderLayoutType folderLayout = FolderLayoutType::Flat);
  std::unique_ptr<CatalogCreatorOptions> clone() const override {
    return std::make_unique<FoldersCatalogCreatorOptions>(*this);
  }
  CatalogType catalogType() const override;
  std::string outputName() const override { return outputName_; }
  std::string outputFolderPath() const override { return outputFolderPath_; }
  std::optional<std::string> outputUUID() const override { return outputUUID_; }
  void setOutputUUID(std::optional<std::string> uuid) override { outputUUID_ = std::move(uuid); }
  bool copyReferencedMasterFiles() const override { return copyReferencedMasterFiles_; }
  bool exportSidecarXMP() const override { return exportSidecarXMP_; }
  /// "xmp" with sidecars: a tree keeps more with them.
  std::string generation() const override { return exportSidecarXMP_ ? "xmp" : ""; }
  bool ignoreVideos() const override { return ignoreVideos_; }
  bool adjustDevelopSettingsUsingML() const override { return false; }
  bool shouldTransferDevelopSettings() const override { return shouldTransferDevelopSettings_; }
  FolderLayoutType folderLayout() const override { return folderLayout_; }
  PreviewImportType previewImportType() const override { return previewImportType_; }
  PreviewImportQuality previewImportQuality() const override { return previewImportQuality_; }
  std::string previewFileNameSuffix() const override { return previewFileNameSuffix_; }
  bool applyPreviewSuffixToVersionName() const override { return applyPreviewSuffixToVersionName_; }
  bool convertsEdits(const CatalogType&) const override { return true; }
  PresetsConversionType presetConversionType() const override { return presetConversionType_; }
  bool leavesOutFile(const std::optional<std::string>& path, bool referenced, bool video) const override;

  std::string masterFolderPath() const;
  std::string videoFolderPath() const;
  std::string previewFolderPath() const;
  /// The tree's folder: its final name inside the output folder, or the working name while a run
  /// builds it.
  std::string treeFolderPath() const;
  /// The tree's final folder.
  std::string finalTreeFolderPath() const;

  /// Set by the writer while it builds a new tree under a hidden name inside the output folder.
  std::optional<std::string> _workingFolderName;

  FolderLayoutType folderLayout_;
  PreviewImportType previewImportType_ = PreviewImportType::Never;
  PreviewImportQuality previewImportQuality_ = PreviewImportQuality::FullSizeOnly;
  std::string previewFileNameSuffix_;
  bool applyPreviewSuffixToVersionName_ = false;
  PresetsConversionType presetConversionType_ = PresetsConversionType::Never;
  bool copyReferencedMasterFiles_ = false;
  bool exportSidecarXMP_ = false;
  bool ignoreVideos_ = false;
  bool separateImageAndVideoMasterHierarchies = true;
  bool shouldTransferDevelopSettings_ = false;
  /// Into an existing tree: a file identical to the one the run would write (with its sidecar) is
  /// kept and counted instead of a copy under a free name.
  bool mergeIdenticalFiles_ = false;

 private:
  std::string outputName_;
  std::string outputFolderPath_;
  std::optional<std::string> outputUUID_;
};

/// The context of a folder export's tasks.
class FoldersTaskContext final : public CoordinatorTaskContext {
 public:
  std::string description() const override { return "FoldersTaskContext"; }
};

/// The people the written sidecars name so far, each counted once as converted.
class SidecarPeople {
 public:
  /// How many of `names` no sidecar named before.
  std::int64_t add(const std::vector<std::string>& names);

 private:
  std::mutex mutex_;
  std::set<std::string> names_;
};

/// Writes the XMP sidecar of a copied master (from its master version when the reader has one).
class FoldersMasterXMPCreationTask final : public FileBasedCoordinatorTask {
 public:
  /// `copyName` is the name the copy task was given, when it was given one.
  FoldersMasterXMPCreationTask(std::string fromPath, std::string masterUuid, std::string toFolder,
                               std::optional<std::string> copyName = std::nullopt)
      : fromPath_(std::move(fromPath)),
        masterUuid_(std::move(masterUuid)),
        toFolder_(std::move(toFolder)),
        copyName_(std::move(copyName)) {}
  std::string description() const override { return "FoldersMasterXMPCreationTask"; }
  /// Makes the document ahead of the run, for sources whose values any thread may read.
  void prepare(ConversionCoordinator& coordinator);
  /// Whether `prepare` made the document (only folder-tree sources have one made ahead).
  bool hasPreparedText() const { return preparedText_.has_value(); }
  /// The document the task writes; absent when nothing can be said of the master.
  std::optional<std::string> documentText(ConversionCoordinator& coordinator) const;
  std::unique_ptr<TaskResult> run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override;
  /// Writes the sidecar through the opened destination folder when the copy lies directly in it.
  void writeThrough(std::shared_ptr<const DestinationFolder> folder) { folder_ = std::move(folder); }
  /// Counts the people the written sidecar names, as faces converted, once across the run.
  void countPeopleIn(std::shared_ptr<SidecarPeople> people) { people_ = std::move(people); }
  /// False for the sidecar of the second file of a RAW+JPEG pair, which is no photo of its own.
  bool countsMaster = true;
  /// The sidecar holds what the catalog says of the photo: without it, the photo did not arrive.
  std::optional<LostOnFailure> lostOnFailure() const override {
    return countsMaster ? std::optional<LostOnFailure>(LostOnFailure{masterUuid_}) : std::nullopt;
  }

 private:
  std::unique_ptr<TaskResult> write(ConversionCoordinator& coordinator);
  std::shared_ptr<const DestinationFolder> folder_;
  std::shared_ptr<SidecarPeople> people_;
  std::optional<std::string> preparedText_;
  std::vector<std::string> preparedPeople_;
  std::string fromPath_;
  std::string masterUuid_;
  std::string toFolder_;
  std::optional<std::string> copyName_;
};

/// Writes the XMP sidecar of a copied video.
class FoldersVideoXMPCreationTask final : public FileBasedCoordinatorTask {
 public:
  /// `copyName` is the name the copy task was given, when it was given one.
  FoldersVideoXMPCreationTask(std::string fromPath, std::string videoUuid, std::string toFolder,
                              std::optional<std::string> copyName = std::nullopt)
      : fromPath_(std::move(fromPath)),
        videoUuid_(std::move(videoUuid)),
        toFolder_(std::move(toFolder)),
        copyName_(std::move(copyName)) {}
  std::string description() const override { return "FoldersVideoXMPCreationTask"; }
  std::unique_ptr<TaskResult> run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override;

 private:
  std::string fromPath_;
  std::string videoUuid_;
  std::string toFolder_;
  std::optional<std::string> copyName_;
};

/// The path an XMP sidecar of a copy gets in its folder: the copy's base name with "xmp"; when a
/// sidecar of that name was already written by another copy ("IMG.CR2" and "IMG.JPG"), the copy's
/// full name with ".xmp" appended, so neither sidecar replaces the other.
std::string sidecarPathForCopy(const std::string& copyPath, bool avoidExisting);

/// The name a copy is given: the item's original file name, with the source file's extension when
/// that name has no image or video extension (so "IMG_1" and "Mr. Smith" of "IMG_1.jpg" stay JPEG
/// files; `copiedFileName`); absent to keep the source name.
std::optional<std::string> copyFileName(const std::string& sourcePath, const std::optional<std::string>& originalName);

/// How faithfully a version's edits survive in a folder tree, which keeps only the files and what an
/// XMP sidecar says: edits the neutral model cannot carry or local corrections lose, global tone and
/// colour edits are approximate.
AdjustmentConversionQuality folderConversionQuality(const ImageAdjustmentStack& stack);

/// The folder writer.
class FoldersCatalogCreator final : public FileBasedCatalogCreator {
 public:
  /// Null when the options are absent or of another writer.
  static std::shared_ptr<FoldersCatalogCreator> make(const CatalogCreatorOptions* options);
  explicit FoldersCatalogCreator(FoldersCatalogCreatorOptions options);

  std::unique_ptr<CatalogCreatorOptions> options() const override { return options_.clone(); }
  void prepare() override { isPrepared_ = true; }
  bool isPrepared() const override { return isPrepared_; }
  /// Listed once the export knows which masters it left out (a copy failed), which lose nothing.
  bool testsLossesWhileWriting() const override { return true; }
  void close() override {}
  void doExport(ConversionCoordinator& coordinator, CatalogCreatorCompletionHandler completionHandler,
                platform::Observer<CatalogCreationState> observable) override;
  /// Develop settings are not converted into a folder tree: every version is exact.
  AdjustmentConversionQuality conversionQuality(const CatalogType& source,
                                                const ImageAdjustmentStack& stack) const override;
  std::optional<std::string> outputCatalogURL() const override;

  const std::string START_MESSAGE;
  const std::string END_MESSAGE;

 private:
  void prepareSidecars(const std::vector<std::shared_ptr<CoordinatorTask>>& tasks,
                       ConversionCoordinator& coordinator) const;
  /// Whether the version's grade asks for a preview under the options.
  bool wantsPreview(const VersionDefinition& version) const;
  /// Copies of the previews the reader synthesises for the versions of a copied master.
  void addPreviewTasks(const MasterDefinition& master, CatalogHelper* reader, const std::string& previewsRoot,
                       std::set<std::string>& folderSet, std::vector<std::shared_ptr<CoordinatorTask>>& tasks,
                       CatalogCreatorResult& result, const ConversionCoordinator& coordinator) const;
  FoldersCatalogCreatorOptions options_;
  bool isPrepared_ = false;
  // The projects' folders below the masters', the videos' and the previews' roots, named alike.
  DistinctFolderNamesPtr projectFolders_ = std::make_shared<DistinctFolderNames>();
};

/// What one run of `convertIntoFolders` ends with.
struct FolderConversionOutcome {
  std::optional<CatalogCreatorResult> result;
  /// The failure of preparation or export, when there was one.
  std::exception_ptr error;
};

/// Runs a whole conversion of the (not yet loaded) reader into a folder tree: prepares the coordinator,
/// exports, and hands every progress state to `onState`. `cancel`, when set, is polled between items
/// and, once true, cancels the run through the coordinator.
FolderConversionOutcome convertIntoFolders(const std::shared_ptr<CatalogHelper>& reader,
                                           const FoldersCatalogCreatorOptions& options,
                                           const std::function<void(const CatalogCreationState&)>& onState = {},
                                           const std::function<bool()>& cancel = {});

}  // namespace tremoline::kit
