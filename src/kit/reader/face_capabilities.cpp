/*
 * Turns and mirrors rectangles in the unit square, converting face regions between the stored and
 * the shown image, and answers the face queries shared by readers. An EXIF orientation becomes an
 * ImageTurn, which rectOnShownImage applies as turn, then mirror. Queries by master identifier
 * first resolve it through requireMaster, then call the reader's own overloads with the object.
 */
#include "kit/reader/face_capabilities.h"

namespace tremoline::kit {

core::CGRect orientedRect(const core::CGRect& r, int rotation) {
  const double minX = r.origin.x;
  const double minY = r.origin.y;
  const double maxX = r.origin.x + r.size.width;
  const double maxY = r.origin.y + r.size.height;
  switch (rotation) {
    case 90:
      // A clockwise quarter turn sends (x, y) to (y, 1 - x), so the old right edge becomes the new
      // bottom and the sides swap: origin (0.1, 0.2) with size 0.3 by 0.4 becomes origin (0.2,
      // 0.6) with size 0.4 by 0.3.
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

core::CGRect DetectedFace::shownRect() const { return rectOnShownImage(storedRect(), {rotation(), mirrored()}); }

ImageTurn imageTurn(EXIF::EXIFOrientation orientation) {
  using O = EXIF::EXIFOrientation;
  switch (orientation) {
    case O::TopRight:
      return {0, true};
    case O::BottomRight:
      return {180, false};
    case O::BottomLeft:
      return {180, true};
    case O::LeftTop:
      return {90, true};
    case O::RightTop:
      return {90, false};
    case O::RightBottom:
      return {270, true};
    case O::LeftBottom:
      return {270, false};
    case O::TopLeft:
      break;
  }
  return {};
}

namespace {

core::CGRect mirroredLeftToRight(const core::CGRect& r) {
  return core::CGRect(1 - (r.origin.x + r.size.width), r.origin.y, r.size.width, r.size.height);
}

}  // namespace

core::CGRect rectOnShownImage(const core::CGRect& stored, ImageTurn turn) {
  const auto turned = orientedRect(stored, turn.rotation);
  return turn.mirrored ? mirroredLeftToRight(turned) : turned;
}

core::CGRect rectOnStoredImage(const core::CGRect& shown, ImageTurn turn) {
  // The mirror comes off first because it was applied last; the opposite turn follows, so 270
  // undoes 90 and 180 undoes itself.
  const auto unmirrored = turn.mirrored ? mirroredLeftToRight(shown) : shown;
  switch (turn.rotation) {
    case 90:
      return orientedRect(unmirrored, 270);
    case 180:
      return orientedRect(unmirrored, 180);
    case 270:
      return orientedRect(unmirrored, 90);
    default:
      return unmirrored;
  }
}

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
    // The flag selects the overload for a master's identifier; without it the call would reach the
    // one from HasFaces, which takes a person or face group identifier.
    return !detectedFaces(inMasterWithId, true).empty();
  } catch (...) {
    return false;
  }
}

}  // namespace tremoline::kit
