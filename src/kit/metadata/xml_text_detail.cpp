#include "kit/metadata/xml_text_detail.h"

#include <pugixml.hpp>
#include <string_view>

#include "core/util/text_encoding.h"
#include "kit/metadata/metadata_text_detail.h"

namespace tremoline::kit::metadata_detail {

namespace {

// The bytes a text is scanned for, one table per use: find_first_of over a set of characters
// calls memchr once per byte of the text, a fifth of the time spent writing a packet.
struct ByteSet {
  bool member[256] = {};
  constexpr explicit ByteSet(std::string_view bytes) {
    for (const char c : bytes) member[static_cast<unsigned char>(c)] = true;
  }
  // The first byte of the set at or after `from`, or the end of the text.
  std::size_t next(std::string_view text, std::size_t from) const {
    while (from < text.size() && !member[static_cast<unsigned char>(text[from])]) ++from;
    return from;
  }
};

constexpr ByteSet kLayout("\n\t");
// What is escaped, and the control characters other than tab, line feed and carriage return, which
// XML 1.0 cannot hold even as references: one of them makes every reader refuse the whole packet.
// 0xEF leads U+FFFE and U+FFFF, which XML cannot hold either.
constexpr ByteSet kSpecial = [] {
  ByteSet set("&<>'\"\n\r\t\xEF");
  for (int c = 0; c < 0x20; ++c) set.member[c] = true;
  return set;
}();

// The length of the character at `at` where XML cannot hold it (a control character other than tab,
// line feed and carriage return, U+FFFE, U+FFFF), 0 where it can. `text` is valid UTF-8, so a lead
// 0xEF has its two continuation bytes.
std::size_t unholdableAt(std::string_view text, std::size_t at) {
  const auto c = static_cast<unsigned char>(text[at]);
  if (c < 0x20) return c == '\t' || c == '\n' || c == '\r' ? 0 : 1;
  if (c == 0xEF && static_cast<unsigned char>(text[at + 1]) == 0xBF &&
      (static_cast<unsigned char>(text[at + 2]) & 0xFE) == 0xBE)
    return 3;
  return 0;
}

// Appends the text, without line feeds and tabs when compact: the same as compacting the whole
// text afterwards, without making it twice.
void put(std::string& out, std::string_view text, bool compact) {
  if (!compact) {
    out.append(text);
    return;
  }
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t stop = kLayout.next(text, from);
    out.append(text.substr(from, stop - from));
    from = stop + 1;
  }
}

void putEscapedValid(std::string& out, std::string_view text, bool compact) {
  // Most values have nothing to escape: they are appended in runs, not byte by byte.
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t stop = kSpecial.next(text, from);
    out.append(text.substr(from, stop - from));
    if (stop == text.size()) return;
    switch (text[stop]) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '\'':
        out += "&apos;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\n':
        out += "&#10;";
        break;
      // An XML reader would make a blank or a line feed of these where they stood as they are.
      case '\r':
        out += "&#13;";
        break;
      // A tab, which the compact text leaves out.
      case '\t':
        if (!compact) out += "&#9;";
        break;
      case '\xEF':
        // U+FFFE and U+FFFF are left out as the control characters are; the rest of the block stays.
        if (const std::size_t length = unholdableAt(text, stop)) {
          from = stop + length;
          continue;
        }
        out += text[stop];
        break;
      default:
        // A control character XML cannot hold is left out: the rest of the value, and every other
        // value of the packet, stays readable.
        break;
    }
    from = stop + 1;
  }
}

void putEscaped(std::string& out, std::string_view text, bool compact) {
  // An XML document is UTF-8 throughout: a byte that is not is written as U+FFFD.
  if (core::isValidUTF8(text)) {
    putEscapedValid(out, text, compact);
  } else {
    putEscapedValid(out, core::replacingInvalidUTF8(text), compact);
  }
}

void write(const XmlElement& element, int level, std::string& out, bool compact) {
  if (!compact) out.append(static_cast<size_t>(level), '\t');
  out += '<';
  put(out, element.name, compact);
  for (const auto& [name, value] : element.attributes) {
    out += ' ';
    put(out, name, compact);
    out += "=\"";
    putEscaped(out, value, compact);
    out += '"';
  }
  if (!element.children.empty()) {
    out += '>';
    if (!compact) out += '\n';
    for (const auto& child : element.children) {
      write(child, level + 1, out, compact);
      if (!compact) out += '\n';
    }
    if (!compact) out.append(static_cast<size_t>(level), '\t');
    out += "</";
    put(out, element.name, compact);
    out += '>';
  } else if (element.text) {
    out += '>';
    putEscaped(out, *element.text, compact);
    out += "</";
    put(out, element.name, compact);
    out += '>';
  } else {
    out += " />";
  }
}

}  // namespace

std::string xmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  putEscaped(out, text, false);
  return out;
}

std::string xmlCharacters(std::string_view text) {
  if (!core::isValidUTF8(text)) return xmlCharacters(core::replacingInvalidUTF8(text));
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t length = unholdableAt(text, i)) {
      i += length;
      continue;
    }
    out += text[i++];
  }
  return out;
}

std::string serialize(const XmlElement& element, int level) {
  std::string out;
  write(element, level, out, false);
  return out;
}

void appendCompactSerialization(std::string& out, std::string_view prefix, const XmlElement& element) {
  put(out, prefix, true);
  write(element, 0, out, true);
}

std::string compactText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  put(out, text, true);
  return out;
}

}  // namespace tremoline::kit::metadata_detail

namespace tremoline::kit {

namespace {

constexpr int kMaxElementDepth = 256;

bool convert(const pugi::xml_node& node, XMLElement& out, int depth) {
  if (depth > kMaxElementDepth) return false;
  out.name = node.name();
  for (auto attribute : node.attributes()) out.attributes[attribute.name()] = attribute.value();
  bool anyText = false;
  std::string text;
  for (auto child : node.children()) {
    if (child.type() == pugi::node_element) {
      XMLElement element;
      if (!convert(child, element, depth + 1)) return false;
      out.children.push_back(std::move(element));
    } else if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      anyText = true;
      text += child.value();
    }
  }
  if (anyText) out.text = out.children.empty() ? std::string(metadata_detail::trim(text)) : text;
  return true;
}

}  // namespace

const XMLElement* XMLElement::child(const std::string& childName) const {
  for (const auto& element : children) {
    if (element.name == childName) return &element;
  }
  return nullptr;
}

std::optional<XMLElement> XMLElement::parse(const std::string& xml) {
  pugi::xml_document document;
  if (!document.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata)) return std::nullopt;
  if (!document.document_element()) return std::nullopt;
  XMLElement root;
  if (!convert(document.document_element(), root, 0)) return std::nullopt;
  return root;
}

std::string XMLElement::xmlText() const {
  std::string out = "<" + name;
  for (const auto& [key, value] : attributes) out += " " + key + "=\"" + metadata_detail::xmlEscape(value) + "\"";
  if (!children.empty()) {
    out += ">\n";
    for (const auto& element : children) out += element.xmlText() + "\n";
    out += "</" + name + ">";
  } else if (text) {
    out += ">" + metadata_detail::xmlEscape(*text) + "</" + name + ">";
  } else {
    out += " />";
  }
  return out;
}

namespace {

std::vector<const XMLElement*> listItems(const XMLElement& element, const std::string& childName) {
  std::vector<const XMLElement*> items;
  const XMLElement* property = element.child(childName);
  if (!property) return items;
  // The items sit in the property's container (rdf:Seq, rdf:Bag) or directly below it.
  std::vector<const XMLElement*> parents{property};
  for (const auto& container : property->children) parents.push_back(&container);
  for (const XMLElement* parent : parents) {
    for (const auto& item : parent->children) {
      if (item.name == "rdf:li") items.push_back(&item);
    }
  }
  return items;
}

}  // namespace

std::optional<std::vector<std::vector<int64_t>>> integerLists(const XMLElement& element, const std::string& child) {
  auto items = listItems(element, child);
  if (items.empty()) return std::nullopt;
  std::vector<std::vector<int64_t>> lists;
  for (const XMLElement* item : items) {
    // An item without a value is an empty list of points.
    std::vector<int64_t> numbers;
    if (!item->text) {
      lists.push_back(std::move(numbers));
      continue;
    }
    for (const auto& piece : metadata_detail::split(*item->text, ',')) {
      size_t first = piece.find_first_not_of(" \t");
      size_t last = piece.find_last_not_of(" \t");
      if (first == std::string::npos) continue;
      if (auto number = metadata_detail::parseInteger(piece.substr(first, last - first + 1)))
        numbers.push_back(*number);
    }
    lists.push_back(std::move(numbers));
  }
  return lists;
}

std::optional<std::vector<std::string>> texts(const XMLElement& element, const std::string& child) {
  auto items = listItems(element, child);
  if (items.empty()) return std::nullopt;
  std::vector<std::string> out;
  for (const XMLElement* item : items) {
    if (item->text) out.push_back(*item->text);
  }
  return out;
}

}  // namespace tremoline::kit
