#include "kit/metadata/xmp_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <pugixml.hpp>
#include <sstream>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "core/util/file_system_helpers.h"
#include "core/util/text_encoding.h"
#include "kit/metadata/metadata_text_detail.h"
#include "kit/metadata/xml_text_detail.h"
#include "kit/metadata/xmp_descriptions_detail.h"
#include "kit/metadata/xmp_namespaces.h"

namespace tremoline::kit {

namespace md = metadata_detail;

namespace {

constexpr size_t kMaxXmpBytes = 64 * 1024 * 1024;
constexpr int kMaxDepth = 256;

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    pos += to.size();
  }
  return text;
}

// The key with "#lr" standing for the document's Lightroom prefix; most keys have none.
const std::string& withLightroomPrefix(const std::string& raw, const std::string& prefix, std::string& storage) {
  if (raw.find("#lr") == std::string::npos) return raw;
  storage = replaceAll(raw, "#lr", prefix);
  return storage;
}

// Character data of a leaf element, trimmed; absent when it has none.
std::optional<std::string> elementText(const pugi::xml_node& node) {
  if (!node) return std::nullopt;
  bool any = false;
  std::string text;
  for (auto child : node.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      any = true;
      text += child.value();
    } else if (child.type() == pugi::node_element) {
      // An element with children keeps the character data before its first child, untrimmed.
      return any ? std::optional<std::string>(text) : std::nullopt;
    }
  }
  if (!any) return std::nullopt;
  return std::string(md::trim(text));
}

void setElementText(pugi::xml_node node, const std::string& text) {
  for (pugi::xml_node child = node.first_child(); child;) {
    pugi::xml_node next = child.next_sibling();
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) node.remove_child(child);
    child = next;
  }
  node.prepend_child(pugi::node_pcdata).set_value(text.c_str());
}

// The named child; of a list, its container whichever kind it is: tools write a bag (dc:subject)
// as a sequence or the other way round, and the applications read the items all the same.
pugi::xml_node listChild(const pugi::xml_node& node, const std::string& name) {
  pugi::xml_node child = node.child(name.c_str());
  if (child || (name != "rdf:Bag" && name != "rdf:Seq")) return child;
  return node.child(name == "rdf:Bag" ? "rdf:Seq" : "rdf:Bag");
}

// The text of a property written plainly where a container was expected: its element's text, else
// the attribute of its name; none for an element holding another structure.
std::optional<std::string> plainValue(const pugi::xml_node& property, const pugi::xml_attribute& attribute) {
  if (property) {
    const bool structured =
        property.find_child([](const pugi::xml_node& child) { return child.type() == pugi::node_element; });
    return structured ? std::nullopt : elementText(property);
  }
  if (attribute) return std::string(attribute.value());
  return std::nullopt;
}

int depthOf(const pugi::xml_node& node, int depth) {
  if (depth > kMaxDepth) return depth;
  int deepest = depth;
  for (auto child : node.children()) {
    if (child.type() == pugi::node_element) deepest = std::max(deepest, depthOf(child, depth + 1));
    if (deepest > kMaxDepth) break;
  }
  return deepest;
}

md::XmlElement toElement(const pugi::xml_node& node) {
  md::XmlElement element;
  element.name = node.name();
  for (auto attribute : node.attributes()) element.attributes[attribute.name()] = attribute.value();
  for (auto child : node.children()) {
    if (child.type() == pugi::node_element) element.children.push_back(toElement(child));
  }
  if (element.children.empty()) element.text = elementText(node);
  return element;
}

XMPFileVersion versionOf(const std::string& toolkit) {
  if (toolkit.find("XMP Core 7.0") != std::string::npos) return XMPFileVersion::adobeV7_0;
  if (toolkit.find("XMP Core 6.0") != std::string::npos) return XMPFileVersion::coreV6_0;
  if (toolkit.find("XMP Core 5.6") != std::string::npos) return XMPFileVersion::coreV5_6;
  if (toolkit.find("XMP Core 5.5") != std::string::npos) return XMPFileVersion::coreV5_5;
  return XMPFileVersion::unknow;
}

// Whether the document is meant as UTF-8: XMP's own encoding, unless a byte order mark or the
// declaration names another (UTF-16 and UTF-32 give away ASCII by their zero bytes).
bool inUTF8(std::string_view data) {
  if (data.substr(0, 4).find('\0') != std::string_view::npos) return false;
  if (data.substr(0, 3) == "\xEF\xBB\xBF") data.remove_prefix(3);
  if (data.substr(0, 5) != "<?xml") return true;
  const std::string_view declaration = data.substr(0, data.find("?>"));
  const auto name = declaration.find("encoding");
  if (name == std::string_view::npos) return true;
  const auto open = declaration.find_first_of("\"'", name);
  if (open == std::string_view::npos) return true;
  const auto close = declaration.find(declaration[open], open + 1);
  const std::string encoding = md::toLower(std::string(declaration.substr(open + 1, close - open - 1)));
  return encoding == "utf-8" || encoding == "utf8";
}

std::string templateText() {
  std::string text = "<x:xmpmeta xmlns:x=\"";
  text += xmp_namespace::x;
  text +=
      "\" x:xmptk=\"Adobe XMP Core 7.0-c000 1.000000, 0000/00/00-00:00:00        \">\n"
      " <rdf:RDF xmlns:rdf=\"";
  text += xmp_namespace::rdf;
  text += "\">\n  <rdf:Description rdf:about=\"\"";
  const std::pair<const char*, std::string_view> declarations[] = {
      {"xmp", xmp_namespace::xmp},
      {"xmpMM", xmp_namespace::xmpMM},
      {"stEvt", xmp_namespace::stEvt},
      {"tiff", xmp_namespace::tiff},
      {"exif", xmp_namespace::exif},
      {"aux", xmp_namespace::aux},
      {"photoshop", xmp_namespace::photoshop},
      {"dc", xmp_namespace::dc},
      {"crd", xmp_namespace::crd},
      {"crs", xmp_namespace::crs},
      {"onone", xmp_namespace::onone},
      {"lr", xmp_namespace::lr},
  };
  for (const auto& [prefix, uri] : declarations) {
    text += "\n    xmlns:";
    text += prefix;
    text += "=\"";
    text += uri;
    text += "\"";
  }
  text += ">\n  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n";
  return text;
}

}  // namespace

std::string label(XMPFileVersion version) {
  switch (version) {
    case XMPFileVersion::unknow:
      return "unknown";
    case XMPFileVersion::adobeV7_0:
      return "v7";
    case XMPFileVersion::coreV5_5:
      return "v5.5";
    case XMPFileVersion::coreV5_6:
      return "v5.6";
    case XMPFileVersion::coreV6_0:
      return "v6.0";
  }
  return "unknown";
}

struct XMPFile::Impl {
  pugi::xml_document document;
  // The description's attributes and children by name while the document is as it was read: a
  // packet's records look up dozens of names, most of them absent.
  struct Names {
    pugi::xml_node description;
    std::vector<std::pair<std::string_view, pugi::xml_attribute>> attributes;
    std::vector<std::pair<std::string_view, pugi::xml_node>> children;
  };
  std::optional<Names> names;

  pugi::xml_node description() const {
    if (names) return names->description;
    return document.document_element().child("rdf:RDF").child("rdf:Description");
  }

  void nameDescription() {
    Names found;
    found.description = description();
    for (auto attribute : found.description.attributes()) found.attributes.emplace_back(attribute.name(), attribute);
    for (auto child : found.description.children()) {
      if (*child.name()) found.children.emplace_back(child.name(), child);
    }
    // Stable: of two equal names the first in the document is found, as pugixml finds it.
    const auto byName = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::stable_sort(found.attributes.begin(), found.attributes.end(), byName);
    std::stable_sort(found.children.begin(), found.children.end(), byName);
    names = std::move(found);
  }

  template <class Entries>
  static typename Entries::value_type::second_type firstNamed(const Entries& entries, std::string_view name) {
    const auto found = std::lower_bound(entries.begin(), entries.end(), name,
                                        [](const auto& entry, std::string_view n) { return entry.first < n; });
    if (found == entries.end() || found->first != name) return {};
    return found->second;
  }

  // The description's first attribute and first child of the name, as pugixml's lookups give them.
  pugi::xml_attribute attribute(std::string_view name) const {
    if (names && !name.empty()) return firstNamed(names->attributes, name);
    return description().attribute(std::string(name).c_str());
  }
  pugi::xml_node child(std::string_view name) const {
    if (names && !name.empty()) return firstNamed(names->children, name);
    return description().child(std::string(name).c_str());
  }
};

XMPFile::XMPFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
XMPFile::~XMPFile() = default;

std::unique_ptr<XMPFile> XMPFile::fromFile(const std::string& path) {
  // Only a regular file: a pipe named as a sidecar would wait for a writer.
  const auto data = core::readBoundedRegularFile(path, kMaxXmpBytes);
  if (!data || data->empty()) return nullptr;
  return fromData(*data);
}

std::unique_ptr<XMPFile> XMPFile::fromData(const std::vector<uint8_t>& data) {
  return fromBytes(reinterpret_cast<const char*>(data.data()), data.size());
}

std::unique_ptr<XMPFile> XMPFile::fromData(const std::string& data) { return fromBytes(data.data(), data.size()); }

std::unique_ptr<XMPFile> XMPFile::fromBytes(const char* data, std::size_t size) {
  if (size == 0 || size > kMaxXmpBytes) return nullptr;
  std::string repaired;
  if (inUTF8(std::string_view(data, size)) && !core::isValidUTF8(std::string_view(data, size))) {
    repaired = core::windowsLatin1ForInvalidUTF8(std::string_view(data, size));
    data = repaired.data();
    size = repaired.size();
  }
  auto impl = std::make_unique<Impl>();
  auto result = impl->document.load_buffer(data, size, pugi::parse_default | pugi::parse_ws_pcdata);
  if (!result) return nullptr;
  xmp_detail::wrapBareRDF(impl->document);
  pugi::xml_node root = impl->document.document_element();
  if (!root || depthOf(root, 0) > kMaxDepth) return nullptr;
  // Many tools leave out the toolkit attribute: an x:xmpmeta root over rdf:RDF is XMP enough.
  pugi::xml_attribute toolkit = root.attribute("x:xmptk");
  const std::string_view rootName = root.name();
  if (!toolkit && !((rootName == "x:xmpmeta" || rootName == "x:xapmeta") && root.child("rdf:RDF"))) return nullptr;
  xmp_detail::mergeDescriptions(impl->document);
  impl->nameDescription();
  std::unique_ptr<XMPFile> file(new XMPFile(std::move(impl)));
  file->version_ = toolkit ? versionOf(toolkit.value()) : XMPFileVersion::unknow;
  for (auto attribute : file->impl_->description().attributes()) {
    if (std::string_view(attribute.value()) == xmp_namespace::lr) {
      std::string name = attribute.name();
      auto colon = name.find(':');
      if (colon != std::string::npos) file->namespaceLR_ = name.substr(colon + 1);
      break;
    }
  }
  return file;
}

std::unique_ptr<XMPFile> XMPFile::sidecarForImage(const std::string& imagePath) {
  auto file = fromData(templateText());
  if (!file) return nullptr;
  file->version_ = XMPFileVersion::adobeV7_0;
  file->namespaceLR_ = "lr";
  auto slash = imagePath.find_last_of('/');
  std::string name = slash == std::string::npos ? imagePath : imagePath.substr(slash + 1);
  auto dot = name.find_last_of('.');
  std::string extension = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
  file->setValue(extension, "photoshop:SidecarForExtension");
  return file;
}

std::optional<std::string> XMPFile::value(std::string_view rawKey) const {
  // Most keys are literals without "#lr": they are looked up as given, without a copy.
  std::string storage;
  std::string_view key = rawKey;
  if (key.find("#lr") != std::string_view::npos) key = storage = replaceAll(std::string(rawKey), "#lr", namespaceLR_);
  if (!impl_->description()) return std::nullopt;
  if (pugi::xml_attribute attribute = impl_->attribute(key)) return std::string(attribute.value());
  return elementText(impl_->child(key));
}

std::optional<std::string> XMPFile::valueAtPath(const std::vector<std::string>& rawPath) const {
  if (rawPath.size() == 1) return value(rawPath[0]);
  const pugi::xml_node description = impl_->description();
  pugi::xml_node node = description;
  for (size_t i = 0; i < rawPath.size(); ++i) {
    std::string storage;
    const std::string& component = withLightroomPrefix(rawPath[i], namespaceLR_, storage);
    bool isAttribute = !component.empty() && component[0] == '@';
    if (i + 1 == rawPath.size() && isAttribute) {
      size_t first = component.find_first_not_of('@');
      size_t last = component.find_last_not_of('@');
      std::string name = first == std::string::npos ? std::string() : component.substr(first, last - first + 1);
      if (!node) return std::nullopt;
      if (pugi::xml_attribute attribute = node.attribute(name.c_str())) return std::string(attribute.value());
      return elementText(node.child(name.c_str()));
    }
    if (isAttribute) continue;
    if (component == "rdf:Alt" && i == 1 && !node.child("rdf:Alt")) {
      // Some tools write a language alternative as a plain text, as an element or an attribute.
      return plainValue(node, impl_->attribute(withLightroomPrefix(rawPath[0], namespaceLR_, storage)));
    }
    if (component == "rdf:li" && std::string_view(node.name()) == "rdf:Alt") {
      // Of a text in several languages, the default one is the text; it need not come first.
      pugi::xml_node chosen = node.find_child_by_attribute("rdf:li", "xml:lang", "x-default");
      node = chosen ? chosen : node.child("rdf:li");
      continue;
    }
    node = node == description ? impl_->child(component) : listChild(node, component);
  }
  return elementText(node);
}

std::vector<std::string> XMPFile::valuesAtPath(const std::vector<std::string>& rawPath) const {
  if (rawPath.size() == 1) return {};
  const pugi::xml_node description = impl_->description();
  pugi::xml_node node = description;
  for (size_t i = 0; i + 1 < rawPath.size(); ++i) {
    std::string storage;
    const std::string& component = withLightroomPrefix(rawPath[i], namespaceLR_, storage);
    if (i == 1 && !listChild(node, component)) {
      // A list of one written as a plain text, as for a language alternative.
      const auto text = plainValue(node, impl_->attribute(withLightroomPrefix(rawPath[0], namespaceLR_, storage)));
      if (text && !text->empty()) return {*text};
      return {};
    }
    node = node == description ? impl_->child(component) : listChild(node, component);
  }
  std::vector<std::string> texts;
  for (auto child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    if (auto text = elementText(child)) texts.push_back(*text);
  }
  return texts;
}

std::vector<std::string> XMPFile::otherLanguages(const std::string& key) const {
  std::vector<std::string> languages;
  const auto chosen = valueAtPath({key, "rdf:Alt", "rdf:li"});
  std::string storage;
  const pugi::xml_node alternative = impl_->child(withLightroomPrefix(key, namespaceLR_, storage)).child("rdf:Alt");
  for (auto item : alternative.children("rdf:li")) {
    const auto text = elementText(item);
    if (!text || text->empty() || text == chosen) continue;
    const std::string language = item.attribute("xml:lang").value();
    languages.push_back(language.empty() ? std::string("?") : language);
  }
  return languages;
}

std::optional<std::string> XMPFile::firstItem(const std::string& key, const std::string& container) const {
  std::string storage;
  pugi::xml_node property = impl_->child(withLightroomPrefix(key, namespaceLR_, storage));
  if (!property) return std::nullopt;
  return elementText(listChild(property, container).child("rdf:li"));
}

std::optional<std::string> XMPFile::attributeValue(const std::string& key, const std::string& attribute) const {
  std::string storage;
  pugi::xml_node property = impl_->child(withLightroomPrefix(key, namespaceLR_, storage));
  if (!property) return std::nullopt;
  pugi::xml_attribute found = property.attribute(attribute.c_str());
  if (!found) return std::nullopt;
  return std::string(found.value());
}

namespace {

// The part of a qualified name after its prefix: region schemas come under several prefixes.
std::string_view localName(std::string_view name) {
  const auto colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// A structure's field, whichever form holds it: an attribute, a child element, or either inside an
// rdf:Description child (Lightroom's form).
std::optional<std::string> structField(const pugi::xml_node& node, std::string_view field) {
  for (auto attribute : node.attributes()) {
    if (localName(attribute.name()) == field) return std::string(md::trim(attribute.value()));
  }
  for (auto child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    if (localName(child.name()) == field) return elementText(child);
    if (std::string_view(child.name()) == "rdf:Description") {
      if (auto value = structField(child, field)) return value;
    }
  }
  return std::nullopt;
}

pugi::xml_node structChild(const pugi::xml_node& node, std::string_view field) {
  for (auto child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    if (localName(child.name()) == field) return child;
    if (std::string_view(child.name()) == "rdf:Description") {
      if (auto found = structChild(child, field)) return found;
    }
  }
  return {};
}

std::optional<double> regionNumber(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  // "0.5" in the POSIX form whatever the locale: from_chars takes no locale.
  double value = 0;
  const char* begin = text->data();
  const char* end = begin + text->size();
  auto [next, error] = std::from_chars(begin, end, value);
  if (error != std::errc() || next != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

// A photo shows a few dozen faces at most; a list beyond this is not read further.
constexpr std::size_t kMaxRegions = 1000;

// A region's rectangle from the top left of the image, kept when it lies inside the image, turned
// to the bottom-left origin.
void addRegion(std::vector<XMPFaceRegion>& regions, std::string name, double left, double top, double width,
               double height) {
  if (!(width > 0) || !(height > 0)) return;
  constexpr double slack = 1e-6;
  if (left < -slack || top < -slack || left + width > 1 + slack || top + height > 1 + slack) return;
  regions.push_back({std::move(name), std::max(left, 0.0), std::max(1 - (top + height), 0.0), width, height});
}

// Windows Photo Gallery's people tags: MP:RegionInfo, its MPRI:Regions list, each with a rectangle
// "x, y, w, h" normalised from the top left and the person's display name.
std::vector<XMPFaceRegion> microsoftFaceRegions(const pugi::xml_node& description) {
  std::vector<XMPFaceRegion> regions;
  pugi::xml_node info;
  for (auto child : description.children()) {
    if (child.type() == pugi::node_element && localName(child.name()) == "RegionInfo") info = child;
  }
  if (!info) return regions;
  pugi::xml_node list = structChild(info, "Regions");
  pugi::xml_node bag = list.child("rdf:Bag");
  if (!bag) bag = list.child("rdf:Seq");
  for (auto item : bag.children("rdf:li")) {
    if (regions.size() >= kMaxRegions) break;
    auto name = structField(item, "PersonDisplayName");
    const auto rectangle = structField(item, "Rectangle");
    if (!name || name->empty() || !rectangle) continue;
    std::vector<double> numbers;
    std::string_view rest = *rectangle;
    while (numbers.size() < 5) {
      const auto comma = rest.find(',');
      const auto number = regionNumber(std::string(md::trim(rest.substr(0, comma))));
      if (!number) break;
      numbers.push_back(*number);
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    if (numbers.size() != 4) continue;
    addRegion(regions, std::move(*name), numbers[0], numbers[1], numbers[2], numbers[3]);
  }
  return regions;
}

}  // namespace

std::vector<XMPFaceRegion> XMPFile::faceRegions() const {
  std::vector<XMPFaceRegion> regions;
  pugi::xml_node description = impl_->description();
  pugi::xml_node info;
  for (auto child : description.children()) {
    if (child.type() == pugi::node_element && localName(child.name()) == "Regions") info = child;
  }
  // Tools that write both kinds keep the same faces in each: MWG's stand, Windows' fill in.
  if (!info) return microsoftFaceRegions(description);
  pugi::xml_node list = structChild(info, "RegionList");
  pugi::xml_node bag = list.child("rdf:Bag");
  if (!bag) bag = list.child("rdf:Seq");
  for (auto item : bag.children("rdf:li")) {
    if (regions.size() >= kMaxRegions) break;
    const auto type = structField(item, "Type");
    if (type && *type != "Face") continue;
    auto name = structField(item, "Name");
    if (!name || name->empty()) continue;
    pugi::xml_node area = structChild(item, "Area");
    if (!area) continue;
    const auto unit = structField(area, "unit");
    if (unit && *unit != "normalized") continue;
    const auto x = regionNumber(structField(area, "x")), y = regionNumber(structField(area, "y"));
    const auto w = regionNumber(structField(area, "w")), h = regionNumber(structField(area, "h"));
    if (!x || !y || !w || !h) continue;
    // MWG gives the centre, measured from the top left.
    addRegion(regions, std::move(*name), *x - *w / 2, *y - *h / 2, *w, *h);
  }
  if (regions.empty()) return microsoftFaceRegions(description);
  return regions;
}

std::vector<std::string> XMPFile::darktableColorLabels() const {
  // darktable keeps its colour labels as its own numbers, in the order of its label buttons, and
  // never in xmp:Label.
  static constexpr const char* names[] = {"Red", "Yellow", "Green", "Blue", "Purple"};
  std::vector<std::string> labels;
  for (const auto& text : valuesAtPath({"darktable:colorlabels", "rdf:Seq", "rdf:li"})) {
    int number = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || number < 0 || number > 4) continue;
    if (std::find(labels.begin(), labels.end(), names[number]) == labels.end()) labels.emplace_back(names[number]);
  }
  return labels;
}

void XMPFile::setValue(const std::string& text, const std::string& rawKey) {
  impl_->names.reset();
  std::string key = replaceAll(rawKey, "#lr", namespaceLR_);
  pugi::xml_node description = impl_->description();
  if (!description) return;
  if (pugi::xml_attribute attribute = description.attribute(key.c_str())) {
    attribute.set_value(text.c_str());
    return;
  }
  pugi::xml_node child = description.child(key.c_str());
  if (child && elementText(child)) {
    setElementText(child, text);
    return;
  }
  if (version_ == XMPFileVersion::adobeV7_0 || version_ == XMPFileVersion::coreV5_6) {
    description.append_attribute(key.c_str()).set_value(text.c_str());
    return;
  }
  if (!child) child = description.append_child(key.c_str());
  setElementText(child, text);
}

void XMPFile::setValueAtPath(const std::string& text, const std::vector<std::string>& rawPath) {
  if (rawPath.size() == 1) {
    setValue(text, rawPath[0]);
    return;
  }
  impl_->names.reset();
  pugi::xml_node node = impl_->description();
  if (!node) return;
  for (const auto& raw : rawPath) {
    std::string component = replaceAll(raw, "#lr", namespaceLR_);
    // "@name" last: a field of a structure, written as an attribute of its element as Adobe does.
    if (&raw == &rawPath.back() && !component.empty() && component[0] == '@') {
      const std::string name = component.substr(component.find_first_not_of('@'));
      pugi::xml_attribute attribute = node.attribute(name.c_str());
      if (!attribute) attribute = node.append_attribute(name.c_str());
      attribute.set_value(text.c_str());
      return;
    }
    if (component == "rdf:li" && std::string_view(node.name()) == "rdf:Alt") {
      // The default language's text, where valueAtPath reads it; the other languages stay.
      pugi::xml_node item = node.find_child_by_attribute("rdf:li", "xml:lang", "x-default");
      if (!item && (item = node.child("rdf:li")) && item.attribute("xml:lang")) item = {};
      if (!item) item = node.prepend_child("rdf:li");
      if (!item.attribute("xml:lang")) item.append_attribute("xml:lang").set_value("x-default");
      node = item;
      continue;
    }
    pugi::xml_node next = node.child(component.c_str());
    if (!next) next = node.append_child(component.c_str());
    node = next;
  }
  setElementText(node, text);
}

void XMPFile::setValuesAtPath(const std::vector<std::string>& texts, const std::vector<std::string>& rawPath) {
  if (rawPath.size() <= 1) return;
  impl_->names.reset();
  pugi::xml_node node = impl_->description();
  if (!node) return;
  for (size_t i = 0; i + 1 < rawPath.size(); ++i) {
    std::string component = replaceAll(rawPath[i], "#lr", namespaceLR_);
    pugi::xml_node next = node.child(component.c_str());
    if (!next) next = node.append_child(component.c_str());
    node = next;
  }
  while (pugi::xml_node last = node.last_child()) node.remove_child(last);
  std::string itemName = replaceAll(rawPath.back(), "#lr", namespaceLR_);
  for (const auto& text : texts) setElementText(node.append_child(itemName.c_str()), text);
}

void XMPFile::addMissingNamespaces() {
  impl_->names.reset();
  pugi::xml_node description = impl_->description();
  if (!description) return;
  const std::pair<const char*, std::string_view> declarations[] = {
      {"xmlns:dc", xmp_namespace::dc},
      {"xmlns:xmp", xmp_namespace::xmp},
      {"xmlns:photoshop", xmp_namespace::photoshop},
      {"xmlns:xmpRights", xmp_namespace::xmpRights},
      {"xmlns:lr", xmp_namespace::lr},
  };
  for (const auto& [name, uri] : declarations) {
    if (!description.attribute(name)) description.append_attribute(name).set_value(std::string(uri).c_str());
  }
  // Schemas that only some sidecars use are declared once a property of theirs is present.
  const std::pair<const char*, std::string_view> used[] = {
      {"Iptc4xmpCore", xmp_namespace::Iptc4xmpCore},
      {"exif", xmp_namespace::exif},
  };
  for (const auto& [prefix, uri] : used) {
    const std::string declaration = std::string("xmlns:") + prefix;
    const std::string qualified = std::string(prefix) + ":";
    if (description.attribute(declaration.c_str())) continue;
    bool present = false;
    for (auto attribute : description.attributes()) {
      present = present || std::string_view(attribute.name()).rfind(qualified, 0) == 0;
    }
    for (auto child : description.children()) {
      present = present || std::string_view(child.name()).rfind(qualified, 0) == 0;
    }
    if (present) description.append_attribute(declaration.c_str()).set_value(std::string(uri).c_str());
  }
}

std::string XMPFile::text(bool compact) {
  addMissingNamespaces();
  const auto root = toElement(impl_->document.document_element());
  if (!compact) return md::serialize(root);
  std::string out;
  md::appendCompactSerialization(out, {}, root);
  return out;
}

void XMPFile::write(const std::string& path, bool compact) {
  std::string out = text(compact);
  // Through a hidden file beside the target, synced and renamed over it: a failed or killed write
  // leaves the old sidecar whole and nothing beside the photo that passes for a sidecar.
  const std::filesystem::path target(path);
  std::string name = (target.parent_path() / ("." + target.filename().string() + ".tremoline-XXXXXX")).string();
  const auto fail = [&path](int error) {
    throw std::system_error(error, std::generic_category(), "cannot write XMP file " + path);
  };
  const int fd = ::mkstemp(name.data());
  if (fd < 0) fail(errno);
  int error = 0;
  for (size_t written = 0; written < out.size();) {
    const ssize_t n = ::write(fd, out.data() + written, out.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    written += static_cast<size_t>(n);
  }
  // The sidecar there before keeps its permissions.
  struct stat original {};
  const mode_t mode = ::stat(path.c_str(), &original) == 0 ? (original.st_mode & 07777) : 0644;
  if (error == 0 && ::fchmod(fd, mode) != 0) error = errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(name.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(name.c_str());
    fail(error);
  }
}

}  // namespace tremoline::kit
