/*
 * Holds the tables of thumbnail sizes, preview sizes and image formats, and converts their values
 * to and from numbers, names, JSON and property lists. A coded size or format is an object whose
 * one key is the case name, with an empty object under it. The JSON and plist decoders wrap their
 * input in a small view of callbacks, so a single template applies the same rules to both. Several
 * lookups use the enum value as a table position, so table order and enum order must match.
 */
#include "core/util/thumbnail_sizes.h"

#include <array>
#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>

namespace tremoline::core {
namespace {

struct SizeCase {
  ThumbnailsSize size;
  double raw;
  std::string_view name;
};

// The order matters twice: rawValue and caseName index this table by enum value, and bestSize
// walks it from the back, counting on raw to ascend.
constexpr std::array<SizeCase, 7> kSizes = {{
    {ThumbnailsSize::tiny, 32, "tiny"},
    {ThumbnailsSize::mini, 64, "mini"},
    {ThumbnailsSize::small, 128, "small"},
    {ThumbnailsSize::medium, 256, "medium"},
    {ThumbnailsSize::mediumLarge, 512, "mediumLarge"},
    {ThumbnailsSize::large, 1024, "large"},
    {ThumbnailsSize::huge, 2048, "huge"},
}};

// Indexed by enum value in rawValue, so an entry may not move without its enumerator.
constexpr std::array<std::pair<PreviewsSize, double>, 4> kPreviews = {{
    {PreviewsSize::tiny, 120},
    {PreviewsSize::mini, 240},
    {PreviewsSize::small, 640},
    {PreviewsSize::large, 1280},
}};

// These names are also the keys written to JSON and plists, so renaming one makes data already
// stored under the old name undecodable.
constexpr std::array<std::pair<ThumbnailFormat, std::string_view>, 3> kFormats = {{
    {ThumbnailFormat::JPEG, "JPEG"},
    {ThumbnailFormat::PNG, "PNG"},
    {ThumbnailFormat::HEIC, "HEIC"},
}};

// The coded container seen through what decoding needs: which keys it has and whether the
// value under a key is itself a keyed container.
struct KeyedView {
  bool isContainer = false;
  std::function<bool(const std::string&)> hasKey;
  // May be asked only about a key that hasKey has confirmed, since the views look the value up
  // without handling a missing one.
  std::function<bool(const std::string&)> valueIsContainer;
};

// The one member of the coded object that names a case; other members are not counted.
template <class Enum, class Cases, class NameOf>
Enum decodeCase(const KeyedView& view, const char* typeName, const Cases& cases, NameOf nameOf) {
  if (!view.isContainer) {
    throw DecodingError(typeName, {}, "Expected to decode a keyed container but found another kind of value.");
  }
  // The loop runs through all cases instead of stopping at the first match, so that a second match
  // is noticed.
  std::optional<Enum> found;
  std::string foundKey;
  int matches = 0;
  for (const auto& item : cases) {
    std::string name(nameOf(item));
    if (view.hasKey(name)) {
      ++matches;
      found = item.first;
      foundKey = name;
    }
  }
  // {"tiny":{},"huge":{}} fails with two matches and {} with none, while {"tiny":{},"other":1}
  // passes, as "other" names no case.
  if (matches != 1) throw DecodingError(typeName, {}, "Invalid number of keys found, expected one.");
  // Exactly one match means foundKey is set and present, which this lookup relies on.
  if (!view.valueIsContainer(foundKey)) {
    throw DecodingError(typeName, {foundKey}, "Expected to decode a keyed container but found another kind of value.");
  }
  return *found;
}

// The callbacks hold a reference to json, so the view must not outlive it.
KeyedView viewOf(const nlohmann::json& json) {
  return {json.is_object(), [&json](const std::string& key) { return json.contains(key); },
          [&json](const std::string& key) { return json.at(key).is_object(); }};
}

KeyedView viewOf(const platform::PlistValue& plist) {
  return {plist.isDict(), [&plist](const std::string& key) { return plist.find(key) != nullptr; },
          [&plist](const std::string& key) { return plist.find(key)->isDict(); }};
}

// Reshapes the size table into pairs, because decodeCase takes the case from first and kCaseName
// takes the name from second.
std::array<std::pair<ThumbnailsSize, std::string_view>, 7> sizeCases() {
  std::array<std::pair<ThumbnailsSize, std::string_view>, 7> cases;
  for (size_t i = 0; i < kSizes.size(); ++i) cases[i] = {kSizes[i].size, kSizes[i].name};
  return cases;
}

constexpr auto kCaseName = [](const auto& c) { return c.second; };

// Turns the library's parse errors into DecodingError, so malformed text and a wrong structure
// reach the caller as the same type.
nlohmann::json parseJSON(std::string_view text, const char* typeName) {
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    throw DecodingError(typeName, {}, std::string("The given data was not valid JSON: ") + e.what());
  }
}

}  // namespace

// The base class is initialised first, so the message is built from typeName and debugDescription
// before they are moved into the members.
DecodingError::DecodingError(std::string typeName, std::vector<std::string> codingPath, std::string debugDescription)
    : std::runtime_error("cannot decode " + typeName + ": " + debugDescription),
      typeName_(std::move(typeName)),
      codingPath_(std::move(codingPath)),
      debugDescription_(std::move(debugDescription)) {}

// The list is built on the first call, and the returned reference stays valid from then on.
const std::vector<ThumbnailsSize>& allThumbnailsSizes() {
  static const std::vector<ThumbnailsSize> all = [] {
    std::vector<ThumbnailsSize> out;
    for (const auto& c : kSizes) out.push_back(c.size);
    return out;
  }();
  return all;
}

double rawValue(ThumbnailsSize size) { return kSizes[static_cast<size_t>(size)].raw; }

// Matches exact values only: 256 gives medium, 257 gives none. bestSize is the lookup that rounds
// down.
std::optional<ThumbnailsSize> thumbnailsSizeFromRawValue(double raw) {
  for (const auto& c : kSizes)
    if (c.raw == raw) return c.size;
  return std::nullopt;
}

std::string_view caseName(ThumbnailsSize size) { return kSizes[static_cast<size_t>(size)].name; }

// Picks the largest size that does not exceed the longer side. For 300 by 200 the longer side is
// 300, so 2048, 1024 and 512 are passed over and 256 gives medium. Anything below 32 ends at tiny.
ThumbnailsSize bestSize(double width, double height) {
  // A comparison with NaN is false and selects width, so a NaN height is ignored while a NaN width
  // carries on into the loop.
  double longer = width <= height ? height : width;
  for (auto it = kSizes.rbegin(); it != kSizes.rend(); ++it) {
    if (it->raw <= longer) return it->size;  // false for NaN, which ends at tiny
  }
  return ThumbnailsSize::tiny;
}

double rawValue(PreviewsSize size) { return kPreviews[static_cast<size_t>(size)].second; }

std::optional<PreviewsSize> previewsSizeFromRawValue(double raw) {
  for (const auto& [size, value] : kPreviews)
    if (value == raw) return size;
  return std::nullopt;
}

std::string_view fileExtension(ThumbnailFormat format) {
  switch (format) {
    case ThumbnailFormat::JPEG:
      return "jpg";
    case ThumbnailFormat::PNG:
      return "png";
    case ThumbnailFormat::HEIC:
      return "heic";
  }
  // Reached only by a value that matches none of the cases above, which gets an empty extension.
  return {};
}

std::string_view caseName(ThumbnailFormat format) { return kFormats[static_cast<size_t>(format)].second; }

void to_json(nlohmann::json& json, ThumbnailsSize size) {
  // Medium becomes {"medium":{}}. The empty object is required, since decodeCase refuses any other
  // kind of value under the key.
  json = nlohmann::json::object({{std::string(caseName(size)), nlohmann::json::object()}});
}

void from_json(const nlohmann::json& json, ThumbnailsSize& size) {
  // decodeCase throws before the assignment, so size keeps its former value on failure.
  size = decodeCase<ThumbnailsSize>(viewOf(json), "ThumbnailsSize", sizeCases(), kCaseName);
}

void to_json(nlohmann::json& json, ThumbnailFormat format) {
  json = nlohmann::json::object({{std::string(caseName(format)), nlohmann::json::object()}});
}

void from_json(const nlohmann::json& json, ThumbnailFormat& format) {
  format = decodeCase<ThumbnailFormat>(viewOf(json), "ThumbnailFormat", kFormats, kCaseName);
}

// The json constructor finds the to_json overload above through the enum's namespace. Without it
// the library would write the enum as a number.
std::string encodeJSON(ThumbnailsSize size) { return nlohmann::json(size).dump(); }
std::string encodeJSON(ThumbnailFormat format) { return nlohmann::json(format).dump(); }

ThumbnailsSize decodeThumbnailsSize(std::string_view json) {
  ThumbnailsSize size{};
  // The parsed temporary lives until the end of this statement, which covers the view's reference
  // to it.
  from_json(parseJSON(json, "ThumbnailsSize"), size);
  return size;
}

ThumbnailFormat decodeThumbnailFormat(std::string_view json) {
  ThumbnailFormat format{};
  from_json(parseJSON(json, "ThumbnailFormat"), format);
  return format;
}

platform::PlistValue encodePlist(ThumbnailsSize size) {
  // Has the same shape as the JSON form, so the shared decoder can read it back.
  return platform::PlistDict{{std::string(caseName(size)), platform::PlistValue(platform::PlistDict{})}};
}

platform::PlistValue encodePlist(ThumbnailFormat format) {
  return platform::PlistDict{{std::string(caseName(format)), platform::PlistValue(platform::PlistDict{})}};
}

ThumbnailsSize decodeThumbnailsSizeFromPlist(const platform::PlistValue& plist) {
  return decodeCase<ThumbnailsSize>(viewOf(plist), "ThumbnailsSize", sizeCases(), kCaseName);
}

ThumbnailFormat decodeThumbnailFormatFromPlist(const platform::PlistValue& plist) {
  // Uses the type name and table of the JSON path too, so both report the same errors.
  return decodeCase<ThumbnailFormat>(viewOf(plist), "ThumbnailFormat", kFormats, kCaseName);
}

}  // namespace tremoline::core
