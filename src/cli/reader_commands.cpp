// `tremoline info` and `tremoline dump`: what a reader gives for a catalog, as a summary or as a
// full, sorted listing that golden tests can compare.

#include <algorithm>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "kit/model/catalog_definitions.h"
#include "kit/model/catalog_errors.h"
#include "kit/reader/catalog_helper.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_info.h"

namespace {

using namespace tremoline;
using nlohmann::json;

kit::CatalogHelperPtr loadReader(const cli::CommandContext& context) {
  if (context.arguments.size() != 1) throw cli::UsageError{"expects one catalog path"};
  const std::string& path = context.arguments.front();
  auto reader = kit::CatalogHelperFactory::getCatalogHelper(path, kit::CatalogHelperConfiguration{});
  if (!reader) throw std::runtime_error("no reader for " + path);
  if (!reader->load(kit::CatalogLoadingHint::standard)) throw std::runtime_error("cannot load the catalog " + path);
  return reader;
}

template <class T>
json optionalJSON(const std::optional<T>& value) {
  return value ? json(*value) : json(nullptr);
}

std::string text(const json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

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

int runInfo(cli::CommandContext& context) {
  auto reader = loadReader(context);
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
                << "versions: " << info->photoCount->versionCount << '\n';
  }
  context.out << "albums: " << info->albumCount << '\n'
              << "faces: " << info->faceCount << '\n'
              << "first date: " << kit::CatalogInfo::dateText(info->startDate) << '\n'
              << "last date: " << kit::CatalogInfo::dateText(info->endDate) << '\n';
  return cli::kExitSuccess;
}

int runDump(cli::CommandContext& context) {
  auto reader = loadReader(context);
  json sections = json::object();
  std::vector<std::pair<std::string, std::vector<json>>> ordered;

  if (auto* masters = kit::capability<kit::HasMasters>(reader)) {
    auto list = masters->masters(nullptr);
    sortByUuid(list);
    std::vector<json> rows;
    for (const auto& master : list) {
      json row = json::object();
      row["uuid"] = master->uuid();
      row["file"] = optionalJSON(master->fileName());
      row["path"] = optionalJSON(master->masterPath());
      row["reference"] = master->fileIsReference();
      rows.push_back(std::move(row));
    }
    ordered.emplace_back("masters", std::move(rows));
  }
  if (auto* versions = kit::capability<kit::HasVersions>(reader)) {
    auto list = versions->versions(nullptr);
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
      rows.push_back(std::move(row));
    }
    ordered.emplace_back("versions", std::move(rows));
  }
  if (auto* videos = kit::capability<kit::HasVideos>(reader)) {
    auto list = videos->videos(nullptr);
    sortByUuid(list);
    std::vector<json> rows;
    for (const auto& video : list) {
      json row = json::object();
      row["uuid"] = video->uuid();
      row["name"] = optionalJSON(video->name());
      row["path"] = optionalJSON(video->videoPath());
      rows.push_back(std::move(row));
    }
    ordered.emplace_back("videos", std::move(rows));
  }
  if (auto* albums = kit::capability<kit::HasAlbums>(reader)) {
    auto list = albums->albums();
    sortByUuid(list);
    std::vector<json> rows;
    for (const auto& album : list) {
      auto members = album->versionsUuids();
      json row = json::object();
      row["uuid"] = album->uuid();
      row["name"] = album->name();
      row["parent"] = optionalJSON(album->parentUuid());
      row["versions"] = std::vector<std::string>(members.begin(), members.end());
      rows.push_back(std::move(row));
    }
    ordered.emplace_back("albums", std::move(rows));
  }
  if (auto* stacks = kit::capability<kit::HasStacks>(reader)) {
    auto list = stacks->stacks();
    sortByUuid(list);
    std::vector<json> rows;
    for (const auto& stack : list) {
      json row = json::object();
      row["uuid"] = stack->uuid();
      row["versions"] = stack->versionUuids();
      rows.push_back(std::move(row));
    }
    ordered.emplace_back("stacks", std::move(rows));
  }

  if (context.json) {
    for (auto& [title, rows] : ordered) sections[title] = rows;
    context.out << sections.dump(2) << '\n';
  } else {
    for (const auto& [title, rows] : ordered) printSection(context.out, title, rows);
  }
  return cli::kExitSuccess;
}

const bool registered = cli::registerCommand({"info", "summary of the catalog at a path", "PATH", runInfo}) &&
                        cli::registerCommand({"dump", "sorted listing of what the catalog holds", "PATH", runDump});

}  // namespace
