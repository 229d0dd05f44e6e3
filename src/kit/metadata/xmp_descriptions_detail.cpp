/*
 * Brings a parsed XMP document to one description whose names use predictable prefixes, so later
 * lookups can compare literal names. A bare RDF root has to be wrapped first, because the merge
 * looks for rdf:RDF as a child of the root element and leaves the document alone when there is
 * none. The merge starts with a read-only check and does the full work only if that fails. The
 * full work renames before it moves anything, since duplicates are recognised by name, and settles
 * the declarations last. One prefix plan serves all descriptions, so a namespace gets the same
 * prefix in each.
 */
#include "kit/metadata/xmp_descriptions_detail.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/metadata/xmp_namespaces.h"

namespace tremoline::kit::xmp_detail {

namespace {

using Scope = std::map<std::string, std::string, std::less<>>;  // prefix -> namespace URI

// Used in two ways: to find the usual prefix of a URI, and to reserve these prefixes so that no
// other namespace can take them.
constexpr std::pair<std::string_view, std::string_view> kKnownPrefixes[] = {
    {"x", xmp_namespace::x},
    {"rdf", xmp_namespace::rdf},
    {"xmp", xmp_namespace::xmp},
    {"xmpMM", xmp_namespace::xmpMM},
    {"xmpRights", xmp_namespace::xmpRights},
    {"stEvt", xmp_namespace::stEvt},
    {"tiff", xmp_namespace::tiff},
    {"exif", xmp_namespace::exif},
    {"exifEX", xmp_namespace::exifEX},
    {"aux", xmp_namespace::aux},
    {"photoshop", xmp_namespace::photoshop},
    {"dc", xmp_namespace::dc},
    {"crd", xmp_namespace::crd},
    {"crs", xmp_namespace::crs},
    {"onone", xmp_namespace::onone},
    {"lr", xmp_namespace::lr},
    {"Iptc4xmpCore", xmp_namespace::Iptc4xmpCore},
    {"Iptc4xmpExt", xmp_namespace::Iptc4xmpExt},
    {"darktable", xmp_namespace::darktable},
};

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Which prefix each namespace gets in the merged description.
class PrefixPlan {
 public:
  // Known prefixes count as taken from the start, even if the document never uses them. A foreign
  // namespace bound to "dc" therefore becomes "dc1", whether or not the real dc schema turns up
  // later.
  PrefixPlan() {
    for (const auto& [prefix, uri] : kKnownPrefixes) taken_[std::string(prefix)] = std::string(uri);
  }

  // The first call for a URI fixes its prefix; later calls return the same one and ignore
  // `documentPrefix`. The reference points into a map that never erases, so it stays valid while
  // the plan lives.
  const std::string& prefixFor(const std::string& uri, std::string_view documentPrefix) {
    if (auto found = chosen_.find(uri); found != chosen_.end()) return found->second;
    std::string candidate(documentPrefix);
    // This namespace skips the table and keeps the document's prefix, though it can still get a
    // number below if that prefix belongs to another URI.
    if (uri != xmp_namespace::lr) {
      for (const auto& [prefix, known] : kKnownPrefixes) {
        if (known == uri) candidate = std::string(prefix);
      }
    }
    if (auto owner = taken_.find(candidate); owner != taken_.end() && owner->second != uri) {
      const std::string base = candidate;
      // The condition does the work: it builds the next candidate and tests it. With "a" and "a1"
      // both taken, the result is "a2".
      for (int n = 1; taken_.count(candidate = base + std::to_string(n)) > 0; ++n) {
      }
    }
    taken_[candidate] = uri;
    order_.push_back(uri);
    return chosen_[uri] = candidate;
  }

  const std::vector<std::string>& uris() const { return order_; }
  // Throws for a URI that never went through prefixFor.
  const std::string& chosen(const std::string& uri) const { return chosen_.at(uri); }

 private:
  std::map<std::string, std::string> taken_;                // prefix -> URI
  std::map<std::string, std::string, std::less<>> chosen_;  // URI -> prefix
  std::vector<std::string> order_;
};

// The scope is taken by value, so an inner declaration overrides an outer one for the same prefix
// without touching the caller's map. A default declaration (plain "xmlns") is not recorded, and
// names without a prefix are never renamed.
Scope withDeclarations(Scope scope, const pugi::xml_node& node) {
  for (auto attribute : node.attributes()) {
    std::string_view name = attribute.name();
    if (startsWith(name, "xmlns:")) scope[std::string(name.substr(6))] = attribute.value();
  }
  return scope;
}

// The name with its prefix replaced after the URI it is bound to; none when it keeps its name
// (unbound, or bound under the prefix chosen for its URI).
std::optional<std::string> renamed(std::string_view name, const Scope& scope, PrefixPlan& plan) {
  const auto colon = name.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view prefix = name.substr(0, colon);
  // These two prefixes are reserved by XML itself and must not be rebound.
  if (prefix == "xmlns" || prefix == "xml") return std::nullopt;
  const auto bound = scope.find(prefix);
  if (bound == scope.end()) return std::nullopt;
  const std::string& chosen = plan.prefixFor(bound->second, prefix);
  if (chosen == prefix) return std::nullopt;
  std::string text = chosen;
  text += name.substr(colon);
  return text;
}

bool declaresNamespaces(const pugi::xml_node& node) {
  for (auto attribute : node.attributes())
    if (startsWith(attribute.name(), "xmlns:")) return true;
  return false;
}

// Most elements declare nothing: they share their parent's scope instead of copying it.
void renameTree(pugi::xml_node node, const Scope& inherited, PrefixPlan& plan) {
  std::optional<Scope> own;
  // Read before the loop below renames the declarations: scopes hold the document's original
  // prefixes, and names are resolved through those.
  if (declaresNamespaces(node)) own = withDeclarations(inherited, node);
  const Scope& scope = own ? *own : inherited;
  if (const auto name = renamed(node.name(), scope, plan)) node.set_name(name->c_str());
  for (auto attribute : node.attributes()) {
    std::string_view attributeName = attribute.name();
    if (startsWith(attributeName, "xmlns:")) {
      // A declaration below the description follows the renaming of its prefix.
      const std::string uri = attribute.value();
      const std::string newName = "xmlns:" + plan.prefixFor(uri, attributeName.substr(6));
      if (newName != attributeName) attribute.set_name(newName.c_str());
      continue;
    }
    if (const auto newName = renamed(attributeName, scope, plan)) attribute.set_name(newName->c_str());
  }
  for (auto child : node.children()) {
    if (child.type() == pugi::node_element) renameTree(child, scope, plan);
  }
}

// The prefix the merge gives a namespace first declared under `documentPrefix`, before any clash.
std::string_view usualPrefix(std::string_view uri, std::string_view documentPrefix) {
  // Mirrors the candidate choice in PrefixPlan::prefixFor. The two must change together, or the
  // check could pass a document that the merge would rename.
  std::string_view candidate = documentPrefix;
  if (uri != xmp_namespace::lr) {
    for (const auto& [prefix, known] : kKnownPrefixes) {
      if (known == uri) candidate = prefix;
    }
  }
  return candidate;
}

// Looks at descendants only; declarations on the node itself do not count.
bool declaresBelow(const pugi::xml_node& node) {
  for (auto child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    if (declaresNamespaces(child) || declaresBelow(child)) return true;
  }
  return false;
}

}  // namespace

void wrapBareRDF(pugi::xml_document& document) {
  pugi::xml_node root = document.document_element();
  // An empty document has a null root with an empty name, so it leaves here as well.
  if (std::string_view(root.name()) != "rdf:RDF") return;
  pugi::xml_node meta = document.insert_child_before("x:xmpmeta", root);
  meta.append_attribute("xmlns:x").set_value(std::string(xmp_namespace::x).c_str());
  // Moves the whole subtree instead of copying it; the wrapper was inserted at the root's old
  // place beforehand.
  meta.append_move(root);
}

bool holdsOneMergedDescription(const pugi::xml_document& document) {
  pugi::xml_node root = document.document_element();
  // Without a root, an rdf:RDF or a description the full merge returns early too, so "nothing to
  // change" is the right answer here and in the two tests below.
  if (!root) return true;
  pugi::xml_node rdf = root.child("rdf:RDF");
  if (!rdf) return true;
  pugi::xml_node description = rdf.child("rdf:Description");
  if (!description) return true;
  if (description.next_sibling("rdf:Description")) return false;
  if (declaresBelow(description)) return false;
  // Every declaration in scope binds one prefix to one namespace and back, under the prefix the
  // merge would choose for it, which no known schema claims for another namespace.
  std::vector<std::pair<std::string_view, std::string_view>> bindings;  // prefix, URI
  for (const pugi::xml_node& node : {root, rdf, description}) {
    for (auto attribute : node.attributes()) {
      const std::string_view name = attribute.name();
      if (!startsWith(name, "xmlns:")) continue;
      const std::string_view prefix = name.substr(6), uri = attribute.value();
      if (usualPrefix(uri, prefix) != prefix) return false;
      for (const auto& [knownPrefix, known] : kKnownPrefixes) {
        if (knownPrefix == prefix && known != uri) return false;
      }
      for (const auto& [otherPrefix, otherUri] : bindings) {
        // Prefix and URI must match together or differ together. Binding "a" and "b" to one URI
        // fails, as does binding "a" to two URIs, while repeating the same pair on an outer and an
        // inner element passes.
        if ((otherPrefix == prefix) != (otherUri == uri)) return false;
      }
      bindings.emplace_back(prefix, uri);
    }
  }
  return true;
}

void mergeDescriptions(pugi::xml_document& document) {
  // Most packets (every one Lightroom writes) are in that shape already: renaming them changes nothing.
  if (!holdsOneMergedDescription(document)) renameAndMergeDescriptions(document);
}

void renameAndMergeDescriptions(pugi::xml_document& document) {
  pugi::xml_node root = document.document_element();
  if (!root) return;
  pugi::xml_node rdf = root.child("rdf:RDF");
  if (!rdf) return;
  // Declarations on rdf:RDF override those on the root.
  const Scope outer = withDeclarations(withDeclarations({}, root), rdf);

  // Collected up front because the merge below removes elements from this sibling list.
  std::vector<pugi::xml_node> descriptions;
  for (auto child : rdf.children("rdf:Description")) descriptions.push_back(child);
  if (descriptions.empty()) return;

  PrefixPlan plan;
  // Each description's declarations, taken before the renaming changes its attributes.
  for (auto description : descriptions) {
    const Scope scope = withDeclarations(outer, description);
    for (auto attribute : description.attributes()) {
      std::string_view name = attribute.name();
      // Registers each declared namespace, even one no property uses. The later chosen() calls on
      // the first description's declarations depend on this.
      if (startsWith(name, "xmlns:")) plan.prefixFor(attribute.value(), name.substr(6));
    }
    for (auto attribute : description.attributes()) {
      std::string_view name = attribute.name();
      if (startsWith(name, "xmlns:")) continue;
      if (const auto newName = renamed(name, scope, plan)) attribute.set_name(newName->c_str());
    }
    for (auto child : description.children()) {
      if (child.type() == pugi::node_element) renameTree(child, scope, plan);
    }
  }

  pugi::xml_node first = descriptions.front();
  for (std::size_t i = 1; i < descriptions.size(); ++i) {
    pugi::xml_node other = descriptions[i];
    for (auto attribute : other.attributes()) {
      std::string_view name = attribute.name();
      if (startsWith(name, "xmlns:") || name == "rdf:about") continue;
      // A property may be written as an attribute or as a child element, so both forms are
      // checked; whichever came first in document order wins.
      if (first.attribute(attribute.name()) || first.child(attribute.name())) continue;
      first.append_attribute(attribute.name()).set_value(attribute.value());
    }
    for (pugi::xml_node child = other.first_child(); child;) {
      // Fetched before the move, which gives the child new siblings.
      pugi::xml_node next = child.next_sibling();
      if (child.type() == pugi::node_element && !first.child(child.name()) && !first.attribute(child.name())) {
        first.append_move(child);
      }
      child = next;
    }
    // Discards what was not moved: repeated properties, declarations and non-element nodes.
    rdf.remove_child(other);
  }

  // The one description declares every namespace its properties use, under the prefix chosen.
  for (auto attribute = first.first_attribute(); attribute;) {
    auto next = attribute.next_attribute();
    std::string_view name = attribute.name();
    if (startsWith(name, "xmlns:")) {
      const std::string uri = attribute.value();
      // Stale declarations must go before the loop below adds new ones, because that loop tests by
      // attribute name alone. A leftover "xmlns:dc" bound to a foreign URI would otherwise keep
      // the real one from being added.
      if (plan.chosen(uri) != name.substr(6)) first.remove_attribute(attribute);
    }
    attribute = next;
  }
  for (const auto& uri : plan.uris()) {
    if (uri == xmp_namespace::rdf || uri == xmp_namespace::x) continue;
    const std::string declaration = "xmlns:" + plan.chosen(uri);
    // Skipped only if an outer element binds this very prefix to this very URI. If it binds the
    // prefix to something else, the declaration added here overrides it.
    if (auto outerBinding = outer.find(plan.chosen(uri)); outerBinding != outer.end() && outerBinding->second == uri) {
      continue;
    }
    if (!first.attribute(declaration.c_str())) first.append_attribute(declaration.c_str()).set_value(uri.c_str());
  }
}

}  // namespace tremoline::kit::xmp_detail
