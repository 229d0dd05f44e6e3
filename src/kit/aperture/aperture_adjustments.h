#pragma once

// Aperture's archived adjustments: the keyed archive of each entry, the entry with its operation
// parameters, and the version's neutral stack they are written into.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/adjustments/secondary_adjustments.h"
#include "kit/adjustments/stored_image_adjustment_stack.h"
#include "platform/plist/plist_value.h"

namespace tremoline::kit {

/// The custom classes an adjustment archive may hold (control points, retouch spots, red-eye spots,
/// brush strokes, colours); an archive naming any other class does not decode.
const std::set<std::string, std::less<>>& apertureArchiveClasses();

/// The root dictionary of one adjustment archive; nullopt when the root is not a dictionary. Throws
/// PlistError naming `sourceName` on a malformed or oversized archive or a class not allowed.
std::optional<platform::PlistDict> decodeApertureAdjustmentArchive(std::span<const std::uint8_t> bytes,
                                                                   std::string_view sourceName);

/// The parameters of one operation ("inputKeys") and its own "enabled" flag. Each operation the kit
/// converts has a class of its own whose properties read its parameters, each with its key, type
/// and default; the raw Aperture values, never scaled or limited (the translation does that).
class ApertureImageAdjustmentOperation {
 public:
  /// A root without an "inputKeys" dictionary reads as an operation without parameters.
  explicit ApertureImageAdjustmentOperation(const platform::PlistDict& dictionary);
  virtual ~ApertureImageAdjustmentOperation() = default;

  platform::PlistDict data;
  bool isEnabled = true;

  /// Any stored number; `fallback` when absent or not a number.
  double number(std::string_view key, double fallback = 0) const;
  /// A stored whole number; none for anything else (a fraction, a text, a number too large).
  std::optional<std::int64_t> integer(std::string_view key) const;
  /// The control points under `key`, each within [0, 1]; the default curve (0, 0), (1, 1) when the
  /// key is absent or holds anything but a list of points.
  Curve curve(std::string_view key) const;
  /// The colour under `key`; opaque red when absent or not a colour.
  core::RGBAComponents color(std::string_view key) const;
  /// Any of the six colour offsets of an enhance operation is a non-zero number.
  bool hasColorOffsets() const;
  /// Elements of the list under `key`; 0 when absent or not a list.
  std::size_t count(std::string_view key) const;

  virtual std::string debugDescription() const { return "ApertureImageAdjustmentData - Base class"; }
};

/// The operation of an entry: the class of its name (compared exactly), else the unknown operation.
std::shared_ptr<const ApertureImageAdjustmentOperation> makeApertureImageAdjustmentOperation(
    std::string_view name, const platform::PlistDict& dictionary);

/// Every operation without a class of its own; the translation reports it as not supported unless
/// it knows the name.
class ApertureImageAdjustmentUnknownOperation final : public ApertureImageAdjustmentOperation {
 public:
  using ApertureImageAdjustmentOperation::ApertureImageAdjustmentOperation;
  std::string debugDescription() const override { return "ApertureImageAdjustmentUnknownOperation"; }
};

/// "RKRawDecodeOperation".
class ApertureImageAdjustmentRawDecodeOperation final : public ApertureImageAdjustmentOperation {
 public:
  using ApertureImageAdjustmentOperation::ApertureImageAdjustmentOperation;
  std::int64_t boostAmount() const { return integer("inputBoostAmount").value_or(0); }
  std::int64_t contrastAmount() const { return integer("inputContrastAmount").value_or(0); }
  std::string debugDescription() const override { return "ApertureImageAdjustmentRawDecodeOperation"; }
};

/// "RKSharpenOperation".
class ApertureImageAdjustmentSharpenOperation final : public ApertureImageAdjustmentOperation {
 public:
  using ApertureImageAdjustmentOperation::ApertureImageAdjustmentOperation;
  double intensity() const { return number("inputIntensity"); }
  double radius() const { return number("inputRadius"); }
  std::string debugDescription() const override;
};

/// "RKProSharpenOperation".
class ApertureImageAdjustmentProSharpenOperation final : public ApertureImageAdjustmentOperation {
 public:
  using ApertureImageAdjustmentOperation::ApertureImageAdjustmentOperation;
  double falloff() const { return number("inputFalloff"); }
  double sharpness() const { return number("inputSharpness"); }
  std::string debugDescription() const override;
};

/// "RKNoiseReductionOperation".
class ApertureImageAdjustmentNoiseReductionOperation final : public ApertureImageAdjustmentOperation {
 public:
  using ApertureImageAdjustmentOperation::ApertureImageAdjustmentOperation;
  double edgeDetail() const { return number("inputEdgeDetail"); }
  double radius() const { return number("inputRadius"); }
  std::string debugDescription() const override;
};

/// "RKVignetteOperation".
class ApertureImageAdjustmentVignetteOperation : public ApertureImageAdjustmentOperation {
 public:
  using ApertureImageAdjustmentOperation::ApertureImageAdjustmentOperation;
  double intensity() const { return number("inputIntensity"); }
  double radius() const { return number("inputRadius"); }
  std::int64_t type() const { return integer("inputType").value_or(0); }
  std::string debugDescription() const override;
};

/// "RKDevignetteOperation": the vignette's parameters.
class ApertureImageAdjustmentDevignetteOperation final : public ApertureImageAdjustmentVignetteOperation {
 public:
  using ApertureImageAdjustmentVignetteOperation::ApertureImageAdjustmentVignetteOperation;
  std::string debugDescription() const override;
};

/// "RKExposureOperation".
class ApertureImageAdjustmentExposureOperation final : public ApertureImageAdjustmentOperation {
 public:
  using ApertureImageAdjustmentOperation::ApertureImageAdjustmentOperation;
  double exposure() const { return number("inputEV"); }
  double recovery() const { return number("inputRecoveryEV"); }
  double brightness() const { return number("inputBrightness"); }
  double blackPoint() const { return number("inputBias"); }
  std::string debugDescription() const override;
};

/// "RKCropOperation".
class ApertureImageAdjustmentCropOperation final : public ApertureImageAdjustmentOperation {
 public:
  using ApertureImageAdjustmentOperation::ApertureImageAdjustmentOperation;
  double xOrigin() const { return number("inputXOrigin"); }
  double yOrigin() const { return number("inputYOrigin"); }
  double width() const { return number("inputWidth"); }
  double height() const { return number("inputHeight"); }
  std::string debugDescription() const override;
};

/// "RKFlipOperation".
class ApertureImageAdjustmentFlipOperation final : public ApertureImageAdjustmentOperation {
 public:
  using ApertureImageAdjustmentOperation::ApertureImageAdjustmentOperation;
  std::int64_t flipType() const { return integer("inputFlipType").value_or(0); }
  std::string debugDescription() const override;
};

/// "RKStraightenCropOperation".
class ApertureImageAdjustmentStraightenCropOperation final : public ApertureImageAdjustmentOperation {
 public:
  using ApertureImageAdjustmentOperation::ApertureImageAdjustmentOperation;
  double rotation() const { return number("inputRotation"); }
  std::string debugDescription() const override;
};

/// "RKWhiteBalanceOperation".
class ApertureImageAdjustmentWhiteBalanceOperation final : public ApertureImageAdjustmentOperation {
 public:
  using ApertureImageAdjustmentOperation::ApertureImageAdjustmentOperation;
  /// 0 a grey picked, 1 a skin tone picked, 2 (the default) temperature and tint.
  std::int64_t colorType() const { return integer("inputColorType").value_or(2); }
  double temperature() const { return number("inputTemperature", 5000); }
  double tint() const { return number("inputTint"); }
  double grayWarmth() const { return number("inputGrayWarmth"); }
  double faceWarmth() const { return number("inputFaceWarmth"); }
  core::RGBAComponents faceColor() const { return color("inputFaceColor"); }
  core::RGBAComponents grayColor() const { return color("inputGrayColor"); }
  std::string debugDescription() const override;
};

/// "RKEnhanceOperation".
class ApertureImageAdjustmentEnhanceOperation final : public ApertureImageAdjustmentOperation {
 public:
  using ApertureImageAdjustmentOperation::ApertureImageAdjustmentOperation;
  double definition() const { return number("inputDefinition"); }
  double contrast() const { return number("inputContrast"); }
  /// 1 (unchanged) by default.
  double saturation() const { return number("inputSaturation", 1); }
  double vibrancy() const { return number("inputVibrancy"); }
  std::string debugDescription() const override;
};

/// "RKShadowHighlightOperation".
class ApertureImageAdjustmentShadowHighlightOperation final : public ApertureImageAdjustmentOperation {
 public:
  using ApertureImageAdjustmentOperation::ApertureImageAdjustmentOperation;
  double shadowAmount() const { return number("inputShadowAmount"); }
  double midtoneContrast() const { return number("inputMidtoneContrast"); }
  double highlightAmount() const { return number("inputHighlightAmount"); }
  std::string debugDescription() const override;
};

/// "RKChannelMixerOperation".
class ApertureImageAdjustmentChannelMixerOperation final : public ApertureImageAdjustmentOperation {
 public:
  using ApertureImageAdjustmentOperation::ApertureImageAdjustmentOperation;
  double blueValue() const { return number("inputBValue"); }
  double redValue() const { return number("inputRValue"); }
  double greenValue() const { return number("inputGValue"); }
  std::int64_t type() const { return integer("inputType").value_or(0); }
  std::string debugDescription() const override;
};

/// "RKLevelsOperation": five (source, destination) points per channel.
class ApertureImageAdjustmentLevelsOperation final : public ApertureImageAdjustmentOperation {
 public:
  using ApertureImageAdjustmentOperation::ApertureImageAdjustmentOperation;
  LevelsDevelopmentAdjustment::Channel redChannel() const { return channel("Red"); }
  LevelsDevelopmentAdjustment::Channel greenChannel() const { return channel("Green"); }
  LevelsDevelopmentAdjustment::Channel blueChannel() const { return channel("Blue"); }
  LevelsDevelopmentAdjustment::Channel luminanceChannel() const { return channel("RGB"); }
  std::string debugDescription() const override;

 private:
  /// "input<point>Src<suffix>" and "input<point>Dst<suffix>" of Black, Shadow, Mid, Hilight, White,
  /// by default 0, 0.25, 0.5, 0.75 and 1.
  LevelsDevelopmentAdjustment::Channel channel(std::string_view suffix) const;
};

/// "RKCurvesOperation": each curve is read once and kept.
class ApertureImageAdjustmentCurvesOperation final : public ApertureImageAdjustmentOperation {
 public:
  using ApertureImageAdjustmentOperation::ApertureImageAdjustmentOperation;
  const Curve& rgbCurve() const { return cached(rgbCurve_, "RGBCurvePoints"); }
  const Curve& redCurve() const { return cached(redCurve_, "redCurvePoints"); }
  const Curve& greenCurve() const { return cached(greenCurve_, "greenCurvePoints"); }
  const Curve& blueCurve() const { return cached(blueCurve_, "blueCurvePoints"); }
  std::string debugDescription() const override;

 private:
  const Curve& cached(std::optional<Curve>& slot, std::string_view key) const {
    if (!slot) slot = curve(key);
    return *slot;
  }
  mutable std::optional<Curve> rgbCurve_, redCurve_, greenCurve_, blueCurve_;
};

class ApertureImageAdjustmentStack;

/// One entry of a version's adjustment list.
struct ApertureImageAdjustmentData {
  /// An entry from its archive's root dictionary; its flag starts as the operation's own.
  ApertureImageAdjustmentData(std::string name, std::string uuid, std::int64_t modelId, std::int64_t adjIndex,
                              const platform::PlistDict& root, bool hasMask);

  std::string name;
  bool isEnabled = true;
  std::string uuid;
  std::int64_t modelId = 0;
  std::int64_t adjIndex = 0;
  bool hasMask = false;
  std::shared_ptr<const ApertureImageAdjustmentOperation> adjData;

  /// Writes this entry, in neutral terms, into `adj`. An operation without a translation marks the
  /// stack as holding adjustments that are not supported; nothing else is lost.
  void update(ApertureImageAdjustmentStack& adj) const;
  /// Its name, uuid, index and the operation's own text.
  std::string debugDescription() const;
};

/// The entries of a version property list ("RKImageAdjustments"), in file order; empty when the file
/// does not read as a dictionary. A malformed or undecodable entry is logged and skipped. Each file
/// or entry that cannot be read adds one line saying why to `failures`, when given.
std::vector<ApertureImageAdjustmentData> apertureAdjustmentsFromVersionFile(
    const std::filesystem::path& file, std::vector<std::string>* failures = nullptr);

class AperturePhotoVersionDefinition;

/// The neutral stack of one Aperture version.
class ApertureImageAdjustmentStack final : public StoredImageAdjustmentStack {
 public:
  ApertureImageAdjustmentStack(bool originalImageIsRaw, std::int64_t originalImageRotation,
                               std::int64_t combinedRotation, core::CGSize originalImageSize);
  /// The stack of a version before any of its adjustments: the master's size (0 for a side it lacks),
  /// its raw flag, the master's orientation as degrees (0 without one) and the version's own
  /// rotation as the combined one (0 without one).
  explicit ApertureImageAdjustmentStack(const AperturePhotoVersionDefinition& version);

  std::string description() const override;
};

}  // namespace tremoline::kit
