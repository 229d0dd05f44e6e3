/*
 * Turns the adjustments of a version into the edit data Photos reads. photosAdjustmentContainer
 * maps geometry and develop settings onto a list of entries, encodeAdjustmentJSON writes that
 * container as JSON, and adjustmentPlist deflates the JSON and wraps it in a property list.
 * photosEdit builds the same container without models, to tell whether an edit is carried and what
 * size its crop shows. Optional values stay absent along the whole path, so a setting the source
 * lacks becomes a missing key and not a zero.
 */
#include "kit/photos/creator/photos_adjustment_encoding.h"

#include <zlib.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "kit/adjustments/geometry_adjustments.h"
#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/adjustments/photo_development_adjustment.h"
#include "kit/adjustments/photos_develop_losses.h"
#include "kit/model/dg_control_point.h"
#include "kit/photos/tasks/new_apple_photos_tasks.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {
namespace {

using nlohmann::json;
using C = PHAdjustmentContainer;

// Leaves the key out when the value is absent, so a reader can tell an unset value from a stored 0
// or false.
template <typename T>
void put(json& object, const char* key, const std::optional<T>& value) {
  if (value) object[key] = *value;
}

// Starting from json::array() makes an empty list come out as [], where a default json would be
// null.
json points(const std::vector<C::CurveOperation::Point>& list) {
  json out = json::array();
  for (const auto& p : list) out.push_back({{"x", p.x}, {"y", p.y}, {"editable", p.editable}});
  return out;
}

// The kind is found by the dynamic type of the settings, not by the entry's identifier. A kind
// without a branch here comes out as an empty object, without an error, so a new settings type
// needs its own branch.
json settingsJSON(const PHAdjustmentContainerSettings& settings) {
  json s = json::object();
  if (const auto* r = dynamic_cast<const C::CropSettings*>(&settings)) {
    put(s, "height", r->height);
    put(s, "width", r->width);
    put(s, "straightenAngle", r->straightenAngle);
    put(s, "xOrigin", r->xOrigin);
    put(s, "yOrigin", r->yOrigin);
    put(s, "constraintWidth", r->constraintWidth);
    put(s, "constraintHeight", r->constraintHeight);
  } else if (const auto* r = dynamic_cast<const C::WhiteBalance*>(&settings)) {
    put(s, "faceI", r->faceI);
    put(s, "temperature", r->temperature);
    put(s, "grayY", r->grayY);
    put(s, "grayI", r->grayI);
    put(s, "faceWarmth", r->faceWarmth);
    put(s, "warmTemp", r->warmTemp);
    put(s, "warmFace", r->warmFace);
    put(s, "tint", r->tint);
    put(s, "faceQ", r->faceQ);
    put(s, "auto", r->autoValue);
    put(s, "grayWarmth", r->grayWarmth);
    put(s, "colorType", r->colorType);
    put(s, "grayQ", r->grayQ);
    put(s, "faceStrength", r->faceStrength);
    put(s, "warmTint", r->warmTint);
  } else if (const auto* r = dynamic_cast<const C::SmartTone*>(&settings)) {
    put(s, "offsetShadows", r->offsetShadows);
    put(s, "inputLight", r->inputLight);
    put(s, "offsetHighlights", r->offsetHighlights);
    put(s, "offsetLocalLight", r->offsetLocalLight);
    put(s, "offsetExposure", r->offsetExposure);
    put(s, "offsetBrightness", r->offsetBrightness);
    put(s, "offsetBlackPoint", r->offsetBlackPoint);
    put(s, "offsetContrast", r->offsetContrast);
    put(s, "auto", r->autoValue);
  } else if (const auto* r = dynamic_cast<const C::CurveOperation*>(&settings)) {
    put(s, "auto", r->autoValue);
    if (r->inputKeys)
      s["inputKeys"] = {{"blueCurvePoints", points(r->inputKeys->blueCurvePoints)},
                        {"RGBCurvePoints", points(r->inputKeys->RGBCurvePoints)},
                        {"greenCurvePoints", points(r->inputKeys->greenCurvePoints)},
                        {"redCurvePoints", points(r->inputKeys->redCurvePoints)}};
  } else if (const auto* r = dynamic_cast<const C::SmartColor*>(&settings)) {
    put(s, "offsetSaturation", r->offsetSaturation);
    put(s, "inputColor", r->inputColor);
    put(s, "offsetCast", r->offsetCast);
    put(s, "offsetContrast", r->offsetContrast);
  } else if (const auto* r = dynamic_cast<const C::SmartBlackAndWhite*>(&settings)) {
    put(s, "offsetTone", r->offsetTone);
    put(s, "offsetGrain", r->offsetGrain);
    put(s, "offsetStrength", r->offsetStrength);
    put(s, "offsetNeutralGamma", r->offsetNeutralGamma);
    put(s, "auto", r->autoValue);
    put(s, "inputBlackAndWhite", r->inputBlackAndWhite);
  } else if (const auto* r = dynamic_cast<const C::RKProSharpenOperation*>(&settings)) {
    put(s, "auto", r->autoValue);
    if (r->inputKeys) {
      json keys = json::object();
      put(keys, "inputFalloff", r->inputKeys->inputFalloff);
      put(keys, "inputSharpness", r->inputKeys->inputSharpness);
      put(keys, "inputEdgeScale", r->inputKeys->inputEdgeScale);
      s["inputKeys"] = keys;
    }
  } else if (const auto* r = dynamic_cast<const C::RKNoiseReductionOperation*>(&settings)) {
    put(s, "auto", r->autoValue);
    if (r->inputKeys) {
      json keys = json::object();
      put(keys, "inputEdgeDetail", r->inputKeys->inputEdgeDetail);
      put(keys, "inputRadius", r->inputKeys->inputRadius);
      s["inputKeys"] = keys;
    }
  }
  return s;
}

// Drops the fraction towards zero: 4000.7 gives 4000. The finite check and the 1e15 bound keep the
// cast within the range of int64_t, outside of which its result would be undefined; such values
// become absent.
std::optional<std::int64_t> truncated(std::optional<double> value) {
  if (!value || !std::isfinite(*value) || std::fabs(*value) > 1e15) return std::nullopt;
  return static_cast<std::int64_t>(std::trunc(*value));
}

// A pixel coordinate as Photos stores it: the nearest whole pixel, so a crop moves by half a pixel
// at most.
std::optional<std::int64_t> nearestPixel(std::optional<double> value) {
  // The same limits as in truncated() keep llround within its range. Halves go away from zero, so
  // 202.5 gives 203.
  if (!value || !std::isfinite(*value) || std::fabs(*value) > 1e15) return std::nullopt;
  return static_cast<std::int64_t>(std::llround(*value));
}

// Brings a slider to the scale of Photos, 40 by 100 giving 0.4. An absent value stays absent, and
// put() then writes no key for it.
std::optional<double> scaled(std::optional<double> value, double by) {
  if (!value) return std::nullopt;
  return *value / by;
}

// The identifier comes from the type and the JSON from the dynamic type of the settings, and
// nothing compares the two, so callers must pass a matching pair.
void add(std::vector<C::Adjustments>& list, C::AdjustmentType type, std::shared_ptr<PHAdjustmentContainerSettings> s) {
  list.push_back(C::Adjustments{1, true, std::move(s), std::string(C::identifier(type)), false});
}

// Lists start at (0,0) and end at (2,1), neither of them editable, with the curve's own points
// between. An absent curve gets a straight line from (0,0) to (1,1) there, so it changes nothing.
std::vector<C::CurveOperation::Point> curvePoints(const std::optional<Curve>& curve) {
  if (!curve) return {{0, 0, false}, {0, 0, false}, {1, 1, false}, {2, 1, false}};
  std::vector<C::CurveOperation::Point> out{{0, 0, false}};
  std::optional<double> previousX;
  for (const auto& point : *curve) {
    if (!point) continue;
    const double x = std::clamp(point->x(), 0.0, 1.0);
    const double y = std::clamp(point->y(), 0.0, 1.0);
    // Compared after clamping, so of neighbouring points at x = -0.1 and x = 0 only the first is
    // kept. This leaves no two successive curve points with the same x.
    if (previousX && *previousX == x) continue;
    previousX = x;
    // A point off the diagonal counts as editable whatever its flag says; the test uses the
    // coordinates from before the clamping.
    out.push_back({x, y, point->editable() || point->x() != point->y()});
  }
  out.push_back({2, 1, false});
  return out;
}

// Walks the enumerators from 0 up to RKNoiseReductionOperation, which therefore has to stay the
// last one: a type declared after it would count as unknown, and its settings would be left out of
// the JSON.
bool isKnownAdjustment(std::string_view identifier) {
  for (int type = 0; type <= static_cast<int>(C::AdjustmentType::RKNoiseReductionOperation); ++type)
    if (C::identifier(static_cast<C::AdjustmentType>(type)) == identifier) return true;
  return false;
}

}  // namespace

// Absent sections leave out their key, while an adjustment list that is present but empty is
// written as []. The dump throws if a string in the container is not valid UTF-8.
std::string encodeAdjustmentJSON(const PHAdjustmentContainer& container) {
  json document = json::object();
  put(document, "formatVersion", container.formatVersion);
  if (container.versionInfo) {
    json info = json::object();
    put(info, "buildNumber", container.versionInfo->buildNumber);
    put(info, "appVersion", container.versionInfo->appVersion);
    put(info, "schemaRevision", container.versionInfo->schemaRevision);
    put(info, "platform", container.versionInfo->platform);
    document["versionInfo"] = info;
  }
  if (container.metadata) {
    json metadata = json::object();
    put(metadata, "masterWidth", container.metadata->masterWidth);
    put(metadata, "pipelineVersion", container.metadata->pipelineVersion);
    put(metadata, "masterHeight", container.metadata->masterHeight);
    put(metadata, "orientation", container.metadata->orientation);
    document["metadata"] = metadata;
  }
  if (container.adjustments) {
    json list = json::array();
    for (const auto& entry : *container.adjustments) {
      json e = json::object();
      put(e, "formatVersion", entry.formatVersion);
      put(e, "enabled", entry.enabled);
      e["identifier"] = entry.identifier;
      if (isKnownAdjustment(entry.identifier)) {
        // A known kind without settings still gets an empty object; an unknown one gets no
        // "settings" key at all.
        e["settings"] = entry.settings ? settingsJSON(*entry.settings) : json::object();
      } else {
        // Settings of a kind we do not model are not ours to write.
        TREMOLINE_KIT_LOG(platform::LogLevel::debug, "Unamange type of adjustment : " + entry.identifier);
      }
      list.push_back(e);
    }
    document["adjustments"] = list;
  }
  return document.dump();
}

// Negative window bits make zlib write a bare deflate stream, without header or checksum, so
// whoever reads it has to inflate with negative window bits too. Throws when zlib cannot start or
// finish.
std::vector<std::uint8_t> deflateRaw(const std::string& bytes) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("Cannot start compressing the adjustment data");
  // Room for the worst case, so that a single deflate call with Z_FINISH can take the whole input;
  // any status but Z_STREAM_END is then a failure.
  std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(bytes.size())));
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  const auto produced = out.size() - stream.avail_out;
  // Released before the status is looked at, so the throw below does not leak the state zlib
  // allocated.
  deflateEnd(&stream);
  if (status != Z_STREAM_END) throw std::runtime_error("Cannot compress the adjustment data");
  out.resize(produced);
  return out;
}

// A failure to compress passes through as the exception of deflateRaw, so no property list with
// partial data is returned. The timestamp goes over as seconds in a double, which keeps its
// fraction.
platform::PlistValue adjustmentPlist(const PHAdjustmentContainer& container, Date timestamp) {
  const auto data = deflateRaw(encodeAdjustmentJSON(container));
  platform::PlistDict dict;
  dict["adjustmentBaseVersion"] = platform::PlistValue(0);
  dict["adjustmentData"] = platform::PlistValue(platform::PlistData(data.begin(), data.end()));
  dict["adjustmentEditorBundleID"] = platform::PlistValue("com.apple.Photos");
  dict["adjustmentFormatIdentifier"] = platform::PlistValue("com.apple.photo");
  dict["adjustmentFormatVersion"] = platform::PlistValue("1.5");
  dict["adjustmentTimestamp"] = platform::PlistValue(
      platform::PlistDate::fromUnixTime(std::chrono::duration<double>(timestamp.time_since_epoch()).count()));
  return platform::PlistValue(std::move(dict));
}

namespace {

// At 90 and 270 degrees width and height change places; at 0 and 180 they do not.
bool turnsAQuarter(const VersionDefinition& version) {
  const auto turns = version.rotationQuarterTurns();
  return turns == core::Rotation90::rotation90 || turns == core::Rotation90::rotation270;
}

// The size of the master's file, or else the version's upright size turned back into it.
core::CGSize fileFrameSize(const VersionDefinition& version) {
  const auto fw = version.masterFileWidth(), fh = version.masterFileHeight();
  // Both sides must be known and positive, or neither is used. Otherwise an upright 3000 x 4000
  // version turned by 90 gives 4000 x 3000. Unknown pixel sizes come out as 0, which the caller
  // has to check for.
  if (fw && fh && *fw > 0 && *fh > 0) return {*fw, *fh};
  const double w = version.pixelWidth().value_or(0), h = version.pixelHeight().value_or(0);
  return turnsAQuarter(version) ? core::CGSize{h, w} : core::CGSize{w, h};
}

}  // namespace

// The list of adjustments is set on every return, and empty when there is nothing to carry;
// photosEdit relies on that. Models may be null, and then plain scaling is used. They change only
// the values inside the white balance and tone entries, never which entries exist, so a container
// built without them tells just as well whether an edit is carried.
PHAdjustmentContainer photosAdjustmentContainer(const VersionDefinition& version, const MLModelContext* models) {
  PHAdjustmentContainer container;
  container.formatVersion = 1;
  container.versionInfo = C::VersionInfo{"20G527", "361.0.100", 1, "OSX"};
  container.metadata = C::Metadata{truncated(version.pixelWidth()), std::nullopt, truncated(version.pixelHeight()),
                                   photosOrientationCode(version)};
  std::vector<C::Adjustments> entries;
  const auto stack = version.adjustments();
  if (stack) {
    // Geometry: the crop, or the largest rectangle of the picture's shape inside the straightened picture.
    const auto straighten = stack->straightenAdjustment();
    const auto crop = stack->cropAdjustment();
    const double angle = straighten && straighten->isEnabled ? straighten->rotation * M_PI / 180.0 : 0.0;
    const double w = version.pixelWidth().value_or(0), h = version.pixelHeight().value_or(0);
    std::optional<core::CGRect> rect;
    // A crop the straightening implies (Lightroom's automatic one), or one that keeps the whole
    // picture, is no crop of the user's: Photos shows the straightening's own, as below.
    if (crop && crop->isEnabled && crop->hasValues()) {
      // The crop's origin lies in the frame of the turned picture's bounds; Photos measures it in
      // the unturned picture, whose size is the master's (the reader moves it back the same way).
      double x = crop->origin.x, y = crop->origin.y;
      // A crop that does not know the size it was made on is taken to lie in the version's own
      // pixels.
      const double W = crop->originalSize.width > 0 ? crop->originalSize.width : w;
      const double H = crop->originalSize.height > 0 ? crop->originalSize.height : h;
      if (angle != 0 && W > 0 && H > 0) {
        // Turning a W x H picture grows its bounds to s*H + c*W by c*H + s*W, evenly on both
        // sides, so half the growth comes off the origin. For 4000 x 3000 at 5 degrees the bounds
        // are about 4246 x 3337, and x drops by about 123 and y by about 169. The sine is of the
        // absolute angle because the bounds grow alike in either direction.
        const double c = std::cos(angle), s = std::sin(std::fabs(angle));
        x -= (s * H + c * W - W) * 0.5;
        y -= (c * H + s * W - H) * 0.5;
      }
      rect = core::CGRect(x, y, crop->newSize.width, crop->newSize.height);
    } else if (angle != 0) {
      // Measured in the master's file, as a crop is (and as the reader tells it from a crop of the
      // user's): a turned master's file is its upright picture turned back.
      const auto size = fileFrameSize(version);
      const double fw = size.width, fh = size.height;
      if (fw > 0 && fh > 0) {
        const double c = std::cos(std::fabs(angle)), s = std::sin(std::fabs(angle));
        // The largest scale at which the tilted rectangle still fits both ways. For 4000 x 3000 at
        // 5 degrees the ratios are about 0.942 and 0.899; the smaller wins and gives 3595 x 2696
        // after flooring, centred at (202.5, 152).
        const double k = std::min(fw / (fw * c + fh * s), fh / (fw * s + fh * c));
        // Whole pixels inside the straightened picture, as Photos shows it: rounding up would take
        // in its empty corners.
        const double cw = std::floor(k * fw + 1e-9), ch = std::floor(k * fh + 1e-9);
        rect = core::CGRect((fw - cw) / 2, (fh - ch) / 2, cw, ch);
      }
    }
    if (rect) {
      auto settings = std::make_shared<C::CropSettings>();
      settings->width = nearestPixel(rect->size.width);
      settings->height = nearestPixel(rect->size.height);
      settings->xOrigin = nearestPixel(rect->origin.x);
      settings->yOrigin = nearestPixel(rect->origin.y);
      // In radians. The angle travels only inside the crop entry, which is why a straightening
      // without a crop of the user's still needs a rectangle; a crop without straightening writes
      // 0.
      settings->straightenAngle = angle;
      settings->constraintWidth = 0;
      settings->constraintHeight = 0;
      add(entries, C::AdjustmentType::crop, settings);
    }
  }
  const auto develop = stack ? stack->developAdjustment() : std::nullopt;
  if (develop) {
    const auto& light = develop->light;
    const auto& color = develop->color;
    const auto& wb = color.wb;
    // Only white balance and exposure are measured differently; the models' inputs count an
    // absent value as 0.
    const double exposureIn = light.exposure.value_or(0);
    if (wb.isCustomized() && wb.isEnabled) {
      auto settings = std::make_shared<C::WhiteBalance>();
      settings->colorType = 2.0;
      settings->autoValue = wb.whiteBalance == WhiteBalance::autoBalance;
      // An automatic white balance writes neither temperature nor tint, so their keys are missing
      // from the JSON.
      if (!*settings->autoValue) {
        // A relative offset of 12 becomes 12 * 100 + 5000 = 6200. An absolute balance without a
        // temperature is written as 5000, and one below photosLowestKelvin has 5000 added. Without
        // t the models are not asked, not even for a relative balance.
        const auto t = wb.temperature();
        // A white balance relative to the file's own (a JPEG's in Lightroom) is an offset on the
        // scale (kelvin - 5000) / 100, as the conversion models answer it; an absolute one is kelvin.
        if (wb.wbModel() == WBModel::RGBTemperatureAndTint)
          settings->temperature = wb.temperatureOffset().value_or(0) * 100 + 5000;
        else
          settings->temperature = !t ? 5000.0 : (*t < photosLowestKelvin ? *t + 5000 : *t);
        // Tint is stored at half the source's scale, 20 becoming 10; the models' tint answers
        // below are halved in the same way.
        settings->tint = wb.tint().value_or(0) * 0.5;
        // The plain values are already in place, so a model that gives no answer leaves them
        // standing.
        if (models && t) {
          const auto& model = models->whiteBalanceMLModel();
          const double tint = wb.tint().value_or(0);
          if (wb.wbModel() == WBModel::RGBTemperatureAndTint) {
            const double offset = wb.temperatureOffset().value_or(0);
            const double saturation = color.saturation.value_or(0), vibrance = color.vibrance.value_or(0);
            // The tint model is asked only once the temperature one has answered, so a modelled
            // tint is never paired with a plain temperature.
            if (const auto answer = model.predictRGBTemperature(offset, tint, exposureIn, saturation, vibrance)) {
              settings->temperature = *answer * 100 + 5000;
              if (const auto tintAnswer = model.predictRGBTint(offset, tint, exposureIn, saturation, vibrance))
                settings->tint = *tintAnswer * 0.5;
            }
          } else {
            // Here the two answers are independent: either may replace its plain value while the
            // other stays.
            if (const auto answer = model.predictTemperature(*t, tint, exposureIn)) settings->temperature = *answer;
            if (const auto answer = model.predictTint(*t, tint, exposureIn)) settings->tint = *answer * 0.5;
          }
        }
        settings->warmFace = false;
      }
      add(entries, C::AdjustmentType::whiteBalance, settings);
    }
    if (light.isEnabled && light.hasValues()) {
      auto settings = std::make_shared<C::SmartTone>();
      // Sliders the source leaves unset stay absent in this entry, apart from the local light,
      // which falls back to 0.
      settings->offsetShadows = scaled(light.shadows, 100);
      settings->inputLight = 0.0;
      settings->offsetHighlights = scaled(light.highlights, 100);
      // Our reader takes the local light for the whites: written the same way, they come back.
      settings->offsetLocalLight = light.whites ? scaled(light.whites, 100) : std::optional<double>(0.0);
      settings->offsetExposure = light.exposure;
      // Tests for presence, not for a value: an exposure of 0 still goes to the model, because
      // white balance and contrast are inputs as well, while an absent one stays absent.
      if (models && light.exposure) {
        // Without a customized white balance, 5500 and a tint of 0 stand in as the model's inputs.
        const double temperatureIn = wb.isCustomized() ? wb.temperature().value_or(5500) : 5500;
        const double tintIn = wb.isCustomized() ? wb.tint().value_or(0) : 0;
        if (const auto answer = models->exposureMLModel().predictExposure(temperatureIn, tintIn, exposureIn,
                                                                          light.contrast.value_or(0)))
          settings->offsetExposure = *answer;
      }
      settings->offsetBrightness = scaled(light.brightness, 100);
      settings->offsetBlackPoint = scaled(light.blacks, 100);
      settings->offsetContrast = scaled(light.contrast, 100);
      settings->autoValue = false;
      add(entries, C::AdjustmentType::smartTone, settings);
    }
    const auto& curves = develop->curves;
    if (curves.isEnabled && curves.hasCustomCurves()) {
      // One custom curve is enough to write all four, the absent ones as straight lines from
      // curvePoints. The keys are filled by position, and as all four share one type, a swapped
      // pair would still compile.
      auto settings = std::make_shared<C::CurveOperation>();
      settings->autoValue = false;
      settings->inputKeys = C::CurveOperation::InputKeys{curvePoints(curves.blueCurve), curvePoints(curves.rgbCurve),
                                                         curvePoints(curves.greenCurve), curvePoints(curves.redCurve)};
      add(entries, C::AdjustmentType::RKCurvesOperation, settings);
    }
    // Absent and 0 both count as untouched, which keeps entries without effect out of the list.
    const auto nonZero = [](const std::optional<double>& v) { return v && *v != 0; };
    // A customized white balance brings this entry along even when saturation and vibrance are
    // unset; those two offsets are then absent. Vibrance is what offsetContrast carries.
    if (color.isEnabled && (wb.isCustomized() || nonZero(color.saturation) || nonZero(color.vibrance))) {
      auto settings = std::make_shared<C::SmartColor>();
      settings->offsetSaturation = scaled(color.saturation, 100);
      settings->inputColor = 0.0;
      settings->offsetCast = 0.0;
      settings->offsetContrast = scaled(color.vibrance, 100);
      add(entries, C::AdjustmentType::smartColor, settings);
    }
    const auto& mixer = develop->bwChannelMixer;
    // A black and white without any mix (a Camera Raw sidecar's) is one of untouched channels.
    if (mixer.isEnabled) {
      auto settings = std::make_shared<C::SmartBlackAndWhite>();
      // A mix that is already in the form of Photos goes over unscaled.
      if (mixer.applePhotoColorMix) {
        settings->offsetTone = mixer.applePhotoColorMix->offsetTone;
        settings->offsetGrain = mixer.applePhotoColorMix->offsetGrain;
        settings->offsetStrength = mixer.applePhotoColorMix->offsetStrength;
        settings->offsetNeutralGamma = mixer.applePhotoColorMix->offetNeutralGamma;
        settings->inputBlackAndWhite = mixer.applePhotoColorMix->inputBlackAndWhite;
      } else {
        // Of any other mix only the green channel is used: a value of 50 gives 50 / 200 = 0.25. No
        // mix gives 0.
        settings->offsetStrength = mixer.bwColorMix ? mixer.bwColorMix->value(ColorMixColor::green) / 200.0 : 0.0;
        settings->offsetTone = settings->offsetGrain = settings->offsetNeutralGamma = settings->inputBlackAndWhite =
            0.0;
      }
      settings->autoValue = false;
      add(entries, C::AdjustmentType::smartBlackAndWhite, settings);
    }
    const auto& details = develop->details;
    // A radius or detail without an amount sharpens nothing.
    if (details.isEnabled && !details.isDefaultSharpeningForApp && nonZero(details.sharpening)) {
      auto settings = std::make_shared<C::RKProSharpenOperation>();
      settings->autoValue = false;
      // Filled by position in the order detail, amount, radius, each with its own divisor: 25, 60
      // and 1.5 give 0.25, 0.6 and 0.05.
      settings->inputKeys = C::RKProSharpenOperation::InputKeys{details.sharpeningDetail.value_or(0) / 100.0,
                                                                details.sharpening.value_or(0) / 100.0,
                                                                details.sharpeningRadius.value_or(0) / 30.0};
      add(entries, C::AdjustmentType::RKProSharpenOperation, settings);
    }
    // The radius has to be present because it is dereferenced below, but it may be 0 if the amount
    // or the detail is not. The amount only helps to decide whether the entry is written; its
    // value is not stored. A radius of 25 and a detail of 10 give 0.5 and 0.2.
    if (details.isEnabled && !details.isDefaultSharpeningForApp && details.noiseReductionRadius &&
        (nonZero(details.noiseReductionAmount) || nonZero(details.noiseReductionRadius) ||
         nonZero(details.noiseReductionDetail))) {
      auto settings = std::make_shared<C::RKNoiseReductionOperation>();
      settings->autoValue = false;
      settings->inputKeys = C::RKNoiseReductionOperation::InputKeys{scaled(details.noiseReductionDetail, 50),
                                                                    *details.noiseReductionRadius / 50.0};
      add(entries, C::AdjustmentType::RKNoiseReductionOperation, settings);
    }
  }
  container.adjustments = std::move(entries);
  return container;
}

// Geometry and flip are filled in before the early returns, so they are reported even when nothing
// is carried. The shown size is set only when the container holds a crop with positive sides; its
// absence does not mean there is no edit.
PhotosEdit photosEdit(const VersionDefinition& version) {
  PhotosEdit edit;
  const auto stack = version.adjustments();
  if (!stack) return edit;
  edit.changesGeometry = stack->hasNonDefaultGeometry();
  // A flip switched off (Aperture keeps one) mirrors nothing.
  if (const auto flip = stack->flipAdjustment(); flip && flip->isEnabled) edit.flip = flip->type;
  // A black and white without any mix holds no value, and is an edit all the same.
  const auto develop = stack->developAdjustment();
  const bool grey = develop && develop->bwChannelMixer.isEnabled;
  if (!stack->hasNonDefaultAdjustments() && !grey) return edit;
  // Built without models, which saves making them; the crop and the set of entries do not depend
  // on them.
  const auto container = photosAdjustmentContainer(version);
  edit.carried = container.adjustments && !container.adjustments->empty();
  if (!edit.carried) return edit;
  const auto crop = container.cropSettings();
  if (!crop || !crop->width || !crop->height || *crop->width <= 0 || *crop->height <= 0) return edit;
  // Photos shows the crop turned as the version is. The automatic crop, and Lightroom's, Capture
  // One's and Luminar's crops, lie in the master's file; another application's in its picture
  // turned as the file's orientation says.
  int frame = 0;
  // With no enabled crop of its own, the version's rectangle is the automatic one, and the frame
  // stays 0.
  const auto own = stack->cropAdjustment();
  if (own && own->isEnabled && own->hasValues() && !own->liesInFilesFrame())
    frame = static_cast<int>(stack->originalImageRotation());
  // The remainder keeps the sign of its operand in C++, hence the second step: a rotation of 90 in
  // a frame of 180 gives -90, then 270.
  const int turn = ((version.rotation().value_or(0) - frame) % 360 + 360) % 360;
  const double width = static_cast<double>(*crop->width), height = static_cast<double>(*crop->height);
  // A crop of 3000 x 2000 shows as 2000 x 3000 after a quarter turn.
  edit.shownSize = turn == 90 || turn == 270 ? core::CGSize{height, width} : core::CGSize{width, height};
  return edit;
}

// This and photosCarriesEdit each build the whole container again, so a caller that needs both
// answers does better to call photosEdit once.
std::optional<core::CGSize> photosEditedSize(const VersionDefinition& version) { return photosEdit(version).shownSize; }

bool photosCarriesEdit(const VersionDefinition& version) { return photosEdit(version).carried; }

}  // namespace tremoline::kit
