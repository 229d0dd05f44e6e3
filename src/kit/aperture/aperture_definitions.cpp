/*
 * Turns the stored values of Aperture masters and versions into digests, orientations, displayed
 * sizes and aspect ratios, and builds a version's adjustment stack. Displayed sizes are the file's
 * sides, swapped for a quarter turn, and the aspect ratios build on them. Those getters compute on
 * each call and keep nothing, whereas buildAdjustments changes its version: it uses up the
 * database entries, may keep the master file's properties and stores the stack that adjustments()
 * hands out.
 */
#include "kit/aperture/aperture_definitions.h"

#include <filesystem>

#include "kit/adjustments/camera_white_balance.h"
#include "kit/reader/catalog_signature.h"
#include "platform/crypto/digest.h"

namespace tremoline::kit {

namespace {

using O = EXIF::EXIFOrientation;

std::string md5Of(const std::string& text) {
  return platform::Digest::hexOf(platform::DigestAlgorithm::md5, std::string_view(text));
}

bool quarterTurned(std::optional<int> rotation) { return rotation && (*rotation == 90 || *rotation == 270); }

// The result holds a value even without usable sides: a missing side or a height not above zero
// gives 0.0. Writing the test as !(height > 0) catches NaN too.
std::optional<CGFloat> ratio(std::optional<CGFloat> width, std::optional<CGFloat> height) {
  if (!width || !height || !(*height > 0)) return 0.0;
  return *width / *height;
}

}  // namespace

// The two quarter turns here must agree with quarterTurned and with the orientation tests in
// masterPixelWidth and masterPixelHeight, or sides and orientation contradict each other.
EXIF::EXIFOrientation apertureOrientation(std::optional<int> rotation) {
  if (!rotation) return O::TopLeft;
  switch (*rotation) {
    case 90:
      return O::RightTop;
    case 180:
      return O::BottomRight;
    case 270:
      return O::LeftBottom;
    default:
      return O::TopLeft;
  }
}

std::string ApertureImportDefinition::description() const {
  return "Aperture Import Definition: uuid=" + uuid_ +
         " date=" + (importDate_ ? CatalogSignature::iso8601(*importDate_) : std::string("nil"));
}

std::optional<std::string> ApertureMasterDefinition::fileName() const {
  if (!masterPath_) return std::nullopt;
  return std::filesystem::path(*masterPath_).filename().string();
}
// The prefix keeps a master and a version of the same uuid from sharing a digest.
std::string ApertureMasterDefinition::digest() const { return md5Of("ApertureMasterDigest" + uuid_); }
std::optional<std::string> ApertureMasterDefinition::copyright() const {
  return metadata_ ? metadata_->copyright() : std::nullopt;
}
std::optional<std::string> ApertureMasterDefinition::caption() const {
  return metadata_ ? metadata_->caption() : std::nullopt;
}
std::optional<EXIF::EXIFOrientation> ApertureMasterDefinition::orientation() const {
  return apertureOrientation(rotation);
}
// A 4000 x 3000 file with rotation 90 reports 3000 here and 4000 as its height.
std::optional<CGFloat> ApertureMasterDefinition::pixelWidth() const {
  return quarterTurned(rotation) ? fileHeight_ : fileWidth_;
}
std::optional<CGFloat> ApertureMasterDefinition::pixelHeight() const {
  return quarterTurned(rotation) ? fileWidth_ : fileHeight_;
}
std::optional<CGFloat> ApertureMasterDefinition::aspectRatio() const { return ratio(pixelWidth(), pixelHeight()); }

void AperturePhotoVersionDefinition::buildAdjustments(bool skipReadMetadataFromDisk) {
  std::vector<ApertureImageAdjustmentData> entries;
  bool mayReadMasterFile = true;
  if (apversionUrl) {
    entries = apertureAdjustmentsFromVersionFile(*apversionUrl, &unreadableEdits);
    mayReadMasterFile = !skipReadMetadataFromDisk;
  } else if (_rawImageAdjustmentData) {
    // The entries of the database are read whatever the option says; so is the master file.
    entries = std::move(*_rawImageAdjustmentData);
    // Moving from an optional leaves it engaged, so without the reset a second call would replace
    // the stack with one built from the emptied entries.
    _rawImageAdjustmentData.reset();
  } else {
    return;
  }
  auto stack = std::make_shared<ApertureImageAdjustmentStack>(*this);
  for (const auto& entry : entries) entry.update(*stack);
  // Properties already present are used again without opening the file, even when reading from
  // disk is to be skipped.
  if (!masterIOProperties && masterPath_ && hasRawMaster_ && mayReadMasterFile) {
    masterIOProperties = masterFileProperties(*masterPath_);
  }
  // Comes after the entries are applied, since the test needs the develop adjustment as they left
  // it.
  if (masterIOProperties && stack->_developAdjustment) {
    applyCameraWhiteBalance(stack->_developAdjustment->cameraWB, *masterIOProperties);
  }
  // Stored last, so an exception further up leaves the earlier stack in place.
  _adjustments = std::move(stack);
}

std::string AperturePhotoVersionDefinition::digest() const { return md5Of("ApertureVersionDigest" + uuid_); }
std::optional<std::string> AperturePhotoVersionDefinition::caption() const {
  return metadata_ ? metadata_->caption() : std::nullopt;
}
std::optional<std::string> AperturePhotoVersionDefinition::copyright() const {
  return metadata_ ? metadata_->copyright() : std::nullopt;
}
std::optional<CGFloat> AperturePhotoVersionDefinition::masterPixelWidth() const {
  const bool turned = masterOrientation_ == O::RightTop || masterOrientation_ == O::LeftBottom;
  return turned ? masterFileHeight_ : masterFileWidth_;
}
std::optional<CGFloat> AperturePhotoVersionDefinition::masterPixelHeight() const {
  const bool turned = masterOrientation_ == O::RightTop || masterOrientation_ == O::LeftBottom;
  return turned ? masterFileWidth_ : masterFileHeight_;
}
std::optional<CGFloat> AperturePhotoVersionDefinition::masterAspectRatio() const {
  return ratio(masterPixelWidth(), masterPixelHeight());
}
std::optional<CGFloat> AperturePhotoVersionDefinition::aspectRatio() const { return ratio(pixelWidth_, pixelHeight_); }

}  // namespace tremoline::kit
