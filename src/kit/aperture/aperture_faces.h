#pragma once

// The people of an Aperture library (RKFaceName of Faces.db) and the faces found in its masters.

#include <cstdint>
#include <optional>
#include <string>

#include "kit/reader/face_capabilities.h"

namespace tremoline::kit {

/// A named person of RKFaceName.
class ApertureFaceDefinition final : public FaceDefinition {
 public:
  ApertureFaceDefinition(std::string uuid, std::string name, std::optional<std::string> fullName,
                         std::optional<std::string> email, std::int64_t faceKey)
      : uuid_(std::move(uuid)),
        name_(std::move(name)),
        fullName_(std::move(fullName)),
        email_(std::move(email)),
        faceKey_(faceKey) {}

  std::string uuid() const override { return uuid_; }
  std::string name() const override { return name_; }
  const std::optional<std::string>& fullName() const { return fullName_; }
  const std::optional<std::string>& email() const { return email_; }
  std::int64_t faceKey() const { return faceKey_; }
  std::string description() const override;
  std::string debugDescription() const override;

 private:
  std::string uuid_;
  std::string name_;
  std::optional<std::string> fullName_;
  std::optional<std::string> email_;
  std::int64_t faceKey_;
};

/// A face of RKDetectedFace: a region of a master showing a named person.
class ApertureDetectedFace final : public DetectedFaceInMaster, public virtual CatalogObject {
 public:
  ApertureDetectedFace(std::string masterId, std::string faceUuid, core::CGRect rect, int rotation,
                       std::optional<double> confidence)
      : masterId_(std::move(masterId)),
        faceUuid_(std::move(faceUuid)),
        rect_(rect),
        rotation_(rotation),
        confidence_(confidence) {}

  /// "<master uuid>|<person uuid>".
  std::string uuid() const override { return masterId_ + "|" + faceUuid_; }
  std::string masterId() const override { return masterId_; }
  std::string faceUuid() const override { return faceUuid_; }
  core::CGRect rect() const override { return rect_; }
  // Aperture's corners lie on the master's stored pixels, whichever way the master is turned.
  core::CGRect storedRect() const override { return rect_; }
  std::optional<double> confidence() const override { return confidence_; }
  int rotation() const override { return rotation_; }
  std::string description() const override;

 private:
  std::string masterId_;
  std::string faceUuid_;
  core::CGRect rect_;
  int rotation_;
  std::optional<double> confidence_;
};

/// The region of a face from its four stored corners: their bounding box, whichever way the master
/// is turned (the corners turn with it). Absent when a corner is not a finite number.
std::optional<core::CGRect> apertureFaceRect(double topLeftX, double topLeftY, double topRightX, double topRightY,
                                             double bottomLeftX, double bottomLeftY, double bottomRightX,
                                             double bottomRightY);

}  // namespace tremoline::kit
