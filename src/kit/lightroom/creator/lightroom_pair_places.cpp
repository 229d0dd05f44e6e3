/*
 * Names the two copies of a RAW+JPEG pair and holds the place of the second until its turn comes:
 * keep stores it under that file's uuid, and take hands it out and forgets it.
 */
#include "kit/lightroom/creator/lightroom_pair_places.h"

#include <filesystem>

#include "core/util/path_string_helpers.h"
#include "kit/conversion/copied_file_names.h"

namespace tremoline::kit {

namespace fs = std::filesystem;

std::string LightroomPairPlaces::ownName(const MasterDefinition& master) {
  const std::string path = master.masterPath().value_or("");
  const auto display = master.displayName();
  // Without a display name the source's file name stands as it is; with no path either, the result
  // is empty.
  return display ? copiedFileName(*display, path) : fs::path(path).filename().string();
}

std::string LightroomPairPlaces::pairName(const MasterDefinition& pair, const std::string& name) {
  // A copy named IMG_1-2.CR2 whose pair would be IMG_1.JPG on its own gives IMG_1-2.JPG.
  return fs::path(name).stem().string() + fs::path(ownName(pair)).extension().string();
}

void LightroomPairPlaces::keep(const MasterDefinition& pair, const std::shared_ptr<ExportLocation>& location,
                               const GenericEntity& fileEntity, const std::string& name) {
  // The layout sees the other file's name taken too: a third file of that name goes elsewhere.
  if (const auto key = pair.fileName(); key && location) location->insert(core::fileSystemNameKey(*key));
  places_.insert_or_assign(pair.uuid(), Place{location, fileEntity, pairName(pair, name), ownName(pair)});
}

std::optional<LightroomPairPlaces::Place> LightroomPairPlaces::take(const std::string& uuid) {
  const auto found = places_.find(uuid);
  if (found == places_.end()) return std::nullopt;
  // Moved out first, because erase destroys the element that found points to.
  auto place = std::move(found->second);
  places_.erase(found);
  return place;
}

}  // namespace tremoline::kit
