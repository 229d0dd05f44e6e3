#include "support/kit/listing/capability_losses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace tremoline::kit::testing {

std::vector<AllowedLoss> capabilityLosses(const DestinationCapabilities& capabilities) {
  std::vector<AllowedLoss> losses;
  for (const auto& loss : capabilities.losses)
    for (const auto& field : loss.fields)
      losses.push_back({field.section, field.field, loss.text(), field.row, field.onlyAdded, {}, !field.onlyAdded});
  return losses;
}

namespace {

// The report's words for what of a photo's camera values is lost, as the listing's fields.
const std::map<std::string, std::string>& cameraValueFields() {
  static const std::map<std::string, std::string> fields{{"make", "make"},
                                                         {"camera", "camera"},
                                                         {"lens", "lens"},
                                                         {"aperture", "aperture"},
                                                         {"shutter speed", "shutter"},
                                                         {"ISO", "iso"},
                                                         {"focal length", "focalLength"},
                                                         {"35 mm focal length", "focalLength35mm"},
                                                         {"exposure compensation", "exposureBias"},
                                                         {"exposure program", "exposureProgram"},
                                                         {"metering mode", "meteringMode"}};
  return fields;
}

bool isItemField(const LossField& field) {
  return field.scope == LossScope::item && field.row.empty() &&
         (field.section == "versions" || field.section == "masters" || field.section == "videos");
}

// One loss's per-file part: the fields it allows for each file the run names.
struct NamedFiles {
  std::string reason;
  std::vector<LossField> fields;
  /// File name to the camera fields named for it; none: all of `fields`.
  std::map<std::string, std::optional<std::set<std::string>>> files;
};

}  // namespace

ListingLosses capabilityLossesTheRunNames(const DestinationCapabilities& capabilities,
                                          const CatalogCreatorResult& result) {
  std::vector<AllowedLoss> always;
  std::vector<NamedFiles> named;
  for (const auto& loss : capabilities.losses) {
    NamedFiles perFile{loss.text(), {}, {}};
    for (const auto& field : loss.fields) {
      if (isItemField(field))
        perFile.fields.push_back(field);
      else
        always.push_back({field.section, field.field, loss.text(), field.row, field.onlyAdded, {}, !field.onlyAdded});
    }
    if (perFile.fields.empty()) continue;
    for (const auto& object : result.issueObjects(CatalogCreatorIssueCategory::catalogContent,
                                                  CatalogCreatorIssueSubCategory::lossInDestination(loss.text()))) {
      const auto name = object.displayName();
      const auto colon = name.find(": ");
      const auto file = name.substr(0, colon);
      auto& values = perFile.files.try_emplace(file, std::set<std::string>{}).first->second;
      if (colon == std::string::npos) {
        values.reset();
        continue;
      }
      // A camera value's words name its field; another loss's words ("named ...") name none, and
      // the item may differ in any of the loss's fields.
      std::vector<std::string> words;
      for (std::size_t at = colon + 2; at <= name.size();) {
        const auto comma = std::min(name.find(", ", at), name.size());
        words.push_back(name.substr(at, comma - at));
        at = comma + 2;
      }
      const auto isCameraValue = [](const std::string& word) { return cameraValueFields().count(word) != 0; };
      if (std::none_of(words.begin(), words.end(), isCameraValue)) {
        values.reset();
        continue;
      }
      for (const auto& word : words) {
        if (!isCameraValue(word))
          ADD_FAILURE() << "no listing field for \"" << word << "\" of \"" << name << "\"";
        else if (values)
          values->insert(cameraValueFields().at(word));
      }
    }
    named.push_back(std::move(perFile));
  }
  return [always, named](const CatalogListing& expected, const CatalogListing&) {
    auto own = always;
    for (const auto& loss : named)
      for (const auto& field : loss.fields) {
        // A false that reads back as none loses nothing.
        own.push_back({field.section, field.field, loss.reason, "", false, "false", false, "null"});
        const auto* rows = expected.section(field.section);
        if (!rows) continue;
        for (const auto& row : rows->rows) {
          const auto file = std::filesystem::path(row.matchKey.substr(0, row.matchKey.find('|'))).filename().string();
          const auto found = loss.files.find(file);
          if (found == loss.files.end() || (found->second && !found->second->count(field.field))) continue;
          own.push_back(
              {field.section, field.field, loss.reason, "=" + row.matchKey, field.onlyAdded, {}, !field.onlyAdded});
        }
      }
    return own;
  };
}

ListingLosses capabilityLossesTheRunNames(const CatalogType& destination, const std::string& generation,
                                          const CatalogCreatorResult& result, ListingLosses also) {
  const auto* row = DestinationCapabilities::of(destination, generation);
  if (!row) {
    ADD_FAILURE() << "no capability row for " << destination.name();
    return also;
  }
  auto table = capabilityLossesTheRunNames(*row, result);
  return
      [table = std::move(table), also = std::move(also)](const CatalogListing& expected, const CatalogListing& actual) {
        auto own = table(expected, actual);
        return also ? joined(std::move(own), also(expected, actual)) : own;
      };
}

std::vector<AllowedLoss> capabilityLosses(const CatalogType& destination, const std::string& generation) {
  const auto* row = DestinationCapabilities::of(destination, generation);
  if (!row) {
    ADD_FAILURE() << "no capability row for " << destination.name();
    return {};
  }
  return capabilityLosses(*row);
}

std::vector<AllowedLoss> folderTreeLayoutRecording() {
  const char* reason = "the writer's dated folders of the files";
  // Below its own folder the writer adds a year, then a month and a day, or a year and its
  // "YYYY-MM-DD" day, or "Undated": nothing else, so a source's "Masters of Light" stays a row
  // to account for.
  const std::string dated = "(/(Undated|[0-9]{4}(/[0-9]{4}-[0-9]{2}-[0-9]{2}|/[0-9]{2}(/[0-9]{2})?)?))?";
  std::vector<AllowedLoss> recorded;
  for (const char* top : {"Masters", "Videos"}) {
    recorded.push_back({"folders", "", reason, "~" + std::string(top) + dated, true});
    recorded.push_back({"albums", "", reason, "~album:" + std::string(top) + dated, true});
  }
  return recorded;
}

std::vector<AllowedLoss> joined(std::vector<AllowedLoss> losses, const std::vector<AllowedLoss>& more) {
  losses.insert(losses.end(), more.begin(), more.end());
  return losses;
}

}  // namespace tremoline::kit::testing
