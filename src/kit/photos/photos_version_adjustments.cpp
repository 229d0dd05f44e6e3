// A Photos version's edits in the neutral adjustment model.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <limits>

#include "core/imaging/image_utilities.h"
#include "kit/metadata/image_property_keys.h"
#include "kit/model/catalog_errors.h"
#include "kit/model/dg_control_point.h"
#include "kit/photos/new_apple_photos_image_adjustment_stack.h"
#include "kit/photos/photos_adjustment_data.h"
#include "kit/photos/photos_definitions.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {

namespace {

using platform::LogLevel;
using C = PHAdjustmentContainer;
using Type = C::AdjustmentType;

// Gives a side as a whole number, cut toward zero: 4032.7 becomes 4032. A missing, NaN or infinite
// value gives none, and so does a magnitude of 9.0e18 or more: the 64-bit limit is about 9.22e18,
// and casting a double beyond it is undefined behaviour.
std::optional<std::int64_t> truncatedSide(std::optional<CGFloat> value) {
  if (!value || !std::isfinite(*value) || std::abs(*value) >= 9.0e18) return std::nullopt;
  return static_cast<std::int64_t>(std::trunc(*value));
}

// The result always holds a curve. A list with no point or one point gives an empty curve, which
// is not the same as the nullopt the caller sets when the entry has no input keys. For x values 0,
// 0.5, 1 and 1.2 the curve keeps 0.5 and 1.
std::optional<Curve> curveOf(const std::vector<C::CurveOperation::Point>& points) {
  Curve curve;
  // The first point is the fixed black point Photos always stores; points past 1 are its handles.
  for (std::size_t i = 1; i < points.size(); ++i) {
    if (points[i].x > 1.0) continue;
    auto point = std::make_shared<DGControlPoint>(points[i].x, points[i].y);
    point->setEditable(points[i].editable);
    curve.push_back(std::move(point));
  }
  return curve;
}

// An absent tag gives none, so the caller can leave its field untouched instead of storing a zero.
std::optional<std::int64_t> exifInteger(const core::PropertyValue::Dictionary& exif, std::string_view key) {
  const auto found = exif.find(std::string(key));
  if (found == exif.end()) return std::nullopt;
  return found->second.integerValue();
}

}  // namespace

// Builds the stack in layers: the frame (master size and rotations), then the decoded property
// list, then the raw master's EXIF white balance, and last the flags that say how much of the edit
// arrived. The result is also kept in adjustments_, and an orientation in the data overwrites
// rotationFromAdjustment_. The cache may be null; with it, versions without adjustment data can
// share one stack.
std::shared_ptr<const ImageAdjustmentStack> NewApplePhotosVersionDefinition::buildAdjustmentsFromData(
    bool skipReadMetadataFromDisk, BuildCache* cache) {
  // Evaluated at each call, since rotationFromAdjustment_ can change halfway through the build.
  // The test is for presence, not for a nonzero value: a stored 0 still wins over orientation_.
  const auto combinedRotation = [this] {
    return rotationFromAdjustment_
               ? *rotationFromAdjustment_
               : photosRotation(orientation_ ? std::optional<std::int64_t>(static_cast<std::int64_t>(*orientation_))
                                             : std::nullopt);
  };
  const auto masterRotation = photosRotation(
      masterOrientation_ ? std::optional<std::int64_t>(static_cast<std::int64_t>(*masterOrientation_)) : std::nullopt);
  const auto makeStack = [&] {
    return std::make_shared<NewApplePhotosImageAdjustmentStack>(
        core::CGSize{masterFileWidth_.value_or(0.0), masterFileHeight_.value_or(0.0)}, hasRawMaster_, masterRotation,
        combinedRotation());
  };
  const auto dataPath = adjustmentDataPath();
  // Without adjustment data and without the master's camera values the stack depends on the frame alone.
  std::optional<decltype(cache->plainStacks)::key_type> plainKey;
  // This is the opposite of the condition for reading EXIF further down. The two must change
  // together, or a shared stack would miss camera values or carry those of another master.
  if (cache && (skipReadMetadataFromDisk || !hasRawMaster_ || !masterPath_.hasValue())) {
    std::error_code error;
    // The cache's answer comes first, so a path it rules out costs no file system query. The
    // error_code overload does not throw; a failed query counts as no file.
    if (!dataPath || !cache->files.mayExist(*dataPath) || !std::filesystem::is_regular_file(*dataPath, error)) {
      // Missing sides count as 0.0, just as in makeStack, so the key describes the frame the stack
      // is built with. hasAdjustments_ belongs in it because an edited version whose data is
      // missing can end with the unsupported flag, which an unedited one of the same size must not
      // inherit.
      plainKey.emplace(masterFileWidth_.value_or(0.0), masterFileHeight_.value_or(0.0), hasRawMaster_, masterRotation,
                       combinedRotation(), hasAdjustments_);
      if (const auto found = cache->plainStacks.find(*plainKey); found != cache->plainStacks.end()) {
        // The stack is shared with other versions from here on, so it is handed out as const.
        adjustments_ = found->second;
        return adjustments_;
      }
    }
  }
  auto stack = makeStack();
  // Set only when loading throws. A file that loads but yields nothing leaves it false.
  bool partial = false;
  std::optional<C> container;
  // Another application's data is no Photos document: nothing of it is decoded.
  if (dataPath && !plainKey && !editMadeElsewhere_) {
    // Each ending starts with the parenthesis that closes the one opened before the master's name.
    const auto logFailure = [&](const std::string& ending) {
      const auto masterName =
          masterPath_.hasValue() ? std::filesystem::path(masterPath_.view()).filename().string() : std::string("-");
      TREMOLINE_KIT_LOG(LogLevel::error, "Cannot build the adjustements for Apple Photo virtual copy 'uuid=" +
                                             uuid_.string() + "' (master = " + masterName + ending);
    };
    try {
      container = C::loadFromAdjustmentPlist(*dataPath);
      std::error_code error;
      // An empty result is worth a log line only if the file is there; a missing file passes
      // silently here.
      if (!container && std::filesystem::is_regular_file(*dataPath, error))
        logFailure(") because of no data was found in the plist.");
    } catch (const KitError& error) {
      // The pointer form of the cast gives null for other kinds of KitError, which then take the
      // general message.
      const auto* catalogError = dynamic_cast<const CatalogError*>(&error);
      if (catalogError && catalogError->errorCase() == CatalogError::Case::corrupted)
        logFailure(") because of malformed data found in the Plist. The error was : " + error.localizedDescription());
      else
        logFailure(") because of an unexpected error. The error was : " + error.localizedDescription());
      // The build goes on after a failed load: the caller still gets a stack with the right frame,
      // marked as partial.
      partial = true;
    }
  }
  if (container) {
    const auto& model = CatalogType::newApplePhotos();
    const auto crop = container->cropSettings();
    if (crop) {
      // The sides come from the version's own record of the master file. They must be set before
      // the straighten shift below reads them; an unusable side becomes none and that shift is
      // skipped.
      crop->masterHeight = truncatedSide(masterFileHeight_);
      crop->masterWidth = truncatedSide(masterFileWidth_);
    }

    // A mirrored orientation keeps its flip, combined with its turn.
    if (container->metadata && container->metadata->orientation) {
      const auto code = *container->metadata->orientation;
      std::optional<FlipType> flip;
      // A code outside 1 to 8 changes nothing: the rotation and the first stack stay as they were.
      if (code >= 1 && code <= 8) {
        rotationFromAdjustment_ = photosRotation(code);
        if (code == 2 || code == 5 || code == 7) flip = FlipType::FlipHorizontal;
        if (code == 4) {
          // Vertical mirroring is its own flip, not a half turn.
          rotationFromAdjustment_ = 0;
          flip = FlipType::FlipVertical;
        }
        // The rotation is passed in at construction, so a new one needs a new stack. This has to
        // come before anything is stored in the stack, because the old one is dropped with its
        // contents.
        stack = makeStack();
      }
      if (flip) {
        FlipAdjustment adjustment;
        adjustment.model = model;
        adjustment.isEnabled = true;
        adjustment.type = *flip;
        stack->_flipAdjustment = adjustment;
      }
    }

    const bool cropEnabled = container->isEnabled(Type::crop);
    if (crop && crop->straightenAngle && *crop->straightenAngle != 0) {
      StraightenAdjustment straighten;
      straighten.model = model;
      // From radians to degrees with the sign kept: 0.1 becomes about 5.73.
      straighten.rotation = *crop->straightenAngle * 180 / M_PI;
      straighten.isEnabled = cropEnabled;
      stack->_straightenAdjustment = straighten;
    }
    // A crop that merely follows from straightening is not recorded as a crop; the straighten
    // angle alone stands for it.
    if (crop && !crop->isAutoCropOfStraighten()) {
      CropAdjustment c;
      c.model = model;
      if (masterFileWidth_ && masterFileHeight_) {
        c.originalSize = {*masterFileWidth_, *masterFileHeight_};
        // The version's pixel size is the fallback, replaced below when the crop has its size and
        // origin complete.
        if (pixelWidth_ && pixelHeight_) c.newSize = {*pixelWidth_, *pixelHeight_};
        if (crop->width && crop->height && crop->xOrigin && crop->yOrigin) {
          c.newSize = {static_cast<double>(*crop->width), static_cast<double>(*crop->height)};
          double x = static_cast<double>(*crop->xOrigin), y = static_cast<double>(*crop->yOrigin);
          if (crop->straightenAngle && crop->masterWidth && crop->masterHeight && *crop->straightenAngle != 0) {
            const double w = static_cast<double>(*crop->masterWidth), h = static_cast<double>(*crop->masterHeight);
            // Turning a w by h frame makes its bounding box w·cos + h·sin wide and w·sin + h·cos
            // high. The origin moves by half the growth on each axis. For 4000 by 3000 at 0.1
            // radians the box is about 4279.5 by 3384.3, so an origin of (100, 50) becomes about
            // (239.8, 242.2). The sine takes the absolute angle because the box grows alike for a
            // tilt either way.
            const double cs = std::cos(*crop->straightenAngle), sn = std::sin(std::abs(*crop->straightenAngle));
            x += (sn * h + cs * w - w) * 0.5;
            y += (cs * h + sn * w - h) * 0.5;
          }
          c.origin = {x, y};
        }
      }
      c.isEnabled = cropEnabled;
      stack->_cropAdjustment = c;
    }

    if (!stack->_developAdjustment) stack->_developAdjustment = PhotoDevelopmentAdjustment(model);
    // A reference into the current stack: replacing the stack after this point would leave it
    // dangling.
    auto& develop = *stack->_developAdjustment;
    if (const auto wb = container->whiteBalance()) {
      auto& group = develop.color.wb;
      // Automatic balance wins over stored numbers: temperature and tint are not carried over.
      if (wb->autoValue.value_or(false)) {
        group.whiteBalance = WhiteBalance::autoBalance;
      } else {
        group.whiteBalance = WhiteBalance::custom;
        const double tint = wb->tint ? *wb->tint * C::WhiteBalance::scaleFactor : 0.0;
        if (hasRawMaster_ || !wb->temperature) {
          group.setWBModel(WBModel::TemperatureAndTint);
          group.setTemperature(wb->temperature);
          group.setTint(tint);
        } else {
          // A file already developed (a JPEG) has no temperature of its own: Photos' kelvin is a
          // shift from its neutral 5000, which is an offset on the scale (kelvin - 5000) / 100.
          group.setTemperatureOffset((*wb->temperature - 5000) / 100);
          group.setTintOffset(tint);
        }
      }
      // The values are kept even when the entry is switched off; only this flag tells the
      // difference. The groups below do the same.
      group.isEnabled = container->isEnabled(Type::whiteBalance);
    }
    if (const auto tone = container->smartTone()) {
      auto& light = develop.light;
      // Exposure is taken as it is, while the other tone values go through the scale.
      light.exposure = tone->offsetExposure;
      light.highlights = C::SmartTone::applyingScale(tone->offsetHighlights);
      light.shadows = C::SmartTone::applyingScale(tone->offsetShadows);
      light.brightness = C::SmartTone::applyingScale(tone->offsetBrightness);
      light.contrast = C::SmartTone::applyingScale(tone->offsetContrast);
      light.blacks = C::SmartTone::applyingScale(tone->offsetBlackPoint);
      light.whites = C::SmartTone::applyingScale(tone->offsetLocalLight);
      light.isEnabled = container->isEnabled(Type::smartTone);
    }
    if (const auto curves = container->curves()) {
      auto& group = develop.curves;
      if (curves->inputKeys) {
        group.rgbCurve = curveOf(curves->inputKeys->RGBCurvePoints);
        group.redCurve = curveOf(curves->inputKeys->redCurvePoints);
        group.greenCurve = curveOf(curves->inputKeys->greenCurvePoints);
        group.blueCurve = curveOf(curves->inputKeys->blueCurvePoints);
      } else {
        group.rgbCurve = group.redCurve = group.greenCurve = group.blueCurve = std::nullopt;
      }
      group.isEnabled = container->isEnabled(Type::RKCurvesOperation);
    }
    if (const auto color = container->smartColor()) {
      develop.color.saturation = C::SmartColor::applyingScale(color->offsetSaturation);
      // This contrast offset is the colour entry's and feeds vibrance; the tone entry's field of
      // the same name feeds light.contrast.
      develop.color.vibrance = C::SmartColor::applyingScale(color->offsetContrast);
      develop.color.isEnabled = container->isEnabled(Type::smartColor);
    }
    if (const auto bw = container->smartBlackAndWhite()) {
      ApplePhotosColorMix mix;
      mix.source = model;
      mix.offsetTone = bw->offsetTone.value_or(0);
      mix.offsetGrain = bw->offsetGrain.value_or(0);
      mix.offsetStrength = bw->offsetStrength.value_or(0);
      mix.offetNeutralGamma = bw->offsetNeutralGamma.value_or(0);
      mix.inputBlackAndWhite = bw->inputBlackAndWhite.value_or(0);
      develop.bwChannelMixer.applePhotoColorMix = mix;
      develop.bwChannelMixer.isEnabled = container->isEnabled(Type::smartBlackAndWhite);
    }
    auto& details = develop.details;
    if (const auto sharpen = container->proSharpen()) {
      details.isEnabled = true;
      if (sharpen->inputKeys) {
        details.sharpening = C::SmartTone::applyingScale(sharpen->inputKeys->inputSharpness);
        details.sharpeningRadius = C::RKProSharpenOperation::applyingScale(sharpen->inputKeys->inputEdgeScale);
        details.sharpeningDetail = C::SmartTone::applyingScale(sharpen->inputKeys->inputFalloff);
      } else {
        details.sharpening = details.sharpeningRadius = details.sharpeningDetail = std::nullopt;
      }
      // The version brings its own sharpening entry, so the values are not the application's
      // default.
      details.isDefaultSharpeningForApp = false;
      details.isEnabled = container->isEnabled(Type::RKProSharpenOperation);
    }
    if (const auto noise = container->noiseReduction()) {
      if (!details.isEnabled) details.isDefaultSharpeningForApp = true;
      if (noise->inputKeys) {
        details.noiseReductionRadius = C::RKNoiseReductionOperation::applyingScale(noise->inputKeys->inputRadius);
        details.noiseReductionDetail = C::RKNoiseReductionOperation::applyingScale(noise->inputKeys->inputEdgeDetail);
      } else {
        details.noiseReductionRadius = details.noiseReductionDetail = std::nullopt;
      }
      details.isEnabled = container->isEnabled(Type::RKNoiseReductionOperation);
    }
  }

  // This also runs without a decoded container, provided the stack already has a development
  // adjustment from its construction.
  if (!skipReadMetadataFromDisk && masterPath_.hasValue() && hasRawMaster_ && stack->_developAdjustment) {
    std::error_code error;
    const auto path = masterPath_.string();
    if (std::filesystem::is_regular_file(path, error)) {
      if (const auto exif = core::ImageUtilities::exifDictionary(path)) {
        auto& camera = stack->_developAdjustment->cameraWB;
        if (const auto n = exifInteger(*exif, imageio::kCGImagePropertyExifWhiteBalance)) {
          camera.cameraWB = fromRawValue<EXIF::EXIFWhiteBalance>(*n);
        }
        if (const auto n = exifInteger(*exif, imageio::kCGImagePropertyExifLightSource)) {
          camera.lightSource = fromRawValue<EXIF::EXIFLightSource>(*n);
        }
      }
    }
  }

  // A switched-on entry the stack does not read (a retouch, a filter ...) or whose settings do not
  // decode is part of the edit that does not arrive. The raw decoder's entry is no edit of its own.
  bool entryLost = false;
  if (container && container->adjustments) {
    // Keep this list in step with the entries read above: a type read there but missing here would
    // mark every version using it as not fully supported.
    static constexpr Type kRead[] = {Type::crop,
                                     Type::whiteBalance,
                                     Type::smartTone,
                                     Type::RKCurvesOperation,
                                     Type::smartColor,
                                     Type::smartBlackAndWhite,
                                     Type::RKProSharpenOperation,
                                     Type::RKNoiseReductionOperation};
    for (const auto& entry : *container->adjustments) {
      if (entry.identifier == C::identifier(Type::RKRawDecodeOperation)) continue;
      // Checked before the enabled test, so an entry with this mark counts whatever its enabled
      // value says.
      if (entry.undecodedWhileOn) entryLost = true;
      // A missing enabled value counts as off, and an entry that is off loses nothing.
      if (!entry.enabled.value_or(false)) continue;
      const bool read = std::any_of(std::begin(kRead), std::end(kRead),
                                    [&](Type type) { return entry.identifier == C::identifier(type); });
      if (!read || !entry.settings) entryLost = true;
    }
  }
  // An edit that reached the stack in part or not at all (its data missing or undecodable) is
  // still an edit: no writer may take the version for an unedited one. Another application's edit
  // is no setting at all: the version is its unedited original, and the reader says so itself.
  if (hasAdjustments_ && !editMadeElsewhere_ && (partial || entryLost || !stack->hasNonDefaultAdjustments()))
    stack->_hasNonSupportedAdjustments = true;
  // Lost entries do not make the origin partial; they show only in the unsupported flag.
  stack->_origin = partial ? DataOrigin::originalPartial : DataOrigin::originalOK;
  adjustments_ = stack;
  // Stored last, once the flags are final, since later versions get this same object. A key exists
  // only when a cache was given, so the pointer is not null here.
  if (plainKey) cache->plainStacks.emplace(*plainKey, adjustments_);
  return stack;
}

}  // namespace tremoline::kit
