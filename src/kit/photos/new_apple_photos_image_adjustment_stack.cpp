/*
 * Sets up the adjustment stack of one Photos version and prints it as text: the constructor passes
 * the geometry to StoredImageAdjustmentStack and installs disabled develop settings, and
 * description() renders whatever the stack holds at that moment.
 */
#include "kit/photos/new_apple_photos_image_adjustment_stack.h"

#include "kit/adjustments/number_text.h"

namespace tremoline::kit {

namespace {

// Every group disabled, light and colour included: an unedited version has no develop settings.
PhotoDevelopmentAdjustment disabledDevelopSettings() {
  PhotoDevelopmentAdjustment develop(CatalogType::newApplePhotos());
  develop.light.isEnabled = false;
  develop.color.isEnabled = false;
  return develop;
}

}  // namespace

NewApplePhotosImageAdjustmentStack::NewApplePhotosImageAdjustmentStack(core::CGSize originalImageSize,
                                                                       bool originalImageIsRaw,
                                                                       std::int64_t originalImageRotation,
                                                                       std::int64_t combinedRotation)
    : StoredImageAdjustmentStack(originalImageSize, originalImageIsRaw, originalImageRotation, combinedRotation) {
  // Set once the base is built, so a new stack has a develop adjustment from the start and
  // description() prints it instead of "none".
  _developAdjustment = disabledDevelopSettings();
}

std::string NewApplePhotosImageAdjustmentStack::description() const {
  using adjustments_detail::shortest;
  // The arrows are written as escapes, each followed by the selector for text style, which keeps
  // them from being drawn as emoji.
  std::string text = "Original Size : [\u2194\uFE0E:" + shortest(_originalImageSize.width) +
                     " \u2195\uFE0E:" + shortest(_originalImageSize.height);
  // A rotation of zero is left out, so an unrotated original shows its size alone.
  if (_originalImageRotation != 0) text += " rot90:" + std::to_string(_originalImageRotation);
  text += "]";
  text += std::string("\nOriginal File is RAW : ") + (_originalImageIsRaw ? "Yes" : "No");
  text += "\nCrop : " + (_cropAdjustment ? _cropAdjustment->description() : std::string("none"));
  text += "\nStraighten : " + (_straightenAdjustment ? _straightenAdjustment->description() : std::string("none"));
  text += "\nFlip : " + (_flipAdjustment ? _flipAdjustment->description() : std::string("none"));
  text += "\nDevelop Adj: " + (_developAdjustment ? _developAdjustment->description() : std::string("none"));
  // Constant text: these kinds are listed as none without looking at any field.
  text += "\nLocal Adj: none\nRedEye Adj: none\nGradient Adj: none\nCircular Gradient Adj: none\nPaint Adj: none";
  return text;
}

}  // namespace tremoline::kit
