#include "kit/reader/face_capabilities.h"

namespace tremoline::kit {

core::CGRect orientedRect(const core::CGRect& r, int rotation) {
  const double minX = r.origin.x;
  const double minY = r.origin.y;
  const double maxX = r.origin.x + r.size.width;
  const double maxY = r.origin.y + r.size.height;
  switch (rotation) {
    case 90:
      return core::CGRect(minY, 1 - maxX, r.size.height, r.size.width);
    case 180:
      return core::CGRect(1 - maxX, 1 - maxY, r.size.width, r.size.height);
    case 270:
      return core::CGRect(1 - maxY, minX, r.size.height, r.size.width);
    default:
      return r;
  }
}

core::CGRect DetectedFace::orientedRect() const { return kit::orientedRect(rect(), rotation()); }

core::CGRect DetectedFace::storedRect() const { return orientedRect(); }

core::CGRect DetectedFace::shownRect() const { return kit::orientedRect(storedRect(), rotation()); }

bool HasFacesInVersions::hasDetectedFaces(const VersionDefinition& inVersion) {
  try {
    return !detectedFaces(inVersion).empty();
  } catch (...) {
    return false;
  }
}

MasterDefinitionPtr HasFacesInMasters::requireMaster(const std::string& id) {
  auto found = master(id);
  if (!found) {
    throw CatalogError(CatalogError::Case::cannotAccessMaster,
                       "The master with ID " + id + " was not found in the known list of masters");
  }
  return found;
}

std::vector<DetectedFacePtr> HasFacesInMasters::detectedFaces(const std::string& inMasterWithId, bool) {
  return detectedFaces(*requireMaster(inMasterWithId));
}

std::vector<std::string> HasFacesInMasters::detectedFaceUuids(const std::string& inMasterWithId) {
  return detectedFaceUuids(*requireMaster(inMasterWithId));
}

bool HasFacesInMasters::hasDetectedFaces(const std::string& inMasterWithId) {
  try {
    return !detectedFaces(inMasterWithId, true).empty();
  } catch (...) {
    return false;
  }
}

}  // namespace tremoline::kit
