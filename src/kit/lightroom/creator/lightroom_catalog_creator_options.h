#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "kit/conversion/catalog_creator.h"
#include "kit/conversion/folder_layout_type.h"
#include "kit/lightroom/lr_library_version.h"

namespace tremoline::kit {

/// The settings of one conversion into a new Lightroom Classic catalog.
class LightroomCatalogCreatorOptions final : public CatalogCreatorOptions {
 public:
  /// Every field not named here takes its default; the three folder names come from the string table.
  LightroomCatalogCreatorOptions(std::string outputName, LRLibraryVersion targetLibraryVersion,
                                 std::string outputFolderPath, std::optional<std::string> outputUUID = std::nullopt,
                                 std::optional<std::string> masterFolder = std::nullopt,
                                 std::optional<std::string> videoFolder = std::nullopt,
                                 std::optional<std::string> previewFolder = std::nullopt);

  std::string MASTER_FOLDER_NAME;
  std::string PREVIEW_FOLDER_NAME;
  std::string VIDEO_FOLDER_NAME;
  std::string _outputName;
  std::string _outputFolderPath;
  std::optional<std::string> _outputUUID;
  bool _copyReferencedMasterFiles = false;
  bool _exportSidecarXMP = false;
  bool _ignoreVideos = false;
  bool separateImageAndVideoMasterHierarchies = true;
  bool _shouldTransferDevelopSettings = true;
  bool _adjustDevelopSettingsUsingML = true;
  FolderLayoutType _folderLayout = FolderLayoutType::Flat;
  PreviewImportType _previewImportType = PreviewImportType::Never;
  PreviewImportQuality _previewImportQuality = PreviewImportQuality::FullSizeOnly;
  PresetsConversionType _presetConversionType = PresetsConversionType::Never;
  std::string _previewFileNameSuffix;
  bool _applyPreviewSuffixToVersionName = false;
  LibraryStructureExportType libraryStructureExportType = LibraryStructureExportType::SameAsOriginal;
  /// Masters planned and written together: a part's tasks and what they hold go before the next
  /// part is planned.
  std::size_t _mastersPerPart = 512;
  LRLibraryVersion _targetLibraryVersion;
  std::optional<std::string> _masterFolder;
  std::optional<std::string> _previewFolder;
  std::optional<std::string> _videoFolder;
  /// Paths of templates to use instead of those built from the resources.
  std::optional<std::string> databaseTemplateUrl;
  std::optional<std::string> previewsTemplateUrl;

  /// `_masterFolder`, else the output folder joined with the masters folder name.
  std::string masterFolder() const;
  /// With separate hierarchies `_videoFolder`, else the output folder joined with the videos folder
  /// name; otherwise the masters folder.
  std::string videoFolder() const;
  /// The folder of one output kind, the overrides taken as bases (used when preparing).
  std::string outputFolder(const CatalogCreatorOutputFolderType& type, const std::string& base) const;

  std::unique_ptr<CatalogCreatorOptions> clone() const override;
  CatalogType catalogType() const override;
  /// "v9" for Lightroom Classic 8 and 9, which hold split toning and no colour grading; empty for
  /// the newer generations.
  std::string generation() const override;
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
  /// Edits are converted from every source but Lightroom itself.
  bool convertsEdits(const CatalogType& source) const override { return isForeignSource(source); }
  PresetsConversionType presetConversionType() const override { return _presetConversionType; }
  /// True for every source kind but Lightroom Classic.
  bool isForeignSource(const CatalogType& source) const;
};

}  // namespace tremoline::kit
