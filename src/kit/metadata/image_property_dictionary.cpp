/*
 * Typed lookups in image-property dictionaries, all built on findProperty, which turns a null
 * dictionary and a missing key into the same null result. Because of that, a findDictionary call
 * can be passed straight into another lookup: a missing group then reads as a missing entry.
 */
#include "kit/metadata/image_property_dictionary.h"

#include "kit/metadata/metadata_text_detail.h"

namespace tremoline::kit {

const PropertyValue* findProperty(const PropertyDictionary* dictionary, std::string_view key) {
  if (!dictionary) return nullptr;
  auto it = dictionary->find(std::string(key));
  return it == dictionary->end() ? nullptr : &it->second;
}

const PropertyDictionary* findDictionary(const PropertyDictionary* dictionary, std::string_view key) {
  const PropertyValue* value = findProperty(dictionary, key);
  return value ? value->dictionaryValue() : nullptr;
}

std::optional<std::string> findText(const PropertyDictionary* dictionary, std::string_view key) {
  const PropertyValue* value = findProperty(dictionary, key);
  if (!value || !value->stringValue()) return std::nullopt;
  return *value->stringValue();
}

std::optional<int64_t> findInteger(const PropertyDictionary* dictionary, std::string_view key, bool acceptText) {
  const PropertyValue* value = findProperty(dictionary, key);
  if (!value) return std::nullopt;
  if (auto integer = value->integerValue()) return integer;
  // Text is tried after the value has failed as an integer, so acceptText makes no difference to a
  // numeric value.
  if (acceptText && value->stringValue()) return metadata_detail::parseInteger(*value->stringValue());
  return std::nullopt;
}

std::optional<double> findNumber(const PropertyDictionary* dictionary, std::string_view key, bool acceptText) {
  const PropertyValue* value = findProperty(dictionary, key);
  if (!value) return std::nullopt;
  if (auto number = value->doubleValue()) return number;
  if (acceptText && value->stringValue()) return metadata_detail::parseDouble(*value->stringValue());
  return std::nullopt;
}

std::optional<std::vector<std::string>> findTextList(const PropertyDictionary* dictionary, std::string_view key) {
  const PropertyValue* value = findProperty(dictionary, key);
  if (!value) return std::nullopt;
  if (const std::string* text = value->stringValue()) return std::vector<std::string>{*text};
  const PropertyArray* array = value->arrayValue();
  if (!array) return std::nullopt;
  std::vector<std::string> texts;
  // Elements of other kinds are dropped: an array of "a", 3 and "b" gives "a" and "b". An array
  // without texts gives an empty list, not nullopt, so the caller can still tell it from a missing
  // key.
  for (const auto& element : *array) {
    if (const std::string* text = element.stringValue()) texts.push_back(*text);
  }
  return texts;
}

}  // namespace tremoline::kit
