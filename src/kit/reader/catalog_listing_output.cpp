#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>

#include "kit/reader/catalog_listing_sink.h"
#include "platform/logging/terminal_text.h"

namespace tremoline::kit {

namespace {

bool needsQuotes(const std::string& text) {
  if (text.empty() || text == "null" || text == "true" || text == "false") return true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == ' ' || ch == '"' || ch == '\\' || ch == '\n' || ch == '\t' || ch == '\r' || ch == '[' || ch == ']' ||
        ch == ',' || ch == '=' || platform::terminalControlAt(text, i) > 0)
      return true;
  }
  return false;
}

// Controls without an escape of their own are written as "\xHH", byte by byte, so that the listing
// stays lossless for comparisons and never drives the terminal it is read on.
std::string quoted(const std::string& text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const char ch = text[i];
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (ch == '\n') {
      out += "\\n";
    } else if (ch == '\t') {
      out += "\\t";
    } else if (ch == '\r') {
      out += "\\r";
    } else if (const auto control = platform::terminalControlAt(text, i)) {
      for (const auto end = i + control; i < end; ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        out += "\\x";
        out += kDigits[u >> 4];
        out += kDigits[u & 0xF];
      }
      continue;
    } else {
      out += ch;
    }
    ++i;
  }
  return out + "\"";
}

std::string textForm(const std::string& text) { return needsQuotes(text) ? quoted(text) : text; }

// In every command's JSON a "kind" is a catalog kind ({id, name}): what sort of album or folder a row
// is ("smart", "project") is its "itemType" there.
const std::string& jsonName(const std::string& name) {
  static const std::string kItemType = "itemType";
  return name == "kind" ? kItemType : name;
}

nlohmann::ordered_json jsonValue(const ListingValue& value) {
  return std::visit(
      [](const auto& v) -> nlohmann::ordered_json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return nullptr;
        } else if constexpr (std::is_same_v<T, double>) {
          // JSON has no NaN or infinity.
          return std::isfinite(v) ? nlohmann::ordered_json(v) : nlohmann::ordered_json(nullptr);
        } else {
          return nlohmann::ordered_json(v);
        }
      },
      value);
}

class TextSink final : public ListingSink {
 public:
  explicit TextSink(std::ostream& out) : out_(out) {}
  void section(const std::string& name, std::size_t count) override { out_ << name << " (" << count << ")\n"; }
  std::string rowText(const ListingRow& row) const override {
    std::string line = " ";
    for (const auto& field : row.fields) {
      line += ' ';
      line += field.name;
      line += '=';
      line += listingValueText(field.value);
    }
    line += '\n';
    return line;
  }
  void put(const std::string& text) override { out_ << text; }
  void finish() override {}

 private:
  std::ostream& out_;
};

// The text of a value that `nlohmann::ordered_json::dump(2)` would give inside a document, `depth`
// levels deep: its line breaks are structure only (those of texts are escaped).
std::string nestedJSON(const nlohmann::ordered_json& value, std::size_t depth) {
  const auto text = value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  const std::string indent(2 * depth, ' ');
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (const char ch : text) {
    out += ch;
    if (ch == '\n') out += indent;
  }
  return out;
}

// The document `dump(2)` would give of an object of the head's members followed by the sections,
// each an array of row objects.
class JSONSink final : public ListingSink {
 public:
  // Nothing is written before the first section: a listing that fails while it is read prints nothing.
  JSONSink(std::ostream& out, const std::vector<std::pair<std::string, std::string>>& head) : out_(out), head_(head) {}
  void section(const std::string& name, std::size_t count) override {
    writeHead();
    closeArray();
    member(name);
    if (count == 0) {
      out_ << "[]";
      return;
    }
    out_ << "[\n";
    open_ = true;
    first_ = true;
  }
  std::string rowText(const ListingRow& row) const override {
    if (row.fields.empty() || repeatsAName(row)) {
      // An object keeps the first place of a repeated name and its last value.
      nlohmann::ordered_json object = nlohmann::ordered_json::object();
      for (const auto& field : row.fields) object[jsonName(field.name)] = jsonValue(field.value);
      return "    " + nestedJSON(object, 2);
    }
    // Member by member, as the object would print, without building it.
    using namespace std::string_view_literals;
    std::string text;
    text.reserve(48 * row.fields.size() + 16);
    text += "    {\n"sv;
    for (std::size_t i = 0; i < row.fields.size(); ++i) {
      const auto& field = row.fields[i];
      text += "      "sv;
      appendKey(text, jsonName(field.name));
      text += ": "sv;
      appendValue(text, field.value);
      text += i + 1 < row.fields.size() ? ",\n"sv : "\n"sv;
    }
    text += "    }"sv;
    return text;
  }
  void put(const std::string& text) override {
    if (!first_) out_ << ",\n";
    first_ = false;
    out_ << text;
  }
  void finish() override {
    writeHead();
    closeArray();
    out_ << (members_ ? "\n}\n" : "{}\n");
  }

 private:
  void writeHead() {
    if (headWritten_) return;
    headWritten_ = true;
    for (const auto& [key, value] : head_) {
      member(key);
      out_ << nestedJSON(nlohmann::ordered_json::parse(value), 1);
    }
  }
  void member(const std::string& key) {
    out_ << (members_ ? ",\n  " : "{\n  ") << nlohmann::ordered_json(key).dump() << ": ";
    ++members_;
  }
  void closeArray() {
    if (open_) out_ << "\n  ]";
    open_ = false;
  }
  static bool repeatsAName(const ListingRow& row) {
    std::vector<std::string_view> names;
    names.reserve(row.fields.size());
    for (const auto& field : row.fields) names.push_back(field.name);
    std::sort(names.begin(), names.end());
    return std::adjacent_find(names.begin(), names.end()) != names.end();
  }
  static void appendKey(std::string& text, const std::string& name) {
    // Field names are plain words; anything else is escaped as the library would.
    const bool plain = std::all_of(name.begin(), name.end(),
                                   [](char ch) { return ch >= 0x20 && ch < 0x7F && ch != '"' && ch != '\\'; });
    if (!plain) {
      text += nlohmann::ordered_json(name).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      return;
    }
    text += '"';
    text += name;
    text += '"';
  }
  // Printable ASCII without quotes or backslashes: the library prints such a text as it is, quoted.
  static bool isPlain(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char ch) { return ch >= 0x20 && ch < 0x7F && ch != '"' && ch != '\\'; });
  }
  static void appendPlain(std::string& text, const std::string& plain) {
    text += '"';
    text += plain;
    text += '"';
  }
  static void appendValue(std::string& text, const ListingValue& value) {
    using namespace std::string_view_literals;
    if (std::holds_alternative<std::monostate>(value)) {
      text += "null"sv;
    } else if (const auto* flag = std::get_if<bool>(&value)) {
      text += *flag ? "true"sv : "false"sv;
    } else if (const auto* whole = std::get_if<std::int64_t>(&value)) {
      std::array<char, 24> digits{};
      const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), *whole).ptr;
      text.append(digits.data(), static_cast<std::size_t>(end - digits.data()));
    } else if (const auto* real = std::get_if<double>(&value)) {
      // The library's own shortest form, as its dump writes a number, without making a value of it.
      if (!std::isfinite(*real)) {
        text += "null"sv;
        return;
      }
      std::array<char, 64> buffer{};
      const char* end = nlohmann::detail::to_chars(buffer.data(), buffer.data() + buffer.size(), *real);
      text.append(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    } else if (const auto* plain = std::get_if<std::string>(&value); plain && isPlain(*plain)) {
      appendPlain(text, *plain);
    } else if (const auto* list = std::get_if<std::vector<std::string>>(&value);
               list && std::all_of(list->begin(), list->end(), isPlain)) {
      // As `nestedJSON` prints the array three levels deep.
      if (list->empty()) {
        text += "[]";
        return;
      }
      text += '[';
      for (std::size_t i = 0; i < list->size(); ++i) {
        text += i == 0 ? "\n        "sv : ",\n        "sv;
        appendPlain(text, (*list)[i]);
      }
      text += "\n      ]"sv;
    } else if (std::holds_alternative<std::vector<std::string>>(value)) {
      text += nestedJSON(jsonValue(value), 3);
    } else {
      text += jsonValue(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
  }

  std::ostream& out_;
  std::vector<std::pair<std::string, std::string>> head_;
  bool headWritten_ = false;
  std::size_t members_ = 0;
  bool open_ = false;
  bool first_ = true;
};

}  // namespace

std::unique_ptr<ListingSink> textListingSink(std::ostream& out) { return std::make_unique<TextSink>(out); }

std::unique_ptr<ListingSink> jsonListingSink(std::ostream& out,
                                             const std::vector<std::pair<std::string, std::string>>& head) {
  return std::make_unique<JSONSink>(out, head);
}

std::string listingNumberText(double number) {
  if (!std::isfinite(number)) return std::isnan(number) ? "nan" : (number > 0 ? "inf" : "-inf");
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
  return std::string(buffer, result.ptr);
}

std::string listingValueText(const ListingValue& value) {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return "null";
        } else if constexpr (std::is_same_v<T, bool>) {
          return v ? "true" : "false";
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          return std::to_string(v);
        } else if constexpr (std::is_same_v<T, double>) {
          return listingNumberText(v);
        } else if constexpr (std::is_same_v<T, std::string>) {
          return textForm(v);
        } else {
          std::string out = "[";
          for (std::size_t i = 0; i < v.size(); ++i) {
            if (i > 0) out += ',';
            out += textForm(v[i]);
          }
          return out + "]";
        }
      },
      value);
}

std::string listingText(const CatalogListing& listing) {
  std::ostringstream out;
  for (const auto& section : listing.sections) {
    out << section.name << " (" << section.rows.size() << ")\n";
    for (const auto& row : section.rows) {
      out << " ";
      for (const auto& field : row.fields) out << ' ' << field.name << '=' << listingValueText(field.value);
      out << '\n';
    }
  }
  return out.str();
}

std::string listingJSON(const CatalogListing& listing) {
  nlohmann::ordered_json sections = nlohmann::ordered_json::object();
  for (const auto& section : listing.sections) {
    auto rows = nlohmann::ordered_json::array();
    for (const auto& row : section.rows) {
      nlohmann::ordered_json object = nlohmann::ordered_json::object();
      for (const auto& field : row.fields) object[jsonName(field.name)] = jsonValue(field.value);
      rows.push_back(std::move(object));
    }
    sections[section.name] = std::move(rows);
  }
  // A text that is no UTF-8 is written with U+FFFD rather than ending the command.
  return sections.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace tremoline::kit
