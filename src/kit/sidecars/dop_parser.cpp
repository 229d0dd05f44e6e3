// The parser of DxO PhotoLab's settings files, apart from their reader.

#include <locale.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "kit/sidecars/sidecar_definitions.h"

namespace tremoline::kit {

DOPError::DOPError(Case which, std::string text)
    : DOPParseError(std::string("DxO settings: ") + (which == Case::invalidNumber
                                                         ? "the number " + text + " cannot be read"
                                                         : "the escape \\u" + text + " names no character")),
      case_(which),
      text_(std::move(text)) {}

const DOPValue* DOPValue::value(const std::string& key) const {
  if (kind != Kind::dictionary) return nullptr;
  for (const auto& [name, entry] : entries) {
    if (name == key) return entry.get();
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

// A syntax error with the offset it was found at, so that of two readings the one that went further
// can be told.
struct DOPSyntaxError : DOPParseError {
  DOPSyntaxError(const DOPParseError& error, std::size_t at) : DOPParseError(error), offset(at) {}
  std::size_t offset;
};

class DOPReader {
 public:
  explicit DOPReader(const std::string& text) : text_(text) {}

  // The whole file: a string, number, boolean, table or assignment, alone. A table or assignment
  // that holds nothing (an empty table) gives no value at all.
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
      value = object(0);
    } else if (auto pair = assignment(0)) {
      value = std::make_shared<DOPValue>();
      value->kind = DOPValue::Kind::dictionary;
      value->entries.push_back(std::move(*pair));
    }
    skipSpace();
    if (position_ != text_.size()) fail("the end of the file");
    // A value the grammar allows but that converts to nothing fails the file once it is read whole.
    if (!pendingErrors_.empty()) throw pendingErrors_.front();
    return value;
  }

 private:
  [[noreturn]] void fail(const std::string& expected) const {
    throw DOPSyntaxError(
        DOPParseError("DxO settings: expected " + expected + " at offset " + std::to_string(position_)), position_);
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

  // The code point at the position and its length in bytes; a malformed byte reads as none (-1).
  std::pair<UChar32, std::size_t> codePointAt(std::size_t at) const {
    if (at >= text_.size()) return {-1, 0};
    // A code point takes four bytes at most: the offsets stay small whatever the text's length.
    const auto* bytes = reinterpret_cast<const uint8_t*>(text_.data() + at);
    const auto length = static_cast<int32_t>(std::min<std::size_t>(4, text_.size() - at));
    int32_t offset = 0;
    UChar32 code = 0;
    U8_NEXT(bytes, offset, length, code);
    return {code, static_cast<std::size_t>(offset)};
  }
  static bool isNameLetter(UChar32 code) { return code >= 0 && u_isalpha(code); }
  // Combining marks continue a name: a decomposed "é" is "e" and its accent.
  static bool isNameContinuation(UChar32 code) {
    return code >= 0 && (u_isalpha(code) || u_isdigit(code) || (U_GET_GC_MASK(code) & U_GC_M_MASK) != 0);
  }
  bool startsName() const { return isNameLetter(codePointAt(position_).first); }
  bool startsNameAfterSpace() const {
    std::size_t at = position_;
    while (at < text_.size() && (text_[at] == ' ' || text_[at] == '\t' || text_[at] == '\n' || text_[at] == '\r')) ++at;
    return isNameLetter(codePointAt(at).first);
  }

  std::string name() {
    if (!startsName()) fail("a name");
    const std::size_t start = position_;
    for (;;) {
      const auto [code, length] = codePointAt(position_);
      if (!isNameContinuation(code)) break;
      position_ += length;
    }
    return text_.substr(start, position_ - start);
  }

  using Pair = std::pair<std::string, std::shared_ptr<DOPValue>>;

  // "name = value"; none when the value is a table that holds nothing.
  std::optional<Pair> assignment(int depth) {
    skipSpace();
    std::string key = name();
    skipSpace();
    expect('=');
    skipSpace();
    std::shared_ptr<DOPValue> value = peek() == '{' ? braces(depth + 1) : scalar();
    skipSpace();
    if (!value) return std::nullopt;
    return Pair{std::move(key), std::move(value)};
  }

  std::shared_ptr<DOPValue> scalar() {
    if (peek() == '"') return string();
    if (peek() == '-' || std::isdigit(static_cast<unsigned char>(peek()))) return numberValue();
    if (startsWith("true") || startsWith("false")) return booleanValue();
    fail("a value");
  }

  // Braces after "=" or in a list: a table of assignments when they read as one, else a list. An
  // empty pair of braces is an empty table.
  std::shared_ptr<DOPValue> braces(int depth) {
    if (depth > DOPParser::maximumDepth) fail("less deeply nested tables");
    const std::size_t start = position_;
    const std::size_t errors = pendingErrors_.size();
    std::optional<DOPParseError> objectError;
    std::size_t objectReach = start;
    try {
      return object(depth);
    } catch (const DOPSyntaxError& error) {
      objectError = error;
      objectReach = error.offset;
    }
    position_ = start;
    pendingErrors_.erase(pendingErrors_.begin() + static_cast<std::ptrdiff_t>(errors), pendingErrors_.end());
    try {
      return array(depth);
    } catch (const DOPSyntaxError& error) {
      // The reading that went further says best what is wrong.
      if (objectReach > error.offset) throw DOPSyntaxError(*objectError, objectReach);
      throw;
    }
  }

  // "{" assignments separated by single commas, any commas written together before "}".
  std::shared_ptr<DOPValue> object(int depth) {
    if (depth > DOPParser::maximumDepth) fail("less deeply nested tables");
    expect('{');
    skipSpace();
    std::vector<std::optional<Pair>> items;
    const auto item = [&]() -> bool {
      const std::size_t start = position_;
      const std::size_t errors = pendingErrors_.size();
      try {
        skipSpace();
        items.push_back(assignment(depth));
        skipSpace();
        return true;
      } catch (const DOPSyntaxError&) {
        position_ = start;
        pendingErrors_.erase(pendingErrors_.begin() + static_cast<std::ptrdiff_t>(errors), pendingErrors_.end());
        return false;
      }
    };
    if (startsName() && item()) {
      while (peek() == ',') {
        const std::size_t comma = position_++;
        if (!startsNameAfterSpace() || !item()) {
          position_ = comma;
          break;
        }
      }
    }
    skipSpace();
    while (peek() == ',') ++position_;
    skipSpace();
    expect('}');
    // An assignment of nothing is left out; a table of nothing is nothing, and so is its assignment.
    auto value = std::make_shared<DOPValue>();
    value->kind = DOPValue::Kind::dictionary;
    for (auto& pair : items) {
      if (!pair) continue;
      // A later pair replaces an earlier one of the same key: the key is there once.
      const auto known = std::find_if(value->entries.begin(), value->entries.end(),
                                      [&pair](const auto& entry) { return entry.first == pair->first; });
      if (known != value->entries.end()) {
        known->second = std::move(pair->second);
      } else {
        value->entries.push_back(std::move(*pair));
      }
    }
    if (value->entries.empty()) return nullptr;
    return value;
  }

  // "{" values separated by single commas, any commas written together before "}".
  std::shared_ptr<DOPValue> array(int depth) {
    if (depth > DOPParser::maximumDepth) fail("less deeply nested tables");
    expect('{');
    skipSpace();
    auto value = std::make_shared<DOPValue>();
    value->kind = DOPValue::Kind::list;
    const auto startsValue = [&] {
      const char c = peek();
      return c == '{' || c == '"' || c == '-' || std::isdigit(static_cast<unsigned char>(c)) || startsWith("true") ||
             startsWith("false");
    };
    const auto item = [&] {
      skipSpace();
      // Values that give nothing (empty tables) are left out.
      if (auto element = peek() == '{' ? braces(depth + 1) : scalar()) value->items.push_back(std::move(element));
      skipSpace();
    };
    if (startsValue()) {
      item();
      while (peek() == ',') {
        const std::size_t comma = position_++;
        skipSpace();
        if (!startsValue()) {
          position_ = comma;
          break;
        }
        item();
      }
    }
    skipSpace();
    while (peek() == ',') ++position_;
    skipSpace();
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
    // The C locale's conversion of the whole text: beyond the range of a double it gives an infinity
    // or zero, as the text-to-double conversion does; a text it does not take whole is invalidNumber.
    const std::string number = text_.substr(start, position_ - start);
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    char* end = nullptr;
    value->number = cLocale ? ::strtod_l(number.c_str(), &end, cLocale) : std::strtod(number.c_str(), &end);
    if (end != number.c_str() + number.size()) pendingErrors_.emplace_back(DOPError::Case::invalidNumber, number);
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
          if (!std::all_of(begin, begin + 4, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
            fail("four hexadecimal digits");
          std::from_chars(begin, begin + 4, code, 16);
          position_ += 4;
          if (code >= 0xD800 && code <= 0xDFFF) {
            pendingErrors_.emplace_back(DOPError::Case::invalidCodePoint, std::string(begin, 4));
          } else {
            appendUTF8(value->text, code);
          }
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
  // Conversion failures of values read so far, in file order; a reading given up takes its own back.
  std::vector<DOPError> pendingErrors_;
};

}  // namespace

DOPParser::DOPParser(const std::string& text) : root_(DOPReader(text).file()) {}

}  // namespace tremoline::kit
