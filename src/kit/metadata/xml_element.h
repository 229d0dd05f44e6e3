#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tremoline::kit {

/// A small XML element tree: qualified names taken literally (no namespace processing).
struct XMLElement {
  std::string name;
  /// Absent: no text; present (also empty): written between the tags when there are no children.
  std::optional<std::string> text;
  /// Ordered by name.
  std::map<std::string, std::string> attributes;
  std::vector<XMLElement> children;

  XMLElement& add(XMLElement child) {
    children.push_back(std::move(child));
    return children.back();
  }
  /// The first child of that name, or null.
  const XMLElement* child(const std::string& childName) const;

  /// The root element of an XML text (depth bounded); nullopt when it does not parse.
  static std::optional<XMLElement> parse(const std::string& xml);
  /// One-line text form: attributes in name order, " />" for empty elements, escaped values.
  std::string xmlText() const;
};

/// Integer lists of the "rdf:li" items of the named child ("0, 0" gives 0 and 0); nullopt without items.
std::optional<std::vector<std::vector<int64_t>>> integerLists(const XMLElement& element, const std::string& child);
/// Texts of the "rdf:li" items of the named child that have one; nullopt without items.
std::optional<std::vector<std::string>> texts(const XMLElement& element, const std::string& child);

}  // namespace tremoline::kit
