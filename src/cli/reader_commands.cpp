// `tremoline info` and `tremoline dump`: what a reader gives for a catalog, as a summary or as a
// full, sorted listing that golden tests can compare.

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "cli/command.h"
#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/model/catalog_definitions.h"
#include "kit/model/catalog_errors.h"
#include "kit/model/keywords.h"
#include "kit/model/version_preview.h"
#include "kit/reader/catalog_helper.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_info.h"
#include "kit/reader/face_capabilities.h"

namespace {

using namespace tremoline;
using nlohmann::json;

// The listing's sections, in the order they are printed.
const std::vector<std::string>& dumpSections() {
  static const std::vector<std::string> sections{"masters", "versions", "videos", "albums",   "folders",
                                                 "stacks",  "keywords", "faces",  "timeline", "volumes"};
  return sections;
}

// Sections listed only when asked for: they read more than the catalog itself.
const std::vector<std::string>& optInDumpSections() {
  static const std::vector<std::string> sections{"previews"};
  return sections;
}

kit::CatalogHelperPtr loadReader(
    const std::string& path, const kit::CatalogHelperConfiguration& configuration = kit::CatalogHelperConfiguration{}) {
  auto reader = kit::CatalogHelperFactory::getCatalogHelper(path, configuration);
  if (!reader) throw std::runtime_error("no reader for " + path);
  if (!reader->load(kit::CatalogLoadingHint::standard)) throw std::runtime_error("cannot load the catalog " + path);
  return reader;
}

template <class T>
json optionalJSON(const std::optional<T>& value) {
  return value ? json(*value) : json(nullptr);
}

// Numbers with a fixed count of decimals and a dot whatever the locale, so listings diff well.
std::string fixed(double value, int decimals = 3) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return std::string(buffer, result.ptr);
}

json optionalNumber(const std::optional<double>& value) { return value ? json(fixed(*value, 1)) : json(nullptr); }

std::string utcText(const kit::Date& date) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return buffer;
}

// A value on one line: line breaks and tabs of texts are written as escapes.
std::string text(const json& value) {
  if (!value.is_string()) return value.dump();
  std::string out;
  for (const char ch : value.get<std::string>()) {
    if (ch == '\n') {
      out += "\\n";
    } else if (ch == '\t') {
      out += "\\t";
    } else {
      out += ch;
    }
  }
  return out;
}

// One object per line, keys in a fixed order, so the listing diffs well.
void printSection(std::ostream& out, const std::string& title, const std::vector<json>& items) {
  out << title << " (" << items.size() << ")\n";
  for (const auto& item : items) {
    out << " ";
    for (const auto& [key, value] : item.items()) out << ' ' << key << '=' << text(value);
    out << '\n';
  }
}

template <class Ptr>
void sortByUuid(std::vector<Ptr>& items) {
  std::sort(items.begin(), items.end(), [](const Ptr& a, const Ptr& b) { return a->uuid() < b->uuid(); });
}

// How many files of one kind (photos, videos) are on this machine, and the root folders the others
// lie under when no rule found them.
struct Reachability {
  std::size_t total = 0;
  std::size_t reachable = 0;
  std::map<std::string, std::size_t> offlineUnder;

  void count(const std::optional<std::string>& path, const std::optional<std::string>& resolution,
             kit::HasMasters* roots) {
    ++total;
    std::error_code error;
    if (path && std::filesystem::is_regular_file(*path, error)) {
      ++reachable;
      return;
    }
    if (!path || resolution != "offline") return;
    const auto root = roots ? roots->masterRootFolder(*path) : std::nullopt;
    std::string folder = root ? root->path : std::filesystem::path(*path).parent_path().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    ++offlineUnder[folder];
  }
};

// "/mnt/pictures/" for "C:/Users/x/Pictures/": where such a folder might be mounted here.
std::string suggestedLocalFolder(const std::string& root) {
  std::string name = std::filesystem::path(root.substr(0, root.size() - 1)).filename().string();
  if (name.size() == 2 && name[1] == ':') name = name.substr(0, 1);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return c < 0x80 ? static_cast<char>(std::tolower(c)) : static_cast<char>(c); });
  return "/mnt/" + (name.empty() ? std::string("photos") : name) + "/";
}

void printReachability(std::ostream& out, const std::string& label, const std::string& kind,
                       const Reachability& reach) {
  out << "reachable " << label << ": " << reach.reachable << " of " << reach.total << '\n';
  std::vector<std::pair<std::string, std::size_t>> roots(reach.offlineUnder.begin(), reach.offlineUnder.end());
  std::stable_sort(roots.begin(), roots.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  constexpr std::size_t kShownRoots = 3;
  for (std::size_t i = 0; i < roots.size() && i < kShownRoots; ++i) {
    const auto& [root, count] = roots[i];
    out << count << " of " << reach.total << ' ' << kind << " are offline under " << root << " \u2014 add --path-map \""
        << root << '=' << suggestedLocalFolder(root) << "\"\n";
  }
  if (roots.size() > kShownRoots) out << "and " << roots.size() - kShownRoots << " more offline root folders\n";
}

int runInfo(cli::CommandContext& context) {
  if (context.arguments.size() != 1) throw cli::UsageError{"expects one catalog path"};
  // Which files are here needs the masters' paths only, never their contents.
  const kit::CatalogHelperConfiguration pathsOnly{
      kit::CatalogHelperConfigurationOption(kit::CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk),
      kit::CatalogHelperConfigurationOption(kit::CatalogHelperConfigurationOption::Case::skipReadRawDataFromDisk)};
  auto reader = loadReader(context.arguments.front(), pathsOnly);
  auto info = reader->getInfo();
  if (!info) {
    context.err << "tremoline info: the reader gave no summary for " << context.arguments.front() << '\n';
    return cli::kExitFailure;
  }
  if (context.json) {
    context.out << info->toJSON().value_or("{}") << '\n';
    return cli::kExitSuccess;
  }
  context.out << "kind: " << info->type.name() << '\n'
              << "path: " << info->catalogPath() << '\n'
              << "database version: " << info->databaseVersion.value_or(kit::CatalogInfo::unknownText()) << '\n'
              << "catalog uuid: " << info->catalogUUID.value_or(kit::CatalogInfo::unknownText()) << '\n';
  if (info->photoCount) {
    context.out << "masters: " << info->photoCount->masterCount() << '\n'
                << "raw masters: " << info->photoCount->rawMasterCount << '\n'
                << "jpeg masters: " << info->photoCount->jpegMasterCount << '\n'
                << "other masters: " << info->photoCount->otherMasterCount << '\n'
                << "versions: " << info->photoCount->versionCount << '\n';
  }
  if (info->videoCount) {
    context.out << "videos: " << info->videoCount->masterVideoCount() << '\n'
                << "video versions: " << info->videoCount->versionCount << '\n';
  }
  context.out << "albums: " << info->albumCount << '\n'
              << "faces: " << info->faceCount << '\n'
              << "face detections: " << info->faceDetectionCount << '\n'
              << "first date: " << kit::CatalogInfo::dateText(info->startDate) << '\n'
              << "last date: " << kit::CatalogInfo::dateText(info->endDate) << '\n';
  auto* masters = kit::capability<kit::HasMasters>(reader);
  if (masters) {
    Reachability photos;
    for (const auto& master : masters->masters(nullptr)) {
      photos.count(master->masterPath(), master->pathResolution(), masters);
    }
    printReachability(context.out, "masters", "photos", photos);
  }
  if (auto* videos = kit::capability<kit::HasVideos>(reader)) {
    Reachability found;
    for (const auto& video : videos->videos(nullptr)) found.count(video->videoPath(), video->pathResolution(), masters);
    if (found.total > 0) printReachability(context.out, "videos", "videos", found);
  }
  return cli::kExitSuccess;
}

std::vector<json> masterRows(kit::HasMasters& masters) {
  auto list = masters.masters(nullptr);
  sortByUuid(list);
  std::vector<json> rows;
  for (const auto& master : list) {
    json row = json::object();
    row["uuid"] = master->uuid();
    row["file"] = optionalJSON(master->fileName());
    row["path"] = optionalJSON(master->masterPath());
    row["reference"] = master->fileIsReference();
    row["format"] = kit::rawValue(master->fileFormat());
    row["raw"] = master->isTrulyRaw();
    row["width"] = optionalNumber(master->pixelWidth());
    row["height"] = optionalNumber(master->pixelHeight());
    row["rotation"] = master->rotationDegrees();
    if (const auto resolution = master->pathResolution()) row["resolvedBy"] = *resolution;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<json> versionRows(kit::HasVersions& versions) {
  auto list = versions.versions(nullptr);
  sortByUuid(list);
  std::vector<json> rows;
  for (const auto& version : list) {
    json row = json::object();
    row["uuid"] = version->uuid();
    row["master"] = version->masterUuid();
    row["name"] = optionalJSON(version->versionName());
    row["number"] = version->versionNumber();
    row["isMaster"] = version->isMasterVersion();
    row["flag"] = kit::rawValue(version->flagStatus());
    row["color"] = kit::rawValue(version->colorTag());
    row["width"] = optionalNumber(version->pixelWidth());
    row["height"] = optionalNumber(version->pixelHeight());
    row["rotation"] = optionalJSON(version->rotation());
    const auto stack = version->adjustments();
    const auto straighten = stack ? stack->straightenAdjustment() : std::nullopt;
    const auto crop = stack ? stack->cropAdjustment() : std::nullopt;
    row["straighten"] = straighten && straighten->isEnabled ? json(fixed(straighten->rotation)) : json(nullptr);
    row["crop"] = crop ? json(crop->isEnabled) : json(nullptr);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<json> videoRows(kit::HasVideos& videos) {
  auto list = videos.videos(nullptr);
  sortByUuid(list);
  std::vector<json> rows;
  for (const auto& video : list) {
    json row = json::object();
    row["uuid"] = video->uuid();
    row["name"] = optionalJSON(video->name());
    row["path"] = optionalJSON(video->videoPath());
    row["duration"] = optionalNumber(video->duration());
    if (const auto resolution = video->pathResolution()) row["resolvedBy"] = *resolution;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<json> albumRows(kit::CatalogHelperPtr& reader) {
  std::vector<json> rows;
  if (auto* albums = kit::capability<kit::HasAlbums>(reader)) {
    auto list = albums->albums();
    sortByUuid(list);
    for (const auto& album : list) {
      auto members = album->versionsUuids();
      json row = json::object();
      row["uuid"] = album->uuid();
      row["name"] = album->name();
      row["parent"] = optionalJSON(album->parentUuid());
      row["versions"] = std::vector<std::string>(members.begin(), members.end());
      rows.push_back(std::move(row));
    }
  }
  if (auto* smart = kit::capability<kit::HasSmartAlbums>(reader)) {
    auto list = smart->smartAlbums();
    sortByUuid(list);
    for (const auto& album : list) {
      json row = json::object();
      row["uuid"] = album->uuid();
      row["name"] = album->name();
      row["parent"] = optionalJSON(album->parentUuid());
      row["smart"] = album->queryString();
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

std::vector<json> folderRows(kit::HasOrganizationFolders& folders) {
  auto ids = folders.folderIds();
  std::sort(ids.begin(), ids.end());
  std::vector<json> rows;
  for (const auto& id : ids) {
    const auto folder = folders.folder(id);
    if (!folder) continue;
    json row = json::object();
    row["uuid"] = folder->uuid();
    row["name"] = folder->name();
    row["parent"] = optionalJSON(folder->parentUuid());
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<json> stackRows(kit::HasStacks& stacks) {
  auto list = stacks.stacks();
  sortByUuid(list);
  std::vector<json> rows;
  for (const auto& stack : list) {
    json row = json::object();
    row["uuid"] = stack->uuid();
    row["expanded"] = stack->isExpanded();
    row["versions"] = stack->versionUuids();
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<json> keywordRows(kit::HasKeywords& keywords) {
  const auto manager = keywords.keywordManager();
  std::vector<json> rows;
  if (!manager) return rows;
  std::vector<kit::CatalogKeyword> all;
  for (const auto& keyword : manager->allKeywords()) all.push_back(keyword);
  std::sort(all.begin(), all.end(), [&](const auto& a, const auto& b) { return manager->path(a) < manager->path(b); });
  for (const auto& keyword : all) {
    json row = json::object();
    row["uuid"] = keyword.uuid();
    row["path"] = manager->path(keyword);
    row["person"] = keyword.type == kit::CatalogKeywordType::person;
    row["referenced"] = keyword.isReferenced;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<json> faceRows(kit::HasFaces& faces) {
  auto list = faces.detectedFaces();
  std::vector<std::pair<std::string, kit::DetectedFacePtr>> keyed;
  for (const auto& face : list) {
    const auto* object = dynamic_cast<const kit::CatalogObject*>(face.get());
    keyed.emplace_back(object ? object->uuid() : face->faceUuid(), face);
  }
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<json> rows;
  for (const auto& [id, face] : keyed) {
    const auto rect = face->rect();
    json row = json::object();
    row["id"] = id;
    row["person"] = face->faceUuid();
    row["rect"] =
        fixed(rect.minX()) + "," + fixed(rect.minY()) + "," + fixed(rect.width()) + "," + fixed(rect.height());
    row["rotation"] = face->rotation();
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<json> timelineRows(kit::HasTimeline& timeline) {
  auto dates = timeline.getPhotoDates();
  std::sort(dates.begin(), dates.end(), [](const auto& a, const auto& b) { return a.date < b.date; });
  std::vector<json> rows;
  for (const auto& day : dates) {
    json row = json::object();
    row["date"] = utcText(day.date);
    row["count"] = day.count;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<json> volumeRows(kit::HasVolumes& volumes) {
  auto list = volumes.fileVolumes();
  std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->url() < b->url(); });
  std::vector<json> rows;
  for (const auto& volume : list) {
    json row = json::object();
    row["url"] = volume->url();
    row["online"] = volume->isOnline();
    row["masters"] = volumes.masterCount(*volume);
    rows.push_back(std::move(row));
  }
  return rows;
}

// One row per preview of each version, versions by uuid, previews from the smallest quality up.
std::vector<json> previewRows(kit::HasPreviews& previews) {
  auto list = previews.versions(nullptr);
  sortByUuid(list);
  std::vector<json> rows;
  for (const auto& version : list) {
    auto found = previews.allPreviews(*version);
    if (!found) continue;
    std::sort(found->begin(), found->end(),
              [](const auto& a, const auto& b) { return static_cast<int>(a.quality()) < static_cast<int>(b.quality()); });
    for (const auto& preview : *found) {
      const auto size = preview.size();
      json row = json::object();
      row["version"] = version->uuid();
      row["quality"] = kit::text(preview.quality());
      row["type"] = kit::rawValue(preview.imageType());
      row["width"] = size ? json(fixed(size->width, 1)) : json(nullptr);
      row["height"] = size ? json(fixed(size->height, 1)) : json(nullptr);
      row["bytes"] = preview.data() ? json(preview.data()->size()) : json(nullptr);
      row["path"] = optionalJSON(preview.path());
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

int runDump(cli::CommandContext& context) {
  std::set<std::string> wanted;
  std::vector<std::string> paths;
  for (const auto& argument : context.arguments) {
    if (argument.rfind("--", 0) == 0) {
      const auto section = argument.substr(2);
      const auto& known = dumpSections();
      const auto& optIn = optInDumpSections();
      if (std::find(known.begin(), known.end(), section) == known.end() &&
          std::find(optIn.begin(), optIn.end(), section) == optIn.end()) {
        throw cli::UsageError{"unknown option " + argument};
      }
      wanted.insert(section);
    } else {
      paths.push_back(argument);
    }
  }
  if (paths.size() != 1) throw cli::UsageError{"expects one catalog path"};
  auto reader = loadReader(paths.front());
  // Without a section flag every section is listed.
  const auto include = [&](const std::string& section) {
    const auto& optIn = optInDumpSections();
    const bool isOptIn = std::find(optIn.begin(), optIn.end(), section) != optIn.end();
    return (wanted.empty() && !isOptIn) || wanted.count(section) > 0;
  };

  std::vector<std::pair<std::string, std::vector<json>>> ordered;
  if (include("masters"))
    if (auto* masters = kit::capability<kit::HasMasters>(reader)) ordered.emplace_back("masters", masterRows(*masters));
  if (include("versions"))
    if (auto* versions = kit::capability<kit::HasVersions>(reader))
      ordered.emplace_back("versions", versionRows(*versions));
  if (include("videos"))
    if (auto* videos = kit::capability<kit::HasVideos>(reader)) ordered.emplace_back("videos", videoRows(*videos));
  if (include("albums") && (kit::capability<kit::HasAlbums>(reader) || kit::capability<kit::HasSmartAlbums>(reader)))
    ordered.emplace_back("albums", albumRows(reader));
  if (include("folders"))
    if (auto* folders = kit::capability<kit::HasOrganizationFolders>(reader))
      ordered.emplace_back("folders", folderRows(*folders));
  if (include("stacks"))
    if (auto* stacks = kit::capability<kit::HasStacks>(reader)) ordered.emplace_back("stacks", stackRows(*stacks));
  if (include("keywords"))
    if (auto* keywords = kit::capability<kit::HasKeywords>(reader))
      ordered.emplace_back("keywords", keywordRows(*keywords));
  if (include("faces"))
    if (auto* faces = kit::capability<kit::HasFaces>(reader)) ordered.emplace_back("faces", faceRows(*faces));
  if (include("timeline"))
    if (auto* timeline = kit::capability<kit::HasTimeline>(reader))
      ordered.emplace_back("timeline", timelineRows(*timeline));

  if (include("volumes"))
    if (auto* volumes = kit::capability<kit::HasVolumes>(reader)) ordered.emplace_back("volumes", volumeRows(*volumes));
  if (include("previews"))
    if (auto* previews = kit::capability<kit::HasPreviews>(reader)) ordered.emplace_back("previews", previewRows(*previews));

  if (context.json) {
    nlohmann::ordered_json sections = nlohmann::ordered_json::object();
    for (auto& [title, rows] : ordered) sections[title] = rows;
    // A text that is no UTF-8 is written with U+FFFD rather than ending the command.
    context.out << sections.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  } else {
    for (const auto& [title, rows] : ordered) printSection(context.out, title, rows);
  }
  return cli::kExitSuccess;
}

const bool registered =
    cli::registerCommand({"info", "summary of the catalog at a path", "PATH [--json]", runInfo}) &&
    cli::registerCommand(
        {"dump", "sorted listing of what the catalog holds",
         "PATH [--masters] [--versions] [--videos] [--albums] [--folders] [--stacks] [--keywords] [--faces] "
         "[--timeline] [--volumes] [--previews] [--json]",
         runDump});

}  // namespace
