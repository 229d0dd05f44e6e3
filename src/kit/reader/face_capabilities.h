#pragma once

// The face capabilities of readers: faces found on masters or on versions, and the helpers every
// reader with faces gets from them.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/util/geometry_helpers.h"
#include "kit/metadata/exif.h"
#include "kit/reader/catalog_helper.h"

namespace tremoline::kit {

/// One detected face: its identifier, its rectangle in normalised coordinates (0 to 1 on both axes),
/// a confidence and a rotation in degrees.
class DetectedFace {
 public:
  virtual ~DetectedFace() = default;
  virtual std::string faceUuid() const = 0;
  virtual core::CGRect rect() const = 0;
  virtual std::optional<double> confidence() const = 0;
  virtual int rotation() const = 0;
  /// True when the photo shows its stored image turned by the rotation, then mirrored left to right
  /// (EXIF orientations 2, 4, 5 and 7).
  virtual bool mirrored() const { return false; }

  /// The rectangle turned by the face's rotation (90, 180, 270; any other value leaves it unchanged).
  core::CGRect orientedRect() const;

  /// The rectangle on the image as stored, before the photo's turn (y upwards). A reader whose
  /// rectangle is already turned keeps the stored one as its oriented rect; one that keeps the
  /// stored rectangle itself says so here.
  virtual core::CGRect storedRect() const;

  /// The rectangle on the image as shown: the stored one turned clockwise by the rotation, then
  /// mirrored when the face is (y upwards). What a destination measuring on the shown image writes,
  /// whichever frame its reader keeps.
  core::CGRect shownRect() const;
};

/// How a photo shows its stored image: turned clockwise, then mirrored left to right when `mirrored`.
struct ImageTurn {
  int rotation = 0;
  bool mirrored = false;
  bool operator==(const ImageTurn&) const = default;
};

/// The turn of an EXIF orientation: 2 is a mirror alone, 4 the half turn mirrored, 5 the quarter
/// turn clockwise mirrored, 7 the three-quarter turn mirrored.
ImageTurn imageTurn(EXIF::EXIFOrientation orientation);

/// Where a photo shown with `turn` shows a rectangle of its stored image (unit square, y upwards).
core::CGRect rectOnShownImage(const core::CGRect& stored, ImageTurn turn);

/// The rectangle of the stored image that a photo shown with `turn` shows at `shown`.
core::CGRect rectOnStoredImage(const core::CGRect& shown, ImageTurn turn);

using DetectedFacePtr = std::shared_ptr<DetectedFace>;

/// The rectangle of a face turned clockwise by a rotation in degrees, in the unit square with y upwards:
/// where a photo turned so shows a rectangle of its stored image.
core::CGRect orientedRect(const core::CGRect& rect, int rotation);

/// A person of a catalog: its identifier (through CatalogObject) and its name.
class FaceDefinition : public virtual CatalogObject {
 public:
  virtual std::string name() const = 0;
};

using FaceDefinitionPtr = std::shared_ptr<FaceDefinition>;

/// A reader whose people are records of their own (not only keywords).
class HasPeople : public virtual CatalogHelper {
 public:
  virtual std::vector<FaceDefinitionPtr> people() = 0;
};

/// A detected face found on one version.
class DetectedFaceInVersion : public virtual DetectedFace {
 public:
  /// The uuid of the version that shows the face.
  virtual std::string versionId() const = 0;
};

/// A detected face found on a master: it shows on every version of the master.
class DetectedFaceInMaster : public virtual DetectedFace {
 public:
  /// The uuid of the master.
  virtual std::string masterId() const = 0;
};

/// A reader that knows detected faces.
class HasFaces : public virtual CatalogHelper {
 public:
  /// Every detected face of the catalog.
  virtual std::vector<DetectedFacePtr> detectedFaces() = 0;
  /// The face with the identifier, null when there is none.
  virtual DetectedFacePtr detectedFace(const std::string& withUuid) = 0;
  /// The faces detected for a person or face group identifier.
  virtual std::vector<DetectedFacePtr> detectedFaces(const std::string& forId) = 0;
};

/// A reader that keeps face regions no person is named for apart from its people's faces.
class HasUnnamedFaces : public virtual CatalogHelper {
 public:
  /// The uuids of the versions that show such a region, each once.
  virtual std::vector<std::string> versionsWithUnnamedFaces() = 0;
};

/// Faces found on versions.
class HasFacesInVersions : public virtual HasFaces, public virtual HasVersions {
 public:
  virtual std::vector<DetectedFacePtr> detectedFaces(const VersionDefinition& inVersion) = 0;
  virtual std::vector<std::string> detectedFaceUuids(const VersionDefinition& inVersion) = 0;
  using HasFaces::detectedFaces;

  /// True when the version has at least one face; false when it has none or the reader fails.
  bool hasDetectedFaces(const VersionDefinition& inVersion);
};

/// Faces found on masters.
class HasFacesInMasters : public virtual HasFaces, public virtual HasMasters {
 public:
  virtual std::vector<DetectedFacePtr> detectedFaces(const MasterDefinition& inMaster) = 0;
  virtual std::vector<std::string> detectedFaceUuids(const MasterDefinition& inMaster) = 0;
  using HasFaces::detectedFaces;

  /// The faces of the master with the identifier; throws CatalogError cannotAccessMaster naming an
  /// identifier the reader does not know.
  std::vector<DetectedFacePtr> detectedFaces(const std::string& inMasterWithId, bool /*byMasterId*/);
  std::vector<std::string> detectedFaceUuids(const std::string& inMasterWithId);
  /// True when the master has at least one face; false when none, unknown, or the reader fails.
  bool hasDetectedFaces(const std::string& inMasterWithId);

 private:
  MasterDefinitionPtr requireMaster(const std::string& id);
};

}  // namespace tremoline::kit
