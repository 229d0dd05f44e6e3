/*
 * Turns Lightroom's stored develop text into typed settings, maps these onto the neutral
 * adjustment model, and writes curves and gray mixer lines in Lightroom's form. asSettings tries a
 * direct decoder first; otherwise developTextToJSON rewrites the text as JSON, which fromJSON
 * checks for depth, parses and decodes field by field, turning decoding failures into
 * LightroomError. Tone curves take a path of their own: they are cut out of the raw text by name
 * and scaled by 255. applyLightroomSettings is the last step and works on the decoded settings
 * alone.
 */
#include "kit/lightroom/develop_settings.h"

#include <string.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <numbers>
#include <unordered_map>
#include <utility>

#include "kit/adjustments/camera_raw_details.h"
#include "kit/lightroom/develop_text_rewrite.h"
#include "kit/lightroom/lightroom_records.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "platform/resources/string_table.h"

namespace tremoline::kit {

using Json = nlohmann::json;
using lightroom_detail::kMaximumJsonDepth;
using lightroom_detail::kMaximumTextSize;

namespace {

std::string toUtf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// One search-and-replace step on the way from develop text to JSON. A null requiredLiteral means
// the step runs on each text.
struct Rewrite {
  const char* pattern;
  const char* replacement;
  // A text without this literal cannot match, so the pass is skipped (most texts have no masks).
  const char* requiredLiteral;
};

// The steps run in this order, each on the result of the one before. The first two drop whole
// blocks while names are still unquoted. The third turns Exposure2012 = 0.5 into "Exposure2012" :
// 0.5, and the later patterns and literals rely on that quoted form. The fourth turns a table of
// plain numbers such as { 0, 0, 255, 255 } into a JSON array, and the rest do the same for the
// tables they name.
constexpr std::array<Rewrite, 15> kRewrites{{
    {"Group = \\{([^\\}]+)\\},\\R", "", "Group = {"},
    {"SortName = \\{([^\\}]+)\\},\\R", "", "SortName = {"},
    {"([^\\s]+) (=)", "\"$1\" :", nullptr},
    {"(\"\\w*\") : \\{ ([\\s\\d\\R\\.,d\"]*?) \\}", "$1 : [ $2 ]", nullptr},
    {"(\"Dabs\") : (\\{)(\\X*?)(\\})", "$1 : [ $3 ]", "\"Dabs\" : {"},
    {"(\"Masks\") : (\\{ \\{)(\\X*?)(\\} \\})", "$1 : [ { $3 } ]", "\"Masks\" : {"},
    {"(\"RedEyeInfo\") : (\\{ \\{)(\\X*?)(\\} \\})", "$1 : [ { $3 } ]", "\"RedEyeInfo\" : {"},
    {"(\"CorrectionMasks\") : (\\{ \\{)(\\X*?)(\\} \\})", "$1 : [ { $3 } ]", "\"CorrectionMasks\" : {"},
    {"(\"PaintBasedCorrections\") : (\\{ \\{)(\\X*?)(\\} \\})", "$1 : [ { $3 } ]", "\"PaintBasedCorrections\" : {"},
    {"(\"GradientBasedCorrections\") : (\\{ \\{)(\\X*?)(\\} \\})", "$1 : [ { $3 } ]",
     "\"GradientBasedCorrections\" : {"},
    {"(\"CircularGradientBasedCorrections\") : (\\{ \\{)(\\X*?)(\\} \\})", "$1 : [ { $3 } ]",
     "\"CircularGradientBasedCorrections\" : {"},
    {"(\"MaskGroupBasedCorrections\") : (\\{ \\{)(\\X*?)(\\} \\})", "$1 : [ { $3 } ]",
     "\"MaskGroupBasedCorrections\" : {"},
    {"(\"AreaModels\") : (\\{ \\{)(\\X*?)(\\} \\})", "$1 : [ { $3 } ]", "\"AreaModels\" : {"},
    {"(\"RetouchAreas\") : (\\{ \\{)(\\X*?)(\\} \\})", "$1 : [ { $3 } ]", "\"RetouchAreas\" : {"},
    {"(\"RetouchInfo\") : (\\{ \\{)(\\X*?)(\\} \\})", "$1 : [ { $3 } ]", "\"RetouchInfo\" : {"},
}};

// The fifteen patterns, compiled once for the process; a RegexPattern is immutable and may be
// shared by threads, each call making its own matchers.
struct CompiledRewrites {
  // The three vectors run in step: index i holds the pattern, the replacement and the literal of
  // step i.
  std::vector<std::unique_ptr<icu::RegexPattern>> patterns;
  std::vector<icu::UnicodeString> replacements;
  std::vector<std::optional<icu::UnicodeString>> literals;
  // Set when a pattern did not compile; patterns is then empty, so it has to be checked before the
  // steps are run.
  std::optional<std::string> error;
};

const CompiledRewrites& compiledRewrites() {
  // A local static is initialized once even when threads race to the first call. A compile error
  // is kept in the same way, so it is reported again at each later conversion by patterns.
  static const CompiledRewrites compiled = [] {
    CompiledRewrites result;
    for (const auto& rewrite : kRewrites) {
      UErrorCode status = U_ZERO_ERROR;
      UParseError parseError{};
      std::unique_ptr<icu::RegexPattern> pattern(
          icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(rewrite.pattern), 0, parseError, status));
      if (U_FAILURE(status) || !pattern) {
        result.error = std::string(u_errorName(status));
        // A part of the steps would leave the text half converted, so none are offered.
        result.patterns.clear();
        return result;
      }
      result.patterns.push_back(std::move(pattern));
      result.replacements.push_back(icu::UnicodeString::fromUTF8(rewrite.replacement));
      result.literals.push_back(rewrite.requiredLiteral
                                    ? std::optional(icu::UnicodeString::fromUTF8(rewrite.requiredLiteral))
                                    : std::nullopt);
    }
    return result;
  }();
  return compiled;
}

// ---- JSON decoding -------------------------------------------------------------------------

// The deepest nesting of arrays and objects, brackets inside strings not counted.
std::size_t jsonNestingDepth(std::string_view json) {
  std::size_t depth = 0, deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (inString) {
      if (c == '\\') {
        // The escaped character is stepped over, so that an escaped quote does not end the string.
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      // Raised before it is compared: [{"a":[1]}] gives a depth of 3.
      deepest = std::max(deepest, ++depth);
    } else if ((c == '}' || c == ']') && depth > 0) {
      // The test for a depth above 0 keeps an unmatched closing bracket from wrapping the unsigned
      // counter; the parser is left to report it.
      --depth;
    }
  }
  return deepest;
}

// Builds the same document as Json::parse, but inserts each key at the end of its object first:
// Lightroom writes the keys of a develop text in order, so most insertions cost no comparison.
// A repeated key keeps its last value, as with Json::parse; errors are the parser's own.
class OrderedDomBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  // The root must outlive the builder, which writes into it and keeps pointers to values inside
  // it.
  explicit OrderedDomBuilder(Json& root) : root_(root) {}

  bool null() { return put(nullptr); }
  bool boolean(bool value) { return put(value); }
  bool number_integer(number_integer_t value) { return put(value); }
  bool number_unsigned(number_unsigned_t value) { return put(value); }
  bool number_float(number_float_t value, const string_t&) { return put(value); }
  bool string(string_t& value) { return put(std::move(value)); }
  bool binary(binary_t& value) { return put(Json::binary(std::move(value))); }
  bool start_object(std::size_t) {
    // The open containers lie on the stack, innermost last, as pointers into the document. These
    // stay valid because an array grows only while it is the innermost container, when none of its
    // elements is on the stack, and because the entries of an object are map nodes that do not
    // move.
    stack_.push_back(place(Json::value_t::object));
    return true;
  }
  bool key(string_t& name) {
    auto& object = stack_.back()->get_ref<Json::object_t&>();
    // For a repeated key emplace_hint returns the entry that is already there, and place then
    // overwrites its value, which is how the last value wins. The null only holds the slot until
    // the value arrives.
    element_ = &object.emplace_hint(object.end(), std::move(name), nullptr)->second;
    return true;
  }
  bool end_object() {
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) {
    stack_.push_back(place(Json::value_t::array));
    return true;
  }
  bool end_array() {
    stack_.pop_back();
    return true;
  }
  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& error) {
    // The template keeps the exception's own type, so that the handler for Json::exception in
    // fromJSON catches it.
    throw error;
  }

 private:
  template <class Value>
  Json* place(Value&& value) {
    // With no container open, the value is the whole document.
    if (stack_.empty()) {
      root_ = Json(std::forward<Value>(value));
      return &root_;
    }
    if (stack_.back()->is_array()) {
      auto& array = stack_.back()->get_ref<Json::array_t&>();
      array.emplace_back(std::forward<Value>(value));
      return &array.back();
    }
    *element_ = Json(std::forward<Value>(value));
    return element_;
  }
  template <class Value>
  bool put(Value&& value) {
    place(std::forward<Value>(value));
    return true;
  }

  Json& root_;
  std::vector<Json*> stack_;
  // The entry made by the latest key call, waiting for its value. The parser reports a key before
  // each value of an object, so it is set whenever place needs it.
  Json* element_ = nullptr;
};

Json parseDevelopJson(std::string_view json) {
  Json root;
  OrderedDomBuilder builder(root);
  // The result needs no check: the handlers return true, and a parse error leaves by exception.
  Json::sax_parse(json, &builder);
  return root;
}

// Decides how fromJSON reports a failure: a type mismatch is logged with the version's uuid before
// it is passed on, while the other two go on with a message of their own.
enum class FailureKind { missingKey, corrupted, typeMismatch };

// Carries a failure from the nested readers up to fromJSON, which translates it into a
// LightroomError. It does not derive from std::exception, so a handler for that type would let it
// through.
struct DecodeFailure {
  FailureKind kind;
  std::string message;
};

[[noreturn]] void fail(FailureKind kind, std::string message) { throw DecodeFailure{kind, std::move(message)}; }

std::string kindName(const Json& value) { return value.type_name(); }

// A null value counts as absent, so an optional field reads the same whether it is null or
// missing.
const Json* lookup(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

std::int64_t asInteger(const Json& value, const std::string& path) {
  if (value.is_number_integer()) {
    // Reading such a number as signed would wrap it to a negative one, so 9223372036854775808 is
    // refused as corrupted instead.
    if (value.is_number_unsigned() &&
        value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      fail(FailureKind::corrupted, "The number at " + path + " does not fit a whole number.");
    }
    return value.get<std::int64_t>();
  }
  // A whole number written with a point is accepted: 40.0 is read as 40, while 40.5 is refused
  // rather than rounded.
  if (value.is_number_float()) {
    const double number = value.get<double>();
    // A fraction or a number beyond the 64-bit range does not fit a whole-number field.
    if (!std::isfinite(number) || std::trunc(number) != number || number < -9.2233720368547758e18 ||
        number >= 9.2233720368547758e18) {
      fail(FailureKind::corrupted, "The number at " + path + " does not fit a whole number.");
    }
    return static_cast<std::int64_t>(number);
  }
  fail(FailureKind::typeMismatch, "Expected a number at " + path + " but found " + kindName(value) + ".");
}

double asReal(const Json& value, const std::string& path) {
  // Whole numbers pass as well, so 1 and 1.0 read alike.
  if (!value.is_number()) {
    fail(FailureKind::typeMismatch, "Expected a number at " + path + " but found " + kindName(value) + ".");
  }
  return value.get<double>();
}

bool asBool(const Json& value, const std::string& path) {
  if (!value.is_boolean()) {
    fail(FailureKind::typeMismatch, "Expected a truth value at " + path + " but found " + kindName(value) + ".");
  }
  return value.get<bool>();
}

std::string asText(const Json& value, const std::string& path) {
  if (!value.is_string()) {
    fail(FailureKind::typeMismatch, "Expected a text at " + path + " but found " + kindName(value) + ".");
  }
  return value.get<std::string>();
}

const Json& asArray(const Json& value, const std::string& path) {
  if (!value.is_array()) {
    fail(FailureKind::typeMismatch, "Expected a list at " + path + " but found " + kindName(value) + ".");
  }
  return value;
}

const Json& asObject(const Json& value, const std::string& path) {
  if (!value.is_object()) {
    fail(FailureKind::typeMismatch, "Expected an object at " + path + " but found " + kindName(value) + ".");
  }
  return value;
}

// Reads a field through the given reader, which gets the full path of the value for its messages.
// Object may be a JSON object or RootFields; the lookup for the latter is declared further down
// and is found through the namespace of its argument, so RootFields and that overload have to stay
// in the same namespace.
template <class Object, class F>
auto optionalField(const Object& object, const char* key, const std::string& path, F&& read)
    -> std::optional<decltype(read(std::declval<const Json&>(), std::string()))> {
  const Json* value = lookup(object, key);
  if (!value) return std::nullopt;
  return read(*value, path + key);
}

// Missing and null are told apart here, unlike in lookup: a missing key is reported as an absent
// XMP key, a null one as a type mismatch.
const Json& requiredField(const Json& object, const char* key, const std::string& path) {
  const auto it = object.find(key);
  if (it == object.end()) fail(FailureKind::missingKey, "No value associated with key \"" + path + key + "\"");
  if (it->is_null()) fail(FailureKind::typeMismatch, "Expected a value for key \"" + path + key + "\" but found null.");
  return *it;
}

// The entries of the top-level object of a develop text by name, found with one walk of the
// object (its keys are sorted) instead of a search of the object for each of the fields.
class RootFields {
 public:
  // Walks two sorted sequences side by side, the object's keys and the table of names, and moves
  // on whichever is behind. With keys A, C and names B, C, the walk passes A, then B, and meets at
  // C. A key that is not in the table is skipped, and a name that is not in the object keeps its
  // null slot.
  explicit RootFields(const Json& object) : object_(object) {
    const auto& table = names();
    slots_.assign(table.size(), nullptr);
    const auto& entries = object.get_ref<const Json::object_t&>();
    auto entry = entries.begin();
    std::size_t slot = 0;
    while (entry != entries.end() && slot < table.size()) {
      const std::string_view key = entry->first;
      if (key < table[slot]) {
        ++entry;
      } else if (table[slot] < key) {
        ++slot;
      } else {
        slots_[slot++] = &entry->second;
        ++entry;
      }
    }
  }
  /// The entry of that name (a null one included), or null when there is none.
  const Json* find(const char* key) const {
    const auto& index = slotIndex();
    const auto slot = index.find(std::string_view(key));
    if (slot == index.end()) {
      // A name outside the table is searched in the object itself, so a field left out of names()
      // is still read, only more slowly.
      const auto it = object_.find(key);
      return it == object_.end() ? nullptr : &*it;
    }
    return slots_[slot->second];
  }

 private:
  static const std::vector<std::string_view>& names() {
    static const std::vector<std::string_view> sorted = [] {
      std::vector<std::string_view> all;
// The names come from the same field lists that decodeSettings expands, so a field added to one of
// them gets its slot without a change here.
#define TREMOLINE_LR_NAME(name) all.emplace_back(#name);
      TREMOLINE_LR_BOOL_FIELDS(TREMOLINE_LR_NAME)
      TREMOLINE_LR_INT_FIELDS(TREMOLINE_LR_NAME)
      TREMOLINE_LR_REAL_FIELDS(TREMOLINE_LR_NAME)
      TREMOLINE_LR_TEXT_FIELDS(TREMOLINE_LR_NAME)
      TREMOLINE_LR_INT_LIST_FIELDS(TREMOLINE_LR_NAME)
#undef TREMOLINE_LR_NAME
      for (const char* name : {"CircularGradientBasedCorrections", "GradientBasedCorrections", "PaintBasedCorrections",
                               "MaskGroupBasedCorrections", "RedEyeInfo", "RetouchAreas", "RetouchInfo", "Preset",
                               "WhiteBalance", "LensProfileEnable", "LensProfileSetup", "ProcessVersion"}) {
        // These fields have readers of their own in decodeSettings and are therefore in none of
        // the macro lists.
        all.emplace_back(name);
      }
      // The constructor's walk depends on this order, which compares bytes just as the object's
      // map does.
      std::sort(all.begin(), all.end());
      // Each name gets a single slot, even if two lists should mention it.
      all.erase(std::unique(all.begin(), all.end()), all.end());
      return all;
    }();
    return sorted;
  }
  static const std::unordered_map<std::string_view, std::size_t>& slotIndex() {
    static const std::unordered_map<std::string_view, std::size_t> index = [] {
      // The keys are views of string literals, which live as long as the program.
      std::unordered_map<std::string_view, std::size_t> map;
      const auto& table = names();
      for (std::size_t i = 0; i < table.size(); ++i) map.emplace(table[i], i);
      return map;
    }();
    return index;
  }

  // Both members refer into the parsed document, which has to outlive this object and stay
  // unchanged meanwhile.
  const Json& object_;
  std::vector<const Json*> slots_;
};

// The counterpart of the lookup on a JSON object, with the same rule that null counts as absent;
// it lets optionalField serve both.
const Json* lookup(const RootFields& object, const char* key) {
  const Json* value = object.find(key);
  return value && !value->is_null() ? value : nullptr;
}

// Reports missing and null as two kinds of failure, as the version for a JSON object does.
const Json& requiredField(const RootFields& object, const char* key, const std::string& path) {
  const Json* value = object.find(key);
  if (!value) fail(FailureKind::missingKey, "No value associated with key \"" + path + key + "\"");
  if (value->is_null())
    fail(FailureKind::typeMismatch, "Expected a value for key \"" + path + key + "\" but found null.");
  return *value;
}

// A curve's point list: Lightroom writes whole steps of 1/255, our writer a point between two.
std::vector<double> numberList(const Json& value, const std::string& path) {
  std::vector<double> result;
  const auto& array = asArray(value, path);
  for (std::size_t i = 0; i < array.size(); ++i)
    result.push_back(asReal(array[i], path + "[" + std::to_string(i) + "]"));
  return result;
}

template <class Entry, class F>
std::vector<Entry> entryList(const Json& value, const std::string& path, F&& readEntry) {
  std::vector<Entry> result;
  const auto& array = asArray(value, path);
  for (std::size_t i = 0; i < array.size(); ++i) {
    // The index goes into the path, so that a bad value in the first entry is named as
    // RedEyeInfo[0].pupilSize.
    const std::string entryPath = path + "[" + std::to_string(i) + "].";
    result.push_back(readEntry(asObject(array[i], entryPath), entryPath));
  }
  return result;
}

template <class Correction>
Correction readCorrection(const Json& object, const std::string& path) {
  Correction c;
  // Required: a single correction without it makes the whole text fail, not just its own entry.
  c.CorrectionActive = asBool(requiredField(object, "CorrectionActive", path), path + "CorrectionActive");
  c.What = optionalField(object, "What", path, asText);
  return c;
}

LRPresetParameters readPresetParameters(const Json& object, const std::string& path) {
  LRPresetParameters p;
  // Every parameter is optional, so a preset that sets only a few of them, or none, is read
  // without a failure.
  p.ToneCurveName = optionalField(object, "ToneCurveName", path, asText);
  p.ToneCurveName2012 = optionalField(object, "ToneCurveName2012", path, asText);
  p.ToneCurvePV2012 = optionalField(object, "ToneCurvePV2012", path, numberList);
  p.ToneCurvePV2012Blue = optionalField(object, "ToneCurvePV2012Blue", path, numberList);
  p.ToneCurvePV2012Green = optionalField(object, "ToneCurvePV2012Green", path, numberList);
  p.ToneCurvePV2012Red = optionalField(object, "ToneCurvePV2012Red", path, numberList);
  p.Version = optionalField(object, "Version", path, asText);
  p.Vibrance = optionalField(object, "Vibrance", path, asInteger);
  return p;
}

LRPreset readPreset(const Json& value, const std::string& path) {
  const auto& object = asObject(value, path);
  // With the dot, a field is named Preset.Amount, and one in the nested block
  // Preset.Parameters.Vibrance.
  const std::string inner = path + ".";
  LRPreset preset;
  preset.Amount = optionalField(object, "Amount", inner, asReal);
  preset.Cluster = optionalField(object, "Cluster", inner, asText);
  preset.Name = optionalField(object, "Name", inner, asText);
  preset.Parameters = optionalField(object, "Parameters", inner, [](const Json& v, const std::string& p) {
    return readPresetParameters(asObject(v, p), p + ".");
  });
  preset.UUID = optionalField(object, "UUID", inner, asText);
  return preset;
}

kit::WhiteBalance readWhiteBalance(const Json& value, const std::string& path) {
  const auto text = asText(value, path);
  const auto balance = whiteBalanceFromRawValue(text);
  // An unknown name is treated as corrupted data and fails the whole text; it is not replaced by a
  // default.
  if (!balance) fail(FailureKind::corrupted, "Cannot initialize WhiteBalance from invalid String value " + text);
  return *balance;
}

// Reads the fields one after another into a local object. The first that cannot be read throws, so
// the caller gets either complete settings or none.
AdobeDevelopSettings decodeSettings(const Json& root) {
  const auto& object = asObject(root, "");
  const RootFields fields(object);
  AdobeDevelopSettings s;
  const std::string path;
// One name from a list serves as the member of AdobeDevelopSettings and, turned into a string, as
// the JSON key, so the two must be spelled alike.
#define TREMOLINE_LR_READ_BOOL(name) s.name = optionalField(fields, #name, path, asBool);
#define TREMOLINE_LR_READ_INT(name) s.name = optionalField(fields, #name, path, asInteger);
#define TREMOLINE_LR_READ_REAL(name) s.name = optionalField(fields, #name, path, asReal);
#define TREMOLINE_LR_READ_TEXT(name) s.name = optionalField(fields, #name, path, asText);
#define TREMOLINE_LR_READ_INT_LIST(name) s.name = optionalField(fields, #name, path, numberList);
  TREMOLINE_LR_BOOL_FIELDS(TREMOLINE_LR_READ_BOOL)
  TREMOLINE_LR_INT_FIELDS(TREMOLINE_LR_READ_INT)
  TREMOLINE_LR_REAL_FIELDS(TREMOLINE_LR_READ_REAL)
  TREMOLINE_LR_TEXT_FIELDS(TREMOLINE_LR_READ_TEXT)
  TREMOLINE_LR_INT_LIST_FIELDS(TREMOLINE_LR_READ_INT_LIST)
#undef TREMOLINE_LR_READ_BOOL
#undef TREMOLINE_LR_READ_INT
#undef TREMOLINE_LR_READ_REAL
#undef TREMOLINE_LR_READ_TEXT
#undef TREMOLINE_LR_READ_INT_LIST
  using S = AdobeDevelopSettings;
  // Of each correction only its active flag and its kind are read; other keys in the entry are
  // ignored, as no reader asks for them.
  s.CircularGradientBasedCorrections =
      optionalField(fields, "CircularGradientBasedCorrections", path, [](const Json& v, const std::string& p) {
        return entryList<S::CircularGradientBasedCorrection>(v, p, readCorrection<S::CircularGradientBasedCorrection>);
      });
  s.GradientBasedCorrections =
      optionalField(fields, "GradientBasedCorrections", path, [](const Json& v, const std::string& p) {
        return entryList<S::GradientBasedCorrection>(v, p, readCorrection<S::GradientBasedCorrection>);
      });
  s.PaintBasedCorrections =
      optionalField(fields, "PaintBasedCorrections", path, [](const Json& v, const std::string& p) {
        return entryList<S::PaintBasedCorrection>(v, p, readCorrection<S::PaintBasedCorrection>);
      });
  s.MaskGroupBasedCorrections =
      optionalField(fields, "MaskGroupBasedCorrections", path, [](const Json& v, const std::string& p) {
        return entryList<S::MaskGroupBasedCorrection>(v, p, [](const Json& o, const std::string& q) {
          // Here the flag may be missing, unlike in the three correction lists above.
          return S::MaskGroupBasedCorrection{optionalField(o, "CorrectionActive", q, asBool)};
        });
      });
  s.RedEyeInfo = optionalField(fields, "RedEyeInfo", path, [](const Json& v, const std::string& p) {
    return entryList<S::RedEyeCorrection>(v, p, [](const Json& o, const std::string& q) {
      // An entry without a pupil size fails the whole text.
      return S::RedEyeCorrection{asReal(requiredField(o, "pupilSize", q), q + "pupilSize")};
    });
  });
  s.RetouchAreas = optionalField(fields, "RetouchAreas", path, [](const Json& v, const std::string& p) {
    return entryList<S::RetouchArea>(v, p, [](const Json& o, const std::string& q) {
      return S::RetouchArea{optionalField(o, "SpotType", q, asText)};
    });
  });
  s.RetouchInfo = optionalField(fields, "RetouchInfo", path, [](const Json& v, const std::string& p) {
    return entryList<S::RetouchInfoSpot>(v, p, [](const Json& o, const std::string& q) {
      // The key begins with a small letter here and with a capital in RetouchAreas; keys are
      // matched exactly, so the two cannot be swapped.
      return S::RetouchInfoSpot{optionalField(o, "spotType", q, asText)};
    });
  });
  s.Preset = optionalField(fields, "Preset", path, readPreset);
  s.WhiteBalance = optionalField(fields, "WhiteBalance", path, readWhiteBalance);
  // These three have no fallback: a text in which one of them is missing or null ends in a
  // LightroomError. They come last, so a bad optional field is reported before them.
  s.LensProfileEnable = asInteger(requiredField(fields, "LensProfileEnable", path), "LensProfileEnable");
  s.LensProfileSetup = asText(requiredField(fields, "LensProfileSetup", path), "LensProfileSetup");
  s.ProcessVersion = asText(requiredField(fields, "ProcessVersion", path), "ProcessVersion");
  return s;
}

// The list read exactly as the JSON array "[ <list> ]" of numbers that are whole or have a decimal
// point (our writer keeps a point between two of Lightroom's steps): JSON blanks around the numbers,
// single commas between them, no leading zeros, no sign or exponent, no whole part beyond the 64-bit
// range. None where that array would not parse or not fit.
std::optional<std::vector<double>> curveNumberList(std::string_view list) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  std::vector<double> numbers;
  std::size_t i = 0;
  const auto skipBlanks = [&] {
    while (i < list.size() && blank(list[i])) ++i;
  };
  skipBlanks();
  // Nothing but blanks is a valid list without numbers, which is not the same as the none returned
  // for an unreadable one.
  if (i == list.size()) return numbers;
  while (true) {
    skipBlanks();
    // Each turn of the loop begins here, also after a comma, so a list that ends in a comma is
    // refused, and so are a sign and a doubled comma.
    if (i == list.size() || !digit(list[i])) return std::nullopt;
    const std::size_t start = i;
    std::uint64_t value = 0;
    while (i < list.size() && digit(list[i])) {
      const auto d = static_cast<std::uint64_t>(list[i] - '0');
      // Tested before the multiplication, so that nothing overflows. After 922337203685477580 a 7
      // still fits and gives the largest signed 64-bit number, while an 8 is refused.
      if (value > (static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) - d) / 10) return std::nullopt;
      value = value * 10 + d;
      ++i;
    }
    // Only the digits before a point are counted here: 05 is refused, while 0 and 0.5 pass.
    if (i - start > 1 && list[start] == '0') return std::nullopt;
    if (i < list.size() && list[i] == '.') {
      const std::size_t point = i++;
      while (i < list.size() && digit(list[i])) ++i;
      // A point needs a digit after it, so 12. is refused.
      if (i == point + 1) return std::nullopt;
      double decimal = 0;
      // The number is read again from its first digit, which gives the double nearest to the whole
      // decimal text; from_chars takes no notice of the locale.
      const auto [end, error] = std::from_chars(list.data() + start, list.data() + i, decimal);
      if (error != std::errc() || end != list.data() + i) return std::nullopt;
      numbers.push_back(decimal);
    } else {
      numbers.push_back(static_cast<double>(static_cast<std::int64_t>(value)));
    }
    skipBlanks();
    // The list may end only here, after a number and its trailing blanks.
    if (i == list.size()) return numbers;
    if (list[i] != ',') return std::nullopt;
    ++i;
  }
}

// A point's coordinate (0 to 1) in Lightroom's steps of 1/255: a whole step as a whole number, any
// other value with the fewest decimals that read back, divided by 255, as the very value written.
std::string formatCurveNumber(double coordinate) {
  // Roomy enough for the largest value lightroomCurveText lets through: a sign, 19 digits, a point
  // and 17 decimals.
  char buffer[64];
  char* end = buffer;
  // Tries ever more decimals until the text gives the coordinate back. For 0.5 the scaled value is
  // 127.5: no decimals give 128, and 128 / 255 is not 0.5, but one decimal gives 127.5, which is.
  // A coordinate of 128 / 255 stops at once with 128.
  for (int decimals = 0; decimals <= 17; ++decimals) {
    end = std::to_chars(buffer, buffer + sizeof buffer, coordinate * 255, std::chars_format::fixed, decimals).ptr;
    double back = 0;
    std::from_chars(buffer, end, back);
    // The same division as in curveAt, so that a curve read back has equal coordinates, bit for
    // bit.
    if (back / 255 == coordinate) break;
  }
  return std::string(buffer, static_cast<std::size_t>(end - buffer));
}

// The pattern's "%.0f" takes the value, clamped, with no decimals, so the locale's decimal mark
// never shows.
std::string mixerLine(std::string pattern, double value) {
  char buffer[32];
  // Rounds to a whole step inside Lightroom's slider range: 12.6 becomes 13 and 140 becomes 100.
  std::snprintf(buffer, sizeof buffer, "%.0f", std::clamp(value, -100.0, 100.0));
  std::string text = buffer;
  // A small negative value such as -0.4 is printed as -0.
  if (text == "-0") text = "0";
  if (const auto at = pattern.find("%.0f"); at != std::string::npos) pattern.replace(at, 4, text);
  return pattern;
}

}  // namespace

// ---- LightroomError --------------------------------------------------------------------------

LightroomError::LightroomError(Case errorCase, std::string detail)
    : KitError("LightroomError." + std::string(caseName(errorCase)) + (detail.empty() ? "" : ": " + detail)),
      case_(errorCase),
      detail_(std::move(detail)) {}

// These names are part of the exception message and of the string table keys, so renaming one also
// cuts it off from its translated text.
std::string_view LightroomError::caseName(Case errorCase) {
  switch (errorCase) {
    case Case::malformedAdjustmentsInDB:
      return "malformedAdjustmentsInDB";
    case Case::unableToConvertAdjustmentToJSON:
      return "unableToConvertAdjustmentToJSON";
    case Case::unsupportedAdjustmentsSetting:
      return "unsupportedAdjustmentsSetting";
    case Case::cannotWriteAdobeVariable:
      return "cannotWriteAdobeVariable";
    case Case::noAdjustmentsInDB:
      return "noAdjustmentsInDB";
  }
  // Reached only by a value that is none of the listed cases; the switch has no default, so a
  // compiler can warn about a case added without a name.
  return {};
}

std::string LightroomError::localizedDescription() const {
  const std::string key = "LightroomError." + std::string(caseName(case_));
  const std::string pattern = localizedString(key);
  // Getting the key itself back means that the table has no text for it, and the technical message
  // is used instead.
  if (pattern == key) return what();
  return platform::formatText(pattern, {detail_});
}

// ---- Text reader ---------------------------------------------------------------------------

std::string developTextToJSON(const std::optional<std::string>& text) {
  using C = LightroomError::Case;
  if (!text) throw LightroomError(C::noAdjustmentsInDB);
  // A search held to position 0 tests just the start of the text. It also guarantees that the
  // search for the equals sign further down succeeds and finds the one behind s.
  if (text->rfind("s = { ", 0) != 0) {
    throw LightroomError(C::malformedAdjustmentsInDB, "The adjustment text did not start with s = {");
  }
  if (text->size() > kMaximumTextSize) {
    throw LightroomError(C::malformedAdjustmentsInDB,
                         "The adjustment text is larger than " + std::to_string(kMaximumTextSize) + " bytes");
  }
  // Drops the outer name: for s = { A = 1 } the part from the blank before the first brace is
  // left, which becomes the top-level JSON object.
  const std::string_view working = std::string_view(*text).substr(text->find('=') + 1);
  // The direct rewrite returns none for a text it does not handle, and the patterns then do the
  // work.
  if (auto direct = lightroom_detail::rewriteDevelopTextDirectly(working)) return std::move(*direct);
  return lightroom_detail::rewriteDevelopTextWithPatterns(working);
}

std::string lightroom_detail::rewriteDevelopTextWithPatterns(std::string_view workingText) {
  using C = LightroomError::Case;
  const auto& compiled = compiledRewrites();
  if (compiled.error) {
    throw LightroomError(C::malformedAdjustmentsInDB,
                         "Failed to detect patterns in adjustment string because of error: " + *compiled.error);
  }
  // ICU takes a 32-bit length. developTextToJSON has held the text to kMaximumTextSize by now;
  // another caller has to bound it too before the length is narrowed.
  icu::UnicodeString working =
      icu::UnicodeString::fromUTF8(icu::StringPiece(workingText.data(), static_cast<int32_t>(workingText.size())));
  // The order of the steps matters for nested lists: each lazy match of a table of tables ends at
  // the first } } it meets. A list converted earlier ends in } ] by then, so it cannot close an
  // outer list too soon.
  for (std::size_t i = 0; i < compiled.patterns.size(); ++i) {
    if (compiled.literals[i] && working.indexOf(*compiled.literals[i]) < 0) continue;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(compiled.patterns[i]->matcher(working, status));
    if (U_FAILURE(status) || !matcher) {
      throw LightroomError(
          C::malformedAdjustmentsInDB,
          "Failed to detect patterns in adjustment string because of error: " + std::string(u_errorName(status)));
    }
    icu::UnicodeString replaced = matcher->replaceAll(compiled.replacements[i], status);
    if (U_FAILURE(status)) {
      throw LightroomError(
          C::malformedAdjustmentsInDB,
          "Failed to detect patterns in adjustment string because of error: " + std::string(u_errorName(status)));
    }
    // The matcher refers to the text in working without copying it, so it is let go before that
    // text is replaced.
    matcher.reset();
    working = std::move(replaced);
  }
  return toUtf8(working);
}

AdobeDevelopSettings AdobeDevelopSettings::fromJSON(std::string_view json,
                                                    const std::optional<std::string>& versionUuid) {
  using C = LightroomError::Case;
  try {
    // The inner handlers turn parser errors and the depth error into a DecodeFailure, so that the
    // outer one has a single type to translate.
    Json root;
    try {
      // Nesting deeper than any real develop text is refused before it can exhaust the stack. A
      // scan of the brackets is much cheaper than a parser callback on every value.
      if (jsonNestingDepth(json) > kMaximumJsonDepth) throw std::length_error("the JSON nests too deeply");
      root = parseDevelopJson(json);
    } catch (const Json::exception& error) {
      fail(FailureKind::corrupted, error.what());
    } catch (const std::length_error& error) {
      fail(FailureKind::corrupted, error.what());
    }
    return decodeSettings(root);
  } catch (const DecodeFailure& failure) {
    // Each kind leaves as unableToConvertAdjustmentToJSON, with a different message. Only a type
    // mismatch drops out of the switch, to be logged before it is thrown.
    switch (failure.kind) {
      case FailureKind::missingKey:
        throw LightroomError(
            C::unableToConvertAdjustmentToJSON,
            "Unable to convert to JSON because of expected XMP key that was absent : " + failure.message +
                ". This probably means that the settings object should have that attribute as "
                "optional or that the attribute is missing.");
      case FailureKind::corrupted:
        throw LightroomError(C::unableToConvertAdjustmentToJSON,
                             "Unable to convert to JSON because of corrupted data : " + failure.message);
      case FailureKind::typeMismatch:
        break;
    }
    TREMOLINE_KIT_LOG(platform::LogLevel::severe, "Some Adjustements could not be read for version " +
                                                      versionUuid.value_or("-") +
                                                      " from LR because of a decoding error: " + failure.message);
    throw LightroomError(C::unableToConvertAdjustmentToJSON,
                         "Unable to convert to JSON because of error : " + failure.message);
  }
}

AdobeDevelopSettings asSettings(const Adobe_imageDevelopSettings& record,
                                const std::optional<std::string>& versionUuid) {
  // Most texts are read straight; the rest, and every error, go through the JSON form.
  if (record.text) {
    if (auto settings = decodeDevelopTextDirectly(*record.text)) return std::move(*settings);
  }
  // A record without text comes here as well and leaves as noAdjustmentsInDB; the uuid serves only
  // the log entry.
  return AdobeDevelopSettings::fromJSON(developTextToJSON(record.text), versionUuid);
}

bool AdobeDevelopSettings::cropIsFullFrameOrSynthetic(const std::optional<core::CGSize>& imageSize) const {
  // Lightroom measures the edges from the left and from the top: an uncropped image has top 0 and
  // bottom 1.
  const double left = CropLeft.value_or(0);
  const double top = CropTop.value_or(0);
  const double right = CropRight.value_or(1);
  const double bottom = CropBottom.value_or(1);
  // A missing angle and an angle of 0 both mean an image that is not turned, whose edges are
  // compared exactly at the end.
  if (CropAngle && *CropAngle != 0) {
    const double t = _SYNTHETIC_CROP_TOLERANCE;
    // Centred means that opposite margins match: left 0.1 and right 0.9 leave 1 - 0.9 - 0.1 = 0,
    // while left 0.1 and right 1 leave -0.1.
    const bool centred = t > std::abs(1 - right - left) && t > std::abs(1 - bottom - top);
    // Without a usable size the shape of the crop cannot be worked out, and being centred is
    // enough. The negated comparisons also catch a size that is not a number.
    if (!centred || !imageSize || !(imageSize->width > 0) || !(imageSize->height > 0)) return centred;
    // The automatic crop is the largest rectangle of the image's shape inside the turned image; the
    // edges give the crop's diagonal, whichever way it is turned.
    const double width = imageSize->width, height = imageSize->height;
    const double theta = std::abs(*CropAngle) * std::numbers::pi / 180.0;
    const double c = std::cos(theta), s = std::sin(theta);
    // A rectangle of the image's shape, turned by theta, needs a box of width * c + height * s by
    // width * s + height * c. The scale is the largest at which this box still fits inside the
    // image, so the tighter side decides.
    const double scale = std::min(width / (width * c + height * s), height / (width * s + height * c));
    // For 6000 by 4000 pixels turned by 5 degrees the scale is about 0.887, set by the height, and
    // the diagonal about 6399 pixels; the comparison below then allows a difference of about 16
    // pixels.
    const double automatic = scale * std::hypot(width, height);
    const double diagonal = std::hypot((right - left) * width, (bottom - top) * height);
    // Lightroom keeps the edges to six decimals: a few thousandths of the diagonal is the same crop;
    // and the automatic crop is written rounded up to whole pixels, which adds up to a pixel to each
    // side (felt on a small image).
    return std::abs(diagonal - automatic) <= 0.002 * automatic + 2 * std::numbers::sqrt2;
  }
  // Missing edges were given their full-frame values above, so a record without crop fields counts
  // as uncropped. The exact comparison makes even a tiny crop count as one.
  return left == 0 && top == 0 && right == 1 && bottom == 1;
}

// ---- Curves --------------------------------------------------------------------------------

namespace {

// The curve of the last of the openings (each at the start of "<name> = {", `size` long) whose braces
// hold only blanks, line breaks, digits, decimal points, commas and the letter R: what the anchored
// greedy pattern "^[.\\s\\S]*<name> = (\\{)([\\s\\d\\R,.]*)(\\})" finds, searched from the end in one
// pass instead of by backtracking over the whole text.
std::optional<DGControlPointList> curveAt(const std::string& text, const std::vector<std::size_t>& openings,
                                          std::size_t size) {
  // An R gets a list past this filter but not through curveNumberList, so such a list ends in the
  // logged error below.
  const auto admitted = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == ',' || c == 'R' ||
           c == '.' || (c >= '0' && c <= '9');
  };
  std::optional<std::string> list;
  // Starts at the last opening. One whose braces hold something else, or are not closed, is passed
  // over for the one before it.
  for (auto found = openings.rbegin(); !list && found != openings.rend(); ++found) {
    std::size_t i = *found + size;
    while (i < text.size() && admitted(text[i])) ++i;
    if (i < text.size() && text[i] == '}') list = text.substr(*found + size, i - *found - size);
  }
  if (!list) return std::nullopt;
  const auto numbers = curveNumberList(*list);
  // The choice is final: once a list has been picked, an earlier opening is not tried, even when
  // the numbers cannot be read.
  if (!numbers) {
    TREMOLINE_KIT_LOG(platform::LogLevel::error, std::string("Failed to decode LR Curve from text"));
    return std::nullopt;
  }
  // The numbers alternate between x and y, so an odd count leaves a point without its y, and the
  // curve is dropped without a log entry.
  if (numbers->size() % 2 != 0) return std::nullopt;
  DGControlPointList points;
  points.reserve(numbers->size() / 2);
  for (std::size_t k = 0; k + 1 < numbers->size(); k += 2) {
    // The list 0, 0, 128, 64, 255, 255 becomes the points (0, 0), (0.502, 0.251) and (1, 1),
    // rounded here. Empty braces give a curve without points, not none.
    points.push_back(std::make_shared<DGControlPoint>((*numbers)[k] / 255.0, (*numbers)[k + 1] / 255.0));
  }
  return points;
}

// Where `needle` starts in the text, found forwards with memmem: a backward search compares at
// every position of a text of several kilobytes.
std::vector<std::size_t> occurrences(const std::string& text, std::string_view needle) {
  std::vector<std::size_t> found;
  for (std::size_t from = 0; from < text.size();) {
    const void* at = memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
    if (!at) break;
    found.push_back(static_cast<std::size_t>(static_cast<const char*>(at) - text.data()));
    // Goes on one character after the hit, so that overlapping hits are found too and the
    // positions come out in rising order, which curveAt relies on to begin with the last.
    from = found.back() + 1;
  }
  return found;
}

}  // namespace

std::optional<DGControlPointList> extractCurve(const std::optional<std::string>& text, std::string_view name) {
  // A missing or oversized text just means no curve here, whereas developTextToJSON throws for
  // both.
  if (!text || text->size() > kMaximumTextSize) return std::nullopt;
  // With the equals sign and brace attached, ToneCurvePV2012 does not match where
  // ToneCurvePV2012Red = { begins.
  const std::string opening = std::string(name) + " = {";
  return curveAt(*text, occurrences(*text, opening), opening.size());
}

ToneCurves toneCurves(const Adobe_imageDevelopSettings& record) {
  const auto& text = record.text;
  if (!text || text->size() > kMaximumTextSize) return {};
  // The four names share their start: the text is searched once for it.
  static constexpr std::string_view kStem = "ToneCurvePV2012";
  // Their order is that of the returned curves: the combined one, then red, green and blue. The
  // first begins with a blank, so at most one suffix can match at a given place.
  static constexpr std::string_view kSuffixes[] = {" = {", "Red = {", "Green = {", "Blue = {"};
  std::vector<std::size_t> openings[4];
  for (const auto at : occurrences(*text, kStem)) {
    const std::string_view rest = std::string_view(*text).substr(at + kStem.size());
    for (std::size_t k = 0; k < 4; ++k)
      if (rest.starts_with(kSuffixes[k])) openings[k].push_back(at);
  }
  // The size passed on covers stem and suffix, 15 + 4 = 19 characters for the combined curve, so
  // that curveAt starts reading right behind the brace.
  const auto curve = [&](std::size_t k) { return curveAt(*text, openings[k], kStem.size() + kSuffixes[k].size()); };
  return {curve(0), curve(1), curve(2), curve(3)};
}

std::string lightroomCurveText(std::string_view name, const DGControlPointList& points) {
  std::vector<std::string> items;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const auto& point = points[i];
    if (!point) continue;
    // Of neighbours with equal x only the first is written. The comparison is with the previous
    // point of the input, whether or not that one was written itself.
    if (i > 0 && points[i - 1] && point->x() == points[i - 1]->x()) continue;
    // A small overshoot counts as the right edge: 1.003 is written as 255, while 1.01 is left out.
    if (!(point->x() <= 1.005)) continue;  // also drops NaN
    // A point keeps its place between Lightroom's steps; one beyond the range is not written.
    const double x = std::min(point->x(), 1.0);
    const double y = point->y();
    // The bound keeps the whole part within the 64-bit range that curveNumberList accepts, and
    // within the buffer of formatCurveNumber.
    if (!std::isfinite(x) || !std::isfinite(y) || std::abs(y * 255) > 9.0e18 || std::abs(x * 255) > 9.0e18) continue;
    // Both numbers are added once all checks have passed, so the count stays even, as curveAt
    // requires.
    items.push_back(formatCurveNumber(x));
    items.push_back(formatCurveNumber(y));
  }
  // The points (0, 0) and (1, 1) become 0, 0, 255 and 255, with a comma and a line break between
  // them. Without points the braces stay empty, which extractCurve reads back as an empty curve.
  std::string joined;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) joined += ",\n";
    joined += items[i];
  }
  return std::string(name) + " = { " + joined + " }";
}

// This function and the three after it each search the text anew; a caller that needs all four
// curves gets them from toneCurves with one search.
std::optional<DGControlPointList> rgbToneCurve(const Adobe_imageDevelopSettings& record) {
  return extractCurve(record.text, "ToneCurvePV2012");
}
std::optional<DGControlPointList> redToneCurve(const Adobe_imageDevelopSettings& record) {
  return extractCurve(record.text, "ToneCurvePV2012Red");
}
std::optional<DGControlPointList> greenToneCurve(const Adobe_imageDevelopSettings& record) {
  return extractCurve(record.text, "ToneCurvePV2012Green");
}
std::optional<DGControlPointList> blueToneCurve(const Adobe_imageDevelopSettings& record) {
  return extractCurve(record.text, "ToneCurvePV2012Blue");
}

// ---- Small helpers -------------------------------------------------------------------------

std::vector<std::string> lightroomGrayMixerLines(const ColorMix& mix) {
  // The neutral cyan goes to Lightroom's Aqua, and the other colours keep their names. A cyanValue
  // of 12.6 gives the line GrayMixerAqua =  13, with both blanks after the equals sign.
  return {
      mixerLine("GrayMixerAqua =  %.0f", mix.cyanValue),     mixerLine("GrayMixerBlue =  %.0f", mix.blueValue),
      mixerLine("GrayMixerGreen =  %.0f", mix.greenValue),   mixerLine("GrayMixerMagenta =  %.0f", mix.magentaValue),
      mixerLine("GrayMixerOrange =  %.0f", mix.orangeValue), mixerLine("GrayMixerPurple =  %.0f", mix.purpleValue),
      mixerLine("GrayMixerRed =  %.0f", mix.redValue),       mixerLine("GrayMixerYellow =  %.0f", mix.yellowValue),
  };
}

std::string lightroomColorLabel(PhotoColorTag tag) {
  switch (tag) {
    case PhotoColorTag::red:
      return "Red";
    case PhotoColorTag::yellow:
      return "Yellow";
    case PhotoColorTag::green:
      return "Green";
    case PhotoColorTag::blue:
      return "Blue";
    case PhotoColorTag::purple:
      return "Purple";
    // No colour, or one without a case above, gives an empty label.
    default:
      return "";
  }
}

// The flag's raw value is passed on unchanged, so renumbering PhotoStatusFlag would change the
// pick values returned here.
int lightroomPick(PhotoStatusFlag flag) { return rawValue(flag); }

// Keeps the first point of each run of equal x: 0, 0.5, 0.5, 1 becomes 0, 0.5, 1. Equal values
// that are not neighbours both stay, as does a point whose x is not a number. The points are
// dereferenced unchecked, so none may be null.
DGControlPointList removingRepeatedX(const DGControlPointList& points) {
  if (points.empty()) return {};
  DGControlPointList result{points.front()};
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double x = points[i]->x();
    const double previous = points[i - 1]->x();
    if (std::isnan(x) || std::isnan(previous) || x != previous) result.push_back(points[i]);
  }
  return result;
}

// ---- Mapping into the neutral model --------------------------------------------------------

void applyLightroomSettings(PhotoDevelopmentAdjustment& adjustment, const AdobeDevelopSettings& s, bool isRaw) {
  // The basic groups below are overwritten each time, but vignettes, channel mixers and colour
  // grading are assigned only under their conditions. Otherwise they keep what the adjustment held
  // before the call, so it should come in fresh.
  const CatalogType& lightroom = CatalogType::lightroom();
  // Keeps a missing slider as none, so that it can be told from one set to 0; realOr below is for
  // fields that need a number.
  const auto real = [](const std::optional<std::int64_t>& value) -> std::optional<double> {
    if (!value) return std::nullopt;
    return static_cast<double>(*value);
  };
  const auto realOr = [](const std::optional<std::int64_t>& value, double fallback) {
    return value ? static_cast<double>(*value) : fallback;
  };
  // A missing switch counts as on: only an explicit false turns a panel off.
  const auto enabled = [](const std::optional<bool>& flag) { return flag.value_or(true); };

  adjustment.presetName = s.Preset ? s.Preset->Name : std::nullopt;

  // White balance.
  auto& wb = adjustment.color.wb;
  // Started afresh, so that temperatures or offsets from an earlier mapping do not linger beside
  // the new ones.
  wb = PhotoDevelopmentAdjustment::WB{};
  wb.isEnabled = true;
  wb.setWBModel(WBModel::TemperatureAndTint);
  // The relative pair wins when both pairs are present, and each pair counts only when it is
  // complete. With neither, the model stays TemperatureAndTint and no values are set.
  if (s.IncrementalTemperature && s.IncrementalTint) {
    wb.setTemperatureOffset(static_cast<double>(*s.IncrementalTemperature));
    wb.setTintOffset(static_cast<double>(*s.IncrementalTint));
    wb.setWBModel(WBModel::RGBTemperatureAndTint);
  } else if (s.Temperature && s.Tint) {
    wb.setTemperature(static_cast<double>(*s.Temperature));
    // Scales Lightroom's tint range of 150 either way to the neutral 100: 15 becomes 10, and -150
    // becomes -100.
    wb.setTint(std::clamp(static_cast<double>(*s.Tint) * 100.0 / 150.0, -100.0, 100.0));
    wb.setWBModel(WBModel::TemperatureAndTint);
  }
  wb.whiteBalance = s.WhiteBalance.value_or(WhiteBalance::asShot);

  adjustment.color.isEnabled = true;
  adjustment.color.saturation = realOr(s.Saturation, 0);
  adjustment.color.vibrance = realOr(s.Vibrance, 0);

  auto& light = adjustment.light;
  light.isEnabled = true;
  // The light sliders stay empty when the text lacks them, while the colour sliders above and the
  // effects below fall back to 0.
  light.exposure = s.Exposure2012;
  light.contrast = real(s.Contrast2012);
  light.highlights = real(s.Highlights2012);
  light.shadows = real(s.Shadows2012);
  light.whites = real(s.Whites2012);
  light.blacks = real(s.Blacks2012);
  // None of Lightroom's settings is read for these two, so they get fixed values.
  light.brightness = 0.0;
  light.midcontrast = std::nullopt;

  adjustment.effects.isEnabled = true;
  adjustment.effects.clarity = realOr(s.Clarity2012, 0);
  adjustment.effects.dehaze = realOr(s.Dehaze, 0);
  adjustment.effects.texture = realOr(s.Texture, 0);

  // Lightroom writes both vignettes at rest (amount 0) into every text: that is no vignette, and
  // a destination without one must not be told it loses it.
  if (s.PostCropVignetteAmount && *s.PostCropVignetteAmount != 0) {
    CreativeVignetting vignetting;
    // A vignette whose panel is switched off is still carried over with its amount, only marked as
    // not enabled.
    vignetting.isEnabled = enabled(s.EnableEffects);
    vignetting.amount = static_cast<double>(*s.PostCropVignetteAmount);
    // A midpoint or feather that is missing takes the middle of its range, 50, and a missing
    // roundness 0, the neutral shape.
    vignetting.midpoint = realOr(s.PostCropVignetteMidpoint, 50);
    vignetting.feather = realOr(s.PostCropVignetteFeather, 50);
    vignetting.roundness = realOr(s.PostCropVignetteRoundness, 0);
    vignetting.highlights = real(s.PostCropVignetteHighlightContrast);
    // Style 2 is colour priority and 3 paint overlay; 1, a missing style and other numbers all
    // become highlight priority.
    const auto style = s.PostCropVignetteStyle.value_or(1);
    vignetting.type = style == 2   ? VignettingType::ColorPriority
                      : style == 3 ? VignettingType::PaintOverlay
                                   : VignettingType::HighlightPriority;
    adjustment.vignetting = vignetting;
  }

  // The vignette of the lens corrections is separate from the creative one above and follows the
  // switch of its own panel; a photo may have both.
  if (s.VignetteAmount && *s.VignetteAmount != 0) {
    Devignetting devignetting;
    devignetting.isEnabled = enabled(s.EnableLensCorrections);
    devignetting.amount = static_cast<double>(*s.VignetteAmount);
    devignetting.midpoint = realOr(s.VignetteMidpoint, 50);
    adjustment.devignetting = devignetting;
  }

  adjustment.structure.definition = std::nullopt;

  auto& details = adjustment.details;
  details.isEnabled = enabled(s.EnableDetail);
  // The sliders are passed on with missing ones left empty rather than set to 0, together with the
  // kind of file, for applyCameraRawDetails to settle.
  CameraRawDetailSliders noise;
  noise.luminanceSmoothing = real(s.LuminanceSmoothing);
  noise.luminanceDetail = real(s.LuminanceNoiseReductionDetail);
  noise.luminanceContrast = real(s.LuminanceNoiseReductionContrast);
  noise.colorNoiseReduction = real(s.ColorNoiseReduction);
  noise.colorDetail = real(s.ColorNoiseReductionDetail);
  noise.colorSmoothness = real(s.ColorNoiseReductionSmoothness);
  applyCameraRawDetails(details, noise, isRaw);
  // Lightroom's text of an image never sharpened by hand has a radius and detail but no amount: the
  // amount is then the default of the file's kind, sharpened for raw files and not for others.
  const std::int64_t amount = s.Sharpness.value_or(isRaw ? 40 : 0);
  // A missing radius or detail counts as the default only when the amount is missing too. With an
  // amount but no radius, the sharpening was set some other way and is not taken for the default.
  const bool radiusIsDefault = s.SharpenRadius ? *s.SharpenRadius == 1.0 : !s.Sharpness;
  const bool detailIsDefault = s.SharpenDetail ? *s.SharpenDetail == 25 : !s.Sharpness;
  // Scales an amount of 0 to 150 to the neutral 0 to 100: the raw default of 40 becomes about
  // 26.7.
  details.sharpening = std::clamp(static_cast<double>(amount) * 100.0 / 150.0, 0.0, 100.0);
  // Held in tenths: Lightroom's radius of 1.0 becomes 10 and its largest, 3.0, becomes 30.
  details.sharpeningRadius = s.SharpenRadius ? std::clamp(*s.SharpenRadius * 10.0, 0.0, 30.0) : 0.0;
  details.sharpeningDetail = realOr(s.SharpenDetail, 0);
  // A raw file with no sharpening fields gets amount 40 with radius and detail counted as default,
  // so the flag is set. For other files an amount of 0 is enough, whatever radius and detail say.
  details.isDefaultSharpeningForApp = (amount == 40 && radiusIsDefault && detailIsDefault) || (!isRaw && amount == 0);

  // The gray mixer counts only for a photo converted to grayscale; for a colour photo its values
  // are left unread.
  if (s.ConvertToGrayscale.value_or(false)) {
    adjustment.bwChannelMixer.isEnabled = true;
    adjustment.bwChannelMixer.bwColorMix =
        ColorMix::full(lightroom, realOr(s.GrayMixerRed, 0), realOr(s.GrayMixerOrange, 0), realOr(s.GrayMixerYellow, 0),
                       realOr(s.GrayMixerGreen, 0), realOr(s.GrayMixerAqua, 0), realOr(s.GrayMixerBlue, 0),
                       realOr(s.GrayMixerPurple, 0), realOr(s.GrayMixerMagenta, 0));
  }

  if (enabled(s.EnableColorAdjustments)) {
    // A missing slider rests at 0, and one beyond Lightroom's range is held to 100 either way.
    const auto c = [&](const std::optional<std::int64_t>& value) {
      return std::clamp(realOr(value, 0), -100.0, 100.0);
    };
    auto& hsl = adjustment.hslChannelMixer;
    hsl.isEnabled = true;
    hsl.hueColorMix = ColorMix::full(lightroom, c(s.HueAdjustmentRed), c(s.HueAdjustmentOrange),
                                     c(s.HueAdjustmentYellow), c(s.HueAdjustmentGreen), c(s.HueAdjustmentAqua),
                                     c(s.HueAdjustmentBlue), c(s.HueAdjustmentPurple), c(s.HueAdjustmentMagenta));
    hsl.saturationColorMix = ColorMix::full(lightroom, c(s.SaturationAdjustmentRed), c(s.SaturationAdjustmentOrange),
                                            c(s.SaturationAdjustmentYellow), c(s.SaturationAdjustmentGreen),
                                            c(s.SaturationAdjustmentAqua), c(s.SaturationAdjustmentBlue),
                                            c(s.SaturationAdjustmentPurple), c(s.SaturationAdjustmentMagenta));
    hsl.lightnessColorMix =
        ColorMix::full(lightroom, c(s.LuminanceAdjustmentRed), c(s.LuminanceAdjustmentOrange),
                       c(s.LuminanceAdjustmentYellow), c(s.LuminanceAdjustmentGreen), c(s.LuminanceAdjustmentAqua),
                       c(s.LuminanceAdjustmentBlue), c(s.LuminanceAdjustmentPurple), c(s.LuminanceAdjustmentMagenta));
  }

  if (enabled(s.EnableSplitToning)) {
    PhotoDevelopmentAdjustment::ColorGrading grading;
    const auto i = [](const std::optional<std::int64_t>& value) { return value.value_or(0); };
    // Each wheel is filled in the order hue, saturation, luminance. Highlights and shadows take
    // hue and saturation from the split toning fields and only luminance from the colour grading
    // ones, so a text with split toning alone is read too, with luminance 0.
    grading.highlights = {i(s.SplitToningHighlightHue), i(s.SplitToningHighlightSaturation),
                          i(s.ColorGradeHighlightLum)};
    grading.midTones = {i(s.ColorGradeMidtoneHue), i(s.ColorGradeMidtoneSat), i(s.ColorGradeMidtoneLum)};
    grading.shadows = {i(s.SplitToningShadowHue), i(s.SplitToningShadowSaturation), i(s.ColorGradeShadowLum)};
    grading.global = {i(s.ColorGradeGlobalHue), i(s.ColorGradeGlobalSat), i(s.ColorGradeGlobalLum)};
    grading.balance = i(s.SplitToningBalance);
    // Blending rests at 50, not at 0 like the other values here.
    grading.blending = s.ColorGradeBlending.value_or(50);
    // A hue alone tints nothing: with hue 220 and saturation 0 on each wheel the grading stays
    // off.
    grading.isEnabled = grading.highlights.saturation > 0 || grading.midTones.saturation > 0 ||
                        grading.shadows.saturation > 0 || grading.global.saturation > 0;
    // Assigned even when it is not enabled, so that hues, balance and blending are kept.
    adjustment.colorGrading = grading;
  }
}

}  // namespace tremoline::kit
