#pragma once

#include <optional>
#include <string>

#include "kit/conversion/catalog_creator.h"
#include "kit/conversion/folder_layout_type.h"
#include "kit/model/catalog_type.h"

namespace tremoline::app {

/// The user's choices for one conversion into one destination kind, as the command line and the
/// settings panes fill them. Plain values: a run copies them when it starts, so a later edit never
/// reaches a running writer.
struct ConversionOptions {
  kit::CatalogType conversionDestination;
  bool exportSideCarXMP = false;
  bool ignoreVideos = false;
  bool separateImageAndVideoMasterHierarchies = true;
  bool copyReferencedMasterFiles = true;
  kit::FolderLayoutType targetFolderStructure = kit::FolderLayoutType::YearMonth;
  kit::LibraryStructureExportType targetLibraryStructure = kit::LibraryStructureExportType::SameAsOriginal;
  std::string targetLibraryVersion;
  std::string fileConvertedName;
  std::string catalogFolderPath;
  std::string mastersFolderPath;
  bool shouldTransferDevelopSettings = true;
  kit::PreviewImportType previewImportType = kit::PreviewImportType::Never;
  kit::PreviewImportQuality previewImportQuality = kit::PreviewImportQuality::FullSizeOnly;
  std::string previewFileNameSuffix;
  bool applyPreviewSuffixToVersionName = false;
  kit::PresetsConversionType presetConversionOption = kit::PresetsConversionType::ConvertAndTag;
  kit::ExifBurnOption exifGPSBurnOption = kit::ExifBurnOption::Never;
  bool embedMediaInLibrary = false;
  /// Leave the files' own metadata unread, for a quicker conversion.
  bool skipFileMetadata = false;
  /// Name versions after their IPTC status title (Capture One).
  bool useIPTCStatusForVersionName = false;
  /// Pass converted develop settings through the conversion models.
  bool adjustDevelopSettingsUsingML = true;
  /// Where styles made from presets go, and where a Lightroom source's presets are read (Capture One).
  std::string stylesFolderPath;
  std::string lightroomPresetsFolderPath;
  /// Referenced masters' folders become the destination's own folders (Luminar).
  bool createReferencedFolders = false;
  /// An export folder that is not empty is refused unless one of these is set. A merge writes into
  /// it and keeps the files that are identical to what the run would write (folder trees only); a
  /// forced run writes beside what it holds, into a new folder of a free name inside it.
  bool mergeIntoExportFolder = false;
  bool forceIntoExportFolder = false;

  explicit ConversionOptions(kit::CatalogType destination = {}) : conversionDestination(std::move(destination)) {}
};

/// The text log's description of the options: one line per option that reaches a writer, in a fixed
/// order, without a line feed after the last.
std::string optionsDescription(const ConversionOptions& options);

/// "flat", "by Year/Month" ...
std::string folderStructureText(kit::FolderLayoutType layout);

}  // namespace tremoline::app
