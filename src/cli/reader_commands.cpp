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

#include "app/conversion_session.h"
#include "app/master_reachability.h"
#include "app/organisation_counts.h"
#include "cli/command.h"
#include "cli/json_output.h"
#include "cli/source_damage.h"
#include "core/db/database_error.h"
#include "kit/model/catalog_errors.h"
#include "kit/reader/catalog_helper.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/reader/catalog_info.h"
#include "kit/reader/catalog_listing.h"

namespace {

using namespace tremoline;

// Gives a loaded reader or throws, so the caller needs no null check. runInfo does not use it,
// because it prefers a lighter load where the reader offers one.
kit::CatalogHelperPtr loadReader(
    const std::string& path, const kit::CatalogHelperConfiguration& configuration = kit::CatalogHelperConfiguration{}) {
  auto reader = kit::CatalogHelperFactory::getCatalogHelper(path, configuration);
  if (!reader) throw std::runtime_error("no reader for " + path);
  if (!reader->load(kit::CatalogLoadingHint::standard)) throw std::runtime_error("cannot load the catalog " + path);
  return reader;
}

using app::offlineRoots;
using app::Reachability;
using app::suggestedMap;

void printReachability(std::ostream& out, const std::string& label, const std::string& kind,
                       const Reachability& reach) {
  for (const auto& line : app::reachabilityLines(label, kind, reach)) out << line << '\n';
}

// Loads as little as the reader allows, then combines the reader's own summary with counts and
// file reachability worked out from the loaded catalog. The JSON and the text form draw on the
// same values, so a new figure belongs in both.
int runInfo(cli::CommandContext& context) {
  if (context.arguments.size() != 1) throw cli::UsageError{"expects one catalog path"};
  // Taken before a reader exists and handed to sourceDamageStatus at the end. Taken after the
  // load, it would no longer stand for the state before the catalog was read.
  const auto mark = core::db::corruptDatabaseMark();
  // Which files are here needs the masters' paths only, never their contents.
  const kit::CatalogHelperConfiguration pathsOnly{
      kit::CatalogHelperConfigurationOption(kit::CatalogHelperConfigurationOption::Case::skipReadMetadataFromDisk),
      kit::CatalogHelperConfigurationOption(kit::CatalogHelperConfigurationOption::Case::skipReadRawDataFromDisk)};
  auto reader = kit::CatalogHelperFactory::getCatalogHelper(context.arguments.front(), pathsOnly);
  if (!reader) throw std::runtime_error("no reader for " + context.arguments.front());
  // The summary and the file paths are all it reads: a reader that can leave out the rest does.
  auto* summaryLoad = kit::capability<kit::HasSummaryLoad>(reader);
  // A reader without the summary capability gets the standard load. One that has it gets no second
  // try: a failed summary load ends the command.
  if (!(summaryLoad ? summaryLoad->loadForSummary() : reader->load(kit::CatalogLoadingHint::standard)))
    throw std::runtime_error("cannot load the catalog " + context.arguments.front());
  auto info = reader->getInfo();
  if (!info) {
    context.err << "tremoline info: the reader gave no summary for " << context.arguments.front() << '\n';
    return cli::kExitFailure;
  }
  const auto photos = app::masterReachability(*reader, nullptr);
  const auto videos = app::videoReachability(*reader, nullptr);
  // The summary's album count leaves out smart albums, folders and projects; the reader lists them all.
  const auto organisation = app::organisationCounts(*reader);
  if (context.json) {
    // Starts from the summary's own JSON, or an empty object when there is none. The keys set
    // below replace any of the same name.
    auto object = nlohmann::json::parse(info->toJSON().value_or("{}"));
    // Takes the larger of the two album counts, as the text form does: 12 in the summary and 15
    // from the reader give 15.
    object["albumCount"] = std::max(info->albumCount, organisation.albums);
    object["smartAlbumCount"] = organisation.smartAlbums;
    object["folderCount"] = organisation.folders;
    object["projectCount"] = organisation.projects;
    object["schemaVersion"] = cli::kSchemaVersion;
    object["command"] = "info";
    object["kind"] = cli::kindJSON(info->type);
    if (photos) object["reachableMasters"] = cli::reachabilityJSON(*photos);
    // A catalog without videos gets no key at all, rather than one full of zeros.
    if (videos && videos->total > 0) object["reachableVideos"] = cli::reachabilityJSON(*videos);
    // The replace handler puts a substitution character in place of invalid UTF-8; with the
    // library's default, one badly encoded name would make the dump throw.
    context.out << object.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    return cli::sourceDamageStatus(context, "info", mark, context.arguments.front());
  }
  context.out << "kind: " << info->type.name() << '\n'
              << "path: " << info->catalogPath() << '\n'
              << "database version: " << info->databaseVersion.value_or(kit::CatalogInfo::unknownText()) << '\n'
              << "catalog uuid: " << info->catalogUUID.value_or(kit::CatalogInfo::unknownText()) << '\n';
  // Absent counts leave their lines out, so whoever reads this text cannot rely on a fixed number
  // of lines.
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
  context.out << "albums: " << std::max(info->albumCount, organisation.albums) << '\n'
              << "smart albums: " << organisation.smartAlbums << '\n'
              << "folders: " << organisation.folders << '\n'
              << "projects: " << organisation.projects << '\n'
              << "faces: " << info->faceCount << '\n'
              << "face detections: " << info->faceDetectionCount << '\n'
              << "first date: " << kit::CatalogInfo::dateText(info->startDate) << '\n'
              << "last date: " << kit::CatalogInfo::dateText(info->endDate) << '\n';
  if (photos) printReachability(context.out, "masters", "photos", *photos);
  if (videos && videos->total > 0) printReachability(context.out, "videos", "videos", *videos);
  return cli::sourceDamageStatus(context, "info", mark, context.arguments.front());
}

// Sorts the arguments into section names and paths, loads the catalog fully and streams the
// listing as text or JSON. The sections are checked against the kit's two lists, so a section
// added there is accepted here without a change.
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
    // Only a double dash marks a section; an argument with a single dash is taken as a path. After
    // "--" even a path that begins with two dashes is accepted.
    if (!endOfOptions && argument.rfind("--", 0) == 0) {
      const auto section = argument.substr(2);
      if (std::find(known.begin(), known.end(), section) == known.end() &&
          std::find(optIn.begin(), optIn.end(), section) == optIn.end()) {
        // Accepted but not added to the sections, since the output form is read from the context.
        if (argument == "--json") continue;
        std::vector<std::string> flags;
        for (const auto& name : known) flags.push_back("--" + name);
        for (const auto& name : optIn) flags.push_back("--" + name);
        throw cli::UsageError{"unknown option " + argument + cli::didYouMean(argument, flags)};
      }
      // A set, so naming a section twice has no further effect.
      wanted.insert(section);
    } else {
      paths.push_back(argument);
    }
  }
  // Checked after the loop, so an unknown option is reported ahead of a missing or extra path.
  if (paths.size() != 1) throw cli::UsageError{"expects one catalog path"};
  const auto mark = core::db::corruptDatabaseMark();
  auto reader = loadReader(paths.front());
  // Written while it is made: a large catalog's listing is never held whole.
  if (!context.json) {
    kit::writeListingText(reader, wanted, context.out);
    return cli::sourceDamageStatus(context, "dump", mark, paths.front());
  }
  // The listing under the head every command's JSON has; its own order is kept.
  auto document = cli::jsonDocument("dump");
  document["path"] = reader->getCatalogURL();
  document["kind"] = cli::kindJSON(reader->getCatalogType());
  // Each value is turned into finished JSON text here, so a string already carries its quotes when
  // it reaches the listing writer. A vector of pairs keeps the keys in the document's order.
  std::vector<std::pair<std::string, std::string>> head;
  for (const auto& [key, value] : document.items())
    head.emplace_back(key, value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  kit::writeListingJSON(reader, wanted, context.out, head);
  return cli::sourceDamageStatus(context, "dump", mark, paths.front());
}

// The registrations are chained with &&, so dump is registered only when registering info returned
// true.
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
           // Built from the same two lists that runDump checks against, so the described flags and
           // the accepted ones agree. The usage text above is written by hand and has to be
           // extended separately when a section is added.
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
