/*
 * Works out the size of a version's master after straightening and builds stacks that hold nothing
 * but geometry. Both size functions go through one helper and differ only in which master size
 * they feed it. Both stack functions pass the same size, raw flag and rotations, and differ in the
 * last three arguments.
 */
#include "kit/adjustments/version_adjustment_stacks.h"

#include <cmath>

#include "core/util/geometry_helpers.h"

namespace tremoline::kit {

namespace {

std::optional<CGSize> straightened(std::optional<CGSize> size,
                                   const std::shared_ptr<const ImageAdjustmentStack>& stack) {
  if (!size) return std::nullopt;
  if (!stack) return size;
  auto straighten = stack->straightenAdjustment();
  if (!straighten || !straighten->isEnabled) return size;
  // The stored rotation is in degrees and the helper takes radians, so 180 becomes pi. Only the
  // size of the turned rectangle is returned; its origin is dropped.
  auto rect = core::GeometryUtilities::rotatedRect(false, straighten->rotation * M_PI / 180.0,
                                                   core::CGRect(0, 0, size->width, size->height));
  return rect.size;
}

}  // namespace

std::optional<CGSize> straightenedMasterFileSize(const VersionDefinition& version) {
  return straightened(version.masterFileSize(), version.adjustments());
}

std::optional<CGSize> straightenedMasterPixelSize(const VersionDefinition& version) {
  return straightened(version.masterPixelSize(), version.adjustments());
}

std::shared_ptr<const ImageAdjustmentStack> emptyAdjustmentStack(const VersionDefinition& version) {
  // An unknown width or height becomes 0, so the caller still gets a stack.
  return std::make_shared<const EmptyImageAdjustmentStack>(
      CGSize{version.masterFileWidth().value_or(0), version.masterFileHeight().value_or(0)}, version.hasRawMaster(),
      false, false, version.masterRotationDegrees().value_or(0), version.rotation().value_or(0), std::nullopt,
      std::nullopt, std::nullopt);
}

std::shared_ptr<const ImageAdjustmentStack> geometryAdjustmentStack(const VersionDefinition& version) {
  // May be null, hence the tests below. A disabled crop, straighten or flip is copied with its
  // flag.
  auto stack = version.adjustments();
  return std::make_shared<const EmptyImageAdjustmentStack>(
      CGSize{version.masterFileWidth().value_or(0), version.masterFileHeight().value_or(0)}, version.hasRawMaster(),
      false, false, version.masterRotationDegrees().value_or(0), version.rotation().value_or(0),
      stack ? stack->cropAdjustment() : std::nullopt, stack ? stack->straightenAdjustment() : std::nullopt,
      stack ? stack->flipAdjustment() : std::nullopt);
}

}  // namespace tremoline::kit
