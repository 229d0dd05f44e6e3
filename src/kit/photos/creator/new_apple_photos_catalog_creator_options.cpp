/*
 * Turns the settings of a conversion into a Photos library into the version, folder paths and
 * progress ranges that the run asks for. The constructor fixes the three media folder names, and
 * the path methods join them to a folder given explicitly or, failing that, to a fallback. Whether
 * a folder was given is decided by the optional holding a value, so an empty string counts as
 * given. The version and progress functions stand apart from the class and share no state with it.
 */
#include "kit/photos/creator/new_apple_photos_catalog_creator_options.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "kit/model/catalog_type.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {
namespace {

// Joins by the rules of std::filesystem: "/out" and "Masters" give "/out/Masters", an absolute
// component replaces the folder, and an empty one leaves a trailing separator.
std::string appended(const std::string& folder, const std::string& component) {
  return (std::filesystem::path(folder) / component).string();
}

}  // namespace

// The numbers mirror the enum's values, so a new enumerator needs its own line here; until then
// its number gives nullopt.
std::optional<NewApplePhotosLibraryVersion> newApplePhotosLibraryVersionFromRawValue(int raw) {
  if (raw == 0) return NewApplePhotosLibraryVersion::v5;
  if (raw == 1) return NewApplePhotosLibraryVersion::v6;
  return std::nullopt;
}

NewApplePhotosLibraryVersion newApplePhotosLibraryVersion(const std::string& text) {
  std::string lower = text;
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char above 127 can be.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  // Tested before "v5", so a text naming both, such as "V5 to V6", gives v6.
  if (lower.find("v6") != std::string::npos) return NewApplePhotosLibraryVersion::v6;
  if (lower.find("v5") != std::string::npos) return NewApplePhotosLibraryVersion::v5;
  return NewApplePhotosLibraryVersion::v6;
}

std::string name(NewApplePhotosLibraryVersion version) {
  return version == NewApplePhotosLibraryVersion::v5 ? "v5" : "v6";
}

const CreatorProgressStep& progressStep(NewApplePhotosCreatorProgressSteps step) {
  // The ranges meet end to end from 0.0 to 1.0, so progress neither jumps nor falls between steps.
  // The export computes its master, video and album progress with the same bounds written as
  // literals (halfway through the videos is 0.33), so change both together. Being static, they
  // outlive the call and can be returned by reference.
  static const RangeProgressStep mastersAndVersions(0.0, 0.31);
  static const RangeProgressStep videos(0.31, 0.35);
  static const RangeProgressStep albums(0.35, 0.40);
  static const RangeProgressStep databaseOperations(0.40, 0.55);
  static const RangeProgressStep fileOperations(0.55, 1.0);
  switch (step) {
    case NewApplePhotosCreatorProgressSteps::mastersAndVersions:
      return mastersAndVersions;
    case NewApplePhotosCreatorProgressSteps::videos:
      return videos;
    case NewApplePhotosCreatorProgressSteps::albums:
      return albums;
    case NewApplePhotosCreatorProgressSteps::databaseOperations:
      return databaseOperations;
    case NewApplePhotosCreatorProgressSteps::fileOperations:
      return fileOperations;
  }
  return mastersAndVersions;
}

// The last three parameters share one type and run master, video, preview, so a swapped pair still
// compiles. The initialisers follow the order of the members' declarations instead, with preview
// before video.
NewApplePhotosCatalogCreatorOptions::NewApplePhotosCatalogCreatorOptions(std::string outputName,
                                                                         std::string outputFolderPath,
                                                                         std::optional<std::string> outputUUID,
                                                                         std::optional<std::string> masterFolder,
                                                                         std::optional<std::string> videoFolder,
                                                                         std::optional<std::string> previewFolder)
    : MASTER_FOLDER_NAME(localizedString("ApplePhotosCreatorOptions.FolderName.Masters", "Masters")),
      VIDEO_FOLDER_NAME(localizedString("ApplePhotosCreatorOptions.FolderName.Videos", "Videos")),
      PREVIEW_FOLDER_NAME(localizedString("ApplePhotosCreatorOptions.FolderName.Previews", "Previews")),
      _outputName(std::move(outputName)),
      _outputFolderPath(std::move(outputFolderPath)),
      _outputUUID(std::move(outputUUID)),
      _masterFolder(std::move(masterFolder)),
      _previewFolder(std::move(previewFolder)),
      _videoFolder(std::move(videoFolder)) {}

// An explicit folder comes back as it is, without the folder name; only the fallback below the
// output folder gets it. folderPath differs: for an explicit "/media" this gives "/media", while
// folderPath gives "/media/Masters" if that is the name.
std::string NewApplePhotosCatalogCreatorOptions::masterFolder() const {
  return _masterFolder ? *_masterFolder : appended(_outputFolderPath, MASTER_FOLDER_NAME);
}

std::string NewApplePhotosCatalogCreatorOptions::videoFolder() const {
  return _videoFolder ? *_videoFolder : appended(_outputFolderPath, VIDEO_FOLDER_NAME);
}

std::string NewApplePhotosCatalogCreatorOptions::previewFolder() const {
  return _previewFolder ? *_previewFolder : appended(_outputFolderPath, PREVIEW_FOLDER_NAME);
}

std::string NewApplePhotosCatalogCreatorOptions::folderName(const CatalogCreatorOutputFolderType& type) const {
  switch (type.kind) {
    case CatalogCreatorOutputFolderType::Kind::photoMasters:
      return MASTER_FOLDER_NAME;
    case CatalogCreatorOutputFolderType::Kind::videoMasters:
      return VIDEO_FOLDER_NAME;
    case CatalogCreatorOutputFolderType::Kind::previewMasters:
      return PREVIEW_FOLDER_NAME;
    case CatalogCreatorOutputFolderType::Kind::custom:
      return type.named;
  }
  // Reached only by a kind outside the enumerators, which is then treated as custom.
  return type.named;
}

std::string NewApplePhotosCatalogCreatorOptions::folderPath(const CatalogCreatorOutputFolderType& type,
                                                            const std::string& root) const {
  // Stays null for a custom kind, which has no explicit folder and so always starts from the root.
  const std::optional<std::string>* explicitFolder = nullptr;
  switch (type.kind) {
    case CatalogCreatorOutputFolderType::Kind::photoMasters:
      explicitFolder = &_masterFolder;
      break;
    case CatalogCreatorOutputFolderType::Kind::videoMasters:
      explicitFolder = &_videoFolder;
      break;
    case CatalogCreatorOutputFolderType::Kind::previewMasters:
      explicitFolder = &_previewFolder;
      break;
    case CatalogCreatorOutputFolderType::Kind::custom:
      break;
  }
  // Two tests before the double dereference: the pointer is null for a custom kind, and the
  // optional it points to may be empty.
  const std::string base = explicitFolder && *explicitFolder ? **explicitFolder : root;
  return appended(base, folderName(type));
}

// The copy carries the resolved folder names and the current settings, so a later setOutputUUID on
// one object leaves the other's UUID as it was.
std::unique_ptr<CatalogCreatorOptions> NewApplePhotosCatalogCreatorOptions::clone() const {
  return std::make_unique<NewApplePhotosCatalogCreatorOptions>(*this);
}

CatalogType NewApplePhotosCatalogCreatorOptions::catalogType() const { return CatalogType::newApplePhotos(); }

}  // namespace tremoline::kit
