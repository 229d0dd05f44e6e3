/*
 * Turns the choices for a new Capture One catalog into what the writer works with: a generation
 * from a number or stored text, a progress range for each step, and output paths. The path methods
 * compute their result on each call from public fields, so a changed output folder or name shows
 * in the next call. No folder is created here. The export registers the output folder, and the
 * styles folder when presets are converted, as destination roots before it runs its tasks.
 */
#include "kit/captureone/creator/captureone_catalog_creator_options.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "kit/captureone/creator/captureone_catalog_creator.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/model/catalog_definitions.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {
namespace {

// The component must be relative: with std::filesystem's operator/, an absolute one replaces the
// base instead of extending it.
std::string joined(const std::string& base, const std::string& component) {
  return (std::filesystem::path(base) / component).string();
}

}  // namespace

// Checked case by case instead of cast, so a number with no enumerator, such as 3, gives nullopt
// and not an invalid version.
std::optional<CaptureOneLibraryVersion> captureOneLibraryVersionFromRawValue(int raw) {
  switch (raw) {
    case 0:
      return CaptureOneLibraryVersion::v20;
    case 1:
      return CaptureOneLibraryVersion::v21;
    case 2:
      return CaptureOneLibraryVersion::v23;
    default:
      return std::nullopt;
  }
}

std::string_view name(CaptureOneLibraryVersion version) {
  switch (version) {
    case CaptureOneLibraryVersion::v20:
      return "v20";
    case CaptureOneLibraryVersion::v21:
      return "v21";
    case CaptureOneLibraryVersion::v23:
      return "v23";
  }
  // Reached only by a value cast from outside the enumerators; it gets the same default as unknown
  // text.
  return "v23";
}

// Drops the leading "v", so "v21" gives "21". The view points into a string literal and stays
// valid after the call. The template lookup puts the "v" back to form its folder name, so both
// must keep to this form.
std::string_view templateSuffix(CaptureOneLibraryVersion version) { return name(version).substr(1); }

CaptureOneLibraryVersion captureOneLibraryVersion(std::string_view versionText) {
  // The stored text is compared, never used as a pattern: "2" or "v2[01]" name no version.
  std::string text(versionText);
  // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
  // char can hold for non-ASCII bytes.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto version :
       {CaptureOneLibraryVersion::v23, CaptureOneLibraryVersion::v21, CaptureOneLibraryVersion::v20}) {
    if (text == name(version)) return version;
  }
  return CaptureOneLibraryVersion::v23;
}

// The ranges join end to end from 0 to 1, so the overall bar neither jumps nor runs back between
// steps. They are static because a reference is returned. The export also writes 0.35 for the
// masters and 0.4 plus a 0.05 span for the albums as literals, so a changed bound must be changed
// there too.
const CreatorProgressStep& progressStep(CaptureOneCreatorProgressSteps step) {
  static const RangeProgressStep mastersAndVersions(0.0, 0.35);
  static const RangeProgressStep videos(0.35, 0.40);
  static const RangeProgressStep albums(0.40, 0.45);
  static const RangeProgressStep databaseOperations(0.45, 0.55);
  static const RangeProgressStep fileOperations(0.55, 1.0);
  switch (step) {
    case CaptureOneCreatorProgressSteps::mastersAndVersions:
      return mastersAndVersions;
    case CaptureOneCreatorProgressSteps::videos:
      return videos;
    case CaptureOneCreatorProgressSteps::albums:
      return albums;
    case CaptureOneCreatorProgressSteps::databaseOperations:
      return databaseOperations;
    case CaptureOneCreatorProgressSteps::fileOperations:
      return fileOperations;
  }
  return mastersAndVersions;
}

CaptureOneCatalogCreatorOptions::CaptureOneCatalogCreatorOptions(
    std::string outputName, CaptureOneLibraryVersion targetLibraryVersion, std::string outputFolderPath,
    std::optional<std::string> outputUUID, std::optional<std::string> masterFolder,
    std::optional<std::string> videoFolder, std::optional<std::string> previewFolder)
    : MASTER_FOLDER_NAME(localizedString("CaptureOneCatalogCreatorOptions.FolderName.Masters")),
      VIDEO_FOLDER_NAME(localizedString("CaptureOneCatalogCreatorOptions.FolderName.Videos")),
      PREVIEW_FOLDER_NAME(localizedString("CaptureOneCatalogCreatorOptions.FolderName.Previews")),
      _outputName(std::move(outputName)),
      _outputFolderPath(std::move(outputFolderPath)),
      _outputUUID(std::move(outputUUID)),
      _masterFolder(std::move(masterFolder)),
      _previewFolder(std::move(previewFolder)),
      _videoFolder(std::move(videoFolder)),
      _targetLibraryVersion(targetLibraryVersion) {}

// An own folder is returned as it is, without the folder name added; folderPath() does add it.
std::string CaptureOneCatalogCreatorOptions::masterFolder() const {
  return _masterFolder ? *_masterFolder : joined(_outputFolderPath, MASTER_FOLDER_NAME);
}

std::string CaptureOneCatalogCreatorOptions::videoFolder() const {
  return _videoFolder ? *_videoFolder : joined(_outputFolderPath, VIDEO_FOLDER_NAME);
}

std::string CaptureOneCatalogCreatorOptions::previewFolder() const {
  return _previewFolder ? *_previewFolder : joined(_outputFolderPath, PREVIEW_FOLDER_NAME);
}

// The kind's folder name is added even below an own folder. With _masterFolder "/m" and the name
// "Masters", photoMasters gives "/m/Masters" whatever the root, while masterFolder() gives "/m".
std::string CaptureOneCatalogCreatorOptions::folderPath(const CatalogCreatorOutputFolderType& type,
                                                        const std::string& root) const {
  using Kind = CatalogCreatorOutputFolderType::Kind;
  switch (type.kind) {
    case Kind::photoMasters:
      return joined(_masterFolder.value_or(root), MASTER_FOLDER_NAME);
    case Kind::videoMasters:
      return joined(_videoFolder.value_or(root), VIDEO_FOLDER_NAME);
    case Kind::previewMasters:
      return joined(_previewFolder.value_or(root), PREVIEW_FOLDER_NAME);
    // A custom folder has no own folder to replace the root, so it always starts from the one
    // passed in.
    case Kind::custom:
      return joined(root, type.named);
  }
  return root;
}

std::string CaptureOneCatalogCreatorOptions::resolvedStylesFolder() const {
  if (stylesFolder) return *stylesFolder;
  // "/out" and the name "Trip" give "/out/Trip/Styles"; unlike the media folders' names, "Styles"
  // is not localized.
  return joined(joined(_outputFolderPath, _outputName), "Styles");
}

std::unique_ptr<CatalogCreatorOptions> CaptureOneCatalogCreatorOptions::clone() const {
  return std::make_unique<CaptureOneCatalogCreatorOptions>(*this);
}

CatalogType CaptureOneCatalogCreatorOptions::catalogType() const { return CatalogType::captureOne(); }

bool CaptureOneCatalogCreatorOptions::convertsEdits(const CatalogType& source) const {
  return source.rawValue() != CatalogType::captureOne().rawValue();
}

// The result for a copied file is a grouping key, not a usable path: "copy:", the layout's folder
// relative to an empty root, and in project-based layouts "|" with the unaltered project name. A
// missing project name counts as an empty one.
std::optional<std::string> CaptureOneCatalogCreatorOptions::folderInDestination(const MasterCatalogObject& item,
                                                                                bool isReference,
                                                                                const std::string& path) const {
  // Copies lie below the masters folder, never beside a source file.
  // Projects of names that differ lie in folders apart, whatever their names made safe would be.
  if (captureOneCopiesFile(*this, isReference))
    return "copy:" + captureOneCopyFolder("", folderLayout(), item) +
           (isProjectBased(folderLayout()) ? "|" + item.projectName().value_or(std::string()) : std::string());
  // A referenced file stays in place, so "/photos/a/1.cr2" gives "/photos/a".
  return std::filesystem::path(path).parent_path().string();
}

}  // namespace tremoline::kit
