/*
 * Decodes the JSON edit state of Luminar Neo and answers questions about it through a state proxy.
 * decode refuses oversized or deeply nested input, parses the rest and builds layers, tool
 * entries, effects and parameters; scalars are expected as texts, which the number helpers convert
 * independently of the locale. The proxy looks tools up in the first layer only. Basic settings
 * sit together in one default-effects entry, chosen by whether the master is raw, while other
 * tools have entries of their own, found by name. Decoding failures travel as exceptions until
 * fromFile turns them into a log line and a null pointer.
 */
#include "kit/luminar/luminar_neo_state.h"

#include <locale.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "kit/luminar/luminar_tools.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {

using platform::LogLevel;
using Json = nlohmann::json;
namespace fs = std::filesystem;
namespace tools = luminar_neo_tools;

namespace {

// 32 MiB, or 33,554,432 bytes, is still accepted; decode checks this before it scans or parses.
constexpr std::size_t kMaximumStateBytes = 32u * 1024u * 1024u;
// Counts the objects and lists open at the same time: the 64th is accepted, the 65th refused.
constexpr int kMaximumDepth = 64;
/// The effect of Luminar 4's glow, which a Neo glow tool may hold instead of the glow-Orton one.
constexpr const char* kGlowNewEffect = "MIPLGlowNewEffect";

// Decoding reports bad input through this exception. It does not return, so a helper can use a
// pointer right after the check that calls it.
[[noreturn]] void fail(const std::string& what) { throw LuminarStateDecodingError(what); }

// Nesting deeper than any state is refused before the parser sees it.
bool nestingWithin(std::string_view bytes, int limit) {
  // A plain scan that counts open brackets: with a limit of 2, [[1]] passes and [[[ stops at its
  // third bracket. Whether the text is well formed is left to the parser.
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    // Brackets inside a text are data and must not count.
    if (inString) {
      // A backslash takes the next character with it, so an escaped quote does not end the text.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (++depth > limit) return false;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return true;
}

// A JSON null is treated like a missing key, which leaves callers one absent case to handle. The
// pointer looks into the document and is valid only as long as that is.
const Json* member(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return nullptr;
  return &*found;
}

// A JSON number or boolean fails here too; values are accepted only in text form.
std::string text(const Json& value, const char* key) {
  if (!value.is_string()) fail(std::string("\"") + key + "\" is not a text");
  return value.get<std::string>();
}

std::string requiredText(const Json& object, const char* key) {
  const auto* value = member(object, key);
  if (!value) fail(std::string("\"") + key + "\" is missing");
  return text(*value, key);
}

// An absent key gives none, but a present value of another type still fails.
std::optional<std::string> optionalText(const Json& object, const char* key) {
  const auto* value = member(object, key);
  if (!value) return std::nullopt;
  return text(*value, key);
}

// Only the exact text "true" is on. A missing key or "1" is off, while a JSON boolean is not a
// text and fails.
bool flag(const Json& object, const char* key) {
  return optionalText(object, key) == std::optional<std::string>("true");
}

const Json& requiredObject(const Json& object, const char* key) {
  const auto* value = member(object, key);
  if (!value) fail(std::string("\"") + key + "\" is missing");
  if (!value->is_object()) fail(std::string("\"") + key + "\" is not an object");
  return *value;
}

// Null stands for absent; a value of another type is an error, not an absence.
const Json* optionalObject(const Json& object, const char* key) {
  const auto* value = member(object, key);
  if (value && !value->is_object()) fail(std::string("\"") + key + "\" is not an object");
  return value;
}

const Json* optionalArray(const Json& object, const char* key) {
  const auto* value = member(object, key);
  if (value && !value->is_array()) fail(std::string("\"") + key + "\" is not a list");
  return value;
}

// For the root and for list elements, which have no key of their own to name in the message.
const Json& asObject(const Json& value, const char* what) {
  if (!value.is_object()) fail(std::string(what) + " is not an object");
  return value;
}

// Used for geometry: a text that is no number, or is infinite or NaN, becomes 0, so the crop is
// computed from finite input.
double numberOrZero(const std::string& value) {
  const auto number = luminarNeoNumber(value);
  return number && std::isfinite(*number) ? *number : 0;
}

// The texts are kept as they are and become numbers only on demand, in size() and rect().
LuminarNeoSize decodeSize(const Json& object) { return {requiredText(object, "w"), requiredText(object, "h")}; }

LuminarNeoRect decodeRect(const Json& object) {
  return {requiredText(object, "x"), requiredText(object, "y"), requiredText(object, "w"), requiredText(object, "h")};
}

// Only the name is required. The fallbacks differ by field: a value that is missing or unreadable
// becomes 0, while min and max stay none.
LuminarNeoEffectParameter decodeParameter(const Json& object) {
  LuminarNeoEffectParameter parameter;
  parameter.name = requiredText(object, "name");
  const auto defaultText = optionalText(object, "default");
  // A missing default is 0, but one that is present and no number is none.
  parameter.valueDefault = defaultText ? luminarNeoNumber(*defaultText) : std::optional<double>(0);
  parameter.value = luminarNeoNumber(optionalText(object, "value").value_or("")).value_or(0);
  if (const auto min = optionalText(object, "min")) parameter.min = luminarNeoNumber(*min);
  if (const auto max = optionalText(object, "max")) parameter.max = luminarNeoNumber(*max);
  // The type says what the optional data is; a type that is no integer leaves both out.
  const auto typeText = optionalText(object, "opt_data_type");
  // An absent type counts as 0, which keeps the optional data as one text. Type 1 reads it as a
  // list of numbers, and other types leave it out.
  parameter.optDataType = typeText ? luminarNeoInteger(*typeText) : std::optional<std::int64_t>(0);
  if (parameter.optDataType == 1) {
    if (const auto* values = optionalArray(object, "opt_data_value")) {
      std::vector<double> numbers;
      numbers.reserve(values->size());
      // An unreadable element becomes 0 instead of being skipped, so the rest keep their
      // positions: "1", "x", "3" gives 1, 0, 3.
      for (const auto& element : *values)
        numbers.push_back(luminarNeoNumber(text(element, "opt_data_value")).value_or(0));
      parameter.optDataValueArray = std::move(numbers);
    }
  } else if (parameter.optDataType == 0) {
    parameter.optDataValueOne = optionalText(object, "opt_data_value");
  }
  parameter.prettyName = optionalText(object, "pretty_name");
  return parameter;
}

LuminarNeoToolEffect decodeEffect(const Json& object) {
  LuminarNeoToolEffect effect;
  effect.id = requiredText(object, "id");
  if (const auto* params = optionalArray(object, "params_array")) {
    for (const auto& element : *params) {
      auto parameter = decodeParameter(asObject(element, "a parameter"));
      // The key is copied out because the parameter itself is moved into the map in the next call.
      // When a name occurs twice, the later parameter replaces the earlier.
      auto name = parameter.name;
      effect.params.insert_or_assign(std::move(name), std::move(parameter));
    }
  }
  return effect;
}

// Builds one tool with its effects under their ids, a later duplicate replacing an earlier one. An
// error in a single parameter passes through here and costs the whole entry.
LuminarNeoToolEffectList decodeToolEntry(const Json& object) {
  LuminarNeoToolEffectList entry;
  entry.permanent = flag(object, "permanent");
  entry.enabled = flag(object, "enabled");
  entry.toolName = optionalText(object, "tool_name");
  entry.mask = optionalText(object, "mask");
  entry.sourceImage = optionalText(object, "source_image");
  entry.blendMode = optionalText(object, "blend_mode");
  if (const auto* effects = optionalArray(object, "effects_array")) {
    for (const auto& element : *effects) {
      auto effect = decodeEffect(asObject(element, "an effect"));
      auto id = effect.id;
      entry.effects.insert_or_assign(std::move(id), std::move(effect));
    }
  }
  return entry;
}

// Errors in the layer's own texts are not caught here and make the whole state fail, unlike those
// in its tool entries.
LuminarNeoLayer decodeLayer(const Json& object) {
  LuminarNeoLayer layer;
  layer.enabled = flag(object, "enabled");
  layer.alive = flag(object, "alive");
  layer.currEditInedx = optionalText(object, "curr_edit_inedx");
  layer.sourceImage = optionalText(object, "source_image");
  layer.mask = optionalText(object, "mask");
  layer.blendMode = optionalText(object, "blend_mode");
  layer.opacity = optionalText(object, "opacity");
  layer.defaultBlendMode = optionalText(object, "default_blend_mode");
  layer.defaultOpacity = optionalText(object, "default_opacity");
  if (const auto* transformation = optionalArray(object, "transformation")) {
    std::vector<std::string> texts;
    for (const auto& element : *transformation) texts.push_back(text(element, "transformation"));
    layer.transformation = std::move(texts);
  }
  // Neo leaves the empty text here for a layer without edits. A tool entry that does not decode
  // is left out: the layer's other tools still hold the user's edits.
  const auto* edits = member(object, "edits_array");
  if (edits && edits->is_array()) {
    std::vector<LuminarNeoToolEffectList> entries;
    for (const auto& element : *edits) {
      try {
        entries.push_back(decodeToolEntry(asObject(element, "a tool entry")));
      } catch (const LuminarStateDecodingError& error) {
        TREMOLINE_KIT_LOG(LogLevel::warning, std::string("A Luminar Neo tool entry is left out: ") + error.what());
        // The count is what remains of a dropped entry; holdsUnreadTools reports the loss from it.
        ++layer.undecodedEntries;
      }
    }
    // Set for an empty list as well; a missing value or one that is no list leaves editsArray as
    // none.
    layer.editsArray = std::move(entries);
  }
  return layer;
}

// The parameter a sky keeps its texture in.
bool isTextureParameter(const LuminarTool& tool, std::string_view key) {
  return std::any_of(tool.fields.begin(), tool.fields.end(), [&](const LuminarToolField& field) {
    return field.kind == LuminarToolField::Kind::texture && field.parameter == key;
  });
}

// Neo names a sky's texture by one text, where Luminar 4 and AI keep a map: the texture's path, or
// the map itself written as a JSON object. Either way the entries the sky is read from; none for an
// empty text.
std::optional<std::map<std::string, std::string>> neoTextureEntries(const std::string& text) {
  if (text.empty()) return std::nullopt;
  if (text.front() == '{') {
    // With exceptions switched off, bad JSON gives a discarded value that is no object, so such a
    // text falls through and is treated as a path.
    const auto object = Json::parse(text, nullptr, false);
    if (object.is_object()) {
      std::map<std::string, std::string> entries;
      // Entries whose value is not a text are dropped.
      for (const auto& [key, value] : object.items())
        if (value.is_string()) entries[key] = value.get<std::string>();
      return entries;
    }
  }
  // Neo runs on Windows too: either separator ends a folder.
  const auto slash = text.find_last_of("/\\");
  // For "D:/Skies/dawn.jpg" the name is "dawn.jpg" and the path is the whole text. A path ending
  // in a separator has no name and gives none.
  const std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
  if (name.empty()) return std::nullopt;
  return std::map<std::string, std::string>{{kLuminarTextureNameKey, name}, {kLuminarTexturePathKey, text}};
}

}  // namespace

// The whole text must be one number: "1.5" is read, while "1,5", "1.5px" and an empty text give
// none. Spellings of infinity and NaN are accepted, which is why numberOrZero checks again.
std::optional<double> luminarNeoNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const char first = text.front();
  // strtod_l would skip leading blanks, so they are refused beforehand.
  if (first == ' ' || first == '\t' || first == '\n' || first == '\v' || first == '\f' || first == '\r')
    return std::nullopt;
  // The decimal point must not depend on the user's locale. The C locale is created once, at the
  // first use, and kept for the life of the process.
  static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
  // The conversion needs a terminating zero, which a string_view does not promise.
  const std::string copy(text);
  char* end = nullptr;
  const double number = strtod_l(copy.c_str(), &end, cLocale);
  if (end != copy.c_str() + copy.size() || end == copy.c_str()) return std::nullopt;
  return number;
}

// Takes decimal digits with an optional sign; blanks, fractions and numbers outside the signed
// 64-bit range give none.
std::optional<std::int64_t> luminarNeoInteger(std::string_view text) {
  // from_chars takes no plus sign, so it is removed here. A minus is then no longer allowed, which
  // makes "+7" give 7 and "+-7" give none.
  const bool plus = !text.empty() && text.front() == '+';
  if (plus) text.remove_prefix(1);
  const std::string_view digits = !plus && !text.empty() && text.front() == '-' ? text.substr(1) : text;
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

core::CGSize LuminarNeoSize::size() const { return {numberOrZero(w), numberOrZero(h)}; }

core::CGRect LuminarNeoRect::rect() const {
  return {numberOrZero(x), numberOrZero(y), numberOrZero(w), numberOrZero(h)};
}

// The default, the range and the single-text data are not passed on; for a texture, toolParameter
// adds its text in the form the sky is read from.
LuminarEffectParameter LuminarNeoEffectParameter::common() const {
  LuminarEffectParameter parameter;
  parameter.name = name;
  parameter.value = value;
  parameter.optionalDataType = optDataType;
  if (optDataType == 1) parameter.optionalDataAsDoubleArray = optDataValueArray;
  return parameter;
}

LuminarNeoState LuminarNeoState::decode(std::string_view bytes, std::string_view sourceName) {
  const auto where = std::string(sourceName);
  // The size and nesting checks come first, so the parser does not run on a state beyond the
  // limits.
  if (bytes.size() > kMaximumStateBytes) fail(where + ": the state is larger than any Luminar Neo state");
  if (!nestingWithin(bytes, kMaximumDepth)) fail(where + ": the state is nested too deeply");
  Json document;
  try {
    document = Json::parse(bytes.begin(), bytes.end());
  } catch (const Json::exception& error) {
    // The library's exceptions become LuminarStateDecodingError, which leaves fromFile one type to
    // catch.
    fail(where + ": " + error.what());
  }
  try {
    const auto& root = asObject(document, "the state");
    LuminarNeoState state;
    // Crop, canvas size and layers may each be absent, but a crop that is there needs its
    // rotation, rectangle and ratio.
    if (const auto* canvas = optionalObject(root, "crop_canvas")) {
      LuminarNeoCropCanvas crop;
      crop.cropRotation = requiredText(*canvas, "crop_rotation");
      crop.cropRect = decodeRect(requiredObject(*canvas, "crop_rect"));
      crop.cropRatio = decodeSize(requiredObject(*canvas, "crop_ratio"));
      crop.cropFlipH = flag(*canvas, "crop_flip_h");
      crop.cropFlipV = flag(*canvas, "crop_flip_v");
      state.cropCanvas = std::move(crop);
    }
    if (const auto* size = optionalObject(root, "canvas_size")) state.canvasSize = decodeSize(*size);
    if (const auto* layers = optionalArray(root, "layers_array")) {
      std::vector<LuminarNeoLayer> decoded;
      for (const auto& element : *layers) decoded.push_back(decodeLayer(asObject(element, "a layer")));
      state.layersArray = std::move(decoded);
    }
    const auto& info = requiredObject(root, "creation_info");
    // The texts fill the struct by position, so their order has to follow its members. Each may be
    // missing, although creation_info itself may not.
    state.creationInfo = {optionalText(info, "app_name"), optionalText(info, "mipl_version"),
                          optionalText(info, "platform"), optionalText(info, "state_version"),
                          optionalText(info, "resource_version")};
    return state;
  } catch (const LuminarStateDecodingError& error) {
    // Adds the source name to the messages of the helpers, which do not know it.
    fail(where + ": " + error.what());
  }
}

// ---- the proxy ----

std::shared_ptr<LuminarNeoStateProxy> LuminarNeoStateProxy::fromFile(const std::string& path,
                                                                     const std::string& masterPath,
                                                                     EXIF::EXIFOrientation orientation, bool isRaw) {
  // With an error code, a failing file-system query does not throw but counts as a missing file.
  std::error_code error;
  if (!fs::exists(path, error)) {
    TREMOLINE_KIT_LOG(LogLevel::error, "Failed to open the Luminar state info at: " + path + ".");
    return nullptr;
  }
  const auto bytes = readLuminarStateFile(path);
  if (!bytes) return nullptr;
  try {
    auto state = LuminarNeoState::decode(*bytes, path);
    // The file name without its extension: "/states/ab12.json" gives "ab12".
    state.stateId = fs::path(path).stem().string();
    state.imagePath = masterPath;
    return std::make_shared<LuminarNeoStateProxy>(std::move(state), orientation, isRaw);
  } catch (const LuminarStateDecodingError& decoding) {
    TREMOLINE_KIT_LOG(LogLevel::error,
                      "Failed to decode the Luminar state info at: " + path + " because of " + decoding.what() + ".");
    return nullptr;
  }
}

// Returns the first entry of that name in the first layer, switched on or not; callers who care
// about the switch test it themselves. The pointer looks into this proxy's state and must not
// outlive it.
const LuminarNeoToolEffectList* LuminarNeoStateProxy::toolEntry(std::string_view name) const {
  if (!state_.layersArray || state_.layersArray->empty()) return nullptr;
  const auto& entries = state_.layersArray->front().editsArray;
  if (!entries) return nullptr;
  for (const auto& entry : *entries) {
    if (entry.toolName && *entry.toolName == name) return &entry;
  }
  return nullptr;
}

// The pair tells first whether the tool is on, then whether it has a mask. An empty mask text is
// no mask, and a tool that is off can still report one.
std::pair<bool, bool> LuminarNeoStateProxy::isLayerEnabled(std::string_view identifier) const {
  const auto* entry = toolEntry(identifier);
  if (!entry) return {false, false};
  return {entry->enabled, entry->mask && !entry->mask->empty()};
}

// A switched-off tool counts as absent. hasLayer falls back on this, so applyNativeAdjustments
// passes such a tool by.
bool LuminarNeoStateProxy::hasTool(std::string_view name) const {
  const auto* entry = toolEntry(name);
  return entry && entry->enabled;
}

// The entry's name depends on the kind of master, so a wrong isRaw at construction would make the
// reads that go through here look in the wrong entry.
const LuminarNeoToolEffectList* LuminarNeoStateProxy::defaultEffects() const {
  return toolEntry(raw_ ? tools::kDefaultEffectsRaw : tools::kDefaultEffects);
}

std::optional<LuminarStateCropInfo> LuminarNeoStateProxy::cropDescription() const {
  if (!state_.cropCanvas) return std::nullopt;
  const auto& canvas = *state_.cropCanvas;
  const auto ratio = canvas.cropRatio.size();
  // One positive side is enough; a ratio with neither, such as 0 by 0, means no crop.
  if (!(ratio.width > 0) && !(ratio.height > 0)) return std::nullopt;
  const auto rect = canvas.cropRect.rect();
  // Without a canvas size the image is reported as 0 by 0.
  const auto image = state_.canvasSize ? state_.canvasSize->size() : core::CGSize{};
  LuminarStateCropInfo crop;
  crop.aspectRatioHeight = ratio.height;
  crop.aspectRatioWidht = ratio.width;
  // A rectangle may run backwards: x 100 with width -40 becomes x 60 with width 40, covering the
  // same area.
  crop.cropRectX = std::min(rect.origin.x, rect.origin.x + rect.size.width);
  crop.cropRectY = std::min(rect.origin.y, rect.origin.y + rect.size.height);
  crop.cropRectWidht = std::fabs(rect.size.width);
  crop.cropRectHeight = std::fabs(rect.size.height);
  crop.guidesType = 0;
  crop.imageSizeHeight = image.height;
  crop.imageSizeWidht = image.width;
  crop.rotation = numberOrZero(canvas.cropRotation);
  return crop;
}

// Fixed at as shot; the stored temperature and tint travel as numbers instead, which
// whiteBalanceTemperature reads through developParameter.
WhiteBalance LuminarNeoStateProxy::whiteBalance() const { return WhiteBalance::asShot; }

// Counts the layers in the list, switched on or not.
std::int64_t LuminarNeoStateProxy::layerCount() const {
  return state_.layersArray ? static_cast<std::int64_t>(state_.layersArray->size()) : 0;
}

bool LuminarNeoStateProxy::hasBWChannelsLayer() const { return hasTool(tools::kBWChannelsTool); }

bool LuminarNeoStateProxy::hasExtendedColorLayer() const {
  // Neo keeps saturation and vibrance among the default effects, not in a colour layer of their own.
  const auto* entry = defaultEffects();
  // Either effect is enough, and the entry's switch is not asked.
  return entry &&
         (entry->effects.count(tools::kSaturationEffect) != 0 || entry->effects.count(tools::kVibranceEffect) != 0);
}

bool LuminarNeoStateProxy::isCurveLayerEnabled() const {
  const auto* entry = defaultEffects();
  return entry && entry->enabled && entry->effects.count(tools::kCurveEffect) != 0;
}
bool LuminarNeoStateProxy::hasVignetteLayer() const { return hasTool("VignetteAdjustmentLayer"); }

bool LuminarNeoStateProxy::hasDevelopSubLayer() const {
  // A raw master develops in the raw effect, any other in the common one.
  const auto* entry = defaultEffects();
  return entry && entry->effects.count(raw_ ? tools::kRawDevelopEffect : tools::kDevelopEffect) != 0;
}

// Unlike isCurveLayerEnabled, this is also true for a curve whose entry is switched off.
bool LuminarNeoStateProxy::hasCurveLayer() const {
  const auto* entry = defaultEffects();
  return entry && entry->effects.count(tools::kCurveEffect) != 0;
}

std::vector<std::string> LuminarNeoStateProxy::luminarOnlyLayers() const {
  // The vignette among them: the develop settings read it as switched off, without its values.
  static const std::vector<std::string> neoTools{"LandscapeEnhancerAdjustmentLayer",
                                                 "AIEnhanceAdjustmentLayer",
                                                 "AIStructureEffect",
                                                 "SkyReplacementAdjustmentLayer",
                                                 "SkinSoftenerNNEffect",
                                                 "FaceEnhancerEffect",
                                                 "AugmentedSkyEffect",
                                                 "SunLightRaysAdjustmentLayer",
                                                 "GrainNewAdjustmentLayer",
                                                 "OrtonEffectAdjustmentLayer",
                                                 "DetailsEnhancerAdjustmentLayer",
                                                 "DenoiseLaplacianEffect",
                                                 "VignetteAdjustmentLayer",
                                                 "FadeEffect",
                                                 "GlowNewAdjustmentLayer",
                                                 "ImageRadianceAdjustmentLayer",
                                                 "ComplexBleachAdjustmentLayer",
                                                 "HighKeyAdjustmentLayer",
                                                 "ProContrastAdjustmentLayer"};
  std::vector<std::string> found;
  for (const auto& name : neoTools) {
    // The result follows the order of the list above, not that of the state.
    if (hasTool(name)) found.push_back(name);
  }
  return found;
}

bool LuminarNeoStateProxy::holdsUnreadTools() const {
  if (!state_.layersArray) return false;
  const auto& layers = *state_.layersArray;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    // Whether a dropped entry was switched on is not known, so a single one counts, in whichever
    // layer it stood.
    if (layers[i].undecodedEntries > 0) return true;
    if (!layers[i].editsArray) continue;
    // Only the first layer's tools are translated, and of those only the ones some reading knows; a
    // later layer's switched-on tools are lost.
    for (const auto& entry : *layers[i].editsArray)
      if (entry.enabled && (i > 0 || (entry.toolName && !luminar_layers::isKnownLayer(*entry.toolName)))) return true;
  }
  return false;
}

bool LuminarNeoStateProxy::masksDevelopSettings() const {
  const auto masked = [](const LuminarNeoToolEffectList* entry) {
    // An entry without effects has nothing for its mask to limit, so it does not count.
    return entry && !entry->effects.empty() && entry->mask && !entry->mask->empty();
  };
  // The black-and-white tool is read only when it is switched on.
  const auto* blackAndWhite = toolEntry(tools::kBWChannelsTool);
  // The default effects count even when their entry is off; the switch is tested for the
  // black-and-white tool only.
  return masked(defaultEffects()) || (blackAndWhite && blackAndWhite->enabled && masked(blackAndWhite));
}

// The shared path to a setting in the default-effects entry: entry, effect, key, with none at the
// first step that is missing. It does not ask whether the entry is switched on.
std::optional<LuminarEffectParameter> LuminarNeoStateProxy::defaultEffectParameter(std::string_view effect,
                                                                                   const std::string& key) const {
  const auto* entry = defaultEffects();
  if (!entry) return std::nullopt;
  const auto found = entry->effects.find(std::string(effect));
  if (found == entry->effects.end()) return std::nullopt;
  const auto parameter = found->second.params.find(key);
  if (parameter == found->second.params.end()) return std::nullopt;
  return parameter->second.common();
}

std::optional<LuminarEffectParameter> LuminarNeoStateProxy::developParameter(const std::string& key) const {
  return defaultEffectParameter(raw_ ? tools::kRawDevelopEffect : tools::kDevelopEffect, key);
}
std::optional<LuminarEffectParameter> LuminarNeoStateProxy::blacksWhitesParameter(const std::string& key) const {
  return defaultEffectParameter("MIPLBlackWhiteEffect", key);
}
std::optional<LuminarEffectParameter> LuminarNeoStateProxy::curveParameter(const std::string& key) const {
  return defaultEffectParameter(tools::kCurveEffect, key);
}
// The two keys sit in two effects of their own; another key gives none.
std::optional<LuminarEffectParameter> LuminarNeoStateProxy::extendedColorParameter(const std::string& key) const {
  if (key == "Saturation") return defaultEffectParameter(tools::kSaturationEffect, key);
  if (key == "Vibrance") return defaultEffectParameter(tools::kVibranceEffect, key);
  return std::nullopt;
}
// Three layers are judged by the effects in the default entry, whether that is on or off. The
// others are looked up by their raw name and must be switched on.
bool LuminarNeoStateProxy::hasLayer(LayerStateIdentifier layer) const {
  using L = LayerStateIdentifier;
  switch (layer) {
    case L::DevelopAdjustmentSubLayer:
      return hasDevelopSubLayer();
    case L::CurveLayer:
      return hasCurveLayer();
    case L::ExtendedColorAdjustmentLayer:
      return hasExtendedColorLayer();
    default:
      return hasTool(rawValue(layer));
  }
}

LayerStatus LuminarNeoStateProxy::layerStatus(LayerStateIdentifier layer) const {
  const auto [enabled, mask] = isLayerEnabled(rawValue(layer));
  return {enabled, mask};
}

// Finds a record by its place in the tool's parameter list, so the caller has to count positions
// in the same description. The search goes from tool to entry, effect and key, and the first one
// missing gives none.
std::optional<LuminarEffectParameter> LuminarNeoStateProxy::toolParameter(LayerStateIdentifier layer,
                                                                          std::size_t position) const {
  const auto* tool = LuminarTools::shared().tool(layer);
  if (!tool || position >= tool->parameters.size()) return std::nullopt;
  const auto& parameter = tool->parameters[position];
  // Denoise and sharpening stand among the default effects.
  if (layer == LayerStateIdentifier::DenoiseLaplacianEffect)
    return defaultEffectParameter("MIPLDenoiseLaplacianEffect", parameter.key);
  if (layer == LayerStateIdentifier::DetailsEnhancerAdjustmentLayer)
    return defaultEffectParameter("MIPLSharpenEffect", parameter.key);
  // Every other tool keeps its settings in its own entry: without reading them, a Neo film grain or
  // sky would carry Luminar's defaults instead of what the user set.
  const auto* entry = toolEntry(rawValue(layer));
  const bool glow = layer == LayerStateIdentifier::GlowOrtonEffectAdjustmentLayer;
  // Neo names its glow tool as Luminar 4 did, whichever of the two glows it holds.
  if (!entry && glow) entry = toolEntry(rawValue(LayerStateIdentifier::GlowEffectAdjustmentLayer));
  if (!entry) return std::nullopt;
  // A parameter described without an effect name belongs to the tool's first effect.
  const std::string effectId =
      parameter.effect.empty() && !tool->effects.empty() ? tool->effects.front() : parameter.effect;
  auto effect = entry->effects.find(effectId);
  // The described effect is tried first; only a glow may fall back on the other one.
  if (effect == entry->effects.end() && glow) effect = entry->effects.find(kGlowNewEffect);
  if (effect == entry->effects.end()) return std::nullopt;
  const auto found = effect->second.params.find(std::string(parameter.searchedKey()));
  if (found == effect->second.params.end()) return std::nullopt;
  auto common = found->second.common();
  // Only a texture parameter has its single text unfolded into name and path entries, which
  // LuminarNativeAdjustment::read requires. An empty text gives no entries, and that sky is then
  // not carried.
  if (isTextureParameter(*tool, parameter.key) && found->second.optDataValueOne)
    common.optionalDataAsStringDictionary = neoTextureEntries(*found->second.optDataValueOne);
  return common;
}

// Reads the tool whether it is on or off; hasBWChannelsLayer answers that question separately.
std::optional<LuminarEffectParameter> LuminarNeoStateProxy::bwChannelsParameter(const std::string& key) const {
  const auto* entry = toolEntry(tools::kBWChannelsTool);
  if (!entry) return std::nullopt;
  const auto effect = entry->effects.find(tools::kBWChannelsEffect);
  if (effect == entry->effects.end()) return std::nullopt;
  const auto parameter = effect->second.params.find(key);
  if (parameter == effect->second.params.end()) return std::nullopt;
  return parameter->second.common();
}
// The same effect that toolParameter uses for the details enhancer, so both ways of asking see the
// same settings.
std::optional<LuminarEffectParameter> LuminarNeoStateProxy::sharpeningParameter(const std::string& key) const {
  return defaultEffectParameter("MIPLSharpenEffect", key);
}

}  // namespace tremoline::kit
