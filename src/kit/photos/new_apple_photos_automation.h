#pragma once

// What the kit asks of the Photos application itself: writing an asset's metadata back, showing an
// asset, deleting versions. Photos is driven by AppleScript handlers and its framework, which this
// system has none of: the requests are put together as Photos takes them, and then reported as
// not carried out because the application is not installed.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/model/catalog_automator.h"
#include "kit/reader/catalog_helper.h"
#include "kit/reader/catalog_opener_factory.h"
#include "platform/automation/script_runner.h"

namespace tremoline::platform {
class AppLocator;
}

namespace tremoline::kit {

/// The values one write-back sends for one asset; unset ones are left as Photos has them.
struct PhotosAssetUpdate {
  /// The asset's uuid (a version's identifier without its "-MV").
  std::string assetId;
  std::optional<bool> favorite;
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<std::vector<std::string>> keywords;

  bool isEmpty() const { return !favorite && !name && !description && !keywords; }
  bool operator==(const PhotosAssetUpdate&) const = default;
};

/// The asset's uuid of a version identifier: the identifier without a trailing "-MV".
std::string photosAssetId(const std::string& versionId);

/// The update of the "Flag", "Title", "Description" and "Favorite" entries (others are ignored). A
/// flag (-1, 0, 1) writes the version's keywords with the matching marker keyword; when those
/// keywords are unknown no keywords are written, so a list is never replaced by a marker alone.
PhotosAssetUpdate photosAssetUpdate(const std::string& versionId, const MetadataUpdates& updates,
                                    const std::optional<std::vector<std::string>>& versionKeywords);

/// The "updateAsset" handler, with the dialog that shows its argument when `debugging`.
std::string photosUpdateAssetScript(bool debugging);
/// The "openAsset" handler, likewise.
std::string photosOpenAssetScript(bool debugging);

/// The call of "updateAsset" with the update's nine arguments (unset values as false, the empty
/// text or the empty list); the values never enter the script's text.
platform::ScriptHandlerCall photosUpdateAssetCall(const PhotosAssetUpdate& update);
/// The call of "openAsset" with the asset's uuid as its argument.
platform::ScriptHandlerCall photosOpenAssetCall(const std::string& assetId);

/// Shows a version of a Photos library in Photos.
class NewApplePhotosCatalogOpener final : public CatalogOpener {
 public:
  /// None when nothing exists at the path. `isPhotosInstalled` defaults to the application lookup.
  static std::unique_ptr<NewApplePhotosCatalogOpener> make(const std::string& path,
                                                           std::function<bool()> isPhotosInstalled = nullptr);

  CatalogType catalogType() const override { return CatalogType::newApplePhotos(); }
  /// The completion, called once on the caller's thread, receives the library's path once the
  /// handler ran; CatalogOpenError targetAppIsNotInstalled where Photos is not installed (the
  /// script runner's answer here), failedToCreateAndCompileAppleScript when the script does not compile.
  void openVersion(const std::string& identifier, std::function<void(CatalogOpenResult)> completion) override;
  bool isCatalogOpenInApp() const override { return false; }
  const std::string& path() const { return path_; }

 private:
  NewApplePhotosCatalogOpener(std::string path, std::function<bool()> isPhotosInstalled);
  std::string path_;
  std::function<bool()> isPhotosInstalled_;
};

/// Deletes versions of the system library through Photos.
class NewApplePhotosCatalogAutomator final : public CatalogAutomator {
 public:
  /// None unless the path exists and names the system library, symbolic links resolved; the
  /// automator keeps the path as given.
  static std::shared_ptr<NewApplePhotosCatalogAutomator> make(const std::string& path);
  static std::shared_ptr<NewApplePhotosCatalogAutomator> make(const std::string& path,
                                                              const platform::AppLocator& locator);

  CatalogType catalogType() const override { return CatalogType::newApplePhotos(); }
  std::set<AutomationFeatures> supportedFeatures() const override { return {AutomationFeatures::DeleteVersions}; }
  std::string catalogPath() const override { return path_; }
  /// Throws DeleteInCatalogError: Photos is not installed here. No identifier is an answer at once.
  std::string applyDeletion(const std::shared_ptr<CatalogHelper>& catalogHelper,
                            const std::vector<std::string>& mastersUUID, const std::vector<std::string>& versionsUUID,
                            bool shouldDeleteMasterFiles, const AutomatorProgress& progress) override;
  using CatalogAutomator::applyDeletion;

 private:
  explicit NewApplePhotosCatalogAutomator(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

}  // namespace tremoline::kit
