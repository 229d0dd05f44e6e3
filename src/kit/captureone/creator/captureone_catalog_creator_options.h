#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kit/conversion/catalog_creator.h"
#include "kit/conversion/folder_layout_type.h"

namespace tremoline::kit {

/// The Capture One catalog generation a new catalog is written for.
enum class CaptureOneLibraryVersion : int { v20 = 0, v21 = 1, v23 = 2 };

std::optional<CaptureOneLibraryVersion> captureOneLibraryVersionFromRawValue(int raw);
/// "v20", "v21", "v23".
std::string_view name(CaptureOneLibraryVersion version);
/// "20", "21", "23": the suffix of the version's template.
std::string_view templateSuffix(CaptureOneLibraryVersion version);
/// The version a stored choice names: exactly one of the three names, case aside; anything else is
/// the default, v23.
CaptureOneLibraryVersion captureOneLibraryVersion(std::string_view versionText);

/// The progress steps of the Capture One writer, in export order.
enum class CaptureOneCreatorProgressSteps : int {
  mastersAndVersions,
  videos,
  albums,
  databaseOperations,
  fileOperations
};
const CreatorProgressStep& progressStep(CaptureOneCreatorProgressSteps step);

/// The settings of one conversion into a new Capture One catalog.
class CaptureOneCatalogCreatorOptions final : public CatalogCreatorOptions {
 public:
  /// Every field not named here takes its default; the three folder names come from the string table.
  CaptureOneCatalogCreatorOptions(std::string outputName, CaptureOneLibraryVersion targetLibraryVersion,
                                  std::string outputFolderPath, std::optional<std::string> outputUUID = std::nullopt,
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
  bool _ignoreVideos = false;
  bool _adjustDevelopSettingsUsingML = true;
  bool _shouldTransferDevelopSettings = true;
  FolderLayoutType _folderLayout = FolderLayoutType::Flat;
  PreviewImportType _previewImportType = PreviewImportType::Never;
  PreviewImportQuality _previewImportQuality = PreviewImportQuality::FullSizeOnly;
  PresetsConversionType _presetConversionType = PresetsConversionType::Never;
  std::string _previewFileNameSuffix;
  bool _applyPreviewSuffixToVersionName = false;
  std::optional<std::string> _masterFolder;
  std::optional<std::string> _previewFolder;
  std::optional<std::string> _videoFolder;
  CaptureOneLibraryVersion _targetLibraryVersion;
  /// Masters planned and written together: what the reader holds of a part's photos goes before
  /// the next part is planned.
  std::size_t _mastersPerPart = 512;
  bool useIPTCStatusForVersionName = false;
  ExifBurnOption writeExifGPSInMaster = ExifBurnOption::Never;
  /// A template to use instead of the one built from the resources: a folder holding
  /// "<databaseTemplateName>.cocatalogdb".
  std::optional<std::string> databaseTemplateUrl;
  std::optional<std::string> databaseTemplateName;
  /// Where the styles made from presets go; "<output>/<name>/Styles" when unset.
  std::optional<std::string> stylesFolder;
  /// The Lightroom presets folder read for a Lightroom source's styles.
  std::optional<std::string> lightroomPresetsFolder;

  /// `_masterFolder`, else the output folder joined with the masters folder name.
  std::string masterFolder() const;
  std::string videoFolder() const;
  std::string previewFolder() const;
  /// The folder of one output kind below `root`, an own folder of the kind taking the root's place.
  std::string folderPath(const CatalogCreatorOutputFolderType& type, const std::string& root) const;
  /// The styles folder this run writes into.
  std::string resolvedStylesFolder() const;

  std::unique_ptr<CatalogCreatorOptions> clone() const override;
  CatalogType catalogType() const override;
  std::string generation() const override { return std::string(name(_targetLibraryVersion)); }
  // The reader takes the IPTC status title for the variant's title.
  bool titlesPhotosByVersionName() const override { return useIPTCStatusForVersionName; }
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
  std::optional<std::string> folderInDestination(const MasterCatalogObject& item, bool isReference,
                                                 const std::string& path) const override;
  PreviewImportType previewImportType() const override { return _previewImportType; }
  PreviewImportQuality previewImportQuality() const override { return _previewImportQuality; }
  std::string previewFileNameSuffix() const override { return _previewFileNameSuffix; }
  bool applyPreviewSuffixToVersionName() const override { return _applyPreviewSuffixToVersionName; }
  /// Edits are converted from every source but a Capture One catalog.
  bool convertsEdits(const CatalogType& source) const override;
  PresetsConversionType presetConversionType() const override { return _presetConversionType; }
  std::optional<std::string> sourcePresetsFolder() const override {
    return _presetConversionType == PresetsConversionType::Never ? std::nullopt : lightroomPresetsFolder;
  }
};

}  // namespace tremoline::kit
