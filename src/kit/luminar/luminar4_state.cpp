/*
 * Reads a Luminar state file into plain structures, answers questions about its layers and
 * translates them into the neutral develop settings and crop. The path runs from
 * readLuminarStateFile through decodeState to a proxy, whose getters walk from the first layer
 * down to a named sub-layer, an effect and a parameter; updateFromLuminarState then asks those
 * getters. Decoding is strict and gives up the whole state on a bad field, while the lookups are
 * lenient and pass a missing layer on as null or no value. The pointers the lookups return lead
 * into the proxy's own state and last no longer than it does.
 */
#include "kit/luminar/luminar4_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <numbers>

#include "kit/adjustments/color_mix.h"
#include "kit/luminar/luminar_ai_layer_state_factory.h"
#include "kit/luminar/luminar_native_adjustments.h"
#include "kit/luminar/luminar_tools.h"
#include "kit/model/dg_control_point.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/plist/plist.h"

namespace tremoline::kit {

using platform::LogLevel;
using platform::PlistValue;
namespace fs = std::filesystem;
namespace layers = luminar_layers;

namespace {

// A state file is outside input: its size and its nesting are bounded before it is decoded.
constexpr std::size_t kMaximumStateBytes = 32u * 1024u * 1024u;
const platform::PlistLimits kStateLimits{kMaximumStateBytes, 64, 2'000'000};

// Every decoding fault raised in this file goes through here and so has one type, which
// decodeState catches to add the source's name. The noreturn mark is what lets callers end a
// branch without a return.
[[noreturn]] void fail(const std::string& what) { throw LuminarStateDecodingError(what); }

// The reference leads into dict and must not outlive it; where only serves the message.
const PlistValue& required(const PlistValue& dict, const char* key, const char* where) {
  const auto* value = dict.find(key);
  if (!value) fail(std::string(where) + " has no \"" + key + "\"");
  return *value;
}

// Integers pass too, so an amount stored as 100 reads as 100.0. This relies on real() giving a
// value for an integer.
double realOf(const PlistValue& value, const char* key) {
  if (!value.isReal() && !value.isInteger()) fail(std::string("\"") + key + "\" is not a number");
  return *value.real();
}
// Stricter than realOf: a real is refused even when it is whole, so 1.0 fails where 1 is read.
std::int64_t integerOf(const PlistValue& value, const char* key) {
  if (!value.isInteger()) fail(std::string("\"") + key + "\" is not an integer");
  return *value.integer();
}
bool booleanOf(const PlistValue& value, const char* key) {
  if (!value.isBoolean()) fail(std::string("\"") + key + "\" is not a Boolean");
  return *value.boolean();
}
std::string stringOf(const PlistValue& value, const char* key) {
  if (!value.isString()) fail(std::string("\"") + key + "\" is not a text");
  return *value.string();
}
const platform::PlistArray& arrayOf(const PlistValue& value, const char* key) {
  if (!value.isArray()) fail(std::string("\"") + key + "\" is not an array");
  return *value.array();
}
const platform::PlistDict& dictOf(const PlistValue& value, const char* key) {
  if (!value.isDict()) fail(std::string("\"") + key + "\" is not a dictionary");
  return *value.dict();
}

// Only a missing key gives no value. A key that is present with the wrong type still throws,
// because read does the checking. The call inside decltype is never run; it just names the type
// read returns.
template <class F>
auto optional(const PlistValue& dict, const char* key, F&& read) -> std::optional<decltype(read(dict, key))> {
  const auto* value = dict.find(key);
  if (!value) return std::nullopt;
  return read(*value, key);
}

// Calls itself for sub-layers, so a fault at any depth throws out of the outermost call and no
// partly filled layer is returned. The recursion can go no deeper than the nesting the parser let
// through.
LuminarLayerState decodeLayer(const PlistValue& value, bool ai) {
  // Called for its check alone: the lookups that follow expect a dictionary.
  dictOf(value, "Layers");
  LuminarLayerState layer;
  const auto req = [&](const char* key) -> const PlistValue& { return required(value, key, "a layer"); };
  layer.amount = realOf(req("Amount"), "Amount");
  layer.blendModeIdentifier = stringOf(req("BlendModeIdentifier"), "BlendModeIdentifier");
  layer.blendModeModified = booleanOf(req("BlendModeModified"), "BlendModeModified");
  layer.effectsAmount = realOf(req("EffectsAmount"), "EffectsAmount");
  // A missing key leaves effectsArray unset, while an empty array gives an empty list. The readers
  // test for both before they touch an element.
  if (const auto* effects = value.find("EffectsArray")) {
    const auto& items = arrayOf(*effects, "EffectsArray");
    std::vector<LuminarEffect> list;
    list.reserve(items.size());
    for (const auto& item : items) list.push_back(decodeLuminarEffect(item));
    layer.effectsArray = std::move(list);
  }
  layer.enabled = booleanOf(req("Enabled"), "Enabled");
  layer.hidden = booleanOf(req("Hidden"), "Hidden");
  if (const auto* brushes = value.find("HistoryBrushStack")) {
    // The strokes themselves are not kept, just their number, which masksDevelopSettings compares
    // with 0.
    layer.historyBrushCount = arrayOf(*brushes, "HistoryBrushStack").size();
  }
  layer.historyMaskName = optional(value, "HistoryMaskName", stringOf);
  layer.identifier = stringOf(req("Identifier"), "Identifier");
  layer.isEffectsLayerState = optional(value, "IsEffectsLayerState", booleanOf);
  layer.layerIdentifier = optional(value, "LayerIdentifier", stringOf);
  layer.layerUUID = optional(value, "LayerUUID", stringOf);
  layer.maskEnabled = booleanOf(req("MaskEnabled"), "MaskEnabled");
  layer.name = stringOf(req("Name"), "Name");
  layer.preferredCanvasSize = optional(value, "PreferredCanvasSize", stringOf);
  if (const auto* subLayers = value.find("SubLayersStates")) {
    const auto& items = arrayOf(*subLayers, "SubLayersStates");
    std::vector<LuminarLayerState> list;
    list.reserve(items.size());
    // The ai flag has to travel down, since it decides which keys a sub-layer must have as well.
    for (const auto& item : items) list.push_back(decodeLayer(item, ai));
    layer.subLayersStates = std::move(list);
  }
  layer.texturePath = optional(value, "TexturePath", stringOf);
  layer.textureScaleMode = integerOf(req("TextureScaleMode"), "TextureScaleMode");
  // These two keys are demanded of Luminar AI states alone. Asking for them without the flag would
  // make a Luminar 4 state that lacks them fail to decode.
  if (ai) {
    layer.localAdjustment = booleanOf(req("LocalAdjustment"), "LocalAdjustment");
    layer.plainIndex = integerOf(req("PlainIndex"), "PlainIndex");
  }
  return layer;
}

// Takes null and returns null for it, as do the three helpers below in their own way, so a getter
// can chain them without testing each step.
const LuminarEffect* firstEffect(const LuminarLayerState* layer) {
  if (!layer || !layer->effectsArray || layer->effectsArray->empty()) return nullptr;
  return &layer->effectsArray->front();
}

// With two effects of the same identifier the first one wins.
const LuminarEffect* effectNamed(const LuminarLayerState* layer, const std::string& identifier) {
  if (!layer || !layer->effectsArray) return nullptr;
  for (const auto& effect : *layer->effectsArray) {
    if (effect.Identifier == identifier) return &effect;
  }
  return nullptr;
}

// Returns a copy, so the result stays usable after the state is gone.
std::optional<LuminarEffectParameter> parameterOf(const LuminarEffect* effect, const std::string& key) {
  if (!effect) return std::nullopt;
  const auto found = effect->Parameters.find(key);
  if (found == effect->Parameters.end()) return std::nullopt;
  return found->second;
}

// Compares layerIdentifier, not the separate identifier field, and looks at direct children only.
// A child without a layerIdentifier is passed over, and the first of several matches wins.
const LuminarLayerState* childNamed(const LuminarLayerState* layer, const std::string& identifier) {
  if (!layer || !layer->subLayersStates) return nullptr;
  for (const auto& child : *layer->subLayersStates) {
    if (child.layerIdentifier && *child.layerIdentifier == identifier) return &child;
  }
  return nullptr;
}

// Halves go away from zero on both sides: 2.5 becomes 3 and -2.5 becomes -3.
double roundHalfAway(double value) { return std::round(value); }

}  // namespace

// A value of 0.5 with a multiplier of 100 gives 50. Without a multiplier the value is returned as
// it stands, and a multiplier without a value gives nothing.
std::optional<double> LuminarEffectParameter::scaledValue() const {
  if (value && numberMultiplier) return *value * *numberMultiplier;
  return value;
}

// Gives the largest rectangle of the image's own proportions that still fits inside the image when
// turned by the angle. The shorter side of the image is the one that limits it. For 6000 by 4000
// at 10 degrees, k = 1 / (0.17365 / 4000 + 0.98481 / 6000), about 4818, and the height is 4000 *
// 4818 / 6000, about 3212.
core::CGSize largestRotatedCropSize(double degrees, core::CGSize size) {
  const double w = size.width;
  const double h = size.height;
  // Written as negated comparisons so that a NaN side is caught too; the size then comes back
  // unchanged.
  if (!(w > 0) || !(h > 0) || !std::isfinite(degrees)) return size;
  // An angle beyond 45 degrees either way is treated as 45.
  const double limited = std::clamp(degrees, -45.0, 45.0) * std::numbers::pi / 180.0;
  // The sign is dropped because a turn to the left and one to the right leave room for the same
  // rectangle.
  const double s = std::fabs(std::sin(limited));
  const double c = std::cos(limited);
  if (w / h >= 1) {
    const double k = 1 / (s / h + c / w);
    return {k, h * k / w};
  }
  // The portrait case, with the roles of the two sides exchanged; at 0 degrees either branch
  // returns the full size.
  const double k = 1 / (s / w + c / h);
  return {w * k / h, k};
}

// Tells a crop that merely follows from straightening the image from one that was drawn: its size
// is compared with the largest rectangle the rotation leaves. In a 6000 by 4000 image turned by 10
// degrees, a crop of 4818 by 3212 counts as synthetic. Position is not compared.
bool LuminarStateCropInfo::isSynthetic() const {
  if (rotation == 0 || !std::isfinite(rotation)) return false;
  double angle = rotation;
  // The rotation is in radians, and a value above pi stands for a turn the other way: 6.1086 (350
  // degrees) becomes about -0.1745, or -10 degrees.
  if (angle > std::numbers::pi) angle -= 2 * std::numbers::pi;
  const auto size = largestRotatedCropSize(angle * 180 / std::numbers::pi, {imageSizeWidht, imageSizeHeight});
  const double w = std::floor(size.width);
  const double h = std::floor(size.height);
  // Both sides are divisors in the relative differences below, so a zero side has to leave first.
  if (cropRectWidht == 0 || cropRectHeight == 0) return false;
  return std::fabs((w - cropRectWidht) / cropRectWidht) < _SYNTHETIC_CROP_TOLERANCE &&
         std::fabs((h - cropRectHeight) / cropRectHeight) < _SYNTHETIC_CROP_TOLERANCE;
}

// Each field is required, so one missing key fails the crop and with it the whole state. The
// spelling "Widht" is part of the keys looked up: changing it in a string would make required
// throw.
LuminarStateCropInfo LuminarStateCropInfo::fromPlist(const PlistValue& value) {
  dictOf(value, "CropDescription");
  const auto number = [&](const char* key) { return realOf(required(value, key, "the crop"), key); };
  LuminarStateCropInfo crop;
  crop.aspectRatioHeight = number("aspectRatioHeight");
  crop.aspectRatioWidht = number("aspectRatioWidht");
  crop.cropRectHeight = number("cropRectHeight");
  crop.cropRectWidht = number("cropRectWidht");
  crop.cropRectX = number("cropRectX");
  crop.cropRectY = number("cropRectY");
  crop.guidesType = integerOf(required(value, "guidesType", "the crop"), "guidesType");
  crop.imageSizeHeight = number("imageSizeHeight");
  crop.imageSizeWidht = number("imageSizeWidht");
  crop.rotation = number("rotation");
  return crop;
}

namespace {
Luminar4State decodeState(std::string_view bytes, std::string_view sourceName, bool ai);
}  // namespace

Luminar4State Luminar4State::decode(std::string_view bytes, std::string_view sourceName) {
  return decodeState(bytes, sourceName, false);
}

Luminar4State Luminar4State::decodeAI(std::string_view bytes, std::string_view sourceName) {
  return decodeState(bytes, sourceName, true);
}

namespace {
Luminar4State decodeState(std::string_view bytes, std::string_view sourceName, bool ai) {
  // Tested before parsing, so an oversized input costs no parsing work. It also covers callers
  // that pass bytes without going through readLuminarStateFile.
  if (bytes.size() > kMaximumStateBytes) fail(std::string(sourceName) + " is larger than a state can be");
  PlistValue root;
  try {
    root = platform::Plist::parse(bytes, sourceName, kStateLimits);
  } catch (const std::exception& error) {
    // Turns whatever the parser throws into the one error type that callers of decode expect.
    fail(error.what());
  }
  try {
    if (!root.isDict()) fail("the top level is not a dictionary");
    Luminar4State state;
    state.activeLayerIndex = optional(root, "ActiveLayerIndex", integerOf);
    if (const auto* info = root.find("CreationInfo")) {
      dictOf(*info, "CreationInfo");
      state.creationInfo =
          LuminarStateCreationInfo{stringOf(required(*info, "Build", "the creation info"), "Build"),
                                   stringOf(required(*info, "Platform", "the creation info"), "Platform"),
                                   stringOf(required(*info, "Version", "the creation info"), "Version")};
    }
    // A state without a crop, layers, creation info or active layer index still decodes; the
    // orientation key is the one entry demanded at the top level.
    if (const auto* crop = root.find("CropDescription")) state.cropDescription = LuminarStateCropInfo::fromPlist(*crop);
    state.kMPHistoryDictionaryOrientationKey = integerOf(
        required(root, "kMPHistoryDictionaryOrientationKey", "the state"), "kMPHistoryDictionaryOrientationKey");
    if (const auto* list = root.find("Layers")) {
      const auto& items = arrayOf(*list, "Layers");
      std::vector<LuminarLayerState> layersList;
      layersList.reserve(items.size());
      for (const auto& item : items) layersList.push_back(decodeLayer(item, ai));
      state.layers = std::move(layersList);
    }
    return state;
  } catch (const LuminarStateDecodingError& error) {
    // Puts the source's name before the message. The throw leaves from inside the handler, so it
    // is not caught here a second time.
    fail(std::string(sourceName) + ": " + error.what());
  }
}
}  // namespace

// Shared by two readers: a proxy's luminarOnlyLayers reports the identifiers found here, and
// isKnownLayer accepts them. Adding one changes both answers, so that a layer stops being unread
// and starts being reported as Luminar's own.
const std::vector<std::string>& luminar_layers::luminarOnlyLayers() {
  static const std::vector<std::string> identifiers{"DenoiseLaplacianEffect",
                                                    "VignetteAdjustmentLayer",
                                                    "SunLightRaysAdjustmentLayer",
                                                    "DetailsEnhancerAdjustmentLayer",
                                                    "FadeEffect",
                                                    "GrainNewAdjustmentLayer",
                                                    "GlowNewAdjustmentLayer",
                                                    "ImageRadianceAdjustmentLayer",
                                                    "ComplexBleachAdjustmentLayer",
                                                    "ProContrastAdjustmentLayer",
                                                    "OrtonEffectAdjustmentLayer",
                                                    "HighKeyAdjustmentLayer",
                                                    "GlowOrtonAdjustmentLayer",
                                                    "AIEnhanceAdjustmentLayer",
                                                    "AIStructureEffect",
                                                    "SkyReplacementAdjustmentLayer",
                                                    "SkinSoftenerNNEffect",
                                                    "FaceEnhancerEffect",
                                                    "AugmentedSkyEffect",
                                                    "LandscapeEnhancerAdjustmentLayer"};
  return identifiers;
}

bool luminar_layers::isKnownLayer(std::string_view identifier) {
  const auto& known = luminarOnlyLayers();
  // A layer is known if it has an enumerator or stands in the list; either is enough.
  return layerStateIdentifierFromRawValue(identifier) ||
         std::find(known.begin(), known.end(), identifier) != known.end();
}

// ---- the proxy ----

std::optional<std::string> readLuminarStateFile(const std::string& path) {
  // Opened without waiting (a pipe in the History folder would block the read for ever) and then
  // looked at through the open file: one look at the disk for what the reading needs.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // A file that is not there is an ordinary answer and stays out of the log. Other failures,
    // such as a refused permission, are logged.
    if (errno != ENOENT && errno != ENOTDIR)
      TREMOLINE_KIT_LOG(LogLevel::warning, "Failed to open the Luminar state info at: " + path + ".");
    return std::nullopt;
  }
  struct stat status {};
  std::optional<std::string> bytes;
  // Asks the open descriptor, not the path, so the file examined is the one that gets read even if
  // the path is replaced meanwhile. Pipes, folders and files above the limit leave bytes unset.
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0 &&
      static_cast<std::uint64_t>(status.st_size) <= kMaximumStateBytes) {
    // Read as large as the file was found: a file that grows meanwhile is read no further.
    std::string text(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t done = 0;
    // One read may return fewer bytes than asked for, so it goes on until the buffer is full. A
    // signal (EINTR) just repeats the call, while the end of the file or an error stops the loop.
    while (done < text.size()) {
      const auto got = ::read(fd, text.data() + done, text.size() - done);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    // Drops the zero bytes left at the end if less arrived than the size announced.
    text.resize(done);
    bytes = std::move(text);
  }
  ::close(fd);
  // An empty regular file does not come here: it yields an empty string, which is then left to the
  // decoder.
  if (!bytes) TREMOLINE_KIT_LOG(LogLevel::warning, "Failed to open the Luminar state info at: " + path + ".");
  return bytes;
}

namespace {

// Gives null for a file that cannot be read or decoded, and lets no std::exception out. The flag
// and the proxy type have to agree, since ai decides which keys the decoder demands.
template <class Proxy>
std::shared_ptr<Proxy> proxyFromFile(const std::string& path, bool ai) {
  const auto bytes = readLuminarStateFile(path);
  if (!bytes) return nullptr;
  try {
    auto state = ai ? Luminar4State::decodeAI(*bytes, path) : Luminar4State::decode(*bytes, path);
    // The identifier is the file's name without folder and extension: "History/12.state" gives
    // "12". It is set before the state is moved into the proxy.
    state.stateId = fs::path(path).stem().string();
    return std::make_shared<Proxy>(std::move(state));
  } catch (const std::exception& decoding) {
    TREMOLINE_KIT_LOG(LogLevel::warning, "Failed to decode the Luminar state info at: " + path + " because of error " +
                                             decoding.what() + ".");
    return nullptr;
  }
}

}  // namespace

std::shared_ptr<Luminar4StateProxy> Luminar4StateProxy::fromFile(const std::string& path) {
  return proxyFromFile<Luminar4StateProxy>(path, false);
}

std::shared_ptr<LuminarAIStateProxy> LuminarAIStateProxy::fromFile(const std::string& path) {
  return proxyFromFile<LuminarAIStateProxy>(path, true);
}

std::vector<std::string> LuminarAIStateProxy::luminarOnlyLayers() const {
  // The tools of Luminar AI the neutral model does not hold, beside those Luminar 4 has too.
  static const std::vector<std::string> aiTools{"AIEnhanceAdjustmentLayer",
                                                "AIStructureEffect",
                                                "SkyReplacementAdjustmentLayer",
                                                "SkinSoftenerNNEffect",
                                                "FaceEnhancerEffect",
                                                "AugmentedSkyEffect",
                                                "GlowOrtonAdjustmentLayer",
                                                "ImageRadianceAdjustmentLayer",
                                                "ComplexBleachAdjustmentLayer",
                                                "HighKeyAdjustmentLayer",
                                                "ProContrastAdjustmentLayer"};
  // Starts from what the base class found, in its order; a tool that both passes name is not added
  // again.
  auto found = Luminar4StateProxy::luminarOnlyLayers();
  const auto& layers = state().layers;
  if (!layers || layers->empty() || !layers->front().subLayersStates) return found;
  for (const auto& layer : *layers->front().subLayersStates) {
    if (!layer.layerIdentifier || std::find(aiTools.begin(), aiTools.end(), *layer.layerIdentifier) == aiTools.end())
      continue;
    if (std::find(found.begin(), found.end(), *layer.layerIdentifier) == found.end())
      found.push_back(*layer.layerIdentifier);
  }
  return found;
}

// Looks in the first layer only, the image's own. Tools in later layers are out of reach of the
// getters built on this one.
const LuminarLayerState* Luminar4StateProxy::rootSubLayer(const std::string& identifier) const {
  if (!state_.layers || state_.layers->empty()) return nullptr;
  return childNamed(&state_.layers->front(), identifier);
}

// Two steps down, from the root to the develop layer and on to its sub-layer. When the first is
// missing, childNamed takes the null and returns null.
const LuminarLayerState* Luminar4StateProxy::developSubLayer() const {
  return childNamed(rootSubLayer(layers::kDevelopLayer), layers::kDevelopSubLayer);
}

const LuminarLayerState* Luminar4StateProxy::developChild(const std::string& identifier) const {
  return childNamed(developSubLayer(), identifier);
}

// Decided by the first effect of the develop sub-layer. updateFromLuminarState depends on it to
// choose between an absolute temperature and an offset.
bool Luminar4StateProxy::originalImageIsRaw() const {
  const auto* effect = firstEffect(developSubLayer());
  return effect && effect->Identifier == layers::kRawDevelopEffect;
}

EXIF::EXIFOrientation Luminar4StateProxy::orientation() const {
  const auto code = state_.kMPHistoryDictionaryOrientationKey;
  // EXIF orientations run from 1 to 8. Any other code reads as upright, so the cast below never
  // makes a value outside the enumeration.
  if (code < 1 || code > 8) return EXIF::EXIFOrientation::TopLeft;
  return static_cast<EXIF::EXIFOrientation>(code);
}

WhiteBalance Luminar4StateProxy::whiteBalance() const {
  const auto* effect = firstEffect(developSubLayer());
  if (!effect) return WhiteBalance::asShot;
  static const std::map<std::string, WhiteBalance> presets{
      {"Custom", WhiteBalance::custom},     {"Daylight", WhiteBalance::daylight},
      {"Cloudy", WhiteBalance::cloudy},     {"Shade", WhiteBalance::shade},
      {"Tungsten", WhiteBalance::tungsten}, {"Fluorescent", WhiteBalance::fluorescent},
      {"Flash", WhiteBalance::flash}};
  // Matches the exact text, case included. A preset that is not in the table reads as asShot, just
  // like a missing develop effect.
  const auto found = presets.find(effect->SelectedPresetId);
  return found == presets.end() ? WhiteBalance::asShot : found->second;
}

// Counts the top-level layers, not the tools nested in them.
std::int64_t Luminar4StateProxy::layerCount() const {
  return state_.layers ? static_cast<std::int64_t>(state_.layers->size()) : 0;
}

// A missing layer counts as switched off. This one hangs directly under the root, whereas the
// curve layer below sits inside the develop sub-layer.
bool Luminar4StateProxy::isBWChannelsLayerEnabled() const {
  const auto* layer = rootSubLayer(layers::kBWChannels);
  return layer && layer->enabled;
}
bool Luminar4StateProxy::isCurveLayerEnabled() const {
  const auto* layer = developChild(layers::kCurve);
  return layer && layer->enabled;
}

namespace {

// A landscape layer switched on whose values are Luminar's defaults but for its dehaze amount (as
// the writers make one) holds the neutral model's dehaze, which is read as such: it is no tool of
// Luminar's own. One switched off stays the tool the user left off.
bool holdsDehazeAlone(const LuminarLayerState& layer) {
  if (!layer.enabled || !layer.layerIdentifier || *layer.layerIdentifier != layers::kLandscapeEnhancer ||
      !layer.effectsArray)
    return false;
  // Default values by effect identifier and then by parameter key.
  std::map<std::string, std::map<std::string, std::optional<double>>> defaults;
  try {
    if (const auto* tool = LuminarTools::shared().tool(LayerStateIdentifier::LandscapeEnhancerAdjustmentLayer))
      for (const auto& effect : luminarToolEffects(*tool, nullptr))
        for (const auto& [key, parameter] : effect.Parameters) defaults[effect.Identifier][key] = parameter.value;
  } catch (const std::exception& error) {
    // Without the defaults nothing can be shown to be unchanged, so a parameter not found in them,
    // other than the dehaze amount, makes the layer count as a tool.
    TREMOLINE_KIT_LOG(LogLevel::error, std::string("The Luminar tools cannot be read: ") + error.what());
  }
  bool dehaze = false;
  for (const auto& effect : *layer.effectsArray) {
    const bool isDehaze = effect.Identifier == "MIPLDehazeEffect";
    dehaze = dehaze || isDehaze;
    const auto known = defaults.find(effect.Identifier);
    for (const auto& [key, parameter] : effect.Parameters) {
      // The one value allowed to differ: a layer with a dehaze amount of 30 and defaults elsewhere
      // passes, but a second changed parameter ends the check with false.
      if (isDehaze && key == "Amount") continue;
      if (known == defaults.end()) return false;
      const auto value = known->second.find(key);
      // Compared exactly and before any multiplier is applied. Two missing values count as equal,
      // a missing one and 0 do not.
      if (value == known->second.end() || value->second != parameter.value) return false;
    }
  }
  // Guards against a layer that differs in nothing but has no dehaze effect, for instance one with
  // an empty effects array.
  return dehaze;
}

}  // namespace

std::vector<std::string> Luminar4StateProxy::luminarOnlyLayers() const {
  std::vector<std::string> found;
  if (!state_.layers || state_.layers->empty() || !state_.layers->front().subLayersStates) return found;
  const auto& known = layers::luminarOnlyLayers();
  for (const auto& layer : *state_.layers->front().subLayersStates) {
    // Whether a layer is switched on is not asked here, so a tool the user turned off is reported
    // too.
    if (!layer.layerIdentifier || holdsDehazeAlone(layer)) continue;
    if (std::find(known.begin(), known.end(), *layer.layerIdentifier) != known.end()) {
      found.push_back(*layer.layerIdentifier);
    }
  }
  return found;
}

bool Luminar4StateProxy::holdsUnreadTools() const {
  if (!state_.layers) return false;
  // A tool of the image's own layer that no reading knows (one a later Luminar added) is lost too.
  if (!state_.layers->empty() && state_.layers->front().subLayersStates) {
    // A layer switched off changes nothing in the picture and is therefore no loss. One without an
    // identifier is not counted.
    for (const auto& layer : *state_.layers->front().subLayersStates)
      if (layer.enabled && layer.layerIdentifier && !layers::isKnownLayer(*layer.layerIdentifier)) return true;
  }
  // Only the first layer's tools are translated; a later layer switched on that holds tools,
  // effects or an image of its own is lost.
  for (std::size_t i = 1; i < state_.layers->size(); ++i) {
    const auto& layer = (*state_.layers)[i];
    if (!layer.enabled) continue;
    if ((layer.subLayersStates && !layer.subLayersStates->empty()) ||
        (layer.effectsArray && !layer.effectsArray->empty()) || (layer.texturePath && !layer.texturePath->empty()))
      return true;
  }
  return false;
}

bool Luminar4StateProxy::masksDevelopSettings() const {
  // Luminar switches every layer's mask on; only brush strokes or a stored mask image limit it.
  const std::function<bool(const LuminarLayerState*)> masked = [&](const LuminarLayerState* layer) {
    // rootSubLayer gives null for a layer the state does not have, which then counts as unmasked.
    if (!layer) return false;
    // Needs the switch and some content: strokes or a mask name. A missing stroke count is taken
    // as 0, so the switch alone is not enough.
    if (layer->maskEnabled &&
        (layer->historyBrushCount.value_or(0) > 0 || (layer->historyMaskName && !layer->historyMaskName->empty())))
      return true;
    // Children are searched even when the layer's own mask is off, since a sub-layer can carry its
    // own.
    if (layer->subLayersStates)
      for (const auto& child : *layer->subLayersStates)
        if (masked(&child)) return true;
    return false;
  };
  // The layers the parameter getters below read from. Curve, clarity, blacks and whites need no
  // entry, as they lie inside the develop layer and the recursion reaches them.
  for (const char* identifier : {layers::kDevelopLayer, layers::kExtendedColor, layers::kBWChannels,
                                 layers::kLandscapeEnhancer, layers::kDetailsEnhancer})
    if (masked(rootSubLayer(identifier))) return true;
  return false;
}

// Takes the first effect whatever its identifier, so the same key works for raw and other images,
// whose develop effects differ.
std::optional<LuminarEffectParameter> Luminar4StateProxy::developParameter(const std::string& key) const {
  return parameterOf(firstEffect(developSubLayer()), key);
}
std::optional<LuminarEffectParameter> Luminar4StateProxy::blacksWhitesParameter(const std::string& key) const {
  return parameterOf(firstEffect(developChild(layers::kBlacksWhites)), key);
}
std::optional<LuminarEffectParameter> Luminar4StateProxy::clarityParameter() const {
  return parameterOf(firstEffect(developChild(layers::kClarity)), "Clarity");
}
std::optional<LuminarEffectParameter> Luminar4StateProxy::curveParameter(const std::string& key) const {
  return parameterOf(firstEffect(developChild(layers::kCurve)), key);
}
// Asks for the effect by name, so its place in the layer does not matter.
std::optional<LuminarEffectParameter> Luminar4StateProxy::bwChannelsParameter(const std::string& key) const {
  return parameterOf(effectNamed(rootSubLayer(layers::kBWChannels), "MIPLBWChannels_v1_Effect"), key);
}
std::optional<LuminarEffectParameter> Luminar4StateProxy::extendedColorParameter(const std::string& key) const {
  // The colour layer holds one effect per tool; the vocabulary says which effect a key is in.
  std::string effect = "MIPLChannelsEffect";
  try {
    if (const auto* vocabulary = LuminarTools::shared().develop("ExtendedColorAdjustmentSubLayer")) {
      for (std::size_t i = 0; i < vocabulary->keys.size(); ++i) {
        // keys and keyEffects run in parallel, the same index meaning the same key. An empty entry
        // is skipped, which leaves the channels effect chosen above.
        if (vocabulary->keys[i] == key && !vocabulary->keyEffects[i].empty()) {
          effect = vocabulary->keyEffects[i];
          break;
        }
      }
    }
  } catch (const std::exception& error) {
    TREMOLINE_KIT_LOG(LogLevel::error, std::string("The Luminar tools cannot be read: ") + error.what());
    // The caller sees no value here, and updateFromLuminarState then uses 0 for saturation and
    // vibrance.
    return std::nullopt;
  }
  return parameterOf(effectNamed(rootSubLayer(layers::kExtendedColor), effect), key);
}
// Reads the amount whether or not the landscape layer holds anything else; holdsDehazeAlone
// decides separately if the layer is also reported as a tool.
std::optional<LuminarEffectParameter> Luminar4StateProxy::dehazeParameter() const {
  return parameterOf(effectNamed(rootSubLayer(layers::kLandscapeEnhancer), "MIPLDehazeEffect"), "Amount");
}
std::optional<LuminarEffectParameter> Luminar4StateProxy::sharpeningParameter(const std::string& key) const {
  return parameterOf(effectNamed(rootSubLayer(layers::kDetailsEnhancer), "MIPLSharpenEffect"), key);
}

const LuminarLayerState* Luminar4StateProxy::toolLayer(LayerStateIdentifier layer) const {
  if (appVersion() == LuminarAppVersion::luminarAI) {
    // Luminar AI keeps its glow in "GlowOrtonAdjustmentLayer" and has no Orton layer of its own.
    if (layer == LayerStateIdentifier::GlowEffectAdjustmentLayer)
      return rootSubLayer(std::string(rawValue(LayerStateIdentifier::GlowOrtonEffectAdjustmentLayer)));
    if (layer == LayerStateIdentifier::OrtonEffectAdjustmentLayer) return nullptr;
  } else if (layer == LayerStateIdentifier::GlowOrtonEffectAdjustmentLayer) {
    // The mirror case: a Luminar 4 state has no joint layer, so asking for it finds nothing even
    // if the file contains that identifier.
    return nullptr;
  }
  return rootSubLayer(std::string(rawValue(layer)));
}

bool Luminar4StateProxy::hasLayer(LayerStateIdentifier layer) const {
  using L = LayerStateIdentifier;
  switch (layer) {
    case L::DevelopAdjustmentSubLayer:
      return hasDevelopSubLayer();
    // These three hang under the develop sub-layer, where a search from the root's children would
    // miss them.
    case L::CurveLayer:
    case L::ClarityLayerSubLayer:
    case L::BlacksWhitesEffectSubLayer:
      return developChild(std::string(rawValue(layer))) != nullptr;
    case L::VignetteAdjustmentLayer:
      // False whatever the state holds. luminarOnlyLayers still reports the identifier
      // "VignetteAdjustmentLayer".
      return false;
    // Agrees with luminarOnlyLayers: a layer that merely carries the neutral dehaze counts as
    // absent.
    case L::LandscapeEnhancerAdjustmentLayer: {
      const auto* found = toolLayer(layer);
      return found && !holdsDehazeAlone(*found);
    }
    default:
      return toolLayer(layer) != nullptr;
  }
}

LayerStatus Luminar4StateProxy::layerStatus(LayerStateIdentifier layer) const {
  // Only the root's own sub-layers have a status; masks are not read.
  const auto* found = rootSubLayer(std::string(rawValue(layer)));
  // A missing layer gives a default LayerStatus. The lookup uses the identifier as given, without
  // the exchange of glow layers that toolLayer makes.
  return found ? LayerStatus{found->enabled, false} : LayerStatus{};
}

std::optional<LuminarEffectParameter> Luminar4StateProxy::toolParameter(LayerStateIdentifier layer,
                                                                        std::size_t position) const {
  // Luminar AI reads its glow through the glow-Orton layer only.
  if (appVersion() == LuminarAppVersion::luminarAI && layer == LayerStateIdentifier::GlowEffectAdjustmentLayer)
    return std::nullopt;
  const auto* tool = LuminarTools::shared().tool(layer);
  // position is an index into the tool's own parameter list; one past its end gives no value, as
  // does a layer that is no tool.
  if (!tool || position >= tool->parameters.size()) return std::nullopt;
  // The joint glow goes through toolLayer so that a Luminar 4 state yields null for it. found may
  // be null in either case and is passed on as such.
  const auto* found = layer == LayerStateIdentifier::GlowOrtonEffectAdjustmentLayer
                          ? toolLayer(layer)
                          : rootSubLayer(std::string(rawValue(layer)));
  return luminarLayerParameter(found, tool->parameters[position]);
}

// ---- develop settings ----

std::optional<Curve> luminarCurvePoints(const std::optional<std::vector<double>>& numbers) {
  // The layout is one leading number followed by x, y pairs, so a valid list has an odd length.
  // {0.5, 0, 0, 1, 1} gives the points (0, 0) and (1, 1). An even length, an empty list included,
  // gives no curve.
  if (!numbers || numbers->size() % 2 == 0) return std::nullopt;
  Curve points;
  // The leading number alone is a curve without points, which differs from no curve at all.
  if (numbers->size() < 3) return points;
  for (std::size_t i = 1; i + 1 < numbers->size(); i += 2) {
    points.push_back(std::make_shared<DGControlPoint>((*numbers)[i], (*numbers)[i + 1]));
  }
  return points;
}

// The reverse of luminarCurvePoints, with clean-up on the way. The points (0, 0) and (0.5, 0.6)
// become {0.5, 0, 0, 0.5, 0.6, 1, 0.6}: the leading number, both pairs and an end point at x = 1
// that repeats the last y.
std::optional<std::vector<double>> luminarCurveValues(const std::optional<Curve>& points) {
  if (!points) return std::nullopt;
  std::vector<double> values{0.5};
  // Starts outside the range of x, so the first point can never be mistaken for a repeat.
  double previousX = -1, previousY = -1;
  for (const auto& point : *points) {
    if (!point) continue;
    const double x = point->x();
    const double y = point->y();
    // The negated test also drops a NaN x. For y only finiteness is asked, not a range.
    if (!(x >= 0 && x <= 1) || !std::isfinite(y)) continue;
    // Compares with the last point kept, not the last one seen. Both coordinates must be within
    // 0.01 for a point to be dropped, so a steep step at nearly the same x survives.
    if (std::fabs(x - previousX) < 0.01 && std::fabs(y - previousY) < 0.01) continue;
    // A point close to the corner is set exactly on it: (0.995, 0.998) is written as (1, 1), and
    // no further end point follows.
    if (std::fabs(x - 1) < 0.01 && std::fabs(y - 1) < 0.01) {
      values.insert(values.end(), {1.0, 1.0});
      previousX = previousY = 1;
      continue;
    }
    values.insert(values.end(), {x, y});
    previousX = x;
    previousY = y;
  }
  // Without a point kept there is no previous point to end on: the straight line, not (1, -1).
  if (values.size() == 1) return std::vector<double>{0.5, 0, 0, 1, 1};
  // Carries the curve level to the right edge: a last point of (0.8, 0.7) is followed by (1, 0.7).
  if (previousX < 1) values.insert(values.end(), {1.0, previousY});
  return values;
}

// Accepts a null proxy, which is treated like a state without layers. Some fields are then set to
// zero or cleared and others are left alone, so the result can depend on what the adjustment held
// before.
void updateFromLuminarState(PhotoDevelopmentAdjustment& adjustment, const LuminarStateProxy* proxy) {
  // Gives the scaled number. One that is not finite is handled as if the parameter were missing,
  // so it cannot get into the adjustment.
  const auto value = [](const std::optional<LuminarEffectParameter>& parameter) -> std::optional<double> {
    if (!parameter) return std::nullopt;
    const auto scaled = parameter->scaledValue();
    if (scaled && !std::isfinite(*scaled)) return std::nullopt;
    return scaled;
  };
  const bool develop = proxy && proxy->hasDevelopSubLayer();
  auto& wb = adjustment.color.wb;
  if (develop) {
    // Starts from a fresh white balance so that neither a temperature nor an offset from before
    // stays beside the new one.
    wb = PhotoDevelopmentAdjustment::WB{};
    wb.isEnabled = true;
    adjustment.color.isEnabled = true;
    const auto temperature = value(proxy->developParameter("Temperature"));
    const auto tint = value(proxy->developParameter("Tint"));
    // A raw image has an absolute temperature, 6500 if none is stored. For other images the same
    // key holds a shift, where 0 means no change.
    if (proxy->originalImageIsRaw()) {
      wb.setTemperature(temperature.value_or(6500));
      wb.setTint(tint.value_or(0));
    } else {
      wb.setTemperatureOffset(temperature.value_or(0));
      wb.setTintOffset(tint.value_or(0));
    }
    wb.whiteBalance = proxy->whiteBalance();
  }
  if (proxy && proxy->hasExtendedColorLayer()) {
    adjustment.color.isEnabled = true;
    adjustment.color.saturation = value(proxy->extendedColorParameter("Saturation")).value_or(0);
    adjustment.color.vibrance = value(proxy->extendedColorParameter("Vibrance")).value_or(0);
  } else {
    adjustment.color.isEnabled = false;
    adjustment.color.saturation.reset();
    adjustment.color.vibrance.reset();
  }
  auto& light = adjustment.light;
  light.isEnabled = true;
  if (develop) {
    const auto set = [&](std::optional<double>& field, std::optional<double> v) {
      // A missing parameter leaves the field as it was, unlike the branch without a develop
      // sub-layer, which writes zeros.
      if (v) field = v;
    };
    set(light.exposure, value(proxy->developParameter("Exposure")));
    set(light.contrast, value(proxy->developParameter("Contrast")));
    set(light.highlights, value(proxy->developParameter("Highlights")));
    set(light.shadows, value(proxy->developParameter("Shadows")));
    set(light.whites, value(proxy->blacksWhitesParameter("Whites")));
    set(light.blacks, value(proxy->blacksWhitesParameter("Blacks")));
    light.brightness = 0;
    light.midcontrast.reset();
  } else {
    light.exposure = light.whites = light.blacks = light.brightness = light.contrast = light.highlights =
        light.shadows = 0.0;
  }
  auto& effects = adjustment.effects;
  const auto dehaze = proxy ? value(proxy->dehazeParameter()) : std::nullopt;
  effects.dehaze = dehaze.value_or(0);
  effects.isEnabled = dehaze.has_value();
  const auto clarity = proxy ? value(proxy->clarityParameter()) : std::nullopt;
  effects.clarity = clarity.value_or(0);
  effects.isEnabled = clarity.has_value();
  effects.texture = 0;
  if (proxy && proxy->hasVignetteLayer()) {
    // No value is read from the vignette layer; a vignetting that is switched off replaces
    // whatever was there.
    CreativeVignetting vignetting;
    vignetting.isEnabled = false;
    adjustment.vignetting = vignetting;
  }
  auto& details = adjustment.details;
  const auto sharpening = proxy ? value(proxy->sharpeningParameter("Amount")) : std::nullopt;
  details.sharpening = sharpening.value_or(0);
  // A stored amount of 0 does not switch the details on, nor does a missing one.
  details.isEnabled = sharpening && *sharpening > 0;
  if (const auto radius = proxy ? value(proxy->sharpeningParameter("Radius")) : std::nullopt) {
    // Brings a scale of 0 to 100 onto 0 to 30: a radius of 50 becomes 15. Without a stored radius
    // the field keeps its earlier value.
    details.sharpeningRadius = *radius * 30 / 100;
  }
  // Also true when the state has no sharpening at all, because the amount was set to 0 above.
  details.isDefaultSharpeningForApp = details.sharpening && *details.sharpening == 0;
  // Without a curve layer the adjustment's curves are not touched, not even their switch.
  if (proxy && proxy->hasCurveLayer()) {
    auto& curves = adjustment.curves;
    curves.isEnabled = proxy->isCurveLayerEnabled();
    const auto curve = [&](const char* key) -> std::optional<Curve> {
      const auto parameter = proxy->curveParameter(key);
      // A missing channel and a list luminarCurvePoints refuses both clear that channel's curve.
      return parameter ? luminarCurvePoints(parameter->optionalDataAsDoubleArray) : std::nullopt;
    };
    curves.redCurve = curve("R");
    curves.greenCurve = curve("G");
    curves.blueCurve = curve("B");
    curves.rgbCurve = curve("RGB");
  }
  auto& mixer = adjustment.bwChannelMixer;
  if (proxy && proxy->hasBWChannelsLayer()) {
    mixer.isEnabled = proxy->isBWChannelsLayerEnabled();
    // Builds one mix from the keys with the given prefix: 'l' and "Violet" make "lViolet", whose
    // value goes to magenta.
    const auto mix = [&](char prefix) {
      auto colorMix = std::make_shared<ColorMix>(CatalogType::luminar4(), ColorMixType::FullColorMix);
      const std::vector<std::pair<ColorMixColor, const char*>> channels{
          {ColorMixColor::red, "Red"},   {ColorMixColor::yellow, "Yellow"},  {ColorMixColor::green, "Green"},
          {ColorMixColor::blue, "Blue"}, {ColorMixColor::magenta, "Violet"}, {ColorMixColor::cyan, "Cyan"}};
      // The layer is read for six channels; the two others of a full mix are set to 0 so that they
      // hold a defined value.
      colorMix->setValue(0, ColorMixColor::orange);
      colorMix->setValue(0, ColorMixColor::purple);
      bool active = false;
      for (const auto& [color, name] : channels) {
        const double v = value(proxy->bwChannelsParameter(std::string(1, prefix) + name)).value_or(0);
        colorMix->setValue(v, color);
        // One channel other than 0 is enough to make the mix active.
        active = active || v != 0;
      }
      colorMix->isActive = active;
      return colorMix;
    };
    mixer.bwColorMix = mix('l');
    mixer.altColorMix = mix('s');
  } else {
    // Just the switch is cleared; mixes already in the adjustment stay there.
    mixer.isEnabled = false;
  }
}

void applyLuminarCrop(CropAdjustment& crop, const LuminarStateCropInfo& c) {
  double theta = c.rotation;
  // An angle that is not finite counts as no rotation, which keeps NaN out of the origin.
  if (!std::isfinite(theta)) theta = 0;
  // The same turn from 0..2 pi to a signed angle as in isSynthetic; the tests on the sign of theta
  // further down depend on it.
  if (theta > std::numbers::pi) theta -= 2 * std::numbers::pi;
  // Kept in the file's own frame, as Lightroom's and Capture One's crops are: every writer and the
  // listing place a crop on the master's file, whatever turn the version shows.
  const double W = c.imageSizeWidht;
  const double H = c.imageSizeHeight;
  crop.originalSize = {W, H};
  const double x = c.cropRectX, y = c.cropRectY, w = c.cropRectWidht, h = c.cropRectHeight;
  crop.newSize = {w, h};
  if (theta == 0) {
    // Without a rotation the corner is taken over unrounded; the rotated branch rounds to whole
    // pixels.
    crop.origin = {x, y};
  } else {
    const auto rotate = [](double a, double px, double py) {
      return std::make_pair(px * std::cos(a) - py * std::sin(a), px * std::sin(a) + py * std::cos(a));
    };
    // The crop turns about its own middle, so the corner is taken relative to that point and moved
    // back afterwards.
    const double mx = x + w / 2;
    const double my = y + h / 2;
    auto [px, py] = rotate(theta, x - mx, y - my);
    px += mx;
    py += my;
    // Turning back about the frame's origin undoes the first turn for the corner's offset but not
    // for the middle. What results is the middle turned by -theta, less half the crop's size.
    std::tie(px, py) = rotate(-theta, px, py);
    // Turning the image by -theta pushes one corner below zero: W * sin(theta) in y for a positive
    // angle, H * sin(-theta) in x for a negative one. The shift makes the turned image's bounding
    // box start at 0. For 6000 by 4000, theta 0.1 and a crop of 4800 by 3200 at (600, 400), the
    // corner goes from about (784.7, 90.5) to (784.7, 689.5), stored as (785, 690).
    if (theta > 0) py += W * std::sin(theta);
    if (theta < 0) px += -H * std::sin(theta);
    crop.origin = {roundHalfAway(px), roundHalfAway(py)};
  }
  crop.isEnabled = true;
}

}  // namespace tremoline::kit
