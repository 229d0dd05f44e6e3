#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kit/conversion/catalog_creator.h"
#include "kit/conversion/folder_layout_type.h"

namespace tremoline::kit {

/// The library generation a writer is asked for; the written library is always the template's.
enum class NewApplePhotosLibraryVersion : int { v5 = 0, v6 = 1 };
std::optional<NewApplePhotosLibraryVersion> newApplePhotosLibraryVersionFromRawValue(int raw);
/// "v6" when the text holds "v6" (any case), else "v5" when it holds "v5", else v6.
NewApplePhotosLibraryVersion newApplePhotosLibraryVersion(const std::string& text);
std::string name(NewApplePhotosLibraryVersion version);

/// The progress steps of the Photos writer.
enum class NewApplePhotosCreatorProgressSteps : int {
  mastersAndVersions,
  videos,
  albums,
  databaseOperations,
  fileOperations
};
const CreatorProgressStep& progressStep(NewApplePhotosCreatorProgressSteps step);

/// How a conversion into a new Apple Photos library is configured.
class NewApplePhotosCatalogCreatorOptions final : public CatalogCreatorOptions {
 public:
  NewApplePhotosCatalogCreatorOptions(std::string outputName, std::string outputFolderPath,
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
  bool _adjustDevelopSettingsUsingML = true;
  bool _shouldTransferDevelopSettings = true;
  FolderLayoutType _folderLayout = FolderLayoutType::Flat;
  PreviewImportType _previewImportType = PreviewImportType::Never;
  PreviewImportQuality _previewImportQuality = PreviewImportQuality::FullSizeOnly;
  std::string _previewFileNameSuffix;
  bool _applyPreviewSuffixToVersionName = false;
  PresetsConversionType _presetConversionType = PresetsConversionType::Never;
  std::optional<std::string> _masterFolder;
  std::optional<std::string> _previewFolder;
  std::optional<std::string> _videoFolder;
  bool _embedMediaInLibrary = false;
  /// The masters planned, and their asset rows queued and written, at a time.
  std::size_t _mastersPerPart = 512;
  /// Whether the run may make its versions a part at a time: each part is then read for its
  /// planning and again for its rows and for its files, each time while the part before is written,
  /// and the versions go in between. Less memory for a large library, but a longer run.
  bool _registersHeldParts = true;
  /// A template library folder to use instead of the one built from the resources.
  std::optional<std::string> databaseTemplateUrl;

  std::string masterFolder() const;
  std::string videoFolder() const;
  std::string previewFolder() const;
  std::string folderName(const CatalogCreatorOutputFolderType& type) const;
  /// The explicit folder of the kind, when set, stands in for `root`.
  std::string folderPath(const CatalogCreatorOutputFolderType& type, const std::string& root) const;

  std::unique_ptr<CatalogCreatorOptions> clone() const override;
  CatalogType catalogType() const override;
  std::string outputName() const override { return _outputName; }
  std::string outputFolderPath() const override { return _outputFolderPath; }
  std::optional<std::string> outputUUID() const override { return _outputUUID; }
  void setOutputUUID(std::optional<std::string> uuid) override { _outputUUID = std::move(uuid); }
  bool copyReferencedMasterFiles() const override { return _copyReferencedMasterFiles; }
  bool embedMediaInLibrary() const override { return _embedMediaInLibrary; }
  bool exportSidecarXMP() const override { return _exportSidecarXMP; }
  bool ignoreVideos() const override { return _ignoreVideos; }
  bool adjustDevelopSettingsUsingML() const override { return _adjustDevelopSettingsUsingML; }
  bool shouldTransferDevelopSettings() const override { return _shouldTransferDevelopSettings; }
  FolderLayoutType folderLayout() const override { return _folderLayout; }
  PreviewImportType previewImportType() const override { return _previewImportType; }
  PreviewImportQuality previewImportQuality() const override { return _previewImportQuality; }
  std::string previewFileNameSuffix() const override { return _previewFileNameSuffix; }
  bool applyPreviewSuffixToVersionName() const override { return _applyPreviewSuffixToVersionName; }
  bool convertsEdits(const CatalogType&) const override { return true; }
  PresetsConversionType presetConversionType() const override { return _presetConversionType; }
  bool keepsMotionsOfStills() const override { return true; }
};

}  // namespace tremoline::kit
