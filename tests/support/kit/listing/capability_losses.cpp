#include "support/kit/listing/capability_losses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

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
                                                         {"metering mode", "meteringMode"},
                                                         {"light source", "lightSource"},
                                                         {"white balance mode", "whiteBalanceMode"},
                                                         {"exposure mode", "exposureMode"},
                                                         {"scene capture type", "sceneCaptureType"}};
  return fields;
}

bool isItemField(const LossField& field) {
  return field.scope == LossScope::item && field.row.empty() &&
         (field.section == "versions" || field.section == "masters" || field.section == "videos");
}

// What the run names one item with: the fields named for it (none: all of the loss's), and whether
// it named a master or video, whose every version then has the loss.
struct NamedItem {
  std::optional<std::set<std::string>> fields;
  bool wholeMaster = false;
};

// One loss's per-item part: the fields it allows for each item the run names.
struct NamedFiles {
  std::string reason;
  std::vector<LossField> fields;
  /// The report's name of the item ("IMG_0001.JPG", "2019/IMG_0001.JPG (Black and white)").
  std::map<std::string, NamedItem> files;
};

std::optional<std::string> textField(const ListingRow& row, std::string_view name) {
  const auto* field = row.field(name);
  if (!field) return std::nullopt;
  const auto* text = std::get_if<std::string>(&field->value);
  return text ? std::optional(*text) : std::nullopt;
}

// A file's name with as many of its folders before it as the report gives where names repeat:
// "IMG_0001.JPG", "2019/IMG_0001.JPG", ... (Windows paths part at either slash).
void addLabels(const std::string& path, std::set<std::string>& labels) {
  std::vector<std::string> parts;
  for (std::size_t at = 0; at <= path.size();) {
    const auto end = std::min(path.find_first_of("/\\", at), path.size());
    if (end > at) parts.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  std::string label;
  for (std::size_t i = parts.size(); i-- > 0;) {
    label = label.empty() ? parts[i] : parts[i] + "/" + label;
    labels.insert(label);
  }
}

// The report's possible names of each master and video of a listing, and which of them name one
// item alone: a name two files share names neither.
class ItemLabels {
 public:
  explicit ItemLabels(const CatalogListing& listing) : listing_(listing) {
    std::map<std::string, std::set<std::string>> owners;
    // A video's copy is named by its video, as a photo's copy by its master.
    for (const char* section : {"masters", "videos"})
      if (const auto* rows = listing.section(section))
        for (const auto& row : rows->rows)
          if (!row.field("video")) add(std::string(section) + ":" + row.key, ownerLabels(section, row), owners);
    if (const auto* rows = listing.section("versions"))
      for (const auto& row : rows->rows)
        if (const auto master = textField(row, "master"); master && !labels_.count("masters:" + *master))
          add("masters:" + *master, versionMasterLabels(row, *master), owners);
    for (auto& [identity, labels] : labels_)
      for (auto at = labels.begin(); at != labels.end();) at = owners[*at].size() > 1 ? labels.erase(at) : ++at;
  }

  /// The names that name this master's or video's row alone.
  const std::set<std::string>& of(const std::string& section, const ListingRow& row) const {
    const auto video = textField(row, "video");
    const auto identity = section == "versions" ? "masters:" + textField(row, "master").value_or(row.key)
                          : video               ? "videos:" + *video
                                                : section + ":" + row.key;
    const auto found = labels_.find(identity);
    return found == labels_.end() ? none_ : found->second;
  }

 private:
  void add(const std::string& identity, std::set<std::string> labels,
           std::map<std::string, std::set<std::string>>& owners) {
    for (const auto& label : labels) owners[label].insert(identity);
    labels_[identity] = std::move(labels);
  }

  static std::set<std::string> ownerLabels(const std::string& section, const ListingRow& row) {
    std::set<std::string> labels;
    if (const auto path = textField(row, "path")) addLabels(*path, labels);
    addLabels(row.matchKey.substr(0, row.matchKey.find('|')), labels);
    // A library that keeps its files under other names is named by the name it imported them under.
    if (const auto name = textField(row, "name"); name && section == "masters") labels.insert(*name);
    return labels;
  }

  std::set<std::string> versionMasterLabels(const ListingRow& version, const std::string& master) const {
    std::set<std::string> labels;
    const auto keys = listing_.matchKeys.find("masters");
    if (keys != listing_.matchKeys.end())
      if (const auto key = keys->second.find(master); key != keys->second.end())
        addLabels(key->second.substr(0, key->second.find('|')), labels);
    addLabels(version.matchKey.substr(0, version.matchKey.find('|')), labels);
    return labels;
  }

  const CatalogListing& listing_;
  std::map<std::string, std::set<std::string>> labels_;
  const std::set<std::string> none_;
};

// The names under which the run names the row: a master's or video's by its name; a version's by its
// master's, a copy's with its own name after it; each with whether only a master's loss of that name
// covers the row (a copy under its master's bare name).
std::vector<std::pair<std::string, bool>> reportNames(const std::string& section, const ListingRow& row,
                                                      const ItemLabels& labels) {
  std::vector<std::pair<std::string, bool>> names;
  const auto* isMaster = row.field("isMaster");
  const bool copy = (section == "versions" && isMaster && std::holds_alternative<bool>(isMaster->value) &&
                     !std::get<bool>(isMaster->value)) ||
                    (section == "videos" && row.field("video"));
  const auto copyName = copy ? textField(row, "name").value_or("") : std::string();
  for (const auto& label : labels.of(section, row)) {
    if (!copy) {
      names.emplace_back(label, false);
      continue;
    }
    names.emplace_back(copyName.empty() ? label : label + " (" + copyName + ")", false);
    names.emplace_back(label, true);
  }
  return names;
}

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
      auto& item =
          perFile.files.try_emplace(name.substr(0, colon), NamedItem{std::set<std::string>{}, false}).first->second;
      item.wholeMaster = item.wholeMaster || object.kind == CatalogObjectProxy::Case::master ||
                         object.kind == CatalogObjectProxy::Case::videoMaster;
      auto& values = item.fields;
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
    // By the names the report gives, not by file names alone: one copy's loss, or one file's of two of
    // a name in two folders, is no other's.
    const ItemLabels labels(expected);
    for (const auto& loss : named)
      for (const auto& field : loss.fields) {
        // A false that reads back as none loses nothing.
        own.push_back({field.section, field.field, loss.reason, "", false, "false", false, "null"});
        const auto* rows = expected.section(field.section);
        if (!rows) continue;
        for (const auto& row : rows->rows) {
          const auto names = reportNames(field.section, row, labels);
          const bool isNamed = std::any_of(names.begin(), names.end(), [&](const auto& name) {
            const auto found = loss.files.find(name.first);
            return found != loss.files.end() && (!name.second || found->second.wholeMaster) &&
                   (!found->second.fields || found->second.fields->count(field.field));
          });
          if (!isNamed) continue;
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

std::vector<std::string> namesReportedLost(const CatalogCreatorResult& result, const DestinationLoss& loss) {
  std::vector<std::string> names;
  for (const auto& object : result.issueObjects(CatalogCreatorIssueCategory::catalogContent,
                                                CatalogCreatorIssueSubCategory::lossInDestination(loss.text())))
    names.push_back(object.displayName());
  return names;
}

}  // namespace tremoline::kit::testing
