#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/conversion/catalog_creator.h"
#include "kit/conversion/folder_layout_type.h"
#include "kit/luminar/luminar_definitions.h"
#include "platform/resources/string_table.h"

namespace tremoline::kit {

/// Template and catalog file extension of each generation.
struct Luminar4CreatorConstants {
  static constexpr std::string_view templateName = "L4CatalogBase_v121";
  static constexpr std::string_view catalogExtension = "luminar";
};
struct LuminarAICreatorConstants {
  static constexpr std::string_view templateName = "LAICatalogBase_v124";
  static constexpr std::string_view catalogExtension = "luminarai";
};
struct LuminarNeoCreatorConstants {
  static constexpr std::string_view templateName = "LNeoCatalogBase_v122";
  static constexpr std::string_view catalogExtension = "luminarneo";
};
std::string_view luminarTemplateName(LuminarAppVersion version);
std::string_view luminarCatalogExtension(LuminarAppVersion version);

/// Names shared by the writer's parts.
inline constexpr const char* HISTORY_FOLDER_NAME = "History";
inline constexpr const char* RESOURCES_FOLDER_NAME = "resources";
inline constexpr const char* CACHE_DB_NAME = "cache_db";
inline constexpr const char* MIGRATION_DB_NAME = "migration_db";
inline constexpr const char* DB_FILE_EXTENSION = "db";
/// The localized name of a project that has none.
const std::string& UNTITLED_PROJECT_NAME();
/// Whether the export examines the version edits of a source of this type.
bool isEditSourceCatalogType(const CatalogType& type);

/// The phases of a Luminar export and their share of the whole.
enum class LuminarCreatorProgressSteps { mastersAndVersions, videos, albums, databaseOperations, fileOperations };
const CreatorProgressStep& progressStep(LuminarCreatorProgressSteps step);

/// The writer's own errors.
class LuminarCatalogCreatorError : public KitError {
 public:
  enum class Case { cannotInitialize, inconsistentState };
  LuminarCatalogCreatorError(Case which, std::string reason = {});
  static LuminarCatalogCreatorError inconsistentState() { return {Case::inconsistentState}; }
  Case which() const { return case_; }
  std::string localizedDescription() const override;

 private:
  Case case_;
  std::string reason_;
};

/// The settings of one conversion into a new Luminar catalog.
class LuminarCatalogCreatorOptions final : public CatalogCreatorOptions {
 public:
  LuminarCatalogCreatorOptions(std::string outputName, std::string outputFolderPath,
                               std::optional<std::string> outputUUID = std::nullopt,
                               std::optional<std::string> masterFolder = std::nullopt,
                               std::optional<std::string> videoFolder = std::nullopt,
                               std::optional<std::string> previewFolder = std::nullopt);

  std::string MASTER_FOLDER_NAME;
  std::string VIDEO_FOLDER_NAME;
  std::string PREVIEW_FOLDER_NAME;
  std::string _outputName;
  std::string _outputFolderPath;
  std::optional<std::string> _outputUUID;
  bool _copyReferencedMasterFiles = false;
  bool _exportSidecarXMP = false;
  bool _ignoreVideos = true;
  bool separateImageAndVideoMasterHierarchies = true;
  bool _adjustDevelopSettingsUsingML = true;
  bool _shouldTransferDevelopSettings = true;
  FolderLayoutType _folderLayout = FolderLayoutType::Flat;
  PreviewImportType _previewImportType = PreviewImportType::Never;
  PreviewImportQuality _previewImportQuality = PreviewImportQuality::FullSizeOnly;
  std::string _previewFileNameSuffix;
  bool _applyPreviewSuffixToVersionName = false;
  std::optional<std::string> _masterFolder;
  std::optional<std::string> _previewFolder;
  std::optional<std::string> _videoFolder;
  LuminarAppVersion appVersion = LuminarAppVersion::luminar4;
  /// Carried for the settings pane; every further version gets its own copy of the master file.
  bool duplicateMasterToSynthesizeVersion = true;
  /// Carried for the settings pane; such versions always go to the versions collection.
  bool putAllDuplicatedMastersInAnAlbum = false;
  bool createReferencedFolders = false;
  /// How many masters the export plans before it has their tasks run: a part's tasks and what they
  /// prepared are let go before the next part is planned.
  std::size_t _mastersPerPart = 512;
  PresetsConversionType _presetConversionType = PresetsConversionType::Never;
  std::optional<std::string> databaseTemplateUrl;
  std::optional<std::string> migrationDatabaseTemplateUrl;
  std::optional<std::string> cacheDatabaseTemplateUrl;

  /// The path of one output folder below `base` (an override names the parent folder).
  std::string folderPath(const CatalogCreatorOutputFolderType& type, const std::string& base) const;

  std::unique_ptr<CatalogCreatorOptions> clone() const override;
  CatalogType catalogType() const override;
  std::string outputName() const override { return _outputName; }
  std::string outputFolderPath() const override { return _outputFolderPath; }
  std::optional<std::string> outputUUID() const override { return _outputUUID; }
  void setOutputUUID(std::optional<std::string> uuid) override { _outputUUID = std::move(uuid); }
  bool copyReferencedMasterFiles() const override { return _copyReferencedMasterFiles; }
  bool embedMediaInLibrary() const override { return false; }
  bool exportSidecarXMP() const override { return _exportSidecarXMP; }
  bool ignoreVideos() const override { return _ignoreVideos; }
  bool adjustDevelopSettingsUsingML() const override { return _adjustDevelopSettingsUsingML; }
  bool shouldTransferDevelopSettings() const override { return _shouldTransferDevelopSettings; }
  FolderLayoutType folderLayout() const override { return _folderLayout; }
  PreviewImportType previewImportType() const override { return _previewImportType; }
  PreviewImportQuality previewImportQuality() const override { return _previewImportQuality; }
  std::string previewFileNameSuffix() const override { return _previewFileNameSuffix; }
  bool applyPreviewSuffixToVersionName() const override { return _applyPreviewSuffixToVersionName; }
  /// False for Luminar 4 and Luminar AI sources, whose edits are carried as they are.
  bool convertsEdits(const CatalogType& source) const override;
  bool needsEditConversion(const CatalogType& source) const { return convertsEdits(source); }
  PresetsConversionType presetConversionType() const override { return _presetConversionType; }
};

/// The text of a key in the kit's string table (the key when it has none), placeholders filled in order.
std::string luminarText(std::string_view key, const std::vector<platform::FormatArg>& arguments = {});

}  // namespace tremoline::kit
