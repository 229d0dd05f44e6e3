/*
 * Settles where a Lightroom export puts its photos, previews and videos, and answers the questions
 * about target generation and source kind. Two sets of path rules live here: masterFolder() and
 * videoFolder() return an override unchanged, while outputFolder() treats it as a base and appends
 * the folder name. The results are plain strings; no folder is created or checked on disk.
 */
#include "kit/lightroom/creator/lightroom_catalog_creator_options.h"

#include <filesystem>

#include "kit/lightroom/creator/lightroom_writer_support.h"

namespace tremoline::kit {
namespace {

// An absolute component replaces the base entirely, as path's operator/ does, so names passed here
// must be relative to stay below it.
std::string joined(const std::string& base, const std::string& component) {
  return (std::filesystem::path(base) / component).string();
}

}  // namespace

// The folder names are looked up once, here; a clone copies the strings and does not look them up
// again.
LightroomCatalogCreatorOptions::LightroomCatalogCreatorOptions(
    std::string outputName, LRLibraryVersion targetLibraryVersion, std::string outputFolderPath,
    std::optional<std::string> outputUUID, std::optional<std::string> masterFolder,
    std::optional<std::string> videoFolder, std::optional<std::string> previewFolder)
    : MASTER_FOLDER_NAME(lightroomText("LightroomCatalogCreatorOptions.FolderName.Masters")),
      PREVIEW_FOLDER_NAME(lightroomText("LightroomCatalogCreatorOptions.FolderName.Previews")),
      VIDEO_FOLDER_NAME(lightroomText("LightroomCatalogCreatorOptions.FolderName.Videos")),
      _outputName(std::move(outputName)),
      _outputFolderPath(std::move(outputFolderPath)),
      _outputUUID(std::move(outputUUID)),
      _targetLibraryVersion(targetLibraryVersion),
      _masterFolder(std::move(masterFolder)),
      _previewFolder(std::move(previewFolder)),
      _videoFolder(std::move(videoFolder)) {}

std::string LightroomCatalogCreatorOptions::masterFolder() const {
  return _masterFolder ? *_masterFolder : joined(_outputFolderPath, MASTER_FOLDER_NAME);
}

std::string LightroomCatalogCreatorOptions::videoFolder() const {
  // Without separate hierarchies `_videoFolder` is ignored here, whereas outputFolder() still
  // honours it first.
  if (!separateImageAndVideoMasterHierarchies) return masterFolder();
  return _videoFolder ? *_videoFolder : joined(_outputFolderPath, VIDEO_FOLDER_NAME);
}

std::string LightroomCatalogCreatorOptions::outputFolder(const CatalogCreatorOutputFolderType& type,
                                                         const std::string& base) const {
  using Kind = CatalogCreatorOutputFolderType::Kind;
  switch (type.kind) {
    case Kind::photoMasters:
      // With `_masterFolder` "/a", base "/out" and folder name "M" this gives "/a/M", while
      // masterFolder() gives "/a".
      return joined(_masterFolder.value_or(base), MASTER_FOLDER_NAME);
    case Kind::previewMasters:
      return joined(_previewFolder.value_or(base), PREVIEW_FOLDER_NAME);
    case Kind::videoMasters:
      if (_videoFolder) return joined(*_videoFolder, VIDEO_FOLDER_NAME);
      if (separateImageAndVideoMasterHierarchies) return joined(base, VIDEO_FOLDER_NAME);
      // Videos share the photo folder, so a `_masterFolder` override moves them too.
      return outputFolder(CatalogCreatorOutputFolderType::photoMasters(), base);
    case Kind::custom:
      return joined(base, type.named);
  }
  // Reached by a kind without a case above: the base itself, with no folder name added.
  return base;
}

std::unique_ptr<CatalogCreatorOptions> LightroomCatalogCreatorOptions::clone() const {
  return std::make_unique<LightroomCatalogCreatorOptions>(*this);
}

CatalogType LightroomCatalogCreatorOptions::catalogType() const { return CatalogType::lightroom(); }

std::string LightroomCatalogCreatorOptions::generation() const {
  const bool splitToningOnly =
      _targetLibraryVersion == LRLibraryVersion::v9 || _targetLibraryVersion == LRLibraryVersion::v8;
  return splitToningOnly ? "v9" : "";
}

bool LightroomCatalogCreatorOptions::isForeignSource(const CatalogType& source) const {
  return source.rawValue() != CatalogType::lightroom().rawValue();
}

}  // namespace tremoline::kit
