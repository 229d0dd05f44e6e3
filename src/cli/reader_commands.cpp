// `tremoline info` and `tremoline dump`: what a reader gives for a catalog, as a summary or as the
// kit's full, sorted listing that golden tests can compare.

#include <algorithm>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/command.h"
#include "kit/model/catalog_errors.h"
#include "kit/reader/catalog_helper.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_info.h"
#include "kit/reader/catalog_listing.h"

namespace {

using namespace tremoline;

kit::CatalogHelperPtr loadReader(const std::string& path) {
  auto reader = kit::CatalogHelperFactory::getCatalogHelper(path, kit::CatalogHelperConfiguration{});
  if (!reader) throw std::runtime_error("no reader for " + path);
  if (!reader->load(kit::CatalogLoadingHint::standard)) throw std::runtime_error("cannot load the catalog " + path);
  return reader;
}

int runInfo(cli::CommandContext& context) {
  if (context.arguments.size() != 1) throw cli::UsageError{"expects one catalog path"};
  auto reader = loadReader(context.arguments.front());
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
  return cli::kExitSuccess;
}

int runDump(cli::CommandContext& context) {
  std::set<std::string> wanted;
  std::vector<std::string> paths;
  const auto& known = kit::catalogListingSections();
  const auto& optIn = kit::optInCatalogListingSections();
  for (const auto& argument : context.arguments) {
    if (argument.rfind("--", 0) == 0) {
      const auto section = argument.substr(2);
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
  const auto listing = kit::catalogListing(reader, wanted);
  context.out << (context.json ? kit::listingJSON(listing) : kit::listingText(listing));
  return cli::kExitSuccess;
}

const bool registered =
    cli::registerCommand({"info", "summary of the catalog at a path", "PATH [--json]", runInfo}) &&
    cli::registerCommand(
        {"dump", "sorted listing of what the catalog holds",
         "PATH [--masters] [--versions] [--videos] [--albums] [--folders] [--stacks] [--keywords] [--faces] "
         "[--imports] [--timeline] [--volumes] [--previews] [--json]",
         runDump});

}  // namespace
