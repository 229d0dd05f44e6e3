#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "kit/model/catalog_type.h"
#include "kit/reader/catalog_helper_configuration.h"
#include "kit/support/kit_error.h"
#include "platform/observable/subject.h"

namespace tremoline::core::db {
class Database;
class DatabaseWriter;
}  // namespace tremoline::core::db

namespace tremoline::kit {

class CatalogHelper;
class ConversionCoordinator;
class MasterCatalogObject;
class CatalogCreatorResult;
class ImageAdjustmentStack;
enum class FolderLayoutType : int;
enum class AdjustmentConversionQuality : std::int64_t;

/// How the library structure (albums, projects) is laid out in the destination.
enum class LibraryStructureExportType : int { SameAsOriginal = 0, SeparateAlbumsAndProjects = 1 };
/// When a source preview is imported beside a version.
enum class PreviewImportType : int { Never = 0, WhenApproximateOrLossy = 1, WhenLossy = 2, Always = 3 };
/// Which preview sizes are acceptable.
enum class PreviewImportQuality : int { FullSizeOnly = 0, LargeSize = 1, AnySize = 2 };
/// Where GPS positions are written into copied files.
enum class ExifBurnOption : int {
  Never = 0,
  OnlyInPreviews = 1,
  OnlyInCopiedMasters = 2,
  InCopiedMastersAndPreviews = 3
};
/// What to do with the source's presets.
enum class PresetsConversionType : int { Never = 0, ConvertAndTag = 1, ConvertAndApply = 2 };

int rawValue(LibraryStructureExportType value);
int rawValue(PreviewImportType value);
int rawValue(PreviewImportQuality value);
int rawValue(ExifBurnOption value);
int rawValue(PresetsConversionType value);
std::optional<LibraryStructureExportType> libraryStructureExportTypeFromRawValue(int raw);
std::optional<PreviewImportType> previewImportTypeFromRawValue(int raw);
std::optional<PreviewImportQuality> previewImportQualityFromRawValue(int raw);
std::optional<ExifBurnOption> exifBurnOptionFromRawValue(int raw);
std::optional<PresetsConversionType> presetsConversionTypeFromRawValue(int raw);

/// Whether a version converted at this quality gets its source preview imported.
bool shouldImportPreview(PreviewImportType type, AdjustmentConversionQuality quality);
/// The localized description of a preview import type.
std::string localizedDescription(PreviewImportType type);

/// Names one output folder of a writer.
struct CatalogCreatorOutputFolderType {
  enum class Kind { custom, photoMasters, videoMasters, previewMasters };
  Kind kind = Kind::photoMasters;
  std::string named;  // custom only

  static CatalogCreatorOutputFolderType custom(std::string name) { return {Kind::custom, std::move(name)}; }
  static CatalogCreatorOutputFolderType photoMasters() { return {Kind::photoMasters, {}}; }
  static CatalogCreatorOutputFolderType videoMasters() { return {Kind::videoMasters, {}}; }
  static CatalogCreatorOutputFolderType previewMasters() { return {Kind::previewMasters, {}}; }
  bool operator==(const CatalogCreatorOutputFolderType&) const = default;
};

/// Which kinds of objects a running export has finished.
struct CatalogCreationStateCompletion {
  uint8_t rawValue = 0;
  static constexpr uint8_t masters = 1;
  static constexpr uint8_t versions = 2;
  static constexpr uint8_t videos = 4;
  static constexpr uint8_t faces = 8;
  static constexpr uint8_t albums = 16;
  bool contains(uint8_t bits) const { return (rawValue & bits) == bits; }
  bool operator==(const CatalogCreationStateCompletion&) const = default;
};

/// A progress value published while a creator runs; an absent field leaves that part of the display as it is.
struct CatalogCreationState {
  std::optional<std::string> message;
  std::optional<double> mainProgress;
  std::optional<double> masterProgress;
  std::optional<double> versionProgress;
  std::optional<double> videoProgress;
  std::optional<double> albumProgress;
  std::optional<CatalogCreationStateCompletion> completionStatus;
  bool operator==(const CatalogCreationState&) const = default;
};

/// Pre-flight checks a destination asks of the conversion screen.
struct CatalogCreatorConstraints {
  uint16_t rawValue = 0;
  static constexpr uint16_t requiresAllVolumesOnline = 1;
  static constexpr uint16_t requiresAllVolumesOnlineCanProceed = 2;
  static constexpr uint16_t requiresAllMastersSynced = 4;
  static constexpr uint16_t shouldHandleICloudAssets = 16;
  bool contains(uint16_t bits) const { return (rawValue & bits) == bits; }
  bool operator==(const CatalogCreatorConstraints&) const = default;
};

/// The constraints of each destination kind.
class CatalogCreatorConstraintsHelper {
 public:
  static CatalogCreatorConstraintsHelper& shared();
  std::optional<CatalogCreatorConstraints> constraints(const CatalogType& destination) const;
  /// The same decision on a catalog type's raw value.
  std::optional<CatalogCreatorConstraints> constraints(int destinationRawValue) const;
};

/// Errors of the creators.
class CatalogCreatorError : public KitError {
 public:
  enum class Case {
    invalidParameter,
    cannotInitialize,
    cannotCreateDestination,
    cannotCreateMaster,
    cannotCreateVirtualCopy,
    cannotCreateVideo,
    cannotFindObject,
    cannotCreateXMP,
    cannotRunCreationSequence,
    failedToRunTask,
    unknownError,
    cancelled,
    inconsistentState,
  };

  CatalogCreatorError(Case which, std::string reason = {}, std::string name = {});
  static CatalogCreatorError invalidParameter(std::string reason) {
    return {Case::invalidParameter, std::move(reason)};
  }
  static CatalogCreatorError cannotInitialize(std::string reason) {
    return {Case::cannotInitialize, std::move(reason)};
  }
  static CatalogCreatorError cannotCreateDestination(std::string reason) {
    return {Case::cannotCreateDestination, std::move(reason)};
  }
  static CatalogCreatorError cannotRunCreationSequence(std::string reason) {
    return {Case::cannotRunCreationSequence, std::move(reason)};
  }
  static CatalogCreatorError failedToRunTask(std::string name, std::string reason) {
    return {Case::failedToRunTask, std::move(reason), std::move(name)};
  }
  static CatalogCreatorError cancelled() { return {Case::cancelled}; }
  static CatalogCreatorError inconsistentState() { return {Case::inconsistentState}; }

  Case which() const { return case_; }
  /// The payload of the cases with a reason (and of `failedToRunTask`).
  const std::string& reason() const { return reason_; }
  /// The task name of `failedToRunTask`.
  const std::string& name() const { return name_; }
  std::string localizedDescription() const override;

 private:
  static std::string describe(Case which, const std::string& reason, const std::string& name);
  Case case_;
  std::string reason_;
  std::string name_;
};

/// A writer's progress range: maps a fraction done within the step onto the whole export.
class CreatorProgressStep {
 public:
  virtual ~CreatorProgressStep() = default;
  /// start + fraction × (end − start); not clamped.
  virtual double overallProgress(double fraction) const = 0;
};

/// A progress step given by its range.
class RangeProgressStep final : public CreatorProgressStep {
 public:
  RangeProgressStep(double start, double end) : start_(start), end_(end) {}
  double overallProgress(double fraction) const override { return start_ + fraction * (end_ - start_); }
  double start() const { return start_; }
  double end() const { return end_; }

 private:
  double start_;
  double end_;
};

/// What every writer's options value offers.
class CatalogCreatorOptions {
 public:
  virtual ~CatalogCreatorOptions() = default;
  virtual std::unique_ptr<CatalogCreatorOptions> clone() const = 0;
  virtual CatalogType catalogType() const = 0;
  /// The written catalog's generation where a kind has several with different contents ("v20");
  /// empty for the others.
  virtual std::string generation() const { return {}; }
  virtual std::string outputName() const = 0;
  virtual std::string outputFolderPath() const = 0;
  virtual std::optional<std::string> outputUUID() const = 0;
  virtual void setOutputUUID(std::optional<std::string> uuid) = 0;
  virtual bool copyReferencedMasterFiles() const = 0;
  virtual bool embedMediaInLibrary() const { return false; }
  virtual bool exportSidecarXMP() const = 0;
  virtual bool ignoreVideos() const = 0;
  virtual bool adjustDevelopSettingsUsingML() const = 0;
  virtual bool shouldTransferDevelopSettings() const = 0;
  virtual FolderLayoutType folderLayout() const = 0;
  /// The folder a master's file at `path` (referenced or not) has in the new catalog, where the
  /// writer says; a copy's is the one it is copied into.
  virtual std::optional<std::string> folderInDestination(const MasterCatalogObject&, bool, const std::string&) const {
    return std::nullopt;
  }
  virtual PreviewImportType previewImportType() const = 0;
  virtual PreviewImportQuality previewImportQuality() const = 0;
  virtual std::string previewFileNameSuffix() const = 0;
  virtual bool applyPreviewSuffixToVersionName() const = 0;
  /// Whether the writer gives a photo its version's name for its title, in place of the title.
  virtual bool titlesPhotosByVersionName() const { return false; }
  virtual bool convertsEdits(const CatalogType& source) const = 0;
  virtual PresetsConversionType presetConversionType() const = 0;
  /// The folder the source's presets are read from, where the writer turns them into its own.
  virtual std::optional<std::string> sourcePresetsFolder() const { return std::nullopt; }
  /// Whether a Live Photo's motion comes with its still where the options leave the videos out.
  virtual bool keepsMotionsOfStills() const { return false; }
  /// Whether the writer leaves out a master or video for its file: `path` none where the source
  /// gives none, `referenced` where the source only references it.
  virtual bool leavesOutFile(const std::optional<std::string>& /*path*/, bool /*referenced*/, bool /*video*/) const {
    return false;
  }
};

/// Gives the reader the presets the writer of `options` turns into its own: a run and the check
/// that foresees it read the same ones.
void loadSourcePresets(CatalogHelper& reader, const CatalogCreatorOptions& options);

/// Completion handler of an export: called exactly once with the result, when the path says so. The
/// result is handed over: a large run's issues are too big to copy.
using CatalogCreatorCompletionHandler = std::function<void(CatalogCreatorResult&&)>;

/// A writer of one destination kind.
class CatalogCreator {
 public:
  virtual ~CatalogCreator() = default;
  virtual std::unique_ptr<CatalogCreatorOptions> options() const = 0;
  /// One-time preparation of the output; idempotent once it succeeded.
  virtual void prepare() = 0;
  virtual bool isPrepared() const = 0;
  /// Releases the writer's output resources.
  virtual void close() = 0;
  /// Runs the whole conversion; never throws: progress goes to the observer, the outcome to the handler.
  virtual void doExport(ConversionCoordinator& coordinator, CatalogCreatorCompletionHandler completionHandler,
                        platform::Observer<CatalogCreationState> observable) = 0;
  virtual void perform(const std::function<void()>& work) { work(); }
  /// Whether the export asks the reader for its photos a part at a time (`LetsWrittenPhotosGo`),
  /// so that the reading need not keep all of each photo until it is written.
  virtual bool writesPhotosByPart() const { return false; }
  /// Whether the export has the coordinator test the versions for the list of what the
  /// destination loses while it holds them for writing (`ConversionCoordinator::testDestinationLosses`),
  /// instead of the list reading every version again before the export.
  virtual bool testsLossesWhileWriting() const { return false; }
  /// Whether the export has the reader hold each part (`LetsWrittenPhotosGo::holdPhotosForWriting`)
  /// and registers the held versions (`ConversionCoordinator::registerHeldVersionPhoto`) before it
  /// asks the coordinator for them: a run may then leave its versions to be made a part at a time.
  virtual bool registersHeldPhotos() const { return false; }
  virtual AdjustmentConversionQuality conversionQuality(const CatalogType& source,
                                                        const ImageAdjustmentStack& stack) const = 0;
  virtual std::optional<std::string> outputCatalogURL() const = 0;

  /// The observable of one export: each subscription logs the expected counts and runs `doExport` once.
  platform::Observable<CatalogCreationState> exportCatalog(ConversionCoordinator& coordinator,
                                                           CatalogCreatorCompletionHandler completionHandler);
};

/// The output databases a database writer opens for a run.
struct CreatorDatabases {
  std::shared_ptr<core::db::DatabaseWriter> main;
  std::shared_ptr<core::db::DatabaseWriter> secondary;
};

/// A writer of an SQLite catalog.
class DatabaseCatalogCreator : public CatalogCreator {
 public:
  /// Opens the output database(s) for writing; an absent main queue means it could not be opened.
  virtual CreatorDatabases openDatabases() = 0;
  virtual void closeDatabases() = 0;
  virtual const CreatorProgressStep& fileOperationsStep() const = 0;
  virtual const CreatorProgressStep& databaseOperationsStep() const = 0;
  /// Work on the main database that the file tasks and the phases after them do not depend on
  /// (indexes of tables no later task writes), run on a thread of its own while the file tasks
  /// run: they never touch the database, so its thread would wait idle. The work makes its own
  /// transaction. None by default.
  virtual std::function<void(core::db::Database&)> databaseWorkBesideFiles() { return {}; }
};

/// A writer without a database (the folder tree).
class FileBasedCatalogCreator : public CatalogCreator {};

/// Runs "PRAGMA journal_mode=<MODE>" and parses SQLite's answer; any failure gives none.
std::optional<SQLJournalMode> setJournalMode(SQLJournalMode mode, core::db::Database& db);

}  // namespace tremoline::kit
