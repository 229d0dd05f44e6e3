#pragma once

// The canonical listing of what a reader hands to writers: one section per kind of object, one row
// per object with named fields, rows sorted by their match keys (paths and names). `tremoline dump` prints it as text
// or JSON, and the round-trip tests compare two listings field by field. Every catalog kind is listed through the same
// capabilities, so two listings of different kinds compare directly.

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kit/reader/catalog_helper.h"

namespace tremoline::kit {

/// One value of a listing: absent, a flag, a whole number, a real number, a text or a list of texts.
using ListingValue = std::variant<std::monostate, bool, std::int64_t, double, std::string, std::vector<std::string>>;

struct ListingField {
  std::string name;
  ListingValue value;
  /// The section whose rows the value's texts identify ("masters", "versions" ...), or several
  /// tried in turn ("versions,videos"); empty when the value is content. Identifiers differ between catalogs, so comparisons go through the rows'
  /// match keys instead.
  std::string references;
  /// False for a list whose order the catalog does not keep (compared as a set).
  bool ordered = true;
};

struct ListingRow {
  /// The row's identifier in its catalog; it orders rows of equal match keys.
  std::string key;
  /// What identifies the row across catalogs: paths and names, never identifiers.
  std::string matchKey;
  std::vector<ListingField> fields;

  /// The field with the name, null when the row has none.
  const ListingField* field(std::string_view name) const;
};

struct ListingSection {
  std::string name;
  std::vector<ListingRow> rows;
};

struct CatalogListing {
  /// In printing order; only the sections asked for.
  std::vector<ListingSection> sections;
  /// Per section, the identifier of each row to its match key (every section, asked for or not).
  std::map<std::string, std::map<std::string, std::string>> matchKeys;
  /// Per video version named apart from its video, the video's identifier and what follows its match
  /// key ("" for the video's own version, "|copy:<name>" for a copy): albums and stacks may name a
  /// video by its version, whose match key ("videoVersions") is made from these.
  std::map<std::string, std::pair<std::string, std::string>> videoVersions;

  const ListingSection* section(std::string_view name) const;
  /// Makes the "videoVersions" match keys again from the videos' (after their keys changed).
  void refreshVideoVersionKeys();
  /// The match key of an identifier of the section (or of the first of several, comma-separated,
  /// that holds it); the identifier itself when the row is unknown.
  std::string matchKey(const std::string& section, const std::string& identifier) const;
};

/// The sections listed by default, in printing order.
const std::vector<std::string>& catalogListingSections();
/// Sections listed only when asked for: they read more than the catalog itself.
const std::vector<std::string>& optInCatalogListingSections();

/// The listing of a loaded reader. With no section named, every default section is listed; the
/// content of a section never depends on which other sections are asked for. Throws
/// std::invalid_argument for an unknown section name.
CatalogListing catalogListing(const CatalogHelperPtr& reader, const std::set<std::string>& sections = {});

/// "name (count)" per section, then one line per row: `field=value` pairs in a fixed order, texts
/// with blanks or quotes quoted, line breaks and other control characters escaped, absent values as null.
std::string listingText(const CatalogListing& listing);
/// One JSON object keyed by section name, each an array of row objects; numbers are JSON numbers
/// and absent values null.
std::string listingJSON(const CatalogListing& listing);
/// `listingText` of the listing, written while it is made: the versions' rows, the bulk of a large
/// catalog's listing, are made a chunk at a time and never held together.
void writeListingText(const CatalogHelperPtr& reader, const std::set<std::string>& sections, std::ostream& out);
/// The object of `listingJSON`, made the same way, with the members of `head` (a key and its value as
/// JSON text) before the sections.
void writeListingJSON(const CatalogHelperPtr& reader, const std::set<std::string>& sections, std::ostream& out,
                      const std::vector<std::pair<std::string, std::string>>& head = {});
/// A value in the text form.
std::string listingValueText(const ListingValue& value);

}  // namespace tremoline::kit
