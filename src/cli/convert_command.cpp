// `tremoline convert SOURCE --to folders|lightroom --out DIR`: a whole conversion through the coordinator,
// with progress on stderr and Ctrl-C cancelling through the coordinator's cancel path.

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "cli/command.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/folders/folders_catalog_creator.h"
#include "kit/lightroom/creator/lightroom_catalog_creator.h"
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
  bool copyMasters = false;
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
    } else if (arg == "--copy-masters" || arg == "--copy") {
      parsed.copyMasters = true;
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
  return parsed;
}

void printProgress(const kit::CatalogCreationState& state) {
  static const bool terminal = ::isatty(STDERR_FILENO) != 0;
  if (!terminal || !state.mainProgress) return;
  int percent = static_cast<int>(*state.mainProgress * 100.0 + 0.5);
  std::fprintf(stderr, "\r%3d%% %s", percent, state.message.value_or("").c_str());
  std::fflush(stderr);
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
  std::optional<kit::CatalogCreatorResult> result;
  std::exception_ptr error;
  if (arguments.destination == "lightroom") {
    kit::LightroomCatalogCreatorOptions options(name, *version, arguments.outputFolder);
    options._folderLayout = *layout;
    options._exportSidecarXMP = arguments.xmp;
    options._copyReferencedMasterFiles = arguments.copyMasters;
    auto outcome = kit::convertIntoLightroom(reader, options, printProgress, cancelled);
    result = std::move(outcome.result);
    error = outcome.error;
  } else {
    kit::FoldersCatalogCreatorOptions options(name, arguments.outputFolder, *layout);
    options.exportSidecarXMP_ = arguments.xmp;
    options.copyReferencedMasterFiles_ = arguments.copyMasters;
    auto outcome = kit::convertIntoFolders(reader, options, printProgress, cancelled);
    result = std::move(outcome.result);
    error = outcome.error;
  }
  std::signal(SIGINT, SIG_DFL);

  if (::isatty(STDERR_FILENO)) std::fputc('\n', stderr);

  if (result) {
    try {
      result->writeIssueLog(arguments.outputFolder);
    } catch (const std::exception& e) {
      context.err << "tremoline convert: cannot write the conversion log into " << arguments.outputFolder << ": "
                  << e.what() << '\n';
    }
    context.out << result->description() << '\n';
  }
  if (error) {
    try {
      std::rethrow_exception(error);
    } catch (const kit::KitError& e) {
      context.err << "tremoline convert: " << e.localizedDescription() << '\n';
    } catch (const std::exception& e) {
      context.err << "tremoline convert: " << e.what() << '\n';
    }
    return cli::kExitFailure;
  }
  if (!result || result->isCancelled()) {
    context.err << "tremoline convert: the conversion was cancelled\n";
    return cli::kExitFailure;
  }
  return cli::kExitSuccess;
}

const bool registered = cli::registerCommand(
    {"convert", "convert a catalog into another kind",
     "SOURCE --to folders|lightroom --out DIR [--name NAME] [--version v12|v10|v9|v8] [--layout "
     "flat|year-month|year-month-day|year|project|project-year-month|project-year-month-day] [--xmp] "
     "[--copy|--reference]",
     runConvert});

}  // namespace
