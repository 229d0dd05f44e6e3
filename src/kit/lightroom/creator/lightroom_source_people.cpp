/*
 * Gathers the people of a source catalog, and those found on one version, as person definitions.
 * Both functions branch on the reader: a Lightroom catalog is asked for its faces through its own
 * helper, another reader through the people and face capabilities. For those other readers the
 * names come from the caller's map, so that map has to be filled before personNamesOnVersion can
 * match a face.
 */
#include "kit/lightroom/creator/lightroom_source_people.h"

#include <algorithm>
#include <exception>
#include <functional>

#include "kit/conversion/conversion_coordinator.h"
#include "kit/lightroom/lightroom_catalog_helper.h"
#include "kit/reader/face_capabilities.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {

namespace {

void logError(const std::function<std::string()>& message) {
  KespCatalogKitModule::log(platform::LogLevel::error,
                            [&] { return "doExport(withCoordinator:completionHandler:observable:): " + message(); });
}

}  // namespace

std::vector<LRPersonDefinition> sourcePeople(ConversionCoordinator& coordinator) {
  std::vector<LRPersonDefinition> people;
  // The Lightroom branch comes first and wins, even for a reader that offers the generic
  // capabilities as well.
  if (auto* lightroom = dynamic_cast<LightroomCatalogHelper*>(&coordinator.reader())) {
    try {
      for (const auto& face : lightroom->faces()) people.push_back({face.uuid, face.name});
    } catch (const std::exception& e) {
      logError([&] { return std::string("Cannot read the people of the source: ") + e.what(); });
    }
  } else if (auto* source = capability<HasPeople>(coordinator.readerPointer());
             source && capability<HasFaces>(coordinator.readerPointer())) {
    try {
      for (const auto& person : source->people()) {
        // Null entries are passed over along with the nameless ones.
        if (person && !person->name().empty()) people.push_back({person->uuid(), person->name()});
      }
    } catch (const std::exception& e) {
      logError([&] { return std::string("Cannot read the people of the source: ") + e.what(); });
    }
  }
  return people;
}

std::vector<LRPersonDefinition> personNamesOnVersion(ConversionCoordinator& coordinator,
                                                     const VersionDefinition& version,
                                                     const std::unordered_map<std::string, std::string>& people) {
  std::vector<LRPersonDefinition> names;
  const auto add = [&names](const std::string& uuid, const std::string& name) {
    // Several detections on one photo may belong to the same person, so a uuid already listed is
    // skipped. The list holds the names of a single version, for which a linear search is enough.
    const bool listed = std::any_of(names.begin(), names.end(), [&](const auto& p) { return p.uuid == uuid; });
    if (!listed) names.push_back({uuid, name});
  };
  if (!dynamic_cast<LightroomCatalogHelper*>(&coordinator.reader())) {
    if (people.empty() || !coordinator.hasFaces(version)) return names;
    try {
      for (const auto& detected : coordinator.detectedFaces(version)) {
        if (!detected) continue;
        // The detection's faceUuid is matched against the person uuids that are the map's keys; a
        // face that is not in the map names nobody and is dropped.
        const auto person = people.find(detected->faceUuid());
        if (person != people.end()) add(person->first, person->second);
      }
    } catch (const std::exception&) {
      // as below: no face keywords for this version
    }
    return names;
  }
  if (auto* lightroom = dynamic_cast<LightroomCatalogHelper*>(&coordinator.reader())) {
    try {
      for (const auto& detected : lightroom->detectedFaces(version)) {
        if (!detected) continue;
        // A detection whose face cannot be found adds nothing.
        if (const auto face = lightroom->face(detected->faceUuid())) add(face->uuid, face->name);
      }
    } catch (const std::exception&) {
      // A failed lookup means no face keywords for this version, as for a reader without faces.
    }
  }
  return names;
}

}  // namespace tremoline::kit
