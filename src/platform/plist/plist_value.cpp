#include "platform/plist/plist_value.h"

#include <charconv>

namespace tremoline::platform {

std::optional<std::int64_t> PlistValue::integer() const {
  if (auto* v = std::get_if<std::int64_t>(&value_)) return *v;
  return std::nullopt;
}

std::optional<double> PlistValue::real() const {
  if (auto* v = std::get_if<double>(&value_)) return *v;
  if (auto* v = std::get_if<std::int64_t>(&value_)) return static_cast<double>(*v);
  return std::nullopt;
}

std::optional<bool> PlistValue::boolean() const {
  if (auto* v = std::get_if<bool>(&value_)) return *v;
  return std::nullopt;
}

std::optional<PlistDate> PlistValue::date() const {
  if (auto* v = std::get_if<PlistDate>(&value_)) return *v;
  return std::nullopt;
}

std::optional<PlistUid> PlistValue::uid() const {
  if (auto* v = std::get_if<PlistUid>(&value_)) return *v;
  return std::nullopt;
}

const PlistValue* PlistValue::find(std::string_view key) const {
  const auto* d = dict();
  if (!d) return nullptr;
  auto it = d->find(key);
  return it == d->end() ? nullptr : &it->second;
}

const PlistValue* PlistValue::at(std::size_t index) const {
  const auto* a = array();
  if (!a || index >= a->size()) return nullptr;
  return &(*a)[index];
}

std::optional<std::string> PlistValue::stringValue(std::string_view key) const {
  const auto* v = find(key);
  if (!v || !v->string()) return std::nullopt;
  return *v->string();
}

std::optional<std::int64_t> PlistValue::integerValue(std::string_view key) const {
  const auto* v = find(key);
  return v ? v->integer() : std::nullopt;
}

std::optional<double> PlistValue::realValue(std::string_view key) const {
  const auto* v = find(key);
  return v ? v->real() : std::nullopt;
}

std::optional<bool> PlistValue::booleanValue(std::string_view key) const {
  const auto* v = find(key);
  return v ? v->boolean() : std::nullopt;
}

std::string PlistValue::debugDescription() const {
  switch (type()) {
    case Type::dict: {
      std::string out = "{";
      for (const auto& [k, v] : *dict()) out += (out.size() > 1 ? ", " : "") + k + ": " + v.debugDescription();
      return out + "}";
    }
    case Type::array: {
      std::string out = "[";
      for (const auto& v : *array()) out += (out.size() > 1 ? ", " : "") + v.debugDescription();
      return out + "]";
    }
    case Type::string:
      return "\"" + *string() + "\"";
    case Type::integer:
      return std::to_string(*integer());
    case Type::real: {
      char buffer[64];
      auto r = std::to_chars(buffer, buffer + sizeof buffer, *real());
      return std::string(buffer, r.ptr);
    }
    case Type::boolean:
      return *boolean() ? "true" : "false";
    case Type::date: {
      char buffer[64];
      auto r = std::to_chars(buffer, buffer + sizeof buffer, date()->secondsSinceReferenceDate);
      return "date(" + std::string(buffer, r.ptr) + ")";
    }
    case Type::data:
      return "data(" + std::to_string(data()->size()) + " bytes)";
    case Type::uid:
      return "uid(" + std::to_string(uid()->value) + ")";
  }
  return "?";
}

std::string_view PlistValue::typeName(Type type) {
  switch (type) {
    case Type::dict:
      return "dict";
    case Type::array:
      return "array";
    case Type::string:
      return "string";
    case Type::integer:
      return "integer";
    case Type::real:
      return "real";
    case Type::boolean:
      return "boolean";
    case Type::date:
      return "date";
    case Type::data:
      return "data";
    case Type::uid:
      return "uid";
  }
  return "unknown";
}

}  // namespace tremoline::platform
