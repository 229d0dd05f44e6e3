#pragma once

// The Luminar Neo edit state: one JSON document per image whose scalars are all strings, holding
// layers of tool entries, each with effects and their parameters, and the crop. Read only.
// `LuminarNeoStateProxy` answers the adjustments' questions from the first layer's tool entries.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/luminar/luminar4_state.h"

namespace tremoline::kit {

/// A number held as text: what `strtod` reads completely in the C locale; none for anything else
/// (empty, leading white space, trailing characters).
std::optional<double> luminarNeoNumber(std::string_view text);
/// An integer held as text: an optional sign and decimal digits within 64 bits; none otherwise.
std::optional<std::int64_t> luminarNeoInteger(std::string_view text);

struct LuminarNeoSize {
  std::string w;
  std::string h;
  /// Width and height as numbers; a text that is no finite number counts as 0.
  core::CGSize size() const;
  bool operator==(const LuminarNeoSize&) const = default;
};

struct LuminarNeoRect {
  std::string x;
  std::string y;
  std::string w;
  std::string h;
  /// Origin and size as numbers, each text by the rule of `LuminarNeoSize::size`.
  core::CGRect rect() const;
  bool operator==(const LuminarNeoRect&) const = default;
};

struct LuminarNeoCropCanvas {
  std::string cropRotation;
  LuminarNeoRect cropRect;
  LuminarNeoSize cropRatio;
  bool cropFlipH = false;
  bool cropFlipV = false;
  bool operator==(const LuminarNeoCropCanvas&) const = default;
};

struct LuminarNeoCreationInfo {
  std::optional<std::string> appName;
  std::optional<std::string> miplVersion;
  std::optional<std::string> platform;
  std::optional<std::string> stateVersion;
  std::optional<std::string> resourceVersion;
  bool operator==(const LuminarNeoCreationInfo&) const = default;
};

struct LuminarNeoEffectParameter {
  std::string name;
  /// 0 when "default" is missing, none when it holds no number.
  std::optional<double> valueDefault;
  double value = 0;
  std::optional<double> min;
  std::optional<double> max;
  /// 0 when "opt_data_type" is missing, none when it holds no integer.
  std::optional<std::int64_t> optDataType;
  /// "opt_data_value" of type 0, unchanged.
  std::optional<std::string> optDataValueOne;
  /// "opt_data_value" of type 1, each text that is no number giving 0.
  std::optional<std::vector<double>> optDataValueArray;
  std::optional<std::string> prettyName;
  /// The common parameter the adjustments read.
  LuminarEffectParameter common() const;
  bool operator==(const LuminarNeoEffectParameter&) const = default;
};

struct LuminarNeoToolEffect {
  std::string id;
  /// Keyed by name; a later parameter of the same name replaces an earlier one.
  std::map<std::string, LuminarNeoEffectParameter> params;
  bool operator==(const LuminarNeoToolEffect&) const = default;
};

/// One tool entry of a layer ("DefaultEffectsRAW", "VignetteAdjustmentLayer" ...).
struct LuminarNeoToolEffectList {
  bool permanent = false;
  bool enabled = false;
  std::optional<std::string> toolName;
  std::optional<std::string> mask;
  std::optional<std::string> sourceImage;
  std::optional<std::string> blendMode;
  /// Keyed by id; a later effect of the same id replaces an earlier one.
  std::map<std::string, LuminarNeoToolEffect> effects;
  bool operator==(const LuminarNeoToolEffectList&) const = default;
};

struct LuminarNeoLayer {
  bool enabled = false;
  bool alive = false;
  std::optional<std::string> currEditInedx;
  std::optional<std::string> sourceImage;
  std::optional<std::string> mask;
  std::optional<std::string> blendMode;
  std::optional<std::string> opacity;
  std::optional<std::string> defaultBlendMode;
  std::optional<std::string> defaultOpacity;
  std::optional<std::vector<std::string>> transformation;
  /// None when "edits_array" is missing or no list; a tool entry that does not decode is left
  /// out, the others stand.
  std::optional<std::vector<LuminarNeoToolEffectList>> editsArray;
  /// How many tool entries did not decode.
  std::size_t undecodedEntries = 0;
  bool operator==(const LuminarNeoLayer&) const = default;
};

struct LuminarNeoState {
  std::optional<LuminarNeoCropCanvas> cropCanvas;
  std::optional<LuminarNeoSize> canvasSize;
  std::optional<std::vector<LuminarNeoLayer>> layersArray;
  LuminarNeoCreationInfo creationInfo;
  /// Not in the document: set by the proxy from the file name and the master.
  std::optional<std::string> stateId;
  std::optional<std::string> imagePath;

  /// Decodes a document, bounded in size and depth; throws LuminarStateDecodingError naming
  /// `sourceName`.
  static LuminarNeoState decode(std::string_view bytes, std::string_view sourceName);
};

namespace luminar_neo_tools {
inline constexpr const char* kDefaultEffectsRaw = "DefaultEffectsRAW";
inline constexpr const char* kDefaultEffects = "DefaultEffects";
inline constexpr const char* kRawDevelopEffect = "MIPLRawDevelopEffect";
inline constexpr const char* kDevelopEffect = "MIPLDevelopCommonEffectID";
inline constexpr const char* kCurveEffect = "MIPLCurveEffect";
inline constexpr const char* kSaturationEffect = "MIPLSaturationEffect";
inline constexpr const char* kVibranceEffect = "MIPLVibranceEffect";
inline constexpr const char* kBWChannelsTool = "BWChannels_v1_Effect";
inline constexpr const char* kBWChannelsEffect = "MIPLBWChannels_v1_Effect";
}  // namespace luminar_neo_tools

/// The proxy over a Luminar Neo state document.
class LuminarNeoStateProxy final : public LuminarStateProxy {
 public:
  /// None when the file is missing, unreadable or no Neo state (logged).
  static std::shared_ptr<LuminarNeoStateProxy> fromFile(const std::string& path, const std::string& masterPath,
                                                        EXIF::EXIFOrientation orientation, bool isRaw);
  LuminarNeoStateProxy(LuminarNeoState state, EXIF::EXIFOrientation orientation, bool isRaw)
      : state_(std::move(state)), orientation_(orientation), raw_(isRaw) {}

  const LuminarNeoState& state() const { return state_; }
  /// The first tool entry of the first layer with this name; none without one.
  const LuminarNeoToolEffectList* toolEntry(std::string_view name) const;
  /// The enabled flag and whether a mask is drawn: a mask that is missing or empty is none.
  std::pair<bool, bool> isLayerEnabled(std::string_view identifier) const;
  /// The enabled flag of the first tool entry with this name.
  bool hasTool(std::string_view name) const;

  LuminarAppVersion appVersion() const override { return LuminarAppVersion::luminarNeo; }
  bool originalImageIsRaw() const override { return raw_; }
  std::optional<std::string> stateId() const override { return state_.stateId; }
  std::optional<LuminarStateCropInfo> cropDescription() const override;
  EXIF::EXIFOrientation orientation() const override { return orientation_; }
  WhiteBalance whiteBalance() const override;
  std::int64_t layerCount() const override;
  /// The saturation or vibrance effect among the default effects.
  bool hasExtendedColorLayer() const override;
  bool hasBWChannelsLayer() const override;
  bool hasDevelopSubLayer() const override;
  bool hasCurveLayer() const override;
  bool hasVignetteLayer() const override;
  /// The black-and-white tool entry is switched on.
  bool isBWChannelsLayerEnabled() const override { return hasBWChannelsLayer(); }
  /// The curve effect stands in a default-effects entry that is switched on.
  bool isCurveLayerEnabled() const override;
  std::vector<std::string> luminarOnlyLayers() const override;
  bool holdsUnreadTools() const override;
  /// A drawn mask on the default-effects entry or on the black-and-white tool.
  bool masksDevelopSettings() const override;
  std::optional<LuminarEffectParameter> developParameter(const std::string& key) const override;
  std::optional<LuminarEffectParameter> blacksWhitesParameter(const std::string& key) const override;
  std::optional<LuminarEffectParameter> clarityParameter() const override { return std::nullopt; }
  std::optional<LuminarEffectParameter> curveParameter(const std::string& key) const override;
  /// A channel of the black-and-white tool entry's channel effect.
  std::optional<LuminarEffectParameter> bwChannelsParameter(const std::string& key) const override;
  std::optional<LuminarEffectParameter> extendedColorParameter(const std::string& key) const override;
  std::optional<LuminarEffectParameter> dehazeParameter() const override { return std::nullopt; }
  std::optional<LuminarEffectParameter> sharpeningParameter(const std::string& key) const override;
  /// The enabled flag of the tool entry of that name; the develop, curve and colour kinds as above.
  bool hasLayer(LayerStateIdentifier layer) const override;
  LayerStatus layerStatus(LayerStateIdentifier layer) const override;
  /// Denoise and details from the default-effects entry, every other tool from its own entry.
  std::optional<LuminarEffectParameter> toolParameter(LayerStateIdentifier layer, std::size_t position) const override;
  /// A parameter of an effect of the default-effects entry ("DefaultEffectsRAW" for a raw master).
  std::optional<LuminarEffectParameter> defaultEffectParameter(std::string_view effect, const std::string& key) const;

 private:
  const LuminarNeoToolEffectList* defaultEffects() const;

  LuminarNeoState state_;
  EXIF::EXIFOrientation orientation_;
  bool raw_;
};

}  // namespace tremoline::kit
