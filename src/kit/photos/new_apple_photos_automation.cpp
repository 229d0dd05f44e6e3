/*
 * Carries edits and open requests to Photos by building AppleScript handlers and running them
 * through the shared script runner. Metadata updates are first reduced to a set of optional
 * fields, then turned into a handler call whose arguments say which fields to write, and the run's
 * outcome becomes a return value, an exception or a completion result. The opener follows the same
 * path with a script that shows one asset. The automator exists only for the system library, and
 * its deletion reports progress and either returns the library path or throws.
 */
#include "kit/photos/new_apple_photos_automation.h"

#include <charconv>
#include <filesystem>

#include "kit/model/catalog_errors.h"
#include "kit/photos/new_apple_photos_app.h"
#include "kit/photos/new_apple_photos_catalog_helper.h"
#include "kit/reader/metadata_sync.h"
#include "kit/sidecars/sidecar_model.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/apps/app_locator.h"

namespace tremoline::kit {

namespace fs = std::filesystem;
using platform::LogLevel;

namespace {

// Pasted into a handler's body, so it relies on that handler having a parameter called assetId.
// The single "%s" is filled in by debuggingPiece.
const char* const kDebuggingPiece =
    "        --- debugging help for parameters\n"
    "        set theDialogText to \"['AppleScript' debug key is set]\n"
    "Using AppleScript to %s an asset in Apple Photo \n"
    "assetId: \" & (assetId)\n"
    "        display dialog theDialogText\n"
    "        --- debugging help for parameters";

std::string debuggingPiece(const char* action) {
  std::string text(kDebuggingPiece);
  // The placeholder has to stay in the text: without it `at` would be npos and replace would throw
  // std::out_of_range.
  const auto at = text.find("%s");
  return text.replace(at, 2, action);
}

// The debugging piece lands between the two halves, so `first` must end where a statement may
// follow, and the dialog is shown before the statements of `last` run.
std::string joined(const std::string& first, bool debugging, const char* action, const std::string& last) {
  return debugging ? first + "\n" + debuggingPiece(action) + "\n" + last : first + "\n" + last;
}

// Accepts just "-1", "0" and "1". Since the parse must use up the whole text, "1x" gives none, as
// do "2", "+1" and an empty text.
std::optional<int> flagValue(const std::string& text) {
  int value = 0;
  const auto* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || at != end || value < -1 || value > 1) return std::nullopt;
  return value;
}

bool photosInstalled() { return NewApplePhotosApp::shared()->isInstalled(); }

}  // namespace

// "ABC-MV" becomes "ABC", the 3 being the length of the suffix; an identifier without that ending
// passes through unchanged.
std::string photosAssetId(const std::string& versionId) {
  return versionId.ends_with("-MV") ? versionId.substr(0, versionId.size() - 3) : versionId;
}

// A field stays unset unless an update supplies a usable value for it, and the script later leaves
// unset fields alone. Keys other than the four below are ignored.
PhotosAssetUpdate photosAssetUpdate(const std::string& versionId, const MetadataUpdates& updates,
                                    const std::optional<std::vector<std::string>>& versionKeywords) {
  PhotosAssetUpdate update;
  update.assetId = photosAssetId(versionId);
  for (const auto& [key, value] : updates) {
    // A key without a value is skipped rather than taken as a request to clear the field; an empty
    // title, by contrast, is a value and is written.
    if (!value) continue;
    if (key == "Flag") {
      const auto flag = flagValue(*value);
      // Unknown keywords are not written: a marker alone would replace the asset's own.
      if (!flag || !versionKeywords) continue;
      const auto status = *flag < 0   ? PhotoStatusFlag::rejected
                          : *flag > 0 ? PhotoStatusFlag::picked
                                      : PhotoStatusFlag::none;
      // The script replaces the asset's whole keyword list, so the flag's marker has to be merged
      // with the existing keywords here. A flag of 0 goes through as `none` and is not skipped.
      update.keywords = replacingFlagKeyword(status, versionKeywords);
    } else if (key == "Title") {
      update.name = *value;
    } else if (key == "Description") {
      update.description = *value;
    } else if (key == "Favorite") {
      // Text other than exactly "true" or "false" leaves the favorite unset, so the asset keeps
      // its present state.
      if (*value == "true") update.favorite = true;
      if (*value == "false") update.favorite = false;
    }
  }
  return update;
}

// Each set... parameter guards the value after it, so one handler serves every combination of
// fields. The parameters are positional: changing their order or number means changing the
// argument list in photosUpdateAssetCall too. The script itself adds "/L0/001" to the identifier,
// so callers pass it bare.
std::string photosUpdateAssetScript(bool debugging) {
  return joined(
      "on updateAsset(assetId, setFav, newFavorite,setName, newName, setDesc,newDescription,setKey, newKeywords)\n"
      "    tell application \"Photos\"",
      debugging, "update",
      "        set pict to item 1 of (media items whose id = (assetId & \"/L0/001\"))\n"
      "        if setFav then set favorite of pict to newFavorite\n"
      "        if setName then set name of pict to newName\n"
      "        if setDesc then set description of pict to newDescription\n"
      "        if setKey then set keywords of pict to newKeywords\n"
      "    end tell\n"
      "end updateAsset");
}

// Here the identifier is used as it comes, without the suffix the update script adds. Photos is
// activated before the asset is shown.
std::string photosOpenAssetScript(bool debugging) {
  return joined(
      "on openAsset(assetId)\n"
      "                \n"
      "    tell application \"Photos\"\n"
      "        activate",
      debugging, "open",
      "        spotlight assetId\n"
      "    end tell\n"
      "end openAsset\n");
}

// Values travel as arguments and are not spliced into the script, so quotes in a title or keyword
// can't alter its text.
platform::ScriptHandlerCall photosUpdateAssetCall(const PhotosAssetUpdate& update) {
  using platform::ScriptValue;
  std::vector<ScriptValue> keywords;
  if (update.keywords)
    for (const auto& keyword : *update.keywords) keywords.push_back(ScriptValue::text(keyword));
  platform::ScriptHandlerCall call;
  call.application = NewApplePhotosApp::shared()->bundleIdentifier();
  call.source = photosUpdateAssetScript(KespCatalogKitModule::isEnabled("AppleScript"));
  // Must match the name after "on" in the script's source.
  call.handler = "updateAsset";
  // In the handler's parameter order. A field that is unset sends false and then a filler: with
  // just a new title "A", the favorite pair is false, false and the name pair is true, "A". The
  // filler is never written because its guard is false.
  call.arguments = {ScriptValue::text(update.assetId),
                    ScriptValue::boolean(update.favorite.has_value()),
                    ScriptValue::boolean(update.favorite.value_or(false)),
                    ScriptValue::boolean(update.name.has_value()),
                    ScriptValue::text(update.name.value_or("")),
                    ScriptValue::boolean(update.description.has_value()),
                    ScriptValue::text(update.description.value_or("")),
                    ScriptValue::boolean(update.keywords.has_value()),
                    ScriptValue::list(std::move(keywords))};
  return call;
}

platform::ScriptHandlerCall photosOpenAssetCall(const std::string& assetId) {
  platform::ScriptHandlerCall call;
  call.application = NewApplePhotosApp::shared()->bundleIdentifier();
  call.source = photosOpenAssetScript(KespCatalogKitModule::isEnabled("AppleScript"));
  call.handler = "openAsset";
  call.arguments = {platform::ScriptValue::text(assetId)};
  return call;
}

// ---- Write-back --------------------------------------------------------------------------------

bool NewApplePhotosCatalogHelper::prepareMetadataSync() {
  if (!photosInstalled())
    TREMOLINE_KIT_LOG(LogLevel::error, "Apple Photos is not installed: the metadata of '" + getCatalogName() +
                                           "' cannot be written back");
  return false;
}

bool NewApplePhotosCatalogHelper::writeMetadata(const VersionDefinition& version,
                                                const MetadataUpdates& metadataUpdates) {
  // The asset's own keywords: people are no keywords of Photos.
  std::optional<std::vector<std::string>> names;
  // When no keywords are found, `names` stays absent and a flag update is dropped; a list that is
  // found but empty still lets the flag be written.
  if (const auto found = keywords(&version)) {
    names.emplace();
    for (const auto& keyword : *found)
      if (keyword.name && keyword.type != CatalogKeywordType::person) names->push_back(*keyword.name);
  }
  const auto update = photosAssetUpdate(version.uuid(), metadataUpdates, names);
  // Nothing left to write counts as success, and no script is run.
  if (update.isEmpty()) return true;
  const auto outcome = platform::ScriptRunner::shared().run(photosUpdateAssetCall(update));
  switch (outcome.status) {
    case platform::ScriptRunResult::Status::completed:
      return true;
    case platform::ScriptRunResult::Status::scriptError:
      TREMOLINE_KIT_LOG(LogLevel::error, "[MetadataSync] Errors in script : " + outcome.errorDescription);
      // An error raised while the script runs is thrown as a stopError, whereas a script that
      // doesn't compile or a missing application just makes this call return false.
      throw MetadataSyncError(MetadataSyncError::Case::stopError, outcome.errorDescription);
    case platform::ScriptRunResult::Status::compileFailed:
      TREMOLINE_KIT_LOG(LogLevel::error, "Failed to compile AppleScript: " + outcome.errorDescription);
      return false;
    case platform::ScriptRunResult::Status::applicationNotInstalled:
      break;
  }
  TREMOLINE_KIT_LOG(LogLevel::error, "Apple Photos is not installed: the metadata of asset " + update.assetId +
                                         " of '" + getCatalogName() + "' was not written back");
  return false;
}

// ---- Opener ------------------------------------------------------------------------------------

std::unique_ptr<NewApplePhotosCatalogOpener> NewApplePhotosCatalogOpener::make(
    const std::string& path, std::function<bool()> isPhotosInstalled) {
  // The error_code overload keeps a failed file system query from throwing; such a path is treated
  // as one that doesn't exist.
  std::error_code error;
  if (path.empty() || !fs::exists(path, error)) return nullptr;
  // An empty function means the real installation check; passing one lets a caller decide the
  // answer instead.
  if (!isPhotosInstalled) isPhotosInstalled = photosInstalled;
  return std::unique_ptr<NewApplePhotosCatalogOpener>(
      new NewApplePhotosCatalogOpener(path, std::move(isPhotosInstalled)));
}

NewApplePhotosCatalogOpener::NewApplePhotosCatalogOpener(std::string path, std::function<bool()> isPhotosInstalled)
    : path_(std::move(path)), isPhotosInstalled_(std::move(isPhotosInstalled)) {}

void NewApplePhotosCatalogOpener::openVersion(const std::string& identifier,
                                              std::function<void(CatalogOpenResult)> completion) {
  // Captures by reference, which holds because it is called only before openVersion returns. The
  // completion may be empty; otherwise it is called once, with either an error or the library
  // path.
  const auto fail = [&](CatalogOpenError::Case which, std::string reason) {
    if (completion) completion(std::make_exception_ptr(CatalogOpenError(which, std::move(reason))));
  };
  if (!isPhotosInstalled_()) return fail(CatalogOpenError::Case::targetAppIsNotInstalled, {});
  // The asset's uuid goes to the handler as its argument, never into its text.
  const auto outcome = platform::ScriptRunner::shared().run(photosOpenAssetCall(photosAssetId(identifier)));
  switch (outcome.status) {
    case platform::ScriptRunResult::Status::completed:
    case platform::ScriptRunResult::Status::scriptError:
      // What the handler answers is Photos' business: the library was handed over.
      break;
    case platform::ScriptRunResult::Status::compileFailed: {
      // The reason is never left blank: "-" stands in when the runner gives no description.
      const std::string reason = outcome.errorDescription.empty() ? "-" : outcome.errorDescription;
      TREMOLINE_KIT_LOG(LogLevel::error, "Failed to compile AppleScript: " + reason);
      return fail(CatalogOpenError::Case::failedToCreateAndCompileAppleScript, reason);
    }
    case platform::ScriptRunResult::Status::applicationNotInstalled:
      return fail(CatalogOpenError::Case::targetAppIsNotInstalled, {});
  }
  if (completion) completion(path_);
}

// ---- Automator ---------------------------------------------------------------------------------

std::shared_ptr<NewApplePhotosCatalogAutomator> NewApplePhotosCatalogAutomator::make(const std::string& path) {
  return make(path, platform::AppLocator::shared());
}

std::shared_ptr<NewApplePhotosCatalogAutomator> NewApplePhotosCatalogAutomator::make(
    const std::string& path, const platform::AppLocator& locator) {
  std::error_code error;
  if (path.empty() || !fs::exists(path, error)) return nullptr;
  // Symbolic links are resolved for the comparison alone; the automator keeps the path as the
  // caller gave it. Without a readable system library preference the comparison fails and no
  // automator is made.
  const auto resolved = fs::weakly_canonical(path, error);
  if (error || !NewApplePhotosApp::isSystemLibrary(resolved.string(), locator)) return nullptr;
  return std::shared_ptr<NewApplePhotosCatalogAutomator>(new NewApplePhotosCatalogAutomator(path));
}

std::string NewApplePhotosCatalogAutomator::applyDeletion(const std::shared_ptr<CatalogHelper>&,
                                                          const std::vector<std::string>&,
                                                          const std::vector<std::string>& versionsUUID, bool,
                                                          const AutomatorProgress& progress) {
  // Progress goes to 1 of 2 and then 2 of 2 on both ways out, so reaching the end doesn't by
  // itself mean success: an empty list returns the library path, while a list with identifiers
  // ends in the exception, which carries their count.
  if (progress) progress(1, 2);
  if (versionsUUID.empty()) {
    TREMOLINE_KIT_LOG(LogLevel::warning, "No assets found with the given local identifiers.");
    if (progress) progress(2, 2);
    return path_;
  }
  if (progress) progress(2, 2);
  TREMOLINE_KIT_LOG(LogLevel::error, "An error as occur when deleting Photo assets: Apple Photos is not installed");
  throw CatalogAutomatorError::deleteInCatalogError(
      "Apple Photos is not installed: " + std::to_string(versionsUUID.size()) + " assets were not deleted");
}

}  // namespace tremoline::kit
