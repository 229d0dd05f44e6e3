/*
 * Turns the adjustment plist of a Photos edit into a PHAdjustmentContainer. The plist yields
 * compressed bytes, inflateRaw expands them, parseBounded reads the JSON, and the typed readers
 * fill the structs. Bad values travel as DecodeError: decodeEntry absorbs those of a single entry,
 * and decode turns the others into a corrupted CatalogError. So loadFromAdjustmentPlist returns
 * nothing when the plist gives no data but throws when the data does not decode, whereas
 * adjustmentJSONText returns nothing in both cases.
 */
#include "kit/photos/photos_adjustment_data.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "kit/model/catalog_errors.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/plist/plist.h"

namespace tremoline::kit {

namespace {

using nlohmann::json;
using platform::LogLevel;

// An edit document is a few kilobytes; these bounds only keep hostile files from costing much.
constexpr std::size_t kMaxPlistBytes = 16u * 1024u * 1024u;
// Bounds the expanded size separately from the plist, because a small deflate stream can expand to
// a very large one.
constexpr std::size_t kMaxInflatedBytes = 16u * 1024u * 1024u;
constexpr int kMaxJsonDepth = 64;
constexpr const char* kInflateFailure = "Cannot decode the adjustments plist in Apple Photos";

// Internal to the decoder. decodeEntry and decode catch this type only, so an error from the JSON
// library has to be converted to it first, as parseBounded does.
struct DecodeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Treats an explicit null like a missing key. The pointer leads into the document and is valid
// only while that lives. On a value that is no object, find reports nothing, so a wrong type looks
// like an absent key unless asObject is called first.
const json* member(const json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return nullptr;
  return &*found;
}

const json& required(const json& object, const char* key) {
  const json* value = member(object, key);
  if (!value) throw DecodeError(std::string("missing or null value for key \"") + key + "\"");
  return *value;
}

double asNumber(const json& value, const char* key) {
  if (!value.is_number()) throw DecodeError(std::string("expected a number for key \"") + key + "\"");
  return value.get<double>();
}

// Accepts whole numbers written as floats: 3.0 gives 3, while 3.5 throws.
std::int64_t asInteger(const json& value, const char* key) {
  if (value.is_number_integer()) {
    // The parser stores non-negative integers as unsigned, so 9223372036854775808 arrives here
    // intact and would turn negative in the conversion below.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max()) {
      throw DecodeError(std::string("integer out of range for key \"") + key + "\"");
    }
    return value.get<std::int64_t>();
  }
  if (value.is_number_float()) {
    const double number = value.get<double>();
    // The limit lies just under 2^63, about 9.223e18, which keeps the cast defined. Infinity
    // passes the trunc test but fails this one; NaN already fails the first.
    if (std::trunc(number) == number && std::abs(number) < 9.2e18) return static_cast<std::int64_t>(number);
  }
  throw DecodeError(std::string("expected an integer for key \"") + key + "\"");
}

bool asBoolean(const json& value, const char* key) {
  if (!value.is_boolean()) throw DecodeError(std::string("expected a boolean for key \"") + key + "\"");
  return value.get<bool>();
}

std::string asString(const json& value, const char* key) {
  if (!value.is_string()) throw DecodeError(std::string("expected a string for key \"") + key + "\"");
  return value.get<std::string>();
}

// Hands the same reference back so that the check can wrap a lookup, as in
// asObject(required(...)).
const json& asObject(const json& value, const char* key) {
  if (!value.is_object()) throw DecodeError(std::string("expected an object for key \"") + key + "\"");
  return value;
}

void get(const json& o, const char* key, std::optional<double>& out) {
  if (const json* v = member(o, key)) out = asNumber(*v, key);
}
void get(const json& o, const char* key, std::optional<std::int64_t>& out) {
  if (const json* v = member(o, key)) out = asInteger(*v, key);
}
void get(const json& o, const char* key, std::optional<bool>& out) {
  if (const json* v = member(o, key)) out = asBoolean(*v, key);
}
void get(const json& o, const char* key, std::optional<std::string>& out) {
  if (const json* v = member(o, key)) out = asString(*v, key);
}

using C = PHAdjustmentContainer;

// Stricter than the plain settings: the list and x, y and editable of each point must be there,
// and one bad point fails the whole entry. An empty list is valid, and the order of the points is
// kept.
std::vector<C::CurveOperation::Point> points(const json& keys, const char* key) {
  const json& list = required(keys, key);
  if (!list.is_array()) throw DecodeError(std::string("expected an array for key \"") + key + "\"");
  std::vector<C::CurveOperation::Point> result;
  for (const json& p : list) {
    asObject(p, key);
    result.push_back({asNumber(required(p, "x"), "x"), asNumber(required(p, "y"), "y"),
                      asBoolean(required(p, "editable"), "editable")});
  }
  return result;
}

// Builds the settings struct for one kind. Most keys are optional and stay empty when absent, so
// an empty settings object decodes. A wrong type throws to decodeEntry, which then keeps the entry
// without settings.
std::shared_ptr<PHAdjustmentContainerSettings> decodeSettings(C::AdjustmentType type, const json& s) {
  using T = C::AdjustmentType;
  // Without this check a list or a string would look like an object with no keys and yield empty
  // settings instead of an error.
  asObject(s, "settings");
  switch (type) {
    case T::crop: {
      // The master size is not part of these settings; decode fills it in later from the
      // document's metadata.
      auto r = std::make_shared<C::CropSettings>();
      get(s, "height", r->height);
      get(s, "width", r->width);
      get(s, "straightenAngle", r->straightenAngle);
      get(s, "xOrigin", r->xOrigin);
      get(s, "yOrigin", r->yOrigin);
      get(s, "constraintWidth", r->constraintWidth);
      get(s, "constraintHeight", r->constraintHeight);
      return r;
    }
    case T::whiteBalance: {
      auto r = std::make_shared<C::WhiteBalance>();
      get(s, "faceI", r->faceI);
      get(s, "temperature", r->temperature);
      get(s, "grayY", r->grayY);
      get(s, "grayI", r->grayI);
      get(s, "faceWarmth", r->faceWarmth);
      get(s, "warmTemp", r->warmTemp);
      get(s, "warmFace", r->warmFace);
      get(s, "tint", r->tint);
      get(s, "faceQ", r->faceQ);
      get(s, "auto", r->autoValue);
      get(s, "grayWarmth", r->grayWarmth);
      get(s, "colorType", r->colorType);
      get(s, "grayQ", r->grayQ);
      get(s, "faceStrength", r->faceStrength);
      get(s, "warmTint", r->warmTint);
      return r;
    }
    case T::RKRawDecodeOperation: {
      auto r = std::make_shared<C::RKRawDecodeOperation>();
      if (const json* keys = member(s, "inputKeys")) {
        std::map<std::string, std::string> map;
        // Each value must be a string. A null throws here too, unlike the optional keys read
        // through get.
        for (const auto& [name, value] : asObject(*keys, "inputKeys").items()) map[name] = asString(value, "inputKeys");
        r->inputKeys = std::move(map);
      }
      get(s, "enabled", r->enabled);
      get(s, "DGOperationClassName", r->DGOperationClassName);
      get(s, "DGOperationIdentifier", r->DGOperationIdentifier);
      get(s, "DGOperationDisplayName", r->DGOperationDisplayName);
      return r;
    }
    case T::smartTone: {
      auto r = std::make_shared<C::SmartTone>();
      get(s, "offsetShadows", r->offsetShadows);
      get(s, "inputLight", r->inputLight);
      get(s, "offsetHighlights", r->offsetHighlights);
      get(s, "offsetLocalLight", r->offsetLocalLight);
      get(s, "offsetExposure", r->offsetExposure);
      get(s, "offsetBrightness", r->offsetBrightness);
      get(s, "offsetBlackPoint", r->offsetBlackPoint);
      get(s, "offsetContrast", r->offsetContrast);
      get(s, "auto", r->autoValue);
      return r;
    }
    case T::RKCurvesOperation: {
      auto r = std::make_shared<C::CurveOperation>();
      get(s, "auto", r->autoValue);
      if (const json* keys = member(s, "inputKeys")) {
        asObject(*keys, "inputKeys");
        // The four lists are matched by position to the members of InputKeys, so this order must
        // follow its declaration. All four must be present once inputKeys is.
        r->inputKeys = C::CurveOperation::InputKeys{points(*keys, "blueCurvePoints"), points(*keys, "RGBCurvePoints"),
                                                    points(*keys, "greenCurvePoints"), points(*keys, "redCurvePoints")};
      }
      return r;
    }
    case T::smartColor: {
      auto r = std::make_shared<C::SmartColor>();
      get(s, "offsetSaturation", r->offsetSaturation);
      get(s, "inputColor", r->inputColor);
      get(s, "offsetCast", r->offsetCast);
      get(s, "offsetContrast", r->offsetContrast);
      return r;
    }
    case T::smartBlackAndWhite: {
      auto r = std::make_shared<C::SmartBlackAndWhite>();
      get(s, "offsetTone", r->offsetTone);
      get(s, "offsetGrain", r->offsetGrain);
      get(s, "offsetStrength", r->offsetStrength);
      get(s, "offsetNeutralGamma", r->offsetNeutralGamma);
      get(s, "auto", r->autoValue);
      get(s, "inputBlackAndWhite", r->inputBlackAndWhite);
      return r;
    }
    case T::RKChannelMixerOperation: {
      auto r = std::make_shared<C::RKChannelMixerOperation>();
      get(s, "DGOperationDisplayName", r->DGOperationDisplayName);
      get(s, "DGOperationVersionNumber", r->DGOperationVersionNumber);
      get(s, "enabled", r->enabled);
      get(s, "DGOperationClassName", r->DGOperationClassName);
      if (const json* keys = member(s, "inputKeys")) {
        asObject(*keys, "inputKeys");
        C::RKChannelMixerOperation::InputKeys k;
        get(*keys, "inputGValue", k.inputGValue);
        get(*keys, "inputType", k.inputType);
        get(*keys, "inputBValue", k.inputBValue);
        get(*keys, "inputRValue", k.inputRValue);
        r->inputKeys = k;
      }
      get(s, "DGOperationIdentifier", r->DGOperationIdentifier);
      return r;
    }
    case T::RKProSharpenOperation: {
      auto r = std::make_shared<C::RKProSharpenOperation>();
      get(s, "auto", r->autoValue);
      if (const json* keys = member(s, "inputKeys")) {
        asObject(*keys, "inputKeys");
        C::RKProSharpenOperation::InputKeys k;
        get(*keys, "inputFalloff", k.inputFalloff);
        get(*keys, "inputSharpness", k.inputSharpness);
        get(*keys, "inputEdgeScale", k.inputEdgeScale);
        r->inputKeys = k;
      }
      return r;
    }
    case T::RKNoiseReductionOperation: {
      auto r = std::make_shared<C::RKNoiseReductionOperation>();
      get(s, "auto", r->autoValue);
      if (const json* keys = member(s, "inputKeys")) {
        asObject(*keys, "inputKeys");
        C::RKNoiseReductionOperation::InputKeys k;
        get(*keys, "inputEdgeDetail", k.inputEdgeDetail);
        get(*keys, "inputRadius", k.inputRadius);
        r->inputKeys = k;
      }
      return r;
    }
  }
  return nullptr;
}

// The kinds typeOf can recognise. A new kind needs a line here, a name in identifier() and a case
// in decodeSettings; left out here, its entries are still kept but carry no settings.
constexpr C::AdjustmentType kTypes[] = {
    C::AdjustmentType::crop,
    C::AdjustmentType::whiteBalance,
    C::AdjustmentType::RKRawDecodeOperation,
    C::AdjustmentType::smartTone,
    C::AdjustmentType::RKCurvesOperation,
    C::AdjustmentType::smartColor,
    C::AdjustmentType::smartBlackAndWhite,
    C::AdjustmentType::RKChannelMixerOperation,
    C::AdjustmentType::RKProSharpenOperation,
    C::AdjustmentType::RKNoiseReductionOperation,
};

// The match is exact, including case: "Crop" is found, "crop" is not. An unknown name is no error;
// decodeEntry keeps such an entry without settings.
std::optional<C::AdjustmentType> typeOf(std::string_view identifier) {
  for (const auto type : kTypes) {
    if (C::identifier(type) == identifier) return type;
  }
  return std::nullopt;
}

// One entry. An entry that does not decode is kept, disabled and without settings, when it names
// its kind (so the first entry of that kind still hides later ones); otherwise it is dropped.
std::optional<C::Adjustments> decodeEntry(const json& e) {
  C::Adjustments entry;
  if (e.is_object()) {
    // Read ahead of the checks, so that the handler below can still name an entry that fails on
    // another key.
    if (const json* id = member(e, "identifier"); id && id->is_string()) entry.identifier = id->get<std::string>();
  }
  try {
    asObject(e, "adjustments");
    get(e, "formatVersion", entry.formatVersion);
    get(e, "enabled", entry.enabled);
    entry.identifier = asString(required(e, "identifier"), "identifier");
    // get accepts a missing key, so these two calls are what makes formatVersion and enabled
    // mandatory.
    required(e, "formatVersion");
    required(e, "enabled");
    // Settings are demanded only for a known kind; an unknown one may lack them.
    if (const auto type = typeOf(entry.identifier)) entry.settings = decodeSettings(*type, required(e, "settings"));
    return entry;
  } catch (const DecodeError& error) {
    TREMOLINE_KIT_LOG(LogLevel::warning, "Skipping an Apple Photos adjustment entry" +
                                             (entry.identifier.empty() ? "" : " '" + entry.identifier + "'") +
                                             " that does not decode: " + error.what());
    if (entry.identifier.empty()) return std::nullopt;
    // The last value passes on the entry's own enabled flag, or true if decoding failed before the
    // flag was read, for instance on a formatVersion that is text.
    return C::Adjustments{std::nullopt, std::nullopt, nullptr, entry.identifier, entry.enabled.value_or(true)};
  }
}

json parseBounded(std::string_view text) {
  // The callback sees every nesting level before the parser descends into it.
  const json::parser_callback_t bound = [](int depth, json::parse_event_t, json&) {
    if (depth > kMaxJsonDepth) throw DecodeError("the document nests deeper than " + std::to_string(kMaxJsonDepth));
    return true;
  };
  try {
    // Errors of the JSON library are converted below. The DecodeError thrown by the callback is
    // not a json::exception and passes through unchanged.
    return json::parse(text.begin(), text.end(), bound);
  } catch (const json::exception& error) {
    throw DecodeError(error.what());
  }
}

// All or nothing: empty, damaged, cut off or oversized input gives nullopt, never a partial
// result.
std::optional<std::vector<std::uint8_t>> inflateRaw(std::span<const std::uint8_t> compressed) {
  if (compressed.empty()) return std::nullopt;
  z_stream stream{};
  // Negative window bits tell zlib to expect raw deflate data without header or checksum; a
  // positive value would reject this input.
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return std::nullopt;
  std::vector<std::uint8_t> out;
  constexpr std::size_t kStep = 64 * 1024;
  stream.next_in = const_cast<Bytef*>(compressed.data());
  stream.avail_in = static_cast<uInt>(compressed.size());
  int status = Z_OK;
  std::size_t produced = 0;
  // Grows the buffer by 64 KiB per turn. An output of 150000 bytes takes three turns, with
  // produced at 65536, 131072 and 150000; the buffer is then 196608 bytes long and is cut back at
  // the end. The size is tested between turns, so the limit can be passed by at most one step
  // before the result is refused.
  while (status == Z_OK && produced <= kMaxInflatedBytes) {
    out.resize(produced + kStep);
    // Has to be set again each turn, because resize may have moved the buffer.
    stream.next_out = out.data() + produced;
    stream.avail_out = static_cast<uInt>(kStep);
    status = inflate(&stream, Z_NO_FLUSH);
    produced = out.size() - stream.avail_out;
    // Running out of room with input left is no failure, as the next turn brings a fresh step.
    // With the input used up the error stands and ends the loop, which is how a cut off stream is
    // caught.
    if (status == Z_BUF_ERROR && stream.avail_in > 0) status = Z_OK;
  }
  inflateEnd(&stream);
  if (status != Z_STREAM_END || produced > kMaxInflatedBytes) return std::nullopt;
  out.resize(produced);
  return out;
}

// The "adjustmentData" bytes of a plist; nothing for a missing file, no dictionary or no data entry.
std::optional<std::vector<std::uint8_t>> adjustmentData(const std::string& path) {
  // The error_code overload reports a failed lookup as false instead of throwing.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  platform::PlistLimits limits;
  limits.maxBytes = kMaxPlistBytes;
  limits.maxDepth = 32;
  limits.maxNodes = 100'000;
  try {
    const auto plist = platform::Plist::read(path, limits);
    const auto* entry = plist.isDict() ? plist.find("adjustmentData") : nullptr;
    if (!entry || !entry->data()) return std::nullopt;
    // Copied because the bytes belong to the local plist, which is gone on return.
    return std::vector<std::uint8_t>(entry->data()->begin(), entry->data()->end());
  } catch (const platform::PlistError&) {
    return std::nullopt;
  }
}

}  // namespace

// These are the names used in the document. typeOf and isEnabled compare them literally, so a
// changed spelling would make existing entries count as unknown.
std::string_view PHAdjustmentContainer::identifier(AdjustmentType type) {
  switch (type) {
    case AdjustmentType::crop:
      return "Crop";
    case AdjustmentType::whiteBalance:
      return "WhiteBalance";
    case AdjustmentType::RKRawDecodeOperation:
      return "RKRawDecodeOperation";
    case AdjustmentType::smartTone:
      return "SmartTone";
    case AdjustmentType::RKCurvesOperation:
      return "RKCurvesOperation";
    case AdjustmentType::smartColor:
      return "SmartColor";
    case AdjustmentType::smartBlackAndWhite:
      return "SmartBlackAndWhite";
    case AdjustmentType::RKChannelMixerOperation:
      return "RKChannelMixerOperation";
    case AdjustmentType::RKProSharpenOperation:
      return "RKProSharpenOperation";
    case AdjustmentType::RKNoiseReductionOperation:
      return "RKNoiseReductionOperation";
  }
  return {};
}

// Both sides are needed; half a size counts as none. origin and masterSize follow the same rule.
std::optional<core::CGSize> PHAdjustmentContainer::CropSettings::size() const {
  if (!width || !height) return std::nullopt;
  return core::CGSize{static_cast<double>(*width), static_cast<double>(*height)};
}

std::optional<core::CGPoint> PHAdjustmentContainer::CropSettings::origin() const {
  if (!xOrigin || !yOrigin) return std::nullopt;
  return core::CGPoint{static_cast<double>(*xOrigin), static_cast<double>(*yOrigin)};
}

std::optional<core::CGSize> PHAdjustmentContainer::CropSettings::masterSize() const {
  if (!masterWidth || !masterHeight) return std::nullopt;
  return core::CGSize{static_cast<double>(*masterWidth), static_cast<double>(*masterHeight)};
}

bool PHAdjustmentContainer::CropSettings::isAutoCropOfStraighten() const {
  if (!straightenAngle || *straightenAngle == 0) return false;
  // An angle without a crop size leaves only the straightening, so the answer is true. A crop size
  // without a master size cannot be compared and gives false.
  if (!width || !height) return true;
  if (!masterWidth || !masterHeight) return false;
  const double mw = static_cast<double>(*masterWidth), mh = static_cast<double>(*masterHeight);
  constexpr double kLimit = M_PI / 4;
  // The angle is in radians and is held within 45 degrees either way.
  const double a = std::clamp(*straightenAngle, -kLimit, kLimit);
  double w = mw, h = mh;
  // Skips the divisions for a master side of zero or less.
  if (mw > 0 && mh > 0) {
    const double s = std::abs(std::sin(a)), c = std::cos(a);
    // For a landscape master the height is the tighter limit: w * s + h * c may not exceed mh.
    // Putting h = w * mh / mw into that gives the formula below. The portrait branch swaps the
    // sides.
    if (mw >= mh) {
      w = 1 / (s / mh + c / mw);
      h = w * mh / mw;
    } else {
      h = 1 / (s / mw + c / mh);
      w = h * mw / mh;
    }
  }
  // Allows two pixels of difference per side, which absorbs rounding in the stored whole numbers.
  return std::abs(std::floor(w) - static_cast<double>(*width)) <= 2 &&
         std::abs(std::floor(h) - static_cast<double>(*height)) <= 2;
}

bool PHAdjustmentContainer::isEnabled(AdjustmentType type) const {
  if (!adjustments) return false;
  for (const auto& entry : *adjustments) {
    // The first entry of the kind decides, even if a later one is enabled. A missing flag counts
    // as off, which is why an entry that did not decode reads as disabled.
    if (entry.identifier == identifier(type)) return entry.enabled.value_or(false);
  }
  return false;
}

// Requires versionInfo, metadata, formatVersion and adjustments; the fields inside the first two
// are optional. An empty adjustments list is valid. Failure of any required part throws a
// corrupted CatalogError for the whole document.
PHAdjustmentContainer PHAdjustmentContainer::decode(std::string_view text) {
  try {
    const json document = parseBounded(text);
    asObject(document, "document");
    PHAdjustmentContainer container;
    const json& info = asObject(required(document, "versionInfo"), "versionInfo");
    VersionInfo versionInfo;
    get(info, "buildNumber", versionInfo.buildNumber);
    get(info, "appVersion", versionInfo.appVersion);
    get(info, "schemaRevision", versionInfo.schemaRevision);
    get(info, "platform", versionInfo.platform);
    container.versionInfo = versionInfo;
    const json& meta = asObject(required(document, "metadata"), "metadata");
    Metadata metadata;
    get(meta, "masterWidth", metadata.masterWidth);
    get(meta, "pipelineVersion", metadata.pipelineVersion);
    get(meta, "masterHeight", metadata.masterHeight);
    get(meta, "orientation", metadata.orientation);
    container.metadata = metadata;
    container.formatVersion = asInteger(required(document, "formatVersion"), "formatVersion");
    const json& list = required(document, "adjustments");
    if (!list.is_array()) throw DecodeError("expected an array for key \"adjustments\"");
    std::vector<Adjustments> entries;
    for (const json& e : list) {
      // An entry that cannot be named is left out, and the remaining ones are still read.
      if (auto entry = decodeEntry(e)) entries.push_back(std::move(*entry));
    }
    container.adjustments = std::move(entries);
    // Runs after the entries are stored, since the crop is looked up in the container. Without
    // this step masterSize() would be empty and isAutoCropOfStraighten would answer false for each
    // crop that has a size.
    if (const auto crop = container.cropSettings()) {
      crop->masterWidth = metadata.masterWidth;
      crop->masterHeight = metadata.masterHeight;
    }
    return container;
  } catch (const DecodeError& error) {
    throw CatalogError::corrupted(std::string("Failed to decode JSON because of error ") + error.what());
  }
}

PHAdjustmentContainer PHAdjustmentContainer::decodeAdjustmentData(std::span<const std::uint8_t> compressed) {
  const auto inflated = inflateRaw(compressed);
  if (!inflated) throw CatalogError::corrupted(kInflateFailure);
  // The view points into the inflated buffer, which lives until decode has returned its own
  // copies.
  return decode(std::string_view(reinterpret_cast<const char*>(inflated->data()), inflated->size()));
}

std::optional<PHAdjustmentContainer> PHAdjustmentContainer::loadFromAdjustmentPlist(const std::string& path) {
  const auto data = adjustmentData(path);
  if (!data) return std::nullopt;
  return decodeAdjustmentData(*data);
}

// Reads only the outer plist and not the compressed data, so it also answers for edits whose
// adjustmentData does not decode. A dictionary with neither key gives an EditOrigin with its
// default fields; nullopt means no readable dictionary.
std::optional<PHAdjustmentContainer::EditOrigin> PHAdjustmentContainer::editOrigin(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  platform::PlistLimits limits;
  limits.maxBytes = kMaxPlistBytes;
  limits.maxDepth = 32;
  limits.maxNodes = 100'000;
  try {
    const auto plist = platform::Plist::read(path, limits);
    if (!plist.isDict()) return std::nullopt;
    EditOrigin origin;
    if (const auto* entry = plist.find("adjustmentFormatIdentifier"); entry && entry->string())
      origin.formatIdentifier = *entry->string();
    if (const auto* entry = plist.find("adjustmentEditorBundleID"); entry && entry->string())
      origin.editorBundleID = *entry->string();
    return origin;
  } catch (const platform::PlistError&) {
    return std::nullopt;
  }
}

// Returns the document parsed and written again with an indent of two, so spacing can differ from
// the stored text. It skips the typed decoding, so a document that decode refuses for a missing
// key is still shown.
std::optional<std::string> PHAdjustmentContainer::adjustmentJSONText(const std::string& path) {
  const auto data = adjustmentData(path);
  if (!data) return std::nullopt;
  const auto inflated = inflateRaw(*data);
  if (!inflated) return std::nullopt;
  try {
    return parseBounded(std::string_view(reinterpret_cast<const char*>(inflated->data()), inflated->size())).dump(2);
  } catch (const DecodeError&) {
    return std::nullopt;
  } catch (const json::exception&) {
    // dump runs outside parseBounded, so an error it raises has not been converted to DecodeError
    // and needs its own handler.
    return std::nullopt;
  }
}

}  // namespace tremoline::kit
