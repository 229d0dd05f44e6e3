#pragma once

// Who is on the photos of the source, as the Lightroom writer turns them into person keywords.

#include <string>
#include <unordered_map>
#include <vector>

#include "kit/lightroom/creator/lightroom_catalog_creator.h"

namespace tremoline::kit {

class ConversionCoordinator;
class VersionDefinition;

/// The people of the source with their detections. The Lightroom reader keeps them apart from the
/// generic face capability: its people are person keywords and its regions belong to versions.
/// Every other reader with faces names its people through the generic capability; a person
/// without a name gets no keyword. A failed reading is logged and gives none.
std::vector<LRPersonDefinition> sourcePeople(ConversionCoordinator& coordinator);

/// The people whose faces were found on a version, each once; `people` holds the names of the
/// other readers' people by uuid.
std::vector<LRPersonDefinition> personNamesOnVersion(ConversionCoordinator& coordinator,
                                                     const VersionDefinition& version,
                                                     const std::unordered_map<std::string, std::string>& people);

}  // namespace tremoline::kit
