#include "support/kit/listing/same_content.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "kit/reader/face_capabilities.h"
#include "support/kit/listing/held_files.h"

namespace tremoline::kit::testing {

namespace {

// Identifiers differ from catalog to catalog; rows are paired by their match keys instead.
const std::set<std::string> kIdentifierFields{"uuid", "id"};

std::optional<double> number(const ListingValue& value) {
  if (const auto* i = std::get_if<std::int64_t>(&value)) return static_cast<double>(*i);
  if (const auto* d = std::get_if<double>(&value)) return *d;
  return std::nullopt;
}

// The match key of a referenced row; a row the listing does not hold (a tree's unlisted top
// folder) has no identity to compare.
std::string referenceKey(const CatalogListing& listing, const std::string& sections, const std::string& identifier) {
  std::stringstream names(sections);
  for (std::string section; std::getline(names, section, ',');) {
    const auto keys = listing.matchKeys.find(section);
    if (keys != listing.matchKeys.end() && keys->second.count(identifier)) return keys->second.at(identifier);
  }
  return "(not listed)";
}

// The field's value with references replaced by the match keys of the rows they name; a list in
// order where `inOrder`, else as a set.
ListingValue comparable(const CatalogListing& listing, const ListingField& field, bool inOrder) {
  if (field.references.empty()) return field.value;
  if (const auto* text = std::get_if<std::string>(&field.value)) return referenceKey(listing, field.references, *text);
  if (const auto* list = std::get_if<std::vector<std::string>>(&field.value)) {
    std::vector<std::string> keys;
    for (const auto& item : *list) keys.push_back(referenceKey(listing, field.references, item));
    if (!inOrder) std::sort(keys.begin(), keys.end());
    return keys;
  }
  return field.value;
}

bool isNeutral(const ListingValue& value) {
  if (std::holds_alternative<std::monostate>(value)) return true;
  if (const auto* flag = std::get_if<bool>(&value)) return !*flag;
  if (const auto n = number(value)) return *n == 0;
  if (const auto* text = std::get_if<std::string>(&value)) return text->empty();
  return false;
}

bool sameValue(const ListingValue& a, const ListingValue& b) {
  const auto x = number(a);
  const auto y = number(b);
  if (x && y) {
    if (std::isnan(*x) || std::isnan(*y)) return std::isnan(*x) && std::isnan(*y);
    return std::fabs(*x - *y) <= 1e-6 * std::max({1.0, std::fabs(*x), std::fabs(*y)});
  }
  return a == b;
}

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

bool coversField(const std::string& allowed, const std::string& field) {
  if (allowed == field) return true;
  if (field.empty()) return false;
  if (allowed == "*") return true;
  return allowed.size() > 1 && allowed.back() == '*' && startsWith(field, allowed.substr(0, allowed.size() - 1));
}

// A pattern is compiled once: rows are checked against every allowance of a pair.
const std::regex& rowPattern(const std::string& pattern) {
  static std::map<std::string, std::regex> compiled;
  auto found = compiled.find(pattern);
  if (found == compiled.end()) found = compiled.emplace(pattern, std::regex(pattern)).first;
  return found->second;
}

// A row prefix, with a leading "*" a row suffix ("*|master": every master version), with a
// leading "=" the one row ("=Tokyo", not "Tokyo Bay"), or with a leading "~" the rows the rest
// matches whole, as a regular expression.
bool coversRow(const std::string& allowed, const std::string& row) {
  if (!allowed.empty() && allowed[0] == '=') return row == std::string_view(allowed).substr(1);
  if (!allowed.empty() && allowed[0] == '~') return std::regex_match(row, rowPattern(allowed.substr(1)));
  if (!allowed.empty() && allowed[0] == '*') {
    const auto suffix = allowed.substr(1);
    return row.size() >= suffix.size() && row.compare(row.size() - suffix.size(), suffix.size(), suffix) == 0;
  }
  return startsWith(row, allowed);
}

// "2023-12-02T18:45:31.270-05:00" without its offset; the text as it is when it has none.
std::string withoutOffset(const std::string& text) {
  const auto t = text.find('T');
  if (t == std::string::npos) return text;
  const auto sign = text.find_first_of("+-", t);
  return sign == std::string::npos ? text : text.substr(0, sign);
}

// "2023-12-02T18:45:31.270" without its fraction of a second.
std::string withoutFraction(const std::string& text) {
  const auto t = text.find('T');
  const auto dot = text.find('.', t == std::string::npos ? 0 : t);
  if (t == std::string::npos || dot == std::string::npos) return text;
  auto end = dot + 1;
  while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
  return text.substr(0, dot) + text.substr(end);
}

const AllowedLoss* allowedBy(const ContentDifference& difference, const std::vector<AllowedLoss>& allowedLosses) {
  // A capture time whose wall clock came through and whose offset did not is the loss of the
  // offset, which the row lists on its own; one whose whole seconds came through and whose
  // fraction did not, the loss of the fraction ("captureDateFraction").
  if (difference.field == "captureDate" && !difference.expected.empty() && !difference.actual.empty()) {
    const auto expected = withoutOffset(difference.expected), actual = withoutOffset(difference.actual);
    // The offset's loss as the offset field itself shows it: "-04:00", or "null" for none.
    auto offset = difference;
    offset.field = "captureDateOffset";
    const auto offsetText = [](const std::string& text, std::size_t clock) {
      return text.size() > clock ? text.substr(clock) : std::string("null");
    };
    offset.expected = offsetText(difference.expected, expected.size());
    offset.actual = offsetText(difference.actual, actual.size());
    offset.added = offset.expected == "null";
    if (expected == actual) {
      if (const auto* loss = allowedBy(offset, allowedLosses); loss) return loss;
    } else if (withoutFraction(expected) == actual) {
      auto fraction = difference;
      fraction.field = "captureDateFraction";
      const auto* loss = allowedBy(fraction, allowedLosses);
      const bool sameOffset = difference.expected.substr(expected.size()) == difference.actual.substr(actual.size());
      if (loss && (sameOffset || allowedBy(offset, allowedLosses))) return loss;
    }
  }
  const auto found = std::find_if(allowedLosses.begin(), allowedLosses.end(), [&](const AllowedLoss& loss) {
    return loss.section == difference.section && coversField(loss.field, difference.field) &&
           coversRow(loss.row, difference.row) && (!loss.onlyAdded || difference.added) &&
           (!loss.onlyLost || !difference.added) && (loss.expected.empty() || difference.expected == loss.expected) &&
           (loss.actual.empty() || difference.actual == loss.actual);
  });
  return found == allowedLosses.end() ? nullptr : &*found;
}

std::optional<double> numberField(const ListingRow& row, const char* name) {
  const auto* field = row.field(name);
  return field ? number(field->value) : std::nullopt;
}

std::string roundedText(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, std::round(value * 1000) / 1000).ptr;
  return std::string(text, end);
}

// The faces as one face whichever image of a photo a catalog keeps it on: a face on a version
// shows on its master (whose versions all show it), its rectangle on the image as shown (the listing
// gives it so, whatever frame the reader keeps it in), and keyed to the precision a catalog that stores
// single floats keeps.
ListingSection comparableFaces(const CatalogListing& listing, const ListingSection& faces) {
  std::map<std::string, std::string> masterOfVersion;
  if (const auto* versions = listing.section("versions"))
    for (const auto& row : versions->rows) {
      const auto* uuid = row.field("uuid");
      const auto* master = row.field("master");
      if (!uuid || !master) continue;
      const auto* id = std::get_if<std::string>(&uuid->value);
      const auto* masterId = std::get_if<std::string>(&master->value);
      if (id && masterId) masterOfVersion[*id] = *masterId;
    }
  ListingSection out{faces.name, {}};
  std::set<std::string> seen;
  for (const auto& row : faces.rows) {
    std::optional<std::string> masterId;
    std::string image;
    if (const auto* video = row.field("video")) {
      // Kept apart from a photo's: a destination may keep regions on photos only.
      if (const auto* id = std::get_if<std::string>(&video->value)) image = "video:" + listing.matchKey("videos", *id);
    } else if (const auto* version = row.field("version")) {
      if (const auto* id = std::get_if<std::string>(&version->value))
        if (const auto found = masterOfVersion.find(*id); found != masterOfVersion.end()) masterId = found->second;
    } else if (const auto* master = row.field("master")) {
      if (const auto* id = std::get_if<std::string>(&master->value)) masterId = *id;
    }
    if (image.empty()) image = masterId ? listing.matchKey("masters", *masterId) : "(not listed)";
    const core::CGRect rect(numberField(row, "x").value_or(0), numberField(row, "y").value_or(0),
                            numberField(row, "width").value_or(0), numberField(row, "height").value_or(0));
    const auto* name = row.field("personName");
    const std::string person = name ? listingValueText(name->value) : "";
    ListingRow face;
    face.key = row.key;
    face.matchKey = image + "|" + person + "|" + roundedText(rect.minX()) + "," + roundedText(rect.minY());
    if (!seen.insert(face.matchKey).second) continue;
    face.fields = {{"image", image, {}},
                   {"x", rect.minX(), {}},
                   {"y", rect.minY(), {}},
                   {"width", rect.width(), {}},
                   {"height", rect.height(), {}}};
    for (const auto* kept : {"person", "personName", "confidence"})
      if (const auto* field = row.field(kept)) face.fields.push_back(*field);
    out.rows.push_back(std::move(face));
  }
  return out;
}

// The listing with its faces comparable.
CatalogListing withComparableFaces(CatalogListing listing) {
  for (auto& section : listing.sections)
    if (section.name == "faces") section = comparableFaces(listing, section);
  return listing;
}

}  // namespace

std::string ContentDifference::text() const {
  if (field.empty()) return section + " " + row + ": " + (expected.empty() ? "added" : "missing");
  return section + " " + row + " " + field + ": " + expected + " -> " + actual;
}

CatalogListing catalogListingWithPreviews(const CatalogHelperPtr& reader) {
  std::set<std::string> sections(catalogListingSections().begin(), catalogListingSections().end());
  sections.insert("previews");
  auto listing = catalogListing(reader, sections);
  std::set<std::string> previewed;
  const auto previews = std::find_if(listing.sections.begin(), listing.sections.end(),
                                     [](const ListingSection& section) { return section.name == "previews"; });
  if (previews != listing.sections.end()) {
    // A preview is one where the reader hands on its bytes or a file that is there: a reader may
    // name the file where a preview would be cached without looking.
    const auto holds = [](const ListingRow& row) {
      const auto* bytes = row.field("bytes");
      if (bytes && std::holds_alternative<std::int64_t>(bytes->value)) return std::get<std::int64_t>(bytes->value) > 0;
      const auto* path = row.field("path");
      const auto* file = path ? std::get_if<std::string>(&path->value) : nullptr;
      std::error_code error;
      return file && std::filesystem::is_regular_file(*file, error);
    };
    for (const auto& row : previews->rows)
      if (const auto* version = row.field("version"))
        if (const auto* uuid = std::get_if<std::string>(&version->value); uuid && holds(row)) previewed.insert(*uuid);
    listing.sections.erase(previews);
  }
  for (auto& section : listing.sections)
    if (section.name == "versions")
      for (auto& row : section.rows)
        row.fields.push_back({"preview", previewed.count(row.key) ? ListingValue(true) : ListingValue{}, {}});
  return listing;
}

std::vector<ContentDifference> listingDifferences(const CatalogListing& expectedListing,
                                                  const CatalogListing& actualListing) {
  const auto expected = withComparableFaces(expectedListing);
  const auto actual = withComparableFaces(actualListing);
  std::vector<ContentDifference> differences;
  for (const auto& section : expected.sections) {
    const auto* other = actual.section(section.name);
    // Rows of one key (two albums "2019" in different folders) each pair with the row of that key
    // they differ least from, none hiding another.
    std::multimap<std::string, const ListingRow*> actualRows;
    if (other)
      for (const auto& row : other->rows) actualRows.emplace(row.matchKey, &row);
    const auto fieldDifferences = [&](const ListingRow& row, const ListingRow& actualRow) {
      std::vector<ContentDifference> found;
      std::set<std::string> names;
      for (const auto& field : row.fields) names.insert(field.name);
      for (const auto& field : actualRow.fields) names.insert(field.name);
      for (const auto& name : names) {
        if (kIdentifierFields.count(name)) continue;
        const auto* a = row.field(name);
        const auto* b = actualRow.field(name);
        // The source decides: an order it keeps is one the destination must keep too.
        const bool inOrder = a ? a->ordered : b->ordered;
        const ListingValue va = a ? comparable(expected, *a, inOrder) : ListingValue{};
        const ListingValue vb = b ? comparable(actual, *b, inOrder) : ListingValue{};
        if (sameValue(va, vb)) continue;
        if (name.find('.') != std::string::npos && isNeutral(va) && isNeutral(vb)) continue;
        // A reference to a row the listing does not hold (a tree's top folder, a library's own
        // top-level container) is a reference to the top, as none is.
        const auto unlisted = [](const ListingValue& v) {
          const auto* text = std::get_if<std::string>(&v);
          return text && *text == "(not listed)";
        };
        const auto nothing = [](const ListingValue& v) { return std::holds_alternative<std::monostate>(v); };
        if ((unlisted(va) && nothing(vb)) || (nothing(va) && unlisted(vb))) continue;
        found.push_back({section.name, row.matchKey, name, a ? listingValueText(va) : "(no field)",
                         b ? listingValueText(vb) : "(no field)", a == nullptr || nothing(va)});
      }
      return found;
    };
    for (const auto& row : section.rows) {
      const auto [from, to] = actualRows.equal_range(row.matchKey);
      if (from == to) {
        differences.push_back({section.name, row.matchKey, "", "row", ""});
        continue;
      }
      auto best = from;
      auto bestDifferences = fieldDifferences(row, *from->second);
      for (auto candidate = std::next(from); candidate != to && !bestDifferences.empty(); ++candidate) {
        auto candidateDifferences = fieldDifferences(row, *candidate->second);
        if (candidateDifferences.size() < bestDifferences.size()) {
          best = candidate;
          bestDifferences = std::move(candidateDifferences);
        }
      }
      actualRows.erase(best);
      for (auto& difference : bestDifferences) differences.push_back(std::move(difference));
    }
    for (const auto& [key, row] : actualRows) differences.push_back({section.name, key, "", "", "row", true});
  }
  for (const auto& section : actual.sections) {
    if (expected.section(section.name)) continue;
    for (const auto& row : section.rows) differences.push_back({section.name, row.matchKey, "", "", "row", true});
  }
  return differences;
}

std::vector<ContentDifference> unexpectedDifferences(const std::vector<ContentDifference>& differences,
                                                     const std::vector<AllowedLoss>& allowedLosses) {
  std::vector<ContentDifference> left;
  for (const auto& difference : differences)
    if (!allowedBy(difference, allowedLosses)) left.push_back(difference);
  return left;
}

MatchKeyRewrite originalFileNames(const CatalogHelperPtr& library) {
  std::map<std::string, std::string> names;
  if (auto* masters = capability<HasMasters>(library))
    for (const auto& master : masters->masters(nullptr)) {
      const auto path = master->recordedMasterPath();
      if (path) names[*path] = master->originalFileName().value_or(master->fileName().value_or(*path));
    }
  if (auto* videos = capability<HasVideos>(library))
    for (const auto& video : videos->videos(nullptr))
      if (const auto path = video->videoPath())
        names[*path] = video->originalFileName().value_or(video->fileName().value_or(*path));
  const auto one = [names](const std::string& section, const std::string& key) {
    const auto bar = key.find('|');
    const auto found = names.find(key.substr(0, bar));
    if (found == names.end()) return fileNameMatchKey(section, key);
    return found->second + (bar == std::string::npos ? "" : key.substr(bar));
  };
  // A stack's key joins its members' keys with commas.
  return [one](const std::string& section, const std::string& key) {
    if (section != "stacks") return one(section, key);
    std::string rewritten;
    for (std::size_t start = 0; start <= key.size();) {
      auto end = key.find(',', start);
      if (end == std::string::npos) end = key.size();
      rewritten += (start > 0 ? "," : "") + one(section, key.substr(start, end - start));
      start = end + 1;
    }
    return rewritten;
  };
}

std::string fileNameMatchKey(const std::string&, const std::string& matchKey) {
  // A stack's key joins its members' keys with commas.
  std::string rewritten;
  std::size_t start = 0;
  while (start <= matchKey.size()) {
    auto end = matchKey.find(',', start);
    if (end == std::string::npos) end = matchKey.size();
    const auto part = matchKey.substr(start, end - start);
    const auto bar = part.find('|');
    const auto path = part.substr(0, bar);
    const bool isPath = !path.empty() && (path[0] == '/' || (path.size() > 2 && path[1] == ':' && path[2] == '/'));
    if (!rewritten.empty() || start > 0) rewritten += ',';
    rewritten += isPath ? path.substr(path.rfind('/') + 1) + (bar == std::string::npos ? "" : part.substr(bar)) : part;
    start = end + 1;
  }
  return rewritten;
}

namespace {

std::string identifierOf(const ListingRow& row) {
  const auto* id = row.field("uuid");
  const auto* text = id ? std::get_if<std::string>(&id->value) : nullptr;
  return text ? *text : row.key;
}

// Where a catalog keeps a file, and its own session of it: what tells two rows apart last, as each
// catalog names them its own way.
const std::set<std::string> kStorageFields{"path", "resolvedPath", "resolvedBy", "reference", "importSession"};

}  // namespace

std::string contentOrder(const CatalogListing& listing, const ListingRow& row) {
  std::string order;
  const std::vector<std::string> first{"captureDate", "width", "height", "format", "orientation", "duration", "size"};
  for (const auto& name : first)
    if (const auto* field = row.field(name)) order += listingValueText(field->value) + "\x1f";
  std::vector<const ListingField*> rest, storage;
  for (const auto& field : row.fields) {
    if (kIdentifierFields.count(field.name) || std::find(first.begin(), first.end(), field.name) != first.end())
      continue;
    (kStorageFields.count(field.name) ? storage : rest).push_back(&field);
  }
  const auto byName = [](const ListingField* a, const ListingField* b) { return a->name < b->name; };
  std::sort(rest.begin(), rest.end(), byName);
  std::sort(storage.begin(), storage.end(), byName);
  for (const auto* group : {&rest, &storage})
    for (const auto* field : *group)
      order += field->name + "=" + listingValueText(comparable(listing, *field, field->ordered)) + "\x1f";
  return order;
}

namespace {

// Rows of the section sharing a match key get "#2", "#3" ... in the order of what they hold, so that
// the same photos pair in both listings; `keyOf` gives a row's key before that. Rows alike in all
// they hold are interchangeable, so which of them comes first does not matter.
void makeUnique(CatalogListing& listing, ListingSection& section,
                const std::function<std::string(const ListingRow&)>& keyOf) {
  std::map<std::string, std::vector<ListingRow*>> byKey;
  for (auto& row : section.rows) {
    row.matchKey = keyOf(row);
    byKey[row.matchKey].push_back(&row);
  }
  auto& keys = listing.matchKeys[section.name];
  for (auto& [key, rows] : byKey) {
    std::vector<std::pair<std::string, ListingRow*>> ordered;
    for (auto* row : rows) ordered.emplace_back(contentOrder(listing, *row), row);
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < ordered.size(); ++i) {
      auto* row = ordered[i].second;
      if (i > 0) row->matchKey = key + "#" + std::to_string(i + 1);
      keys[identifierOf(*row)] = row->matchKey;
    }
  }
}

}  // namespace

CatalogListing rewrittenMatchKeys(CatalogListing listing, const MatchKeyRewrite& rewrite) {
  for (auto& section : listing.sections)
    for (auto& row : section.rows) row.matchKey = rewrite(section.name, row.matchKey);
  for (auto& [section, keys] : listing.matchKeys)
    for (auto& [identifier, key] : keys) key = rewrite(section, key);
  return listing;
}

CatalogListing withDistinctMatchKeys(CatalogListing listing) {
  for (auto& section : listing.sections) {
    if (section.name == "masters" || section.name == "videos")
      makeUnique(listing, section, [](const ListingRow& row) { return row.matchKey; });
    // A video's copy follows its video's key, as a version follows its master's.
    if (section.name == "videos")
      makeUnique(listing, section, [&](const ListingRow& row) {
        const auto* video = row.field("video");
        const auto* id = video ? std::get_if<std::string>(&video->value) : nullptr;
        const auto bar = row.matchKey.find("|copy:");
        if (!id || bar == std::string::npos) return row.matchKey;
        return listing.matchKey("videos", *id) + row.matchKey.substr(bar);
      });
  }
  // A video named by its version follows its video.
  listing.refreshVideoVersionKeys();
  for (auto& section : listing.sections) {
    if (section.name != "versions") continue;
    makeUnique(listing, section, [&](const ListingRow& row) {
      const auto* master = row.field("master");
      const auto* id = master ? std::get_if<std::string>(&master->value) : nullptr;
      const auto bar = row.matchKey.find('|');
      if (!id || bar == std::string::npos) return row.matchKey;
      return listing.matchKey("masters", *id) + row.matchKey.substr(bar);
    });
  }
  return listing;
}

void expectSameContent(const CatalogHelperPtr& expected, const CatalogHelperPtr& actual,
                       const std::vector<AllowedLoss>& givenLosses, const MatchKeyRewrite& rewrite,
                       const ListingLosses& listingLosses) {
  ASSERT_TRUE(expected);
  ASSERT_TRUE(actual);
  auto first = catalogListing(expected);
  auto second = catalogListing(actual);
  if (rewrite) {
    first = rewrittenMatchKeys(std::move(first), rewrite);
    second = rewrittenMatchKeys(std::move(second), rewrite);
  }
  auto differences = listingDifferences(first, second);
  // A copied file is the source's byte for byte, and a size is allowed to differ only where it is
  // the measure of such a file (or neither catalog has the file at hand), whatever else is allowed.
  for (auto& difference : heldFileDifferences(first, second)) differences.push_back(std::move(difference));
  const auto measured = sizesOfTheFilesHeld(first, second);
  auto allowedLosses = givenLosses;
  if (listingLosses)
    for (auto& loss : listingLosses(first, second)) allowedLosses.push_back(std::move(loss));
  for (const auto& difference : differences) {
    const bool size = (difference.section == "masters" || difference.section == "videos") && difference.field == "size";
    if (size && !allowedBy(difference, measured)) {
      ADD_FAILURE() << difference.text() << " (not the size of the file the destination holds)";
    } else if (const auto* loss = allowedBy(difference, size ? measured : allowedLosses)) {
      std::cout << "allowed: " << difference.text() << " (" << loss->reason << ")\n";
    } else {
      ADD_FAILURE() << difference.text();
    }
  }
}

}  // namespace tremoline::kit::testing
