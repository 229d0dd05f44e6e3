// The Lightroom reader's previews, fast catalog preview and develop presets.

#include <memory>

#include "core/db/database_writer.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/lightroom/presets/lightroom_presets.h"
#include "kit/lightroom/previews/lightroom_fast_preview.h"
#include "kit/lightroom/previews/lightroom_previews.h"
#include "kit/model/catalog_errors.h"
#include "kit/reader/preview_image_streams.h"

namespace tremoline::kit {

// The three preview lookups each build their folder object anew from the catalog's path, so
// nothing is carried from one call to the next.
std::optional<std::vector<VersionPreview>> LightroomCatalogHelper::allPreviews(const VersionDefinition& forVersion) {
  return LightroomPreviewFolders(catalogFileURL()).allPreviews(forVersion);
}

std::optional<VersionPreview> LightroomCatalogHelper::fullSizePreview(const VersionDefinition& forVersion) {
  return LightroomPreviewFolders(catalogFileURL()).fullSizePreview(forVersion);
}

bool LightroomCatalogHelper::hasPreview(const VersionDefinition& forVersion) {
  return LightroomPreviewFolders(catalogFileURL()).hasPreview(forVersion);
}

PreviewImageStream LightroomCatalogHelper::fetchPreviewImages(const std::vector<std::string>& forIds,
                                                              std::size_t limit) {
  if (!dbQueue()) throw CatalogError::cannotLoad("Catalog is not loaded");
  std::optional<std::set<std::string>> restrictTo;
  // An empty list of ids means no restriction, not an empty result.
  if (!forIds.empty()) restrictTo.emplace(forIds.begin(), forIds.end());
  // The images are read in full before the stream is made, so up to `limit` of them are in memory
  // together. They come in capture time order and carry no id; since images without a usable
  // preview are left out, positions do not match those in `forIds`.
  return streamOf(fastCatalogPreviewImages(*dbQueue(), previewsFolderPath(), std::nullopt, limit, restrictTo, nullptr));
}

PreviewImageStream LightroomCatalogHelper::fetchPreviewImages(std::optional<Date> from, std::size_t limit) {
  if (!dbQueue()) throw CatalogError::cannotLoad("Catalog is not loaded");
  return streamOf(fastCatalogPreviewImages(*dbQueue(), previewsFolderPath(), from, limit, std::nullopt, nullptr));
}

// ---- Presets ---------------------------------------------------------------------------------

std::set<std::string> LightroomCatalogHelper::presetIds() {
  // The ids are the preset names, the keys of the map, and not the presets' UUIDs.
  std::set<std::string> names;
  for (const auto& [name, preset] : presetDefinitions_) names.insert(name);
  return names;
}

std::shared_ptr<PresetDefinition> LightroomCatalogHelper::preset(const std::string& forId) {
  const auto found = presetDefinitions_.find(forId);
  if (found == presetDefinitions_.end()) return nullptr;
  // The caller gets a copy, which stays valid when presets are loaded again and whose changes do
  // not reach the map.
  return std::make_shared<PresetDefinition>(found->second);
}

void LightroomCatalogHelper::loadPresets() {
  const auto folder = installedLightroomPresetsFolder();
  // Thrown before the map is touched, so presets loaded earlier remain.
  if (!folder) throw LightroomCatalogError(LightroomCatalogError::Case::LightroomNotInstalled);
  loadLightroomPresets(*folder, presetDefinitions_);
}

// Presets are added to those already loaded, and one of the same name is replaced. Unlike the
// overload above, a missing folder does not throw; it is only logged.
void LightroomCatalogHelper::loadPresets(const std::string& settingsFolder) {
  loadLightroomPresets(settingsFolder, presetDefinitions_);
}

}  // namespace tremoline::kit
