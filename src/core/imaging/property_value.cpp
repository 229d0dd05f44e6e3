/*
 * Reads a variant-based property value as number, text, array or dictionary, compares two values,
 * and writes them as JSON text. The accessors return nothing or null when the stored kind does not
 * fit, and the writer relies on that to pick its branch. Nested containers are written by mutual
 * recursion between write and writeDictionary, which append to one shared string and pass the
 * depth down for indentation.
 */
#include "core/imaging/property_value.h"

#include <cmath>

#include "core/util/imaging_format.h"
#include "core/util/text_encoding.h"

namespace tremoline::core {

bool PropertyValue::isNumber() const {
  return std::holds_alternative<int64_t>(value_) || std::holds_alternative<double>(value_) ||
         std::holds_alternative<bool>(value_);
}

// Converts only when nothing is lost: true gives 1 and 3.0 gives 3, while 3.5, text and null give
// nothing.
std::optional<int64_t> PropertyValue::integerValue() const {
  if (auto v = std::get_if<int64_t>(&value_)) return *v;
  if (auto b = std::get_if<bool>(&value_)) return *b ? 1 : 0;
  if (auto d = std::get_if<double>(&value_)) {
    if (!std::isfinite(*d) || std::trunc(*d) != *d) return std::nullopt;
    // The upper bound is exclusive because 2^63 is exact as a double but one more than the largest
    // int64_t; casting it would be undefined behaviour.
    if (*d < -9223372036854775808.0 || *d >= 9223372036854775808.0) return std::nullopt;
    return static_cast<int64_t>(*d);
  }
  return std::nullopt;
}

// Integers beyond 2^53 in magnitude may be rounded, since a double cannot hold each of them.
std::optional<double> PropertyValue::doubleValue() const {
  if (auto v = std::get_if<int64_t>(&value_)) return static_cast<double>(*v);
  if (auto d = std::get_if<double>(&value_)) return *d;
  if (auto b = std::get_if<bool>(&value_)) return *b ? 1.0 : 0.0;
  return std::nullopt;
}

// Numbers count as booleans only when they are exactly 0 or 1, so 2 gives nothing rather than
// true.
std::optional<bool> PropertyValue::boolValue() const {
  if (auto b = std::get_if<bool>(&value_)) return *b;
  auto d = doubleValue();
  if (d && (*d == 0 || *d == 1)) return *d == 1;
  return std::nullopt;
}

const std::string* PropertyValue::stringValue() const { return std::get_if<std::string>(&value_); }

// The returned pointer is borrowed from the shared_ptr held in this value; the caller must not
// delete it.
const PropertyValue::Array* PropertyValue::arrayValue() const {
  auto p = std::get_if<std::shared_ptr<const Array>>(&value_);
  return p ? p->get() : nullptr;
}

const PropertyValue::Dictionary* PropertyValue::dictionaryValue() const {
  auto p = std::get_if<std::shared_ptr<const Dictionary>>(&value_);
  return p ? p->get() : nullptr;
}

// Kinds must match first, so integer 1, double 1.0 and true are all different. Containers are then
// compared by content, because comparing the variants directly would compare shared_ptr addresses.
bool PropertyValue::operator==(const PropertyValue& other) const {
  if (value_.index() != other.value_.index()) return false;
  if (auto a = arrayValue()) return *a == *other.arrayValue();
  if (auto d = dictionaryValue()) return *d == *other.dictionaryValue();
  return value_ == other.value_;
}

namespace {

// JSON text is UTF-8: a byte that is not is written as U+FFFD.
void appendEscaped(std::string& out, const std::string& text) {
  out += '"';
  // The unsigned type matters: as negative chars, UTF-8 bytes from 0x80 up would pass the
  // control-character test below.
  for (unsigned char c : replacingInvalidUTF8(text)) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          static const char* hex = "0123456789abcdef";
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

void write(std::string& out, const PropertyValue& value, int indent, int depth);

// A negative indent means compact output without line breaks. Otherwise indent 2 at depth 3 starts
// the new line with 6 spaces.
void newline(std::string& out, int indent, int depth) {
  if (indent < 0) return;
  out += '\n';
  out.append(static_cast<size_t>(indent * depth), ' ');
}

void writeDictionary(std::string& out, const PropertyValue::Dictionary& d, int indent, int depth) {
  if (d.empty()) {
    out += "{}";
    return;
  }
  out += '{';
  bool first = true;
  for (const auto& [key, value] : d) {
    if (!first) out += ',';
    first = false;
    newline(out, indent, depth + 1);
    appendEscaped(out, key);
    out += indent < 0 ? ":" : ": ";
    write(out, value, indent, depth + 1);
  }
  newline(out, indent, depth);
  out += '}';
}

void write(std::string& out, const PropertyValue& value, int indent, int depth) {
  if (value.isNull()) {
    out += "null";
  } else if (auto s = value.stringValue()) {
    appendEscaped(out, *s);
  } else if (auto a = value.arrayValue()) {
    out += '[';
    // Elements stay on one line, but a dictionary among them still breaks its own lines, one level
    // deeper.
    for (size_t i = 0; i < a->size(); ++i) {
      if (i) out += indent < 0 ? "," : ", ";
      write(out, (*a)[i], indent, depth + 1);
    }
    out += ']';
  } else if (auto d = value.dictionaryValue()) {
    writeDictionary(out, *d, indent, depth);
  } else if (value.kind() == PropertyValue::Kind::boolean) {
    out += *value.boolValue() ? "true" : "false";
  } else if (value.kind() == PropertyValue::Kind::integer) {
    out += std::to_string(*value.integerValue());
  } else if (auto d = value.doubleValue()) {
    // JSON has no notation for NaN or infinity, so these become null.
    out += std::isfinite(*d) ? formatShortest(*d) : "null";
  }
}

}  // namespace

std::string PropertyValue::jsonText(int indent) const {
  std::string out;
  write(out, *this, indent, 0);
  return out;
}

// Writes a bare dictionary without first wrapping it in a PropertyValue.
std::string jsonText(const PropertyValue::Dictionary& dictionary, int indent) {
  std::string out;
  writeDictionary(out, dictionary, indent, 0);
  return out;
}

}  // namespace tremoline::core
