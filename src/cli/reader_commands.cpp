// `tremoline info` and `tremoline dump`: what a reader gives for a catalog, as a summary or as the
// kit's full, sorted listing that golden tests can compare.

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"
#include "cli/json_output.h"
#include "kit/model/catalog_errors.h"
#include "kit/reader/catalog_helper.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_info.h"
#include "kit/reader/catalog_listing.h"

namespace {

using namespace tremoline;

kit::CatalogHelperPtr loadReader(
    const std::string& path, const kit::CatalogHelperConfiguration& configuration = kit::CatalogHelperConfiguration{}) {
  auto reader = kit::CatalogHelperFactory::getCatalogHelper(path, configuration);
  if (!reader) throw std::runtime_error("no reader for " + path);
  if (!reader->load(kit::CatalogLoadingHint::standard)) throw std::runtime_error("cannot load the catalog " + path);
  return reader;
}

// How many files of one kind (photos, videos) are on this machine, and the root folders the others
// lie under when no rule found them.
struct Reachability {
  std::size_t total = 0;
  std::size_t reachable = 0;
  std::map<std::string, std::size_t> offlineUnder;
  // Whether each folder seen is here: a file in a folder that is not cannot be either, and the
  // files of an offline disk share a few folders.
  std::map<std::string, bool, std::less<>> folderIsHere;

  bool isHere(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) {
      const std::string_view folder(path.data(), slash);
      auto known = folderIsHere.find(folder);
      if (known == folderIsHere.end()) {
        std::error_code error;
        known =
            folderIsHere.emplace(std::string(folder), std::filesystem::is_directory(std::string(folder), error)).first;
      }
      if (!known->second) return false;
    }
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
  }

  void count(const std::optional<std::string>& path, const std::optional<std::string>& resolution,
             kit::HasMasters* roots) {
    ++total;
    // A file the reader found offline lies under a root folder that is not here: nothing to ask.
    if (path && resolution != "offline" && isHere(*path)) {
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
std::string lowercasedAscii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return c < 0x80 ? static_cast<char>(std::tolower(c)) : static_cast<char>(c); });
  return text;
}

std::string suggestedLocalFolder(const std::string& root) {
  std::string name = std::filesystem::path(root.substr(0, root.size() - 1)).filename().string();
  if (name.size() == 2 && name[1] == ':') name = name.substr(0, 1);
  name = lowercasedAscii(name);
  return "/mnt/" + (name.empty() ? std::string("photos") : name) + "/";
}

// The flag that would map an offline root folder: a Mac volume is mapped as a whole, which covers
// every folder on it; any other root by its own prefix.
struct SuggestedMap {
  std::string option;
  std::string value;
  std::string flag() const { return option + " \"" + value + '"'; }
};

SuggestedMap suggestedMap(const std::string& root) {
  constexpr std::string_view kVolumes = "/Volumes/";
  if (root.starts_with(kVolumes)) {
    const auto end = root.find('/', kVolumes.size());
    const std::string name = root.substr(kVolumes.size(), end - kVolumes.size());
    if (!name.empty() && name != "." && name != "..") return {"--volume-map", name + "=/mnt/" + lowercasedAscii(name)};
  }
  return {"--path-map", root + '=' + suggestedLocalFolder(root)};
}

constexpr std::size_t kShownRoots = 3;

// The offline root folders, those with the most files first.
std::vector<std::pair<std::string, std::size_t>> offlineRoots(const Reachability& reach) {
  std::vector<std::pair<std::string, std::size_t>> roots(reach.offlineUnder.begin(), reach.offlineUnder.end());
  std::stable_sort(roots.begin(), roots.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  return roots;
}

void printReachability(std::ostream& out, const std::string& label, const std::string& kind,
                       const Reachability& reach) {
  out << "reachable " << label << ": " << reach.reachable << " of " << reach.total << '\n';
  const auto roots = offlineRoots(reach);
  for (std::size_t i = 0; i < roots.size() && i < kShownRoots; ++i) {
    const auto& [root, count] = roots[i];
    out << count << " of " << reach.total << ' ' << kind << " are offline under " << root << " \u2014 add "
        << suggestedMap(root).flag() << '\n';
  }
  if (roots.size() > kShownRoots) out << "and " << roots.size() - kShownRoots << " more offline root folders\n";
}

// The same as JSON: every offline root folder, with the flag that would map it.
nlohmann::json reachabilityJSON(const Reachability& reach) {
  nlohmann::json object{{"total", reach.total}, {"reachable", reach.reachable}};
  object["offlineRoots"] = nlohmann::json::array();
  for (const auto& [root, count] : offlineRoots(reach)) {
    const auto map = suggestedMap(root);
    object["offlineRoots"].push_back(
        {{"folder", root}, {"offline", count}, {"option", map.option}, {"value", map.value}, {"flag", map.flag()}});
  }
  return object;
}

int runInfo(cli::CommandContext& context) {
  if (context.arguments.size() != 1) throw cli::UsageError{"expects one catalog path"};
  // Which files are here needs the masters' paths only, never their contents.
  const kit::CatalogHelperConfiguration pathsOnly{
      kit::CatalogHelperConfigurationOption(kit::CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk),
      kit::CatalogHelperConfigurationOption(kit::CatalogHelperConfigurationOption::Case::skipReadRawDataFromDisk)};
  auto reader = kit::CatalogHelperFactory::getCatalogHelper(context.arguments.front(), pathsOnly);
  if (!reader) throw std::runtime_error("no reader for " + context.arguments.front());
  // The summary and the file paths are all it reads: a reader that can leave out the rest does.
  auto* summaryLoad = kit::capability<kit::HasSummaryLoad>(reader);
  if (!(summaryLoad ? summaryLoad->loadForSummary() : reader->load(kit::CatalogLoadingHint::standard)))
    throw std::runtime_error("cannot load the catalog " + context.arguments.front());
  auto info = reader->getInfo();
  if (!info) {
    context.err << "tremoline info: the reader gave no summary for " << context.arguments.front() << '\n';
    return cli::kExitFailure;
  }
  auto* masters = kit::capability<kit::HasMasters>(reader);
  std::optional<Reachability> photos, videos;
  if (auto* paths = kit::capability<kit::HasMasterFilePaths>(reader)) {
    photos.emplace();
    for (const auto& file : paths->masterFilePaths(nullptr)) photos->count(file.path, file.resolution, masters);
  } else if (masters) {
    photos.emplace();
    for (const auto& master : masters->masters(nullptr))
      photos->count(master->masterPath(), master->pathResolution(), masters);
  }
  if (auto* list = kit::capability<kit::HasVideos>(reader)) {
    videos.emplace();
    for (const auto& video : list->videos(nullptr)) videos->count(video->videoPath(), video->pathResolution(), masters);
  }
  if (context.json) {
    auto object = nlohmann::json::parse(info->toJSON().value_or("{}"));
    object["schemaVersion"] = cli::kSchemaVersion;
    object["command"] = "info";
    object["kind"] = cli::kindJSON(info->type);
    if (photos) object["reachableMasters"] = reachabilityJSON(*photos);
    if (videos && videos->total > 0) object["reachableVideos"] = reachabilityJSON(*videos);
    context.out << object.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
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
  if (photos) printReachability(context.out, "masters", "photos", *photos);
  if (videos && videos->total > 0) printReachability(context.out, "videos", "videos", *videos);
  return cli::kExitSuccess;
}

int runDump(cli::CommandContext& context) {
  std::set<std::string> wanted;
  std::vector<std::string> paths;
  const auto& known = kit::catalogListingSections();
  const auto& optIn = kit::optInCatalogListingSections();
  bool endOfOptions = false;
  for (const auto& argument : context.arguments) {
    if (!endOfOptions && argument == "--") {
      endOfOptions = true;
      continue;
    }
    if (!endOfOptions && argument.rfind("--", 0) == 0) {
      const auto section = argument.substr(2);
      if (std::find(known.begin(), known.end(), section) == known.end() &&
          std::find(optIn.begin(), optIn.end(), section) == optIn.end()) {
        if (argument == "--json") continue;
        std::vector<std::string> flags;
        for (const auto& name : known) flags.push_back("--" + name);
        for (const auto& name : optIn) flags.push_back("--" + name);
        throw cli::UsageError{"unknown option " + argument + cli::didYouMean(argument, flags)};
      }
      wanted.insert(section);
    } else {
      paths.push_back(argument);
    }
  }
  if (paths.size() != 1) throw cli::UsageError{"expects one catalog path"};
  auto reader = loadReader(paths.front());
  // Written while it is made: a large catalog's listing is never held whole.
  if (!context.json) {
    kit::writeListingText(reader, wanted, context.out);
    return cli::kExitSuccess;
  }
  // The listing under the head every command's JSON has; its own order is kept.
  auto document = cli::jsonDocument("dump");
  document["path"] = reader->getCatalogURL();
  document["kind"] = cli::kindJSON(reader->getCatalogType());
  std::vector<std::pair<std::string, std::string>> head;
  for (const auto& [key, value] : document.items())
    head.emplace_back(key, value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  kit::writeListingJSON(reader, wanted, context.out, head);
  return cli::kExitSuccess;
}

const bool registered =
    cli::registerCommand({"info", "summary of the catalog at a path", "PATH [--json]", runInfo}) &&
    cli::registerCommand(
        {"dump",
         "sorted listing of what the catalog holds",
         "PATH [--masters] [--versions] [--videos] [--albums] [--folders] [--stacks] [--keywords] [--faces] [--people] "
         "[--imports] [--timeline] [--volumes] [--previews] [--json]",
         runDump,
         false,
         [] {
           std::vector<cli::FlagHelp> flags;
           for (const auto& name : kit::catalogListingSections())
             flags.push_back({"--" + name, "", "list the " + name, {}});
           for (const auto& name : kit::optInCatalogListingSections()) {
             flags.push_back({"--" + name, "", "list the " + name + " too", {}});
           }
           return flags;
         },
         {"file"}});

}  // namespace
