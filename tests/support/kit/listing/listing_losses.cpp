#include "support/kit/listing/listing_losses.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <utility>
#include <variant>

#include "kit/model/untitled_version_name.h"
#include "support/kit/listing/capability_losses.h"

namespace tremoline::kit::testing {

namespace fs = std::filesystem;

namespace {

// A listed time ("2019-06-22T23:30:00+09:00", "2019-06-22T00:00:00Z") as seconds of its wall clock
// read as UTC: its offset left aside.
std::optional<std::int64_t> wallClockSeconds(const std::string& text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d", &year, &month, &day, &hour, &minute, &second) != 6)
    return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  if (!date.ok()) return std::nullopt;
  return std::chrono::sys_days(date).time_since_epoch().count() * 86400 + hour * 3600 + minute * 60 + second;
}

}  // namespace

std::optional<std::string> textOf(const ListingRow& row, const char* name) {
  const auto* field = row.field(name);
  if (!field) return std::nullopt;
  if (const auto* text = std::get_if<std::string>(&field->value)) return *text;
  return std::nullopt;
}

bool holdsAValue(const std::string& text) {
  static const std::set<std::string> none{"",      "null", "(no field)", "(not listed)", "\"(not listed)\"",
                                          "false", "0",    "[]",         "\"\""};
  return !none.count(text);
}

// The match keys of the rows a reference field of the row names.
std::vector<std::string> referencedKeys(const CatalogListing& listing, const ListingRow& row,
                                        const std::string& field) {
  std::vector<std::string> keys;
  const auto* found = row.field(field);
  if (!found) return keys;
  const auto add = [&](const std::string& id) {
    keys.push_back(found->references.empty() ? id : listing.matchKey(found->references, id));
  };
  if (const auto* list = std::get_if<std::vector<std::string>>(&found->value)) {
    for (const auto& id : *list) add(id);
  } else if (const auto* one = std::get_if<std::string>(&found->value)) {
    add(*one);
  }
  return keys;
}

// A keyword path and the paths below it, as the listing holds them.
bool isAtOrBelow(const std::string& path, const std::string& keyword) {
  return path == keyword || path.rfind(keyword + "|", 0) == 0;
}

const ListingRow* rowKeyed(const CatalogListing& listing, const std::string& section, const std::string& key) {
  if (const auto* rows = listing.section(section))
    for (const auto& row : rows->rows)
      if (row.matchKey == key) return &row;
  return nullptr;
}

void withPeopleKeptAsShown(const CatalogListing& expected, CatalogListing& actual) {
  for (auto& section : actual.sections) {
    if (section.name != "versions") continue;
    for (auto& row : section.rows) {
      const auto* source = rowKeyed(expected, "versions", row.matchKey);
      const auto* people = source ? source->field("people") : nullptr;
      const auto* paths = people ? std::get_if<std::vector<std::string>>(&people->value) : nullptr;
      if (!paths) continue;
      for (auto& field : row.fields) {
        auto* shown = field.name == "peopleShown" ? std::get_if<std::vector<std::string>>(&field.value) : nullptr;
        if (!shown) continue;
        std::erase_if(*shown, [&](const std::string& name) {
          return std::any_of(paths->begin(), paths->end(), [&](const std::string& path) {
            return path.substr(path.rfind('|') == std::string::npos ? 0 : path.rfind('|') + 1) == name;
          });
        });
        if (shown->empty()) field.value = std::monostate{};
      }
    }
  }
}

std::string valueOf(const ListingRow& row, const char* name) {
  const auto* field = row.field(name);
  return field ? listingValueText(field->value) : "null";
}

// A keyword no photo or video carries is unused, whatever the source's reader lists it as.
std::vector<AllowedLoss> keywordsNoPhotoUses(const CatalogListing& expected, const CatalogListing& actual) {
  std::vector<AllowedLoss> own;
  const auto* keywords = expected.section("keywords");
  if (!keywords) return own;
  std::set<std::string> carried;
  for (const char* name : {"versions", "videos"})
    if (const auto* rows = expected.section(name))
      for (const auto& row : rows->rows)
        for (const char* field : {"keywords", "people"})
          for (const auto& keyword : referencedKeys(expected, row, field)) carried.insert(keyword);
  for (const auto& row : keywords->rows) {
    const auto* written = rowKeyed(actual, "keywords", row.matchKey);
    if (valueOf(row, "referenced") != "true" || !written || valueOf(*written, "referenced") != "false") continue;
    if (std::none_of(carried.begin(), carried.end(),
                     [&](const std::string& keyword) { return isAtOrBelow(keyword, row.matchKey); }))
      own.push_back({"keywords", "referenced", "no photo or video carries the keyword", "=" + row.matchKey});
  }
  return own;
}

// A destination that names a master by its file (Capture One, Luminar, a tree, Photos' copies by
// their original names; Lightroom by its base name) gives it the name of the file it holds or
// names: another name is a fault.
std::vector<AllowedLoss> mastersNamedByTheirFiles(const CatalogListing& expected, const CatalogListing& actual,
                                                  bool baseName) {
  std::vector<AllowedLoss> own;
  const auto* masters = expected.section("masters");
  if (!masters) return own;
  for (const auto& row : masters->rows) {
    const auto* written = rowKeyed(actual, "masters", row.matchKey);
    if (!written) continue;
    const auto name = textOf(*written, "name");
    auto file = textOf(*written, "resolvedPath");
    if (!file) file = textOf(*written, "path");
    if (name && file && *name == (baseName ? fs::path(*file).stem() : fs::path(*file).filename()).string())
      own.push_back(
          {"masters", "name",
           baseName ? "Lightroom names a master by its file's base name" : "the destination names a master by its file",
           "=" + row.matchKey});
  }
  return own;
}

std::vector<AllowedLoss> originalNamesKept(const CatalogListing& expected, const CatalogListing& actual) {
  std::vector<AllowedLoss> own;
  // The original name, else the name, else (Lightroom names a master without its extension) the
  // name of its file.
  const auto importedNames = [](const ListingRow& row) {
    if (auto name = textOf(row, "originalName")) return std::vector<std::string>{*name};
    std::vector<std::string> names;
    if (auto name = textOf(row, "name")) names.push_back(*name);
    for (const char* path : {"path", "resolvedPath"})
      if (auto file = textOf(row, path)) names.push_back(fs::path(*file).filename().string());
    return names;
  };
  for (const char* section : {"masters", "videos"}) {
    const auto* rows = expected.section(section);
    if (!rows) continue;
    for (const auto& row : rows->rows) {
      const auto* written = rowKeyed(actual, section, row.matchKey);
      if (!written) continue;
      auto name = textOf(row, "originalName");
      if (!name) name = textOf(row, "name");
      const auto kept = importedNames(*written);
      if (name && std::find(kept.begin(), kept.end(), *name) != kept.end())
        own.push_back({section, "originalName", "the name it was imported under is kept as its file's or apart",
                       "=" + row.matchKey});
    }
  }
  return own;
}

// A destination that counts as used only the keywords a photo carries itself (not their parents)
// lists a keyword no photo of it carries as unused.
std::vector<AllowedLoss> keywordsUsedWhereCarriedThemselves(const CatalogListing& expected,
                                                            const CatalogListing& actual, const char* reason) {
  std::vector<AllowedLoss> own;
  const auto* keywords = expected.section("keywords");
  if (!keywords) return own;
  std::set<std::string> carried;
  for (const char* name : {"versions", "videos"})
    if (const auto* rows = actual.section(name))
      for (const auto& row : rows->rows)
        for (const char* field : {"keywords", "people"})
          for (const auto& keyword : referencedKeys(actual, row, field)) carried.insert(keyword);
  for (const auto& row : keywords->rows) {
    const auto* written = rowKeyed(actual, "keywords", row.matchKey);
    if (!written || valueOf(*written, "referenced") != "false" || carried.count(row.matchKey)) continue;
    own.push_back({"keywords", "referenced", reason, "=" + row.matchKey});
  }
  return own;
}

// A timeline is counted from a catalog's own photos, by day or by moment as each application groups
// them, so a destination's days need not be its source's. They may differ only where its timeline
// counts every dated photo and video it holds, in its own unit: an asset of Photos (a Live Photo's
// motion is one with its still), an image of Capture One (its variants are one), a version of
// Lightroom and Luminar (a video's copies among them); and where each of its days holds as many of
// them as it counts, in the UTC day or moment it names or a zone's hours around it. A tree keeps no
// timeline.
std::vector<AllowedLoss> timelineOfItsOwnPhotos(const CatalogType& destination, const CatalogListing& actual) {
  const auto* timeline = actual.section("timeline");
  if (!timeline) return {{"timeline", "", "the destination keeps no timeline", "", false, {}, true}};
  const auto raw = destination.rawValue();
  const auto dated = [](const ListingRow& row) { return holdsAValue(valueOf(row, "captureDate")); };
  std::set<std::pair<std::string, std::string>> stills;
  std::vector<std::optional<std::int64_t>> held;
  if (const auto* rows = actual.section(raw == CatalogType::captureOne().rawValue() ? "masters" : "versions"))
    for (const auto& row : rows->rows)
      if (dated(row)) {
        held.push_back(wallClockSeconds(valueOf(row, "captureDate")));
        const auto file = fs::path(row.matchKey.substr(0, row.matchKey.find('|')));
        stills.emplace(file.stem().string(), valueOf(row, "captureDate"));
      }
  if (const auto* rows = actual.section("videos"))
    for (const auto& row : rows->rows) {
      if (row.field("video") || !dated(row)) continue;
      const auto file = fs::path(row.matchKey.substr(0, row.matchKey.find('|')));
      const bool motion = raw == CatalogType::newApplePhotos().rawValue() &&
                          stills.count({file.stem().string(), valueOf(row, "captureDate")});
      if (!motion) held.push_back(wallClockSeconds(valueOf(row, "captureDate")));
    }
  // Where the unit is a version, a video's copies count beside the video, at its date.
  if (raw != CatalogType::captureOne().rawValue() && raw != CatalogType::newApplePhotos().rawValue())
    if (const auto* rows = actual.section("videos"))
      for (const auto& copy : rows->rows) {
        const auto of = textOf(copy, "video");
        if (!of) continue;
        const auto video =
            std::find_if(rows->rows.begin(), rows->rows.end(), [&](const ListingRow& row) { return row.key == *of; });
        if (video != rows->rows.end() && dated(*video))
          held.push_back(wallClockSeconds(valueOf(*video, "captureDate")));
      }
  std::int64_t counted = 0;
  for (const auto& day : timeline->rows) {
    const auto* count = day.field("count");
    const auto* n = count ? std::get_if<std::int64_t>(&count->value) : nullptr;
    const auto start = wallClockSeconds(valueOf(day, "date"));
    if (!n || !start) return {};
    counted += *n;
    // The day it names, widened by the fourteen hours a zone can lie from UTC either way.
    const std::int64_t zone = 14 * 3600;
    const auto near = std::count_if(held.begin(), held.end(), [&](const std::optional<std::int64_t>& moment) {
      return moment && *moment >= *start - zone && *moment < *start + 86400 + zone;
    });
    if (near < *n) return {};
  }
  if (counted != static_cast<std::int64_t>(held.size())) return {};
  const char* reason = "the destination's timeline counts its own photos by its own days";
  return {{"timeline", "", reason}, {"timeline", "count", reason}};
}

std::vector<AllowedLoss> namesOfTheirFilesOrTitles(const CatalogListing& expected, const std::string& reason) {
  std::vector<AllowedLoss> own;
  std::map<std::string, std::string> masterFiles;
  if (const auto* masters = expected.section("masters"))
    for (const auto& row : masters->rows)
      if (const auto name = textOf(row, "name")) masterFiles[row.key] = *name;
  for (const char* section : {"versions", "videos"}) {
    const auto* rows = expected.section(section);
    if (!rows) continue;
    for (const auto& row : rows->rows) {
      const auto name = textOf(row, "name");
      std::vector<fs::path> files{fs::path(row.matchKey.substr(0, row.matchKey.find('|')))};
      if (const auto path = textOf(row, "path")) files.emplace_back(*path);
      if (const auto master = textOf(row, "master"); master && masterFiles.count(*master))
        files.emplace_back(masterFiles.at(*master));
      const bool byFile = name && std::any_of(files.begin(), files.end(), [&](const fs::path& file) {
                            return *name == file.filename().string() || *name == file.stem().string();
                          });
      if (!name || name->empty() || isUntitledVersionName(*name) || byFile || textOf(row, "title") == *name)
        own.push_back({section, "name", reason, "=" + row.matchKey});
    }
  }
  return own;
}

ListingLosses ownRecordingsOf(const CatalogType& destination) {
  return [destination](const CatalogListing& expected, const CatalogListing& actual) {
    const auto raw = destination.rawValue();
    const bool lightroom = raw == CatalogType::lightroom().rawValue();
    auto own = joined(keywordsNoPhotoUses(expected, actual), mastersNamedByTheirFiles(expected, actual, lightroom));
    own = joined(own, originalNamesKept(expected, actual));
    if (lightroom)
      own =
          joined(own, keywordsUsedWhereCarriedThemselves(
                          expected, actual, "Lightroom counts a keyword as used only where a photo carries it itself"));
    if (raw == CatalogType::fileSystem().rawValue())
      own = joined(own, keywordsUsedWhereCarriedThemselves(expected, actual,
                                                           "a tree counts as used only what its sidecars name"));
    // Its reader lists every keyword as used: only an unused one may read back so.
    if (raw == CatalogType::captureOne().rawValue())
      own.push_back({"keywords", "referenced", "Capture One's reader lists every keyword as used", "", false, "false",
                     false, "true"});
    return joined(own, timelineOfItsOwnPhotos(destination, actual));
  };
}

}  // namespace tremoline::kit::testing
