#include "kit/sidecars/sidecar_definitions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "kit/metadata/file_types.h"
#include "kit/metadata/metadata_text_detail.h"
#include "kit/metadata/xmp_file.h"
#include "kit/model/catalog_labels.h"
#include "kit/model/version_preview.h"
#include "kit/sidecars/sidecar_adjustment_stacks.h"
#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {

namespace fs = std::filesystem;

std::string fileExtension(SideCarType type) {
  switch (type) {
    case SideCarType::xmp:
      return "xmp";
    case SideCarType::on1:
      return "on1";
    case SideCarType::dxo:
      return "dop";
    case SideCarType::noneOrUnmanaged:
      break;
  }
  return {};
}

std::optional<SideCarType> sideCarTypeFromExtension(const std::string& extension) {
  std::string lower = extension;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  for (auto type : {SideCarType::xmp, SideCarType::on1, SideCarType::dxo}) {
    if (fileExtension(type) == lower) return type;
  }
  return std::nullopt;
}

namespace {

std::optional<int> wholeNumber(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  int value = 0;
  const char* begin = text->data();
  const char* end = begin + text->size();
  auto [next, error] = std::from_chars(begin, end, value);
  if (error != std::errc() || next == begin) return std::nullopt;
  return value;
}

// The whole part of a number when an int holds it; none for NaN, infinities and anything beyond.
std::optional<int> wholeNumber(double number) {
  if (!(number > std::numeric_limits<int>::min() - 1.0 && number < std::numeric_limits<int>::max() + 1.0)) {
    return std::nullopt;
  }
  return static_cast<int>(number);
}

std::optional<std::string> nonEmpty(std::optional<std::string> text) {
  if (text && text->empty()) return std::nullopt;
  return text;
}

// A whole text read as a number, C locale: no blanks around it and nothing after it.
std::optional<double> strictDecimal(const std::string& text) {
  double value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  auto [next, error] = std::from_chars(begin, end, value);
  if (error != std::errc() || next != end || text.empty()) return std::nullopt;
  return value;
}

// One XMP coordinate: a decimal followed by its hemisphere letter, or XMP's own "48,51.396N" form
// (which is what our folder writer puts in its sidecars).
std::optional<std::pair<double, std::string>> xmpCoordinate(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const std::string reference = text.substr(text.size() - 1);
  if (auto value = strictDecimal(text.substr(0, text.size() - 1))) return std::make_pair(*value, reference);
  return EXIF::coordinate(text);
}

}  // namespace

void setCoordinatesFromDegreesMinutesSeconds(EXIF::ExifGPS& gps, const std::string& text) {
  // The degree sign is two bytes in UTF-8, so it stands outside any bracket.
  static const std::regex pattern(
      "(\\d+)\u00b0(\\d+)'(\\d+.\\d+)\"\\s([NS])\\s(\\d+)\u00b0(\\d+)'(\\d+.\\d+)\"\\s([EW])");
  std::smatch match;
  if (!std::regex_search(text, match, pattern) || match.size() != 9) return;
  const auto set = [&](int first, auto setter) {
    const auto degrees = strictDecimal(match[first].str());
    if (!degrees) return;
    const double minutes = strictDecimal(match[first + 1].str()).value_or(0);
    const double seconds = strictDecimal(match[first + 2].str()).value_or(0);
    setter(*degrees, minutes + seconds / 60.0, match[first + 3].str());
  };
  set(1, [&](double d, double m, const std::string& ref) { gps.setLatitude(d, m, ref); });
  set(5, [&](double d, double m, const std::string& ref) { gps.setLongitude(d, m, ref); });
}

std::optional<EXIF::ExifGPS> sideCarPosition(const SideCarValues& sidecar) {
  EXIF::ExifGPS gps;
  if (sidecar.gpsCoordinate) {
    setCoordinatesFromDegreesMinutesSeconds(gps, *sidecar.gpsCoordinate);
  } else if (sidecar.gpsLongitude && sidecar.gpsLatitude) {
    if (auto longitude = xmpCoordinate(*sidecar.gpsLongitude)) gps.setLongitude(longitude->first, longitude->second);
    if (auto latitude = xmpCoordinate(*sidecar.gpsLatitude)) gps.setLatitude(latitude->first, latitude->second);
  }
  // Half a position would move the photo: only a whole one replaces the file's.
  if (!gps._latitude || !gps._longitude) return std::nullopt;
  return gps;
}

std::optional<SideCarValues> readXMPSideCar(const std::string& path) {
  auto xmp = XMPFile::fromFile(path);
  if (!xmp) return std::nullopt;
  SideCarValues values;
  values.title = nonEmpty(xmp->valueAtPath({"dc:title", "rdf:Alt", "rdf:li"}));
  values.caption = nonEmpty(xmp->valueAtPath({"dc:description", "rdf:Alt", "rdf:li"}));
  values.copyright = nonEmpty(xmp->valueAtPath({"dc:rights", "rdf:Alt", "rdf:li"}));
  values.creator = nonEmpty(xmp->valueAtPath({"dc:creator", "rdf:Seq", "rdf:li"}));
  values.usageTerms = nonEmpty(xmp->valueAtPath({"xmpRights:UsageTerms", "rdf:Alt", "rdf:li"}));
  values.rating = wholeNumber(xmp->value("xmp:Rating"));
  values.label = nonEmpty(xmp->value("xmp:Label"));
  auto hierarchical = xmp->valuesAtPath({"#lr:hierarchicalSubject", "rdf:Bag", "rdf:li"});
  if (hierarchical.empty()) hierarchical = xmp->valuesAtPath({"dc:subject", "rdf:Bag", "rdf:li"});
  if (!hierarchical.empty()) values.keywords = hierarchical;
  if (auto orientation = wholeNumber(xmp->value("tiff:Orientation"))) {
    if (*orientation >= 1 && *orientation <= 8) values.orientation = orientation;
  }
  values.captureDateText = nonEmpty(xmp->value("exif:DateTimeOriginal"));
  if (!values.captureDateText) values.captureDateText = nonEmpty(xmp->value("photoshop:DateCreated"));
  values.gpsLongitude = nonEmpty(xmp->value("exif:GPSLongitude"));
  values.gpsLatitude = nonEmpty(xmp->value("exif:GPSLatitude"));
  return values;
}

// ---- DxO ----

const DOPValue* DOPValue::value(const std::string& key) const {
  if (kind != Kind::dictionary) return nullptr;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (it->first == key) return it->second.get();
  }
  return nullptr;
}

std::optional<std::string> DOPValue::stringValue() const {
  if (kind == Kind::string) return text;
  if (kind != Kind::number) return std::nullopt;
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
  if (error != std::errc()) return std::nullopt;
  std::string result(buffer, end);
  if (result.find_first_of(".eEn") == std::string::npos) result += ".0";
  return result;
}

namespace {

class DOPReader {
 public:
  explicit DOPReader(const std::string& text) : text_(text) {}

  std::shared_ptr<DOPValue> file() {
    skipSpace();
    if (position_ >= text_.size()) fail("a value");
    std::shared_ptr<DOPValue> value;
    if (peek() == '"') {
      value = string();
    } else if (peek() == '-' || std::isdigit(static_cast<unsigned char>(peek()))) {
      value = numberValue();
    } else if (startsWith("true") || startsWith("false")) {
      value = booleanValue();
    } else if (peek() == '{') {
      value = table(0);
    } else {
      auto [key, assigned] = assignment(0);
      value = std::make_shared<DOPValue>();
      value->kind = DOPValue::Kind::dictionary;
      value->entries.emplace_back(key, assigned);
    }
    skipSpace();
    if (position_ != text_.size()) fail("the end of the file");
    return value;
  }

 private:
  [[noreturn]] void fail(const std::string& expected) const {
    throw DOPParseError("DxO settings: expected " + expected + " at offset " + std::to_string(position_));
  }
  char peek() const { return position_ < text_.size() ? text_[position_] : '\0'; }
  bool startsWith(const char* word) const { return text_.compare(position_, std::strlen(word), word) == 0; }
  void skipSpace() {
    while (position_ < text_.size() && (text_[position_] == ' ' || text_[position_] == '\t' ||
                                        text_[position_] == '\n' || text_[position_] == '\r')) {
      ++position_;
    }
  }
  void expect(char c) {
    if (peek() != c) fail(std::string("'") + c + "'");
    ++position_;
  }

  std::string name() {
    if (!std::isalpha(static_cast<unsigned char>(peek()))) fail("a name");
    const std::size_t start = position_;
    while (std::isalnum(static_cast<unsigned char>(peek()))) ++position_;
    return text_.substr(start, position_ - start);
  }

  std::pair<std::string, std::shared_ptr<DOPValue>> assignment(int depth) {
    skipSpace();
    std::string key = name();
    skipSpace();
    expect('=');
    skipSpace();
    std::shared_ptr<DOPValue> value;
    if (peek() == '{') {
      value = table(depth + 1);
    } else {
      value = scalar();
    }
    skipSpace();
    return {key, value};
  }

  std::shared_ptr<DOPValue> scalar() {
    if (peek() == '"') return string();
    if (peek() == '-' || std::isdigit(static_cast<unsigned char>(peek()))) return numberValue();
    if (startsWith("true") || startsWith("false")) return booleanValue();
    fail("a value");
  }

  // A brace block is a table of assignments when its first item is a name followed by "=", else a list.
  std::shared_ptr<DOPValue> table(int depth) {
    if (depth > DOPParser::maximumDepth) fail("less deeply nested tables");
    expect('{');
    skipSpace();
    auto value = std::make_shared<DOPValue>();
    value->kind = DOPValue::Kind::dictionary;
    const bool isDictionary =
        std::isalpha(static_cast<unsigned char>(peek())) && !startsWith("true") && !startsWith("false");
    if (!isDictionary && peek() != '}') value->kind = DOPValue::Kind::list;
    bool first = true;
    while (true) {
      skipSpace();
      if (peek() == '}') break;
      if (!first) {
        expect(',');
        skipSpace();
        if (peek() == ',') {
          // Several commas are allowed only before the closing brace.
          while (peek() == ',') ++position_;
          skipSpace();
          if (peek() != '}') fail("'}'");
          break;
        }
        if (peek() == '}') break;
      }
      first = false;
      if (value->kind == DOPValue::Kind::dictionary) {
        auto [key, item] = assignment(depth);
        value->entries.emplace_back(std::move(key), std::move(item));
      } else if (peek() == '{') {
        value->items.push_back(table(depth + 1));
      } else {
        value->items.push_back(scalar());
      }
    }
    expect('}');
    return value;
  }

  std::shared_ptr<DOPValue> booleanValue() {
    auto value = std::make_shared<DOPValue>();
    value->kind = DOPValue::Kind::boolean;
    value->boolean = startsWith("true");
    position_ += value->boolean ? 4 : 5;
    return value;
  }

  std::shared_ptr<DOPValue> numberValue() {
    const std::size_t start = position_;
    if (peek() == '-') ++position_;
    if (peek() == '0') {
      ++position_;
    } else if (std::isdigit(static_cast<unsigned char>(peek()))) {
      while (std::isdigit(static_cast<unsigned char>(peek()))) ++position_;
    } else {
      fail("a number");
    }
    if (peek() == '.') {
      ++position_;
      if (!std::isdigit(static_cast<unsigned char>(peek()))) fail("a digit");
      while (std::isdigit(static_cast<unsigned char>(peek()))) ++position_;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++position_;
      if (peek() == '+' || peek() == '-') ++position_;
      if (!std::isdigit(static_cast<unsigned char>(peek()))) fail("a digit");
      while (std::isdigit(static_cast<unsigned char>(peek()))) ++position_;
    }
    auto value = std::make_shared<DOPValue>();
    value->kind = DOPValue::Kind::number;
    // from_chars is locale-independent.
    const char* begin = text_.data() + start;
    const char* end = text_.data() + position_;
    auto [next, error] = std::from_chars(begin, end, value->number);
    if (error != std::errc() || next != end) fail("a number");
    return value;
  }

  static void appendUTF8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  std::shared_ptr<DOPValue> string() {
    expect('"');
    auto value = std::make_shared<DOPValue>();
    value->kind = DOPValue::Kind::string;
    while (true) {
      if (position_ >= text_.size()) fail("'\"'");
      const char c = text_[position_++];
      if (c == '"') break;
      if (c != '\\') {
        value->text += c;
        continue;
      }
      const char escape = peek();
      ++position_;
      switch (escape) {
        case '"':
          value->text += '"';
          break;
        case '\\':
          value->text += '\\';
          break;
        case '/':
          value->text += '/';
          break;
        case 'b':
          value->text += '\b';
          break;
        case 'f':
          value->text += '\f';
          break;
        case 'n':
          value->text += '\n';
          break;
        case 'r':
          value->text += '\r';
          break;
        case 't':
          value->text += '\t';
          break;
        case '\'':
          value->text += '\'';
          break;
        case 'u': {
          if (position_ + 4 > text_.size()) fail("four hexadecimal digits");
          std::uint32_t code = 0;
          const char* begin = text_.data() + position_;
          auto [next, error] = std::from_chars(begin, begin + 4, code, 16);
          if (error != std::errc() || next != begin + 4) fail("four hexadecimal digits");
          if (code >= 0xD800 && code <= 0xDFFF) fail("a Unicode scalar value");
          position_ += 4;
          appendUTF8(value->text, code);
          break;
        }
        default:
          --position_;
          fail("an escape");
      }
    }
    return value;
  }

  const std::string& text_;
  std::size_t position_ = 0;
};

}  // namespace

DOPParser::DOPParser(const std::string& text) : root_(DOPReader(text).file()) {}

namespace {

// Dates of sidecars are read the same whatever the user's locale.
std::optional<std::chrono::system_clock::time_point> sideCarDate(const std::optional<std::string>& text,
                                                                 const std::string& pattern,
                                                                 const std::optional<MetaTimeZone>& zone) {
  if (!text || text->empty()) return std::nullopt;
  auto date = metadata_detail::parseDate(*text, pattern, zone);
  if (!date) return std::nullopt;
  return std::chrono::time_point_cast<std::chrono::system_clock::duration>(*date);
}

// The first of a DxO file's versions: of the items with both a "Uuid" and a "CreationDate", the
// earliest made (file order among equal dates); any version when only one item says so.
std::optional<std::string> dxoFirstVersion(const std::vector<const DOPValue*>& items, bool& anyVersionIsFirst) {
  std::vector<std::pair<std::string, std::string>> pairs;  // (creation date, uuid)
  for (const auto* item : items) {
    const auto* uuid = item->value("Uuid");
    const auto* created = item->value("CreationDate");
    auto uuidText = uuid ? uuid->stringValue() : std::nullopt;
    auto createdText = created ? created->stringValue() : std::nullopt;
    if (uuidText && createdText) pairs.emplace_back(*createdText, *uuidText);
  }
  anyVersionIsFirst = pairs.size() == 1;
  if (pairs.empty()) return std::nullopt;
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return pairs.front().second;
}

// A DOP file's tree, or null when it cannot be read or parsed.
std::shared_ptr<DOPValue> readDOPFile(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) return nullptr;
  std::ostringstream buffer;
  buffer << stream.rdbuf();
  try {
    return DOPParser(buffer.str()).root();
  } catch (const DOPParseError&) {
    return nullptr;
  }
}

// The items of the file's source: one per version, a list or a dictionary in the file.
std::vector<const DOPValue*> dxoItems(const DOPValue* root) {
  const DOPValue* sidecar = root ? root->value("Sidecar") : nullptr;
  const DOPValue* source = sidecar ? sidecar->value("Source") : nullptr;
  const DOPValue* items = source ? source->value("Items") : nullptr;
  std::vector<const DOPValue*> list;
  if (!items) return list;
  if (items->kind == DOPValue::Kind::list) {
    for (const auto& item : items->items) list.push_back(item.get());
  } else {
    for (const auto& entry : items->entries) list.push_back(entry.second.get());
  }
  return list;
}

}  // namespace

std::optional<std::vector<SideCarValues>> readDxOSideCar(const std::string& path,
                                                         const std::optional<std::string>& masterPath) {
  if (masterPath && path.compare(0, masterPath->size(), *masterPath) != 0) return std::nullopt;
  const auto root = readDOPFile(path);
  if (!root) return std::nullopt;
  std::vector<SideCarValues> versions;
  std::vector<const DOPValue*> list = dxoItems(root.get());
  list.erase(std::remove_if(list.begin(), list.end(),
                            [](const DOPValue* item) { return !item || item->kind != DOPValue::Kind::dictionary; }),
             list.end());
  bool anyVersionIsFirst = false;
  const auto first = dxoFirstVersion(list, anyVersionIsFirst);
  // The settings belong to the image named by the file without its "dop".
  const std::string imagePath = path.substr(0, path.size() - std::min<std::size_t>(path.size(), 4));
  const bool hasXMPBeside = [&] {
    fs::path p(path);
    const fs::path xmp = p.parent_path() / (fs::path(p.stem()).stem().string() + ".xmp");
    auto file = XMPFile::fromFile(xmp.string());
    return file && file->value("exif:DateTimeOriginal").has_value();
  }();
  for (const DOPValue* item : list) {
    SideCarValues values;
    if (const auto* uuid = item->value("Uuid")) values.versionUuid = uuid->stringValue();
    values.isMasterVersion = anyVersionIsFirst || (!first ? !values.versionUuid : values.versionUuid == first);
    if (const auto* process = item->value("ShouldProcess"); process && process->kind == DOPValue::Kind::string) {
      if (process->text == "0") values.flag = PhotoStatusFlag::picked;
      if (process->text == "1") values.flag = PhotoStatusFlag::rejected;
      if (process->text == "2") values.flag = PhotoStatusFlag::none;
    }
    const auto dateText = [&](const char* key) -> std::optional<std::string> {
      const auto* value = item->value(key);
      return value ? value->stringValue() : std::nullopt;
    };
    values.lastEditDate = sideCarDate(dateText("ModificationDate"), "yyyy-MM-dd'T'HH:mm:ss.SSSZZZZZ", std::nullopt);
    if (hasXMPBeside) {
      values.captureDate = sideCarDate(dateText("ShotDate"), "yyyy-MM-dd'T'HH:mm:ss.SSSZZZZZ", std::nullopt);
    }
    if (const auto* settings = item->value("Settings")) {
      const auto* overrides = settings->value("Overrides");
      if (overrides && (!overrides->entries.empty() || !overrides->items.empty())) {
        values.adjustments = std::make_shared<DxoImageAdjustmentStack>(*overrides, imagePath);
      }
    }
    if (const auto* rating = item->value("Rating"); rating && rating->kind == DOPValue::Kind::number) {
      values.rating = wholeNumber(rating->number);
    }
    if (const auto* label = item->value("ColorLabel")) values.label = label->stringValue();
    if (const auto* orientation = item->value("Orientation"); orientation &&
                                                              orientation->kind == DOPValue::Kind::number &&
                                                              orientation->number >= 1 && orientation->number <= 8) {
      values.orientation = static_cast<int>(orientation->number);
    }
    if (const auto* iptc = item->value("IPTC")) {
      const auto text = [&](const char* key) -> std::optional<std::string> {
        const auto* field = iptc->value(key);
        return field ? nonEmpty(field->stringValue()) : std::nullopt;
      };
      values.title = text("statusTitle");
      values.caption = text("contentDescription");
      values.copyright = text("statusCopyrightNotice");
      values.creator = text("contactCreator");
      values.usageTerms = text("rightsUsageTerms");
    }
    if (const auto* keywords = item->value("Keywords"); keywords && keywords->kind == DOPValue::Kind::list) {
      std::vector<std::string> joined;
      for (const auto& entry : keywords->items) {
        std::string keyword;
        const auto add = [&](const DOPValue& level) {
          if (auto text = level.stringValue()) keyword += (keyword.empty() ? "" : "|") + *text;
        };
        if (entry->kind == DOPValue::Kind::list) {
          for (const auto& level : entry->items) add(*level);
        } else {
          add(*entry);
        }
        joined.push_back(keyword);
      }
      values.keywords = joined;
    }
    if (const auto* shot = item->value("ShotDate")) values.captureDateText = shot->stringValue();
    versions.push_back(values);
  }
  return versions;
}

// ---- DxO previews ----

std::optional<DxoFileVersionNumber> dxoFileVersionNumberFromRawValue(int raw) {
  if (raw == 6) return DxoFileVersionNumber::PhotolabV6andBefore;
  if (raw == 7) return DxoFileVersionNumber::PhotolabV7;
  return std::nullopt;
}

DxoFileVersionNumber dxoFileVersionNumber(const DOPValue* root) {
  const DOPValue* sidecar = root ? root->value("Sidecar") : nullptr;
  const DOPValue* version = sidecar ? sidecar->value("Version") : nullptr;
  const auto text = version ? version->stringValue() : std::nullopt;
  return text && text->rfind("18", 0) == 0 ? DxoFileVersionNumber::PhotolabV7
                                           : DxoFileVersionNumber::PhotolabV6andBefore;
}

namespace {

// The first entry of the uuid's cache folder whose name begins with the uuid; names are sorted so
// the answer does not depend on the file system's listing order.
std::optional<std::string> dxoCacheEntry(const fs::path& folder, const std::string& versionUuid, bool logSearch) {
  std::error_code error;
  fs::directory_iterator listing(folder, error);
  if (error) return std::nullopt;
  if (logSearch) TREMOLINE_KIT_LOG(platform::LogLevel::debug, "[VersionPreview] Search for URL in " + folder.string());
  std::vector<std::string> names;
  for (const auto& entry : listing) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  for (const auto& name : names) {
    if (name.rfind(versionUuid, 0) == 0) return (folder / name).string();
  }
  return std::nullopt;
}

std::optional<std::string> dxoCachePath(const std::string& versionUuid, DxoFileVersionNumber fileVersion,
                                        const fs::path& photoLab7, const fs::path& photoLab6, bool logSearch) {
  if (versionUuid.size() < 2) return std::nullopt;
  // The uuid comes from the file: its letters must stay folder names inside the cache.
  if (versionUuid[0] == '/' || versionUuid[1] == '/' || versionUuid[0] == '\0' || versionUuid[1] == '\0') {
    return std::nullopt;
  }
  const fs::path subfolder = fs::path(std::string(1, versionUuid[0])) / std::string(1, versionUuid[1]);
  std::error_code error;
  if (fs::is_directory(photoLab7, error)) {
    if (auto found = dxoCacheEntry(photoLab7 / subfolder, versionUuid, logSearch)) return found;
  }
  if (fileVersion == DxoFileVersionNumber::PhotolabV7) return std::nullopt;
  const fs::path folder = photoLab6 / subfolder;
  if (logSearch) TREMOLINE_KIT_LOG(platform::LogLevel::debug, "[VersionPreview] Search for URL in " + folder.string());
  return dxoCacheEntry(folder, versionUuid, false);
}

std::size_t dxoListSize(const DOPValue& value) {
  if (value.kind == DOPValue::Kind::list) return value.items.size();
  if (value.kind == DOPValue::Kind::dictionary) return value.entries.size();
  return value.kind == DOPValue::Kind::string ? 1 : 0;
}

std::vector<const DOPValue*> dxoList(const DOPValue& value) {
  std::vector<const DOPValue*> list;
  if (value.kind == DOPValue::Kind::list) {
    for (const auto& item : value.items) list.push_back(item.get());
  } else if (value.kind == DOPValue::Kind::dictionary) {
    for (const auto& entry : value.entries) list.push_back(entry.second.get());
  } else if (value.kind == DOPValue::Kind::string) {
    list.push_back(&value);
  }
  return list;
}

VersionPreview dxoPreview(const std::string& versionUuid, PreviewQuality quality, const std::string& path) {
  std::string extension = pathExtension(path);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  // PhotoLab's cache entries are JPEG files under their own extension.
  const ImageType type = extension == "opentry" ? ImageType::JPG : imageTypeFromFileExtension(extension);
  return VersionPreview(versionUuid, quality, type, std::nullopt, std::nullopt, path, std::nullopt, std::nullopt,
                        EXIF::EXIFOrientation::TopLeft, std::nullopt);
}

// The newest export of a processed version, when it lies beside the settings file.
std::optional<std::string> dxoFullSizeOutput(const DOPValue& item, const fs::path& folder) {
  const DOPValue* outputs = item.value("OutputItems");
  const DOPValue* status = item.value("ProcessingStatus");
  if (!outputs || !status || status->kind != DOPValue::Kind::number || status->number != 3) return std::nullopt;
  struct Output {
    std::optional<std::string> name, path;
    std::string date;
  };
  std::vector<Output> records;
  for (const DOPValue* output : dxoList(*outputs)) {
    if (!output || output->kind != DOPValue::Kind::dictionary) continue;
    const DOPValue* date = output->value("ModificationDate");
    auto dateText = date ? date->stringValue() : std::nullopt;
    if (!dateText) continue;
    const DOPValue* name = output->value("Name");
    const DOPValue* outputPath = output->value("Path");
    records.push_back(
        {name ? name->stringValue() : std::nullopt, outputPath ? outputPath->stringValue() : std::nullopt, *dateText});
  }
  std::stable_sort(records.begin(), records.end(), [](const Output& a, const Output& b) { return a.date > b.date; });
  if (records.empty()) return std::nullopt;
  const Output& newest = records.front();
  fs::path file;
  // A name is a file beside the settings; one that would leave that folder is not used.
  if (newest.name && !newest.name->empty() && newest.name->find('/') == std::string::npos && *newest.name != "." &&
      *newest.name != "..") {
    file = folder / *newest.name;
  } else if (newest.path && !newest.path->empty()) {
    file = folder / *newest.path;
  } else {
    return std::nullopt;
  }
  std::error_code error;
  if (!fs::exists(file, error)) return std::nullopt;
  return file.string();
}

}  // namespace

std::optional<std::string> dxoJPGPreviewPath(const std::string& versionUuid, DxoFileVersionNumber fileVersion) {
  return dxoCachePath(versionUuid, fileVersion, KespCatalogKitConstants::dxoPhotoLab7PreviewsURL(),
                      KespCatalogKitConstants::dxoPhotoLab6PreviewsURL(), true);
}

std::optional<std::string> dxoJPGThumbnailPath(const std::string& versionUuid, DxoFileVersionNumber fileVersion) {
  return dxoCachePath(versionUuid, fileVersion, KespCatalogKitConstants::dxoPhotoLab7ThumbnailsURL(),
                      KespCatalogKitConstants::dxoPhotoLab6ThumbnailsURL(), false);
}

std::vector<VersionPreview> readDxOPreviews(const std::string& path, const std::string& versionUuid) {
  std::vector<VersionPreview> previews;
  const auto root = readDOPFile(path);
  if (!root) return previews;
  const DOPValue* item = nullptr;
  for (const DOPValue* candidate : dxoItems(root.get())) {
    if (!candidate || candidate->kind != DOPValue::Kind::dictionary) continue;
    const DOPValue* uuid = candidate->value("Uuid");
    if (uuid && uuid->stringValue() == versionUuid) {
      item = candidate;
      break;
    }
  }
  if (!item) return previews;
  // Only an edited version has renderings of its own.
  const DOPValue* settings = item->value("Settings");
  const DOPValue* overrides = settings ? settings->value("Overrides") : nullptr;
  if (!overrides || dxoListSize(*overrides) == 0) return previews;
  const DxoFileVersionNumber fileVersion = dxoFileVersionNumber(root.get());
  if (auto preview = dxoJPGPreviewPath(versionUuid, fileVersion)) {
    TREMOLINE_KIT_LOG(platform::LogLevel::debug, "[VersionPreview] path of preview " + *preview);
    previews.push_back(dxoPreview(versionUuid, PreviewQuality::largeSize, *preview));
  }
  if (auto thumbnail = dxoJPGThumbnailPath(versionUuid, fileVersion)) {
    TREMOLINE_KIT_LOG(platform::LogLevel::debug, "[VersionPreview] thumbnail of preview " + *thumbnail);
    previews.push_back(dxoPreview(versionUuid, PreviewQuality::smallSize, *thumbnail));
  }
  if (auto output = dxoFullSizeOutput(*item, fs::path(path).parent_path())) {
    TREMOLINE_KIT_LOG(platform::LogLevel::debug, "[VersionPreview] fullsize preview " + *output);
    previews.push_back(dxoPreview(versionUuid, PreviewQuality::fullSize, *output));
  }
  return previews;
}

// ---- ON1 ----

namespace {

std::string on1Text(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_integer()) return std::to_string(value.get<long long>());
  if (value.is_number()) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value.get<double>());
    return error == std::errc() ? std::string(buffer, end) : std::string();
  }
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  return {};
}

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

namespace {

// The document of an ON1 sidecar; null when unreadable, not JSON or nested beyond reason.
nlohmann::json readON1Document(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) return nullptr;
  std::ostringstream buffer;
  buffer << stream.rdbuf();
  // ON1 files are flat, so a document nested deeper than a few levels is refused before parsing.
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : buffer.str()) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"')
      inString = true;
    else if (c == '{' || c == '[')
      deepest = std::max(deepest, ++depth);
    else if (c == '}' || c == ']')
      --depth;
  }
  if (deepest > 64) return nullptr;
  nlohmann::json document = nlohmann::json::parse(buffer.str(), nullptr, false);
  if (document.is_discarded() || !document.is_object()) return nullptr;
  return document;
}

SideCarValues on1PhotoValues(const nlohmann::json& photo) {
  SideCarValues values;
  auto metadata = photo.find("metadata");
  if (metadata == photo.end() || !metadata->is_object()) return values;
  const auto text = [&](const char* key) -> std::optional<std::string> {
    auto found = metadata->find(key);
    if (found == metadata->end()) return std::nullopt;
    return nonEmpty(on1Text(*found));
  };
  values.title = text("Title");
  values.caption = text("Description");
  values.copyright = text("Copyright");
  values.creator = text("Artists");
  values.usageTerms = text("UsageTerms");
  values.rating = wholeNumber(text("Rating"));
  values.label = text("Label");
  values.gpsCoordinate = text("GPS");
  if (auto keywords = metadata->find("HierarchicalKeywords"); keywords != metadata->end() && keywords->is_array()) {
    std::vector<std::string> list;
    for (const auto& keyword : *keywords) {
      if (auto value = nonEmpty(on1Text(keyword))) list.push_back(*value);
    }
    if (!list.empty()) values.keywords = list;
  }
  if (auto flag = text("UserFlag")) {
    if (*flag == "0") values.flag = PhotoStatusFlag::none;
    if (*flag == "2") values.flag = PhotoStatusFlag::rejected;
    if (*flag == "4") values.flag = PhotoStatusFlag::picked;
  }
  if (auto capture = text("CaptureDate")) {
    // ON1 writes the capture date in English, with its offset from GMT beside it.
    std::optional<MetaTimeZone> zone;
    if (auto offset = metadata->find("CaptureDateOffset"); offset != metadata->end() && offset->is_number()) {
      const long long seconds = offset->get<long long>();
      if (seconds > -18 * 3600 && seconds < 18 * 3600) {
        char identifier[32];
        const long long magnitude = seconds < 0 ? -seconds : seconds;
        std::snprintf(identifier, sizeof identifier, "GMT%c%02lld:%02lld", seconds < 0 ? '-' : '+', magnitude / 3600,
                      (magnitude % 3600) / 60);
        zone = MetaTimeZone{identifier};
      }
    }
    values.captureDate = sideCarDate(capture, "EEE MMM dd HH:mm:ss yyyy", zone);
  }
  return values;
}

int on1Type(const nlohmann::json& photo) {
  auto type = photo.find("type");
  if (type == photo.end()) return 0;
  if (type->is_number()) return wholeNumber(type->get<double>()).value_or(0);
  if (type->is_boolean()) return type->get<bool>() ? 1 : 0;
  if (type->is_string()) {
    int value = 0;
    const std::string text = type->get<std::string>();
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
  }
  return 0;
}

bool hasSettings(const nlohmann::json& photo) {
  auto settings = photo.find("settings");
  return settings != photo.end() && settings->is_object() && !settings->empty();
}

}  // namespace

std::optional<SideCarValues> readON1SideCar(const std::string& path, const std::string& masterPath) {
  const nlohmann::json document = readON1Document(path);
  if (!document.is_object()) return std::nullopt;
  auto photos = document.find("photos");
  if (photos == document.end() || !photos->is_object()) return std::nullopt;
  const std::string extension = lowered(pathExtension(masterPath));
  const nlohmann::json* chosen = nullptr;
  for (const auto& [id, photo] : photos->items()) {
    if (!photo.is_object()) continue;
    const std::string name = photo.contains("name") ? on1Text(photo["name"]) : std::string();
    if (!extension.empty() && lowered(pathExtension(name)) != extension) continue;
    if (on1Type(photo) == 2) {
      chosen = &photo;
      break;
    }
    if (!chosen) chosen = &photo;
  }
  if (!chosen) return std::nullopt;
  return on1PhotoValues(*chosen);
}

std::optional<std::vector<SideCarValues>> readON1SideCarVersions(const std::string& path,
                                                                 const std::string& masterPath) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return std::nullopt;
  const nlohmann::json document = readON1Document(path);
  std::vector<SideCarValues> versions;
  if (!document.is_object()) return versions;
  auto photos = document.find("photos");
  if (photos == document.end() || !photos->is_object()) return versions;
  const std::string extension = lowered(pathExtension(fs::path(masterPath).filename().string()));
  std::optional<std::chrono::system_clock::time_point> modified;
  if (auto time = fs::last_write_time(path, error); !error) {
    modified = std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(time));
  }
  for (const auto& [id, photo] : photos->items()) {
    if (!photo.is_object()) continue;
    const std::optional<std::string> name =
        photo.contains("name") ? std::optional<std::string>(on1Text(photo["name"])) : std::nullopt;
    if (lowered(pathExtension(name.value_or(""))) != extension) continue;
    SideCarValues values = on1PhotoValues(photo);
    values.versionUuid = id;
    values.isMasterVersion = on1Type(photo) == 2;
    values.lastEditDate = modified;
    if (hasSettings(photo)) values.adjustments = std::make_shared<On1ImageAdjustmentStack>(name);
    versions.push_back(std::move(values));
  }
  return versions;
}

}  // namespace tremoline::kit
