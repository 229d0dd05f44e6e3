#include "kit/lightroom/lightroom_image_adjustment_stack.h"

#include <charconv>
#include <cmath>
#include <numbers>

#include "core/imaging/image_source.h"
#include "kit/adjustments/camera_white_balance.h"
#include "kit/lightroom/develop_settings.h"
#include "kit/lightroom/lightroom_definitions.h"
#include "kit/metadata/image_property_keys.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {

namespace {

// Shortest text that reads back to the same double, with ".0" after a whole number.
std::string shortest(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

LightroomImageAdjustmentStack::LightroomImageAdjustmentStack(const LightroomVersionDefinition& version)
    : originalImageSize_{version._masterFileWidth.value_or(0), version._masterFileHeight.value_or(0)},
      originalImageIsRaw_(version._hasRawMaster),
      originalImageRotation_(rotationDegrees(version._masterOrientation)),
      combinedRotation_(version.lrOrientation ? degrees(*version.lrOrientation) : 0),
      developAdjustment_(PhotoDevelopmentAdjustment(CatalogType::lightroom())) {}

std::string LightroomImageAdjustmentStack::description() const {
  std::string text = "Original Size : [↔︎:" + shortest(originalImageSize_.width) +
                     " ↕︎:" + shortest(originalImageSize_.height);
  if (originalImageRotation_ != 0) text += " rot90:" + std::to_string(originalImageRotation_);
  text += "]";
  text += std::string("\nOriginal File is RAW : ") + (originalImageIsRaw_ ? "Yes" : "No");
  text += "\nCrop : " + (cropAdjustment_ ? cropAdjustment_->description() : "none");
  text += "\nStraighten : " + (straightenAdjustment_ ? straightenAdjustment_->description() : "none");
  text += "\nFlip : none";
  text += "\nDevelop Adj: " + (developAdjustment_ ? developAdjustment_->description() : " none");
  text += "\nLocal Adj: " + (localAdjustment_ ? localAdjustment_->description() : "none");
  text += "\nRedEye Adj: " + (redEyeAdjustment_ ? redEyeAdjustment_->description() : "none");
  text += "\nGradient Adj: " + (gradientBasedCorrections_ ? gradientBasedCorrections_->description() : "none");
  text += "\nCircular Gradient Adj: " +
          (circularGradientBasedCorrections_ ? circularGradientBasedCorrections_->description() : "none");
  text += "\nPaint Adj: " + (paintBasedCorrections_ ? paintBasedCorrections_->description() : "none");
  return text;
}

void applyCameraWhiteBalance(PhotoDevelopmentAdjustment::CameraWB& cameraWB, const std::string& masterPath) {
  if (const auto properties = masterFileProperties(masterPath)) applyCameraWhiteBalance(cameraWB, *properties);
}

void applyLightroomCrop(CropAdjustment& crop, const AdobeDevelopSettings& settings) {
  const std::optional<double> angle =
      settings.CropAngle ? std::optional<double>(*settings.CropAngle * std::numbers::pi / -180.0) : std::nullopt;
  const double left = settings.CropLeft.value_or(0);
  const double top = settings.CropTop.value_or(0);
  const double right = settings.CropRight.value_or(1);
  const double bottom = settings.CropBottom.value_or(1);
  const bool synthetic = settings.cropIsFullFrameOrSynthetic();
  crop.isSyntheticFromRotation = synthetic;
  crop.applyCropEdges(angle, synthetic, true, true, crop.originalSize, crop.newSize, left, top, right, bottom);
}

std::shared_ptr<LightroomImageAdjustmentStack> LightroomVersionDefinition::buildAdjustmentsFromData(
    const std::optional<Adobe_imageDevelopSettings>& record, bool isRaw, bool skipReadMetadataFromDisk) {
  if (!record) return nullptr;
  auto stack = std::make_shared<LightroomImageAdjustmentStack>(*this);
  const CatalogType& lightroom = CatalogType::lightroom();
  try {
    const AdobeDevelopSettings settings = asSettings(*record, _uuid);
    if (stack->developAdjustment_) applyLightroomSettings(*stack->developAdjustment_, settings, isRaw);

    if (settings.RedEyeInfo && !settings.RedEyeInfo->empty()) {
      RedEyeDevelopmentAdjustment redEye(lightroom);
      redEye.isEnabled = true;
      redEye.spotCount = static_cast<std::int64_t>(settings.RedEyeInfo->size());
      stack->redEyeAdjustment_ = redEye;
    }
    const bool hasRetouchInfo = settings.RetouchInfo && !settings.RetouchInfo->empty();
    const bool hasRetouchAreas = settings.RetouchAreas && !settings.RetouchAreas->empty();
    if (hasRetouchInfo || (hasRetouchAreas && !stack->localAdjustment_)) {
      LocalDevelopmentAdjustment local(lightroom);
      local.isEnabled = true;
      local.hasActiveAdjustments = false;
      stack->localAdjustment_ = local;
    }
    if (settings.GradientBasedCorrections && !settings.GradientBasedCorrections->empty()) {
      GradientBasedCorrections gradients(lightroom);
      gradients.isEnabled = settings.EnableGradientBasedCorrections.value_or(true);
      gradients.gradientCount = static_cast<std::int64_t>(settings.GradientBasedCorrections->size());
      stack->gradientBasedCorrections_ = gradients;
    }
    if (settings.CircularGradientBasedCorrections && !settings.CircularGradientBasedCorrections->empty()) {
      CircularGradientBasedCorrections gradients(lightroom);
      gradients.isEnabled = settings.EnableCircularGradientBasedCorrections.value_or(true);
      gradients.gradientCount = static_cast<std::int64_t>(settings.CircularGradientBasedCorrections->size());
      stack->circularGradientBasedCorrections_ = gradients;
    }
    if (settings.PaintBasedCorrections && !settings.PaintBasedCorrections->empty()) {
      PaintBasedCorrections paint(lightroom);
      paint.isEnabled = false;
      for (const auto& entry : *settings.PaintBasedCorrections) paint.isEnabled |= entry.CorrectionActive;
      paint.areaCount = static_cast<std::int64_t>(settings.PaintBasedCorrections->size());
      stack->paintBasedCorrections_ = paint;
    }
    if (stack->developAdjustment_) {
      auto& curves = stack->developAdjustment_->curves;
      if (settings.EnableToneCurve.value_or(true)) {
        curves.isEnabled = true;
        curves.rgbCurve = rgbToneCurve(*record);
        curves.redCurve = redToneCurve(*record);
        curves.greenCurve = greenToneCurve(*record);
        curves.blueCurve = blueToneCurve(*record);
      } else {
        curves.isEnabled = false;
      }
    }
    if (settings.CropAngle) {
      StraightenAdjustment straighten;
      straighten.model = lightroom;
      straighten.isEnabled = true;
      straighten.rotation = -*settings.CropAngle;
      stack->straightenAdjustment_ = straighten;
    }
    if (!settings.cropIsFullFrameOrSynthetic()) {
      CropAdjustment crop;
      crop.model = lightroom;
      if (_masterFileWidth && _masterFileHeight) {
        crop.originalSize = {*_masterFileWidth, *_masterFileHeight};
        if (_pixelWidth && _pixelHeight) {
          const bool swap = lrOrientation && swapsDimensions(*lrOrientation);
          crop.newSize = swap ? core::CGSize{*_pixelHeight, *_pixelWidth} : core::CGSize{*_pixelWidth, *_pixelHeight};
        }
        applyLightroomCrop(crop, settings);
      }
      stack->cropAdjustment_ = crop;
    }
    stack->origin_ = DataOrigin::originalOK;
  } catch (const LightroomError& error) {
    // The version stays unedited; the reason travels with the stack so the conversion can report it.
    stack = std::make_shared<LightroomImageAdjustmentStack>(*this);
    stack->origin_ = DataOrigin::originalPartial;
    stack->decodingError = error.detail().empty() ? std::string(error.what()) : error.detail();
    std::string prefix;
    switch (error.errorCase()) {
      case LightroomError::Case::unableToConvertAdjustmentToJSON:
        prefix = "Unable to convert the adjustments of version ";
        break;
      case LightroomError::Case::malformedAdjustmentsInDB:
        prefix = "Malformed adjustments found for version ";
        break;
      case LightroomError::Case::noAdjustmentsInDB:
        prefix = "No adjustments found for version ";
        break;
      default:
        prefix = "Unexpected error while reading the adjustments of version ";
        break;
    }
    TREMOLINE_KIT_LOG(platform::LogLevel::error, prefix + _uuid + " : " + *stack->decodingError);
  } catch (const std::exception& error) {
    // Any other failure of one text costs that version its settings, never the whole reading.
    return buildAdjustmentsWithoutData(error.what(), skipReadMetadataFromDisk);
  }
  finishAdjustments(stack, skipReadMetadataFromDisk);
  return stack;
}

std::shared_ptr<LightroomImageAdjustmentStack> LightroomVersionDefinition::buildAdjustmentsWithoutData(
    const std::string& reason, bool skipReadMetadataFromDisk) {
  auto stack = std::make_shared<LightroomImageAdjustmentStack>(*this);
  stack->origin_ = DataOrigin::originalPartial;
  stack->decodingError = reason;
  TREMOLINE_KIT_LOG(platform::LogLevel::error,
                    "Unexpected error while reading the adjustments of version " + _uuid + " : " + reason);
  finishAdjustments(stack, skipReadMetadataFromDisk);
  return stack;
}

void LightroomVersionDefinition::finishAdjustments(const std::shared_ptr<LightroomImageAdjustmentStack>& stack,
                                                   bool skipReadMetadataFromDisk) {
  // The camera's own white-balance mode and light source, also for settings that did not decode.
  if (!skipReadMetadataFromDisk && _masterPath && !_masterFileIsOffline && _hasRawMaster && stack->developAdjustment_) {
    applyCameraWhiteBalance(stack->developAdjustment_->cameraWB, *_masterPath);
  }
  _adjustments = stack;
}

}  // namespace tremoline::kit
