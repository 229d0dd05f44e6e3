#pragma once

// The XML text form shared by the packet builder, the sidecar files and the XML helpers: one
// element per line indented by tabs, attributes in name order, empty elements as " />".

#include <string>
#include <string_view>

#include "kit/metadata/xml_element.h"

namespace tremoline::kit::metadata_detail {

using XmlElement = XMLElement;

/// &, <, >, ', ", line feed, carriage return and tab as references; other control characters,
/// U+FFFE and U+FFFF, which XML cannot hold, left out.
std::string xmlEscape(const std::string& text);
/// The text as an XML document can hold it, unescaped: bytes that are no UTF-8 as U+FFFD, and the
/// characters xmlEscape leaves out left out.
std::string xmlCharacters(std::string_view text);
/// The element and its children, the element indented by `level` tabs; no final line feed.
std::string serialize(const XmlElement& element, int level = 0);
/// The text without line feeds and tabs.
std::string compactText(const std::string& text);
/// Appends compactText(prefix + serialize(element)), made in one pass.
void appendCompactSerialization(std::string& out, std::string_view prefix, const XmlElement& element);

}  // namespace tremoline::kit::metadata_detail
