#pragma once

// The Luminar 4 edit state: a property list with the layer stack of an image (each layer with its
// effects and their parameters), its crop and its orientation. `Luminar4StateProxy` reads a state
// file; `LuminarStateProxy` is what the adjustments are built from, whatever the generation.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/adjustments/geometry_adjustments.h"
#include "kit/adjustments/photo_development_adjustment.h"
#include "kit/luminar/luminar_definitions.h"
#include "kit/luminar/luminar_develop_sublayers.h"
#include "kit/luminar/luminar_effect_records.h"
#include "kit/luminar/luminar_layer_identifier.h"
#include "kit/metadata/exif.h"

namespace tremoline::platform {
class PlistValue;
}

namespace tremoline::kit {

/// A document that is not a Luminar state; the message names what is wrong.
class LuminarStateDecodingError : public KitError {
 public:
  using KitError::KitError;
};

/// One parameter of an effect, as Luminar stores it (every field optional). "OptionalData" holds a
/// list of numbers for optional-data type 1, a map of texts for types 5 and 6, nothing otherwise.
struct LuminarEffectParameter {
  std::optional<LuminarGradient> gradient = {};
  std::optional<bool> hidden = {};
  std::optional<std::string> name = {};
  std::optional<std::int64_t> optionalDataType = {};
  std::optional<std::vector<double>> optionalDataAsDoubleArray = {};
  std::optional<std::map<std::string, std::string>> optionalDataAsStringDictionary = {};
  std::optional<double> value = {};
  std::optional<bool> valueFill = {};
  std::optional<double> normalizedValue = {};
  std::optional<bool> nonlinearForRaw = {};
  std::optional<std::string> numberFormat = {};
  std::optional<double> numberMultiplier = {};
  std::optional<std::int64_t> defaultValueRAW = {};
  std::optional<std::int64_t> defaultForNonlinearRaw = {};
  std::optional<std::vector<std::string>> discreteValues = {};
  std::optional<std::int64_t> discreteValuesMultiplier = {};
  std::optional<bool> skipUpdateLowResOnChange = {};
  std::optional<std::string> type = {};
  std::optional<std::string> viewControllerType = {};
  /// "hiddenCondition", the one key with a lower-case first letter.
  std::optional<std::string> hiddenCondition = {};
  std::optional<std::string> historySuffix = {};
  std::optional<std::string> historyPrefix = {};
  std::optional<double> visibleMin = {};
  std::optional<double> visibleMax = {};
  /// The value as Luminar shows it: `value` × `numberMultiplier` when both are there.
  std::optional<double> scaledValue() const;
  bool operator==(const LuminarEffectParameter&) const = default;

  // ---- The parameters whose presentation our writer supplies (every other field absent) ----

  /// A white-balance temperature in kelvin, placed on Luminar's slider around the as-shot
  /// temperature of `cct` (none without one, or where the slider has no place for it); logged.
  static LuminarEffectParameter temperatureParameter(double temperature, const CCT* cct);
  static LuminarEffectParameter temperatureParameter(double temperature, std::optional<double> normalizedValue);
  /// A temperature without a place on the slider.
  static LuminarEffectParameter temperatureParameter(double temperature);
  /// The temperature that leaves the as-shot white balance as it is.
  static LuminarEffectParameter asShotTemperatureParameter(const CCT* cct);
  /// A tint, placed on the slider around the as-shot tint of `cct` as the temperature is.
  static LuminarEffectParameter tintParameter(double tint, const CCT* cct);
  /// An exposure as Luminar shows it; stored in steps of 0.05.
  static LuminarEffectParameter exposureParameter(double exposure);
  static LuminarEffectParameter contrastParameter(double value);
  /// A slider of the black-and-white mixer; "Apply" holds 0 whatever `value` is.
  static LuminarEffectParameter bwChannelParameter(BWChannelsAdjustmentSubLayer::Parameter parameter, double value);
  /// The hidden method of Remove Color Cast.
  static LuminarEffectParameter methodParameter();
  static LuminarEffectParameter colorChannelParameter(ExtendedColorAdjustmentSubLayer::ColorChannelColors color,
                                                      ExtendedColorAdjustmentSubLayer::ColorChannelComponent component,
                                                      double value);
  /// An image resource of an effect, described by its map.
  static LuminarEffectParameter resourceParameter(std::map<std::string, std::string> optionalData);
  /// The map names the file and Luminar's name for its copy: the prefix and the file's last path
  /// component (a name already carrying the prefix keeps it, as the copy does).
  static LuminarEffectParameter resourceParameter(const std::string& originalFileName, const std::string& path,
                                                  const std::string& prefix);
  /// The sky-effects image of the augmented sky, as Luminar 4 names its copy.
  static LuminarEffectParameter skySFXResourceParameter(const std::string& originalFileName, const std::string& path);
  /// The sky of the sky replacement, as Luminar 4 names its copy.
  static LuminarEffectParameter skyTextureResourceParameter(const std::string& originalFileName,
                                                            const std::string& path);
};

/// The cached-name prefixes of Luminar 4's sky images.
inline constexpr const char* kLuminarSkySFXPrefix = "MIPLResource_%-%SkySFX%-%Screen%-%";
inline constexpr const char* kLuminarSkyTexturePrefix = "MIPLResource_%-%SkyTextures%-%";

/// One effect of a layer: its MIPL identifier, chosen preset, parameters and presentation.
struct LuminarEffect {
  std::string Identifier;
  std::string SelectedPresetId;
  std::map<std::string, LuminarEffectParameter> Parameters;
  std::optional<std::vector<LuminarEffectParameterGroup>> AdvancedGroups;
  std::optional<std::vector<LuminarEffectParameterGroup>> Groups;
  std::optional<std::vector<LuminarEffectPreset>> Presets;
  std::optional<std::vector<LuminarEffectTabGroupList>> ExtendedTabGroups;
  bool operator==(const LuminarEffect&) const = default;
};

/// Decodes an effect's dictionary; throws LuminarStateDecodingError when a required key is missing
/// or a key holds a value of another type. Keys it does not know are ignored.
LuminarEffect decodeLuminarEffect(const platform::PlistValue& value);
LuminarEffectParameter decodeLuminarEffectParameter(const platform::PlistValue& value);
/// The dictionaries as Luminar stores them; absent fields are left out.
platform::PlistValue encodeLuminarEffect(const LuminarEffect& effect);
platform::PlistValue encodeLuminarEffectParameter(const LuminarEffectParameter& parameter);

/// A layer, or a sub-layer (same shape, nested).
struct LuminarLayerState {
  double amount = 100;
  std::string blendModeIdentifier;
  bool blendModeModified = false;
  double effectsAmount = 100;
  std::optional<std::vector<LuminarEffect>> effectsArray;
  bool enabled = true;
  bool hidden = false;
  std::optional<std::size_t> historyBrushCount;
  std::optional<std::string> historyMaskName;
  std::string identifier;
  std::optional<bool> isEffectsLayerState;
  std::optional<std::string> layerIdentifier;
  std::optional<std::string> layerUUID;
  bool maskEnabled = false;
  std::string name;
  std::optional<std::string> preferredCanvasSize;
  std::optional<std::vector<LuminarLayerState>> subLayersStates;
  std::optional<std::string> texturePath;
  std::int64_t textureScaleMode = 0;
  /// Luminar AI's two keys more: both present in every layer of an AI state, absent in Luminar 4.
  std::optional<bool> localAdjustment;
  std::optional<std::int64_t> plainIndex;
  bool operator==(const LuminarLayerState&) const = default;
};

struct LuminarStateCreationInfo {
  std::string Build;
  std::string Platform;
  std::string Version;
  /// "Build: 1 - Platform: Mac - Version: 4.3.3".
  std::string description() const;
  bool operator==(const LuminarStateCreationInfo&) const = default;
};

/// The crop of a state, in pixels of the image and radians ("Widht" as Luminar spells it).
struct LuminarStateCropInfo {
  static constexpr double _SYNTHETIC_CROP_TOLERANCE = 0.002;
  /// The aspect-ratio marker of a crop that keeps the image's ratio (the largest float); 0 otherwise.
  static constexpr double kKeepsAspectRatio = 3.4028234663852886e38;
  double aspectRatioHeight = 0;
  double aspectRatioWidht = 0;
  double cropRectHeight = 0;
  double cropRectWidht = 0;
  double cropRectX = 0;
  double cropRectY = 0;
  std::int64_t guidesType = 0;
  double imageSizeHeight = 0;
  double imageSizeWidht = 0;
  double rotation = 0;

  /// Whether the crop is only the automatic crop of a straightened image.
  bool isSynthetic() const;
  /// kKeepsAspectRatio when the crop size has the image's ratio in either orientation, else 0.
  static double aspectRatioMarker(double cropWidth, double cropHeight, double imageWidth, double imageHeight);
  /// "Crop [↔︎:4000.000000 ↕︎:3000.000000] -> [x:… y:… ↔︎:… ↕︎:…]  Rotation:0.000000
  /// Synthetic:no".
  std::string description() const;
  /// Decodes the crop dictionary; throws LuminarStateDecodingError.
  static LuminarStateCropInfo fromPlist(const platform::PlistValue& value);
  bool operator==(const LuminarStateCropInfo&) const = default;
};

/// The document of a Luminar 4 state file.
struct Luminar4State {
  std::optional<std::string> stateId;
  std::optional<std::int64_t> activeLayerIndex;
  std::optional<LuminarStateCreationInfo> creationInfo;
  std::optional<LuminarStateCropInfo> cropDescription;
  std::int64_t kMPHistoryDictionaryOrientationKey = 1;
  std::optional<std::vector<LuminarLayerState>> layers;

  /// Decodes a property list (XML or binary), bounded in size, depth and count; throws
  /// LuminarStateDecodingError naming `sourceName`.
  static Luminar4State decode(std::string_view bytes, std::string_view sourceName);
  /// The same document as Luminar AI writes it: every layer also carries "LocalAdjustment" and
  /// "PlainIndex", and a layer without them is no AI layer.
  static Luminar4State decodeAI(std::string_view bytes, std::string_view sourceName);
};

/// The largest rectangle of the image's aspect ratio inside the image turned by `degrees`.
core::CGSize largestRotatedCropSize(double degrees, core::CGSize size);

/// The layer kinds of the state, by the identifier Luminar gives them.
namespace luminar_layers {
inline constexpr const char* kDevelopLayer = "DevelopAdjustmentLayer";
inline constexpr const char* kDevelopSubLayer = "DevelopAdjustmentSubLayer";
inline constexpr const char* kExtendedColor = "ExtendedColorAdjustmentLayer";
inline constexpr const char* kBlacksWhites = "BlacksWhitesEffectSubLayer";
inline constexpr const char* kLandscapeEnhancer = "LandscapeEnhancerAdjustmentLayer";
inline constexpr const char* kBWChannels = "BWChannels_v1_Effect";
inline constexpr const char* kClarity = "ClarityLayerSubLayer";
inline constexpr const char* kCurve = "CurveLayer";
inline constexpr const char* kDetailsEnhancer = "DetailsEnhancerAdjustmentLayer";
inline constexpr const char* kRawDevelopEffect = "MIPLRawDevelopCommonEffectID";
inline constexpr const char* kDevelopEffect = "MIPLDevelopCommonEffectID";
/// The layers whose tools the neutral model does not hold: Luminar-only, carried beside.
const std::vector<std::string>& luminarOnlyLayers();
/// A tool some reading translates, or one of the layers above.
bool isKnownLayer(std::string_view identifier);
}  // namespace luminar_layers

/// The bytes of a state file of any Luminar generation, bounded; none (logged) when it cannot be read
/// or is no regular file (a pipe is not waited on).
std::optional<std::string> readLuminarStateFile(const std::string& path);

/// What the adjustments of a version are read through, for every Luminar generation.
class LuminarStateProxy {
 public:
  virtual ~LuminarStateProxy() = default;
  virtual LuminarAppVersion appVersion() const = 0;
  virtual bool originalImageIsRaw() const = 0;
  virtual std::optional<std::string> stateId() const = 0;
  virtual std::optional<LuminarStateCropInfo> cropDescription() const = 0;
  virtual EXIF::EXIFOrientation orientation() const = 0;
  virtual WhiteBalance whiteBalance() const = 0;
  virtual std::int64_t layerCount() const = 0;
  virtual bool hasExtendedColorLayer() const = 0;
  virtual bool hasBWChannelsLayer() const = 0;
  virtual bool hasDevelopSubLayer() const = 0;
  virtual bool hasCurveLayer() const = 0;
  virtual bool hasVignetteLayer() const = 0;
  virtual bool isBWChannelsLayerEnabled() const = 0;
  virtual bool isCurveLayerEnabled() const = 0;
  /// The identifiers of the Luminar-only layers the state holds, in order.
  virtual std::vector<std::string> luminarOnlyLayers() const = 0;
  /// Whether the state holds tools that are not read at all: on a layer switched on after the
  /// first, or in a tool entry that did not decode.
  virtual bool holdsUnreadTools() const = 0;
  /// Whether a mask limits settings that are read into the develop adjustment to part of the image.
  virtual bool masksDevelopSettings() const = 0;
  /// The stored parameter of a layer's effect, unchanged; none when any step is missing.
  virtual std::optional<LuminarEffectParameter> developParameter(const std::string& key) const = 0;
  virtual std::optional<LuminarEffectParameter> blacksWhitesParameter(const std::string& key) const = 0;
  virtual std::optional<LuminarEffectParameter> clarityParameter() const = 0;
  virtual std::optional<LuminarEffectParameter> curveParameter(const std::string& key) const = 0;
  virtual std::optional<LuminarEffectParameter> bwChannelsParameter(const std::string& key) const = 0;
  virtual std::optional<LuminarEffectParameter> extendedColorParameter(const std::string& key) const = 0;
  /// Position 0 of the landscape enhancer: the dehaze amount.
  virtual std::optional<LuminarEffectParameter> dehazeParameter() const = 0;
  /// Whether the state holds a layer of this kind.
  virtual bool hasLayer(LayerStateIdentifier layer) const = 0;
  /// Whether the layer of this kind is switched on and masked; false, false without one.
  virtual LayerStatus layerStatus(LayerStateIdentifier layer) const = 0;
  /// The stored parameter at `position` of the parameter list `LuminarTools` gives the layer's
  /// tool, unchanged; none when any step is missing.
  virtual std::optional<LuminarEffectParameter> toolParameter(LayerStateIdentifier layer,
                                                              std::size_t position) const = 0;
  /// "Amount" or "Radius" of the sharpening effect of the details enhancer.
  virtual std::optional<LuminarEffectParameter> sharpeningParameter(const std::string& key) const = 0;
};

/// The proxy over a Luminar 4 state file.
class Luminar4StateProxy : public LuminarStateProxy {
 public:
  /// None when the file is missing, unreadable or not a Luminar 4 state (logged).
  static std::shared_ptr<Luminar4StateProxy> fromFile(const std::string& path);
  explicit Luminar4StateProxy(Luminar4State state) : state_(std::move(state)) {}

  const Luminar4State& state() const { return state_; }
  LuminarAppVersion appVersion() const override { return LuminarAppVersion::luminar4; }
  bool originalImageIsRaw() const override;
  std::optional<std::string> stateId() const override { return state_.stateId; }
  std::optional<LuminarStateCropInfo> cropDescription() const override { return state_.cropDescription; }
  EXIF::EXIFOrientation orientation() const override;
  WhiteBalance whiteBalance() const override;
  std::int64_t layerCount() const override;
  bool hasExtendedColorLayer() const override { return rootSubLayer(luminar_layers::kExtendedColor) != nullptr; }
  bool hasBWChannelsLayer() const override { return rootSubLayer(luminar_layers::kBWChannels) != nullptr; }
  bool hasDevelopSubLayer() const override { return developSubLayer() != nullptr; }
  bool hasCurveLayer() const override { return developChild(luminar_layers::kCurve) != nullptr; }
  bool hasVignetteLayer() const override { return false; }
  bool isBWChannelsLayerEnabled() const override;
  bool isCurveLayerEnabled() const override;
  std::vector<std::string> luminarOnlyLayers() const override;
  bool holdsUnreadTools() const override;
  /// A mask drawn on a layer the develop settings are read from (the develop layer and those below
  /// it, colour, black and white, the landscape enhancer's dehaze, the details enhancer's sharpening).
  bool masksDevelopSettings() const override;
  std::optional<LuminarEffectParameter> developParameter(const std::string& key) const override;
  std::optional<LuminarEffectParameter> blacksWhitesParameter(const std::string& key) const override;
  std::optional<LuminarEffectParameter> clarityParameter() const override;
  std::optional<LuminarEffectParameter> curveParameter(const std::string& key) const override;
  std::optional<LuminarEffectParameter> bwChannelsParameter(const std::string& key) const override;
  std::optional<LuminarEffectParameter> extendedColorParameter(const std::string& key) const override;
  std::optional<LuminarEffectParameter> dehazeParameter() const override;
  std::optional<LuminarEffectParameter> sharpeningParameter(const std::string& key) const override;
  bool hasLayer(LayerStateIdentifier layer) const override;
  /// The "Enabled" flag of the root's sub-layer of that kind; Luminar 4 reports no masks.
  LayerStatus layerStatus(LayerStateIdentifier layer) const override;
  std::optional<LuminarEffectParameter> toolParameter(LayerStateIdentifier layer, std::size_t position) const override;

 private:
  /// The root sub-layer a layer kind is kept in: Luminar AI keeps its glow in a layer of its own.
  const LuminarLayerState* toolLayer(LayerStateIdentifier layer) const;
  const LuminarLayerState* rootSubLayer(const std::string& identifier) const;
  const LuminarLayerState* developSubLayer() const;
  const LuminarLayerState* developChild(const std::string& identifier) const;

  Luminar4State state_;
};

/// The proxy over a Luminar AI state file: the develop layers are found as in Luminar 4, and the
/// AI tools count as Luminar-only layers.
class LuminarAIStateProxy final : public Luminar4StateProxy {
 public:
  /// None when the file is missing, unreadable or not a Luminar AI state (logged).
  static std::shared_ptr<LuminarAIStateProxy> fromFile(const std::string& path);
  explicit LuminarAIStateProxy(Luminar4State state) : Luminar4StateProxy(std::move(state)) {}
  LuminarAppVersion appVersion() const override { return LuminarAppVersion::luminarAI; }
  std::vector<std::string> luminarOnlyLayers() const override;
};

/// Fills the develop settings from a state; an absent proxy reads as a state without layers.
void updateFromLuminarState(PhotoDevelopmentAdjustment& adjustment, const LuminarStateProxy* proxy);
/// The control points of a curve parameter's numbers: the first skipped, then (x, y) pairs.
std::optional<Curve> luminarCurvePoints(const std::optional<std::vector<double>>& numbers);
/// A curve in Luminar's numbers: 0.5, then the (x, y) pairs in 0 ... 1, ending at x = 1. A curve
/// without a point inside the square is the straight line (0, 0)–(1, 1).
std::optional<std::vector<double>> luminarCurveValues(const std::optional<Curve>& points);
/// Fills a neutral crop from a state's crop, in the file's own frame.
void applyLuminarCrop(CropAdjustment& crop, const LuminarStateCropInfo& luminarCrop);

}  // namespace tremoline::kit
