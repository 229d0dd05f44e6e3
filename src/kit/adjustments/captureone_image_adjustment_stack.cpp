/*
 * Sets up the stack of one Capture One variant and renders it as multi-line text for reading. The
 * constructor hands the geometry to the stored base class and adds a develop adjustment in Capture
 * One's terms; the description then reads the base's fields and prints "none" for an absent
 * adjustment.
 */
#include "kit/adjustments/captureone_image_adjustment_stack.h"

#include <charconv>

namespace tremoline::kit {

namespace {

// The shortest text that reads back to the same double; integral values keep ".0".
std::string numberText(double value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value);
  std::string text(buffer, error == std::errc() ? end : buffer);
  // The digit test keeps "inf" and "nan" from gaining ".0"; 4000 becomes "4000.0", and "1e+20"
  // stays as it is because of its exponent.
  if (text.find_first_of(".eE") == std::string::npos && text.find_first_of("0123456789") != std::string::npos) {
    text += ".0";
  }
  return text;
}

}  // namespace

CaptureOneImageAdjustmentStack::CaptureOneImageAdjustmentStack(core::CGSize originalImageSize, bool originalImageIsRaw,
                                                               std::int64_t originalImageRotation,
                                                               std::int64_t combinedRotation)
    : StoredImageAdjustmentStack(originalImageSize, originalImageIsRaw, originalImageRotation, combinedRotation) {
  // Assigned in the body because a derived class cannot initialize a base's member in its own
  // initializer list.
  _developAdjustment = PhotoDevelopmentAdjustment(CatalogType::captureOne());
}

std::string CaptureOneImageAdjustmentStack::description() const {
  std::string text = "Original Size : ";
  if (_originalImageRotation == 0) {
    text += "[\u2194\uFE0E:" + numberText(_originalImageSize.width) +
            " \u2195\uFE0E:" + numberText(_originalImageSize.height) + "]";
  } else {
    text += "[\u2194\uFE0E:" + numberText(_originalImageSize.height) +
            " \u2195\uFE0E:" + numberText(_originalImageSize.width) +
            " rot90:" + std::to_string(_originalImageRotation) + "]";
  }
  text += std::string("\nOriginal File is RAW : ") + (_originalImageIsRaw ? "Yes" : "No");
  text += "\nCrop : " + (_cropAdjustment ? _cropAdjustment->description() : std::string("none"));
  text += "\nStraighten : " + (_straightenAdjustment ? _straightenAdjustment->description() : std::string("none"));
  text += "\nFlip : " + (_flipAdjustment ? _flipAdjustment->description() : std::string("none"));
  text += "\nDevelop Adj: " + (_developAdjustment ? _developAdjustment->description() : std::string(" none"));
  text += "\nLocal Adj: " + (_localAdjustment ? _localAdjustment->description() : std::string("none"));
  text += "\nRedEye Adj: none";
  return text;
}

}  // namespace tremoline::kit
