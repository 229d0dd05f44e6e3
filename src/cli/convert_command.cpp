// `tremoline convert SOURCE --to folders|lightroom --out DIR`: a whole conversion through the coordinator,
// with progress on stderr and Ctrl-C cancelling through the coordinator's cancel path.

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "cli/command.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
#include "kit/model/catalog_volume.h"
#include "kit/reader/catalog_helper_factory.h"

namespace {

using namespace tremoline;

std::atomic<bool> interrupted{false};

extern "C" void onInterrupt(int) { interrupted.store(true); }

struct ConvertArguments {
  std::string source;
  std::string destination;
  std::string outputFolder;
  std::optional<std::string> name;
  std::string layout = "flat";
  bool xmp = false;
  // Unset: a folder tree copies every master (it has no other way to hold them); Lightroom references.
  std::optional<bool> copyMasters;
  bool json = false;
  std::string lightroomVersion = "v12";
};

ConvertArguments parse(const std::vector<std::string>& arguments) {
  ConvertArguments parsed;
  auto value = [&](size_t& i, const std::string& flag) -> std::string {
    if (i + 1 >= arguments.size()) throw cli::UsageError{flag + " needs a value"};
    return arguments[++i];
  };
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    if (arg == "--to") {
      parsed.destination = value(i, arg);
    } else if (arg == "--out") {
      parsed.outputFolder = value(i, arg);
    } else if (arg == "--name") {
      parsed.name = value(i, arg);
    } else if (arg == "--layout") {
      parsed.layout = value(i, arg);
    } else if (arg == "--xmp") {
      parsed.xmp = true;
    } else if (arg == "--copy" || arg == "--copy-masters") {
      parsed.copyMasters = true;
    } else if (arg == "--json") {
      parsed.json = true;
    } else if (arg == "--reference") {
      parsed.copyMasters = false;
    } else if (arg == "--version") {
      parsed.lightroomVersion = value(i, arg);
    } else if (!arg.empty() && arg.front() == '-') {
      throw cli::UsageError{"unknown option " + arg};
    } else if (parsed.source.empty()) {
      parsed.source = arg;
    } else {
      throw cli::UsageError{"expects one source catalog"};
    }
  }
  if (parsed.source.empty()) throw cli::UsageError{"expects a source catalog"};
  if (parsed.destination.empty()) throw cli::UsageError{"--to is required"};
  if (parsed.outputFolder.empty()) throw cli::UsageError{"--out is required"};
  // The writers place their volume, root folders and relative master paths from an absolute destination.
  parsed.outputFolder = std::filesystem::absolute(parsed.outputFolder).lexically_normal().string();
  return parsed;
}

void printProgress(const kit::CatalogCreationState& state) {
  static const bool terminal = ::isatty(STDERR_FILENO) != 0;
  if (!terminal || !state.mainProgress) return;
  int percent = static_cast<int>(*state.mainProgress * 100.0 + 0.5);
  std::fprintf(stderr, "\r%3d%% %s", percent, state.message.value_or("").c_str());
  std::fflush(stderr);
}

nlohmann::json countJSON(const kit::CatalogCreatorCount& count) {
  return {{"expected", count.expected}, {"actual", count.actual}};
}

nlohmann::json resultJSON(const kit::CatalogCreatorResult& result) {
  nlohmann::json issues = nlohmann::json::array();
  for (auto category : result.issueCategories()) {
    issues.push_back({{"category", kit::localizedName(category)}, {"issues", result.issueTexts(category, true)}});
  }
  return {{"cancelled", result.isCancelled()},
          {"masters", countJSON(result.masterCount())},
          {"versions", countJSON(result.versionCount())},
          {"videos", countJSON(result.videoCount())},
          {"albums", countJSON(result.albumsCount())},
          {"previews", result.previewsCount()},
          {"issues", issues}};
}

// The text form of the result beside the issue table, so the destination tells what happened.
void writeTextLog(const std::string& folder, const kit::CatalogCreatorResult& result) {
  const auto path = std::filesystem::path(folder) / "conversion.log.txt";
  std::ofstream stream(path, std::ios::binary | std::ios::trunc);
  stream << result.description() << '\n';
  if (!stream) throw std::runtime_error("cannot write " + path.string());
}

std::optional<kit::LRLibraryVersion> lightroomVersion(const std::string& text) {
  for (const auto version :
       {kit::LRLibraryVersion::v12, kit::LRLibraryVersion::v10, kit::LRLibraryVersion::v9, kit::LRLibraryVersion::v8}) {
    if (kit::name(version) == text) return version;
  }
  return std::nullopt;
}

int runConvert(cli::CommandContext& context) {
  ConvertArguments arguments = parse(context.arguments);
  if (arguments.destination != "folders" && arguments.destination != "lightroom") {
    context.err << "tremoline convert: destination '" << arguments.destination
                << "' is not available; this build writes: folders, lightroom\n";
    return cli::kExitUsage;
  }
  auto layout = kit::folderLayoutTypeFromName(arguments.layout);
  if (!layout) throw cli::UsageError{"unknown layout " + arguments.layout};
  const auto version = lightroomVersion(arguments.lightroomVersion);
  if (!version) throw cli::UsageError{"unknown Lightroom version " + arguments.lightroomVersion};

  auto reader = kit::CatalogHelperFactory::getCatalogHelper(arguments.source, kit::CatalogHelperConfiguration{});
  std::string name = arguments.name.value_or(std::filesystem::path(arguments.source).stem().string());

  std::signal(SIGINT, onInterrupt);
  const auto cancelled = [] { return interrupted.load(); };
  kit::FolderConversionOutcome outcome;
  if (arguments.destination == "lightroom") {
    kit::LightroomCatalogCreatorOptions options(name, *version, arguments.outputFolder);
    options._folderLayout = *layout;
    options._exportSidecarXMP = arguments.xmp;
    options._copyReferencedMasterFiles = arguments.copyMasters.value_or(false);
    auto lightroom = kit::convertIntoLightroom(reader, options, printProgress, cancelled);
    outcome.result = std::move(lightroom.result);
    outcome.error = lightroom.error;
  } else {
    kit::FoldersCatalogCreatorOptions options(name, arguments.outputFolder, *layout);
    options.exportSidecarXMP_ = arguments.xmp;
    options.copyReferencedMasterFiles_ = arguments.copyMasters.value_or(true);
    outcome = kit::convertIntoFolders(reader, options, printProgress, cancelled);
  }
  std::signal(SIGINT, SIG_DFL);
  if (::isatty(STDERR_FILENO)) std::fputc('\n', stderr);

  if (outcome.result) {
    try {
      outcome.result->writeIssueLog(arguments.outputFolder);
      writeTextLog(arguments.outputFolder, *outcome.result);
    } catch (const std::exception& e) {
      context.err << "tremoline convert: cannot write the conversion log into " << arguments.outputFolder << ": "
                  << e.what() << '\n';
    }
    if (context.json || arguments.json) {
      context.out << resultJSON(*outcome.result).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    } else {
      context.out << outcome.result->description() << '\n';
    }
  }
  if (outcome.error) {
    try {
      std::rethrow_exception(outcome.error);
    } catch (const kit::KitError& e) {
      context.err << "tremoline convert: " << e.localizedDescription() << '\n';
    } catch (const std::exception& e) {
      context.err << "tremoline convert: " << e.what() << '\n';
    }
    return cli::kExitFailure;
  }
  if (!outcome.result || outcome.result->isCancelled()) {
    context.err << "tremoline convert: the conversion was cancelled\n";
    return cli::kExitFailure;
  }
  return cli::kExitSuccess;
}

const bool registered = cli::registerCommand(
    {"convert", "convert a catalog into another kind",
     "SOURCE --to folders|lightroom --out DIR [--name NAME] [--version v12|v10|v9|v8] [--layout "
     "flat|year-month|year-month-day|year|project|project-year-month|project-year-month-day] [--xmp] "
     "[--copy|--reference] [--volume-map NAME=PATH] [--path-map FROM=TO]",
     runConvert});

}  // namespace
