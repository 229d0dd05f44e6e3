#include "kit/metadata/image_property_dictionary.h"

#include <cmath>

#include "kit/metadata/metadata_text_detail.h"

namespace tremoline::kit {

std::optional<int64_t> PropertyValue::integer(bool acceptText) const {
  if (auto* i = std::get_if<int64_t>(&value)) return *i;
  if (auto* d = std::get_if<double>(&value)) {
    if (std::isfinite(*d) && std::trunc(*d) == *d && std::fabs(*d) < 9.2e18) return static_cast<int64_t>(*d);
    return std::nullopt;
  }
  if (auto* b = std::get_if<bool>(&value)) return *b ? 1 : 0;
  if (acceptText) {
    if (auto* s = std::get_if<std::string>(&value)) return metadata_detail::parseInteger(*s);
  }
  return std::nullopt;
}

std::optional<double> PropertyValue::number(bool acceptText) const {
  if (auto* i = std::get_if<int64_t>(&value)) return static_cast<double>(*i);
  if (auto* d = std::get_if<double>(&value)) return *d;
  if (acceptText) {
    if (auto* s = std::get_if<std::string>(&value)) return metadata_detail::parseDouble(*s);
  }
  return std::nullopt;
}

const PropertyValue* findProperty(const PropertyDictionary* dictionary, const std::string& key) {
  if (!dictionary) return nullptr;
  auto it = dictionary->find(key);
  return it == dictionary->end() ? nullptr : &it->second;
}

const PropertyDictionary* findDictionary(const PropertyDictionary* dictionary, const std::string& key) {
  const PropertyValue* value = findProperty(dictionary, key);
  return value ? value->dictionary() : nullptr;
}

std::optional<std::vector<std::string>> findTextList(const PropertyDictionary* dictionary, const std::string& key) {
  const PropertyValue* value = findProperty(dictionary, key);
  if (!value) return std::nullopt;
  if (const std::string* text = value->text()) return std::vector<std::string>{*text};
  const PropertyArray* array = value->array();
  if (!array) return std::nullopt;
  std::vector<std::string> texts;
  for (const auto& element : *array) {
    if (const std::string* text = element.text()) texts.push_back(*text);
  }
  return texts;
}

}  // namespace tremoline::kit
