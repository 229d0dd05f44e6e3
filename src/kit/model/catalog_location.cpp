/*
 * Describes where a catalog is, carries that description to and from JSON, and names the events
 * and errors of a catalog search. A location's identity rests on standardizedPath, which works on
 * text alone: operator== and hash both pass the stored path through it, whereas identifier digests
 * the path unchanged. The JSON methods leave volume and type to those classes' own codecs and
 * write the path as a file URL.
 */
#include "kit/model/catalog_location.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <nlohmann/json.hpp>

#include "kit/model/coding_error.h"
#include "platform/crypto/digest.h"

namespace tremoline::kit {

// Splits at each slash and keeps a stack of segments: "/a/./b//../c" pushes a and b, pops b at
// "..", pushes c and returns "/a/c". Symbolic links are not followed.
std::string standardizedPath(std::string_view path) {
  bool absolute = !path.empty() && path.front() == '/';
  std::vector<std::string> parts;
  std::size_t start = 0;
  // A path ending in a slash runs once more with an empty part, which is dropped, so "/a/" and
  // "/a" give the same result.
  while (start <= path.size()) {
    auto slash = path.find('/', start);
    auto end = slash == std::string_view::npos ? path.size() : slash;
    std::string part(path.substr(start, end - start));
    if (part == "..") {
      // A ".." removes the segment before it unless that is itself a kept "..". With nothing to
      // remove, it vanishes in an absolute path ("/../a" gives "/a") and stays in a relative one
      // ("../a").
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!absolute) {
        parts.push_back(part);
      }
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += "/";
    out += parts[i];
  }
  if (out.empty()) out = absolute ? "/" : ".";
  return out;
}

CatalogLocation::CatalogLocation(CatalogVolume volume, CatalogType type, std::string name,
                                 std::optional<std::string> url)
    : volume_(std::move(volume)), type_(std::move(type)), name_(std::move(name)), url_(std::move(url)) {}

std::optional<std::string> CatalogLocation::identifier() const {
  if (!url_) return std::nullopt;
  // Two locations that compare equal can differ here: "/a/./b" and "/a/b" have different digests.
  return type_.name() + "-" + platform::Digest::hexOf(platform::DigestAlgorithm::md5, *url_);
}

bool CatalogLocation::matches(const std::optional<std::string>& filter) const {
  if (!filter || filter->empty()) return true;
  auto lower = [](std::string text) {
    // The unsigned char parameter matters, because tolower is undefined for negative values other
    // than EOF. Folding goes byte by byte.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
  };
  return lower(name_).find(lower(*filter)) != std::string::npos;
}

bool CatalogLocation::operator==(const CatalogLocation& other) const {
  if (!url_ || !other.url_) return !url_ && !other.url_;
  return standardizedPath(*url_) == standardizedPath(*other.url_);
}

std::size_t CatalogLocation::hash() const {
  // Locations without a path compare equal whatever their names, so they must share one hash
  // value.
  if (!url_) return 0x51ed270b;
  return std::hash<std::string>()(standardizedPath(*url_));
}

std::string CatalogLocation::encodeJSON() const {
  nlohmann::ordered_json value;
  // The nested text is parsed again so that it is embedded as an object, not as an escaped string.
  // ordered_json keeps the keys in the order they are set here.
  value["volume"] = nlohmann::ordered_json::parse(volume_.encodeJSON());
  value["type"] = nlohmann::ordered_json::parse(type_.encodeJSON());
  value["name"] = name_;
  if (url_) value["url"] = fileURLString(*url_, false);
  return value.dump();
}

CatalogLocation CatalogLocation::decodeJSON(std::string_view json) {
  nlohmann::json value;
  try {
    value = nlohmann::json::parse(json);
  } catch (const nlohmann::json::exception& e) {
    throw DecodingError(std::string("CatalogLocation: not JSON: ") + e.what());
  }
  if (!value.is_object()) throw DecodingError("CatalogLocation: expected an object");
  // Presence is checked before the lookups below, since operator[] on a non-const object would
  // insert a null for a missing key.
  for (const char* key : {"volume", "type", "name"}) {
    if (!value.contains(key)) throw DecodingError(std::string("CatalogLocation: missing key \"") + key + "\"");
  }
  if (!value["name"].is_string()) throw DecodingError("CatalogLocation: \"name\" is not a string");
  auto volume = CatalogVolume::decodeJSON(value["volume"].dump());
  auto type = CatalogType::decodeJSON(value["type"].dump());
  std::optional<std::string> url;
  // A null "url" counts as absent; any other value that is not a string is an error.
  if (value.contains("url") && !value["url"].is_null()) {
    if (!value["url"].is_string()) throw DecodingError("CatalogLocation: \"url\" is not a string");
    url = pathFromFileURLString(value["url"].get<std::string>());
    if (!url) throw DecodingError("CatalogLocation: \"url\" is not a file URL");
  }
  return CatalogLocation(volume, type, value["name"].get<std::string>(), url);
}

std::string_view caseName(CatalogEventType type) {
  switch (type) {
    case CatalogEventType::CatalogAdded:
      return "CatalogAdded";
    case CatalogEventType::CatalogRemoved:
      return "CatalogRemoved";
    case CatalogEventType::CatalogChanged:
      return "CatalogChanged";
    case CatalogEventType::CatalogFirstQueryPhaseEnded:
      return "CatalogFirstQueryPhaseEnded";
  }
  return "CatalogAdded";
}

namespace {

const char* browserCaseName(CatalogBrowserError::Case c) {
  switch (c) {
    case CatalogBrowserError::Case::destroyed:
      return "CatalogBrowserError.destroyed";
    case CatalogBrowserError::Case::scanInProgress:
      return "CatalogBrowserError.scanInProgress";
    case CatalogBrowserError::Case::searchSetupError:
      return "CatalogBrowserError.searchSetupError";
  }
  return "CatalogBrowserError";
}

}  // namespace

// The base is initialised before case_, so the text is taken from the argument and not from the
// member.
CatalogBrowserError::CatalogBrowserError(Case errorCase) : KitError(browserCaseName(errorCase)), case_(errorCase) {}

}  // namespace tremoline::kit
