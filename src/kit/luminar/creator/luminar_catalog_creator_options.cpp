/*
 * Turns the settings of an export into a Luminar catalog into the values it works with: template
 * and extension names, output folder paths, progress ranges and error texts. Folder names come
 * from the string table through `luminarText` when an options object is constructed, and
 * `folderPath` later joins them to a base or an override. Two separate tests on the source type
 * tell whether its edits are examined and whether they are converted.
 */
#include "kit/luminar/creator/luminar_catalog_creator_options.h"

#include <filesystem>

#include "platform/resources/string_table.h"

namespace tremoline::kit {
namespace {

// An absolute `name` would replace `base` altogether, as `std::filesystem::path` does when
// joining.
std::string joined(const std::string& base, const std::string& name) {
  return (std::filesystem::path(base) / name).string();
}

}  // namespace

std::string_view luminarTemplateName(LuminarAppVersion version) {
  switch (version) {
    case LuminarAppVersion::luminar4:
      return Luminar4CreatorConstants::templateName;
    case LuminarAppVersion::luminarAI:
      return LuminarAICreatorConstants::templateName;
    case LuminarAppVersion::luminarNeo:
      return LuminarNeoCreatorConstants::templateName;
  }
  // Reached when `version` holds a value outside the enumerators; Luminar 4 is the fallback, as in
  // `luminarCatalogExtension`.
  return Luminar4CreatorConstants::templateName;
}

std::string_view luminarCatalogExtension(LuminarAppVersion version) {
  switch (version) {
    case LuminarAppVersion::luminar4:
      return Luminar4CreatorConstants::catalogExtension;
    case LuminarAppVersion::luminarAI:
      return LuminarAICreatorConstants::catalogExtension;
    case LuminarAppVersion::luminarNeo:
      return LuminarNeoCreatorConstants::catalogExtension;
  }
  return Luminar4CreatorConstants::catalogExtension;
}

const std::string& UNTITLED_PROJECT_NAME() {
  // Looked up at the first call and kept, so a later change of the table's text does not show
  // here.
  static const std::string name = luminarText("Project.Untitled");
  return name;
}

// Luminar 4 and Luminar AI count here although `convertsEdits` refuses them: their edits are
// examined but not converted.
bool isEditSourceCatalogType(const CatalogType& type) {
  switch (type.rawValue()) {
    case 8:   // Capture One
    case 1:   // Aperture
    case 11:  // Luminar 4
    case 12:  // Luminar AI
    case 2:   // Lightroom
    case 4:   // Photos
      return true;
    default:
      return false;
  }
}

const CreatorProgressStep& progressStep(LuminarCreatorProgressSteps step) {
  // Each range starts where the one before ends, so moving a boundary means changing two of them.
  // File operations get 0.55 to 1.0, which is 45% of the bar. They are static because callers
  // receive references.
  static const RangeProgressStep masters(0.0, 0.35), videos(0.35, 0.40), albums(0.40, 0.45), database(0.45, 0.55),
      files(0.55, 1.0);
  switch (step) {
    case LuminarCreatorProgressSteps::mastersAndVersions:
      return masters;
    case LuminarCreatorProgressSteps::videos:
      return videos;
    case LuminarCreatorProgressSteps::albums:
      return albums;
    case LuminarCreatorProgressSteps::databaseOperations:
      return database;
    case LuminarCreatorProgressSteps::fileOperations:
      return files;
  }
  return files;
}

// The base class is initialised before the members, so the message is built while `reason` is
// still intact; the move comes last. For `inconsistentState` the message leaves the reason out.
LuminarCatalogCreatorError::LuminarCatalogCreatorError(Case which, std::string reason)
    : KitError(which == Case::inconsistentState ? "The Luminar writer is in an inconsistent state"
                                                : "The Luminar writer cannot be initialised: " + reason),
      case_(which),
      reason_(std::move(reason)) {}

std::string LuminarCatalogCreatorError::localizedDescription() const { return what(); }

// The last three parameters run master, video, preview and share one type, so swapped arguments
// compile without complaint.
LuminarCatalogCreatorOptions::LuminarCatalogCreatorOptions(std::string outputName, std::string outputFolderPath,
                                                           std::optional<std::string> outputUUID,
                                                           std::optional<std::string> masterFolder,
                                                           std::optional<std::string> videoFolder,
                                                           std::optional<std::string> previewFolder)
    : MASTER_FOLDER_NAME(luminarText("LuminarCatalogCreatorOptions.FolderName.Masters")),
      VIDEO_FOLDER_NAME(luminarText("LuminarCatalogCreatorOptions.FolderName.Videos")),
      PREVIEW_FOLDER_NAME(luminarText("LuminarCatalogCreatorOptions.FolderName.Previews")),
      _outputName(std::move(outputName)),
      _outputFolderPath(std::move(outputFolderPath)),
      _outputUUID(std::move(outputUUID)),
      _masterFolder(std::move(masterFolder)),
      _previewFolder(std::move(previewFolder)),
      _videoFolder(std::move(videoFolder)) {}

// An override replaces the parent folder, not the folder's own name: with `_masterFolder` "/m",
// photo masters go to "/m/" plus `MASTER_FOLDER_NAME`, whatever `base` is.
std::string LuminarCatalogCreatorOptions::folderPath(const CatalogCreatorOutputFolderType& type,
                                                     const std::string& base) const {
  using Kind = CatalogCreatorOutputFolderType::Kind;
  switch (type.kind) {
    case Kind::photoMasters:
      return joined(_masterFolder.value_or(base), MASTER_FOLDER_NAME);
    case Kind::previewMasters:
      return joined(_previewFolder.value_or(base), PREVIEW_FOLDER_NAME);
    case Kind::videoMasters:
      // A video override wins over the flag. With neither, videos share the photo masters' folder,
      // including its override.
      if (_videoFolder) return joined(*_videoFolder, VIDEO_FOLDER_NAME);
      if (separateImageAndVideoMasterHierarchies) return joined(base, VIDEO_FOLDER_NAME);
      return folderPath(CatalogCreatorOutputFolderType::photoMasters(), base);
    case Kind::custom:
      return joined(base, type.named);
  }
  return base;
}

std::unique_ptr<CatalogCreatorOptions> LuminarCatalogCreatorOptions::clone() const {
  return std::make_unique<LuminarCatalogCreatorOptions>(*this);
}

// The `kit::` is needed: unqualified, the name would find this member, which takes no argument.
CatalogType LuminarCatalogCreatorOptions::catalogType() const { return kit::catalogType(appVersion); }

bool LuminarCatalogCreatorOptions::convertsEdits(const CatalogType& source) const {
  return source.rawValue() != CatalogType::luminar4().rawValue() &&
         source.rawValue() != CatalogType::luminarAI().rawValue();
}

std::string luminarText(std::string_view key, const std::vector<platform::FormatArg>& arguments) {
  const std::string text = platform::StringTable::shared().lookup(key, {});
  // Without arguments the text skips formatting, so any placeholders in it stay as written.
  return arguments.empty() ? text : platform::formatText(text, arguments);
}

}  // namespace tremoline::kit
