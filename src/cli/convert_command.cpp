// `tremoline convert SOURCE --to DESTINATION --out DIR` and `tremoline check`: a conversion session
// driven from the command line, with progress and a summary on stderr, and Ctrl-C, SIGTERM and SIGHUP
// cancelling through the session.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/catalog_cache.h"
#include "app/catalog_discovery.h"
#include "app/conversion_history.h"
#include "app/conversion_screen_model.h"
#include "app/conversion_session.h"
#include "app/destination_table.h"
#include "app/run_completeness.h"
#include "cli/command.h"
#include "cli/interrupt.h"
#include "cli/json_output.h"
#include "cli/options.h"
#include "cli/progress_line.h"
#include "cli/terminal_question.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/conversion/conversion_destinations.h"
#include "kit/model/catalog_volume.h"
#include "kit/reader/catalog_helper_factory.h"
#include "kit/support/kesp_catalog_kit_module.h"
#include "kit/support/kit_error.h"

namespace {

using namespace tremoline;

namespace fs = std::filesystem;

bool quietRun = false;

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

// The issue log's rows that name what was not converted: "title: details", at most `limit`.
std::vector<std::string> firstFailures(const kit::CatalogCreatorResult& result, size_t limit, size_t& total) {
  std::vector<std::string> lines;
  total = 0;
  const auto data = result.csvData(std::vector<kit::CatalogCreatorIssueCategory>{
      kit::CatalogCreatorIssueCategory::catalogContent, kit::CatalogCreatorIssueCategory::taskError});
  if (!data) return lines;
  // Notes and information rows tell what a destination does by design; they are no failures.
  const std::string note = kit::CatalogCreatorIssueSubCategory::message({}).localizedTitle();
  const std::string info = kit::CatalogCreatorIssueSubCategory::info({}).localizedTitle();
  std::istringstream rows(*data);
  std::string row;
  std::getline(rows, row);  // the header
  while (std::getline(rows, row)) {
    std::vector<std::string> fields;
    std::istringstream columns(row);
    for (std::string field; std::getline(columns, field, '\t');) fields.push_back(field);
    if (fields.size() < 5 || fields[1] == note || fields[1] == info) continue;
    ++total;
    if (lines.size() < limit) lines.push_back(fields[1] + ": " + fields[4]);
  }
  return lines;
}

void printSummary(std::ostream& err, const kit::CatalogCreatorResult& result, bool intoFolders,
                  const std::string& written, const std::string& outputFolder, const std::string& logPath,
                  const std::string& issueLogPath, const std::optional<std::string>& mastersPlacement) {
  const auto line = [&](const char* what, const kit::CatalogCreatorCount& count, const char* note = nullptr) {
    err << "  " << what << ": " << count.actual << " of " << count.expected << " converted";
    if (note != nullptr && count.actual < count.expected) err << " (" << note << ")";
    err << '\n';
  };
  const auto masters = result.masterCount();
  const auto versions = result.versionCount();
  if (result.isCancelled() && masters.actual == 0 && result.videoCount().actual == 0 && versions.actual == 0) {
    err << "Cancelled before anything was converted into " << outputFolder << '\n';
    if (!logPath.empty()) err << "Log: " << logPath << '\n';
    return;
  }
  err << (result.isCancelled() ? "Cancelled; partly written: " : "Wrote ") << written << '\n';
  line("photos", masters);
  const kit::CatalogCreatorCount copies{std::max<int64_t>(0, versions.expected - masters.expected),
                                        std::max<int64_t>(0, versions.actual - masters.actual)};
  if (copies.expected > 0)
    line("virtual copies", intoFolders ? kit::CatalogCreatorCount{copies.expected, 0} : copies,
         intoFolders ? "a folder tree keeps the master version only" : nullptr);
  line("videos", result.videoCount());
  line("albums", result.albumsCount(), intoFolders ? "a folder tree has no albums" : nullptr);
  if (mastersPlacement) err << "  masters: " << *mastersPlacement << '\n';
  size_t total = 0;
  const auto failures = firstFailures(result, 20, total);
  if (!failures.empty()) {
    err << "Not converted (" << total << (total == 1 ? " item" : " items") << ", first " << failures.size() << "):\n";
    for (const auto& failure : failures) err << "  " << failure << '\n';
  }
  std::error_code ec;
  const fs::path issueLog =
      issueLogPath.empty() ? fs::path(outputFolder) / "conversion.log.csv" : fs::path(issueLogPath);
  if (fs::exists(issueLog, ec)) err << "Issue report: " << issueLog.string() << '\n';
  if (!logPath.empty()) err << "Log: " << logPath << '\n';
}

using cli::kindJSON;

// A completed run goes into the history and its source's summary into the cache; failing to record
// is told, and changes nothing of the run's outcome.
void recordRun(cli::CommandContext& context, const app::SessionReport& report) {
  if (report.outcome != app::SessionOutcome::completed || !report.sourceKind || !report.writtenPath) return;
  const auto source = app::locationFor(report.sourcePath, *report.sourceKind);
  try {
    app::ConversionHistory history(app::ConversionHistory::defaultPath());
    if (const auto problem = app::recordConversion(report, history)) {
      context.err << "tremoline convert: warning: " << *problem << '\n';
    }
  } catch (const std::exception& e) {
    context.err << "tremoline convert: warning: the conversion is not recorded in the history: " << e.what() << '\n';
  }
  if (!report.sourceInfo) return;
  if (const auto key = source.identifier()) {
    try {
      app::CatalogCache cache(app::CatalogCache::defaultPath());
      cache.addCatalogFor(*key, *report.sourceInfo, 0, report.countOnDates, std::nullopt);
    } catch (const std::exception& e) {
      context.err << "tremoline convert: warning: " << e.what() << '\n';
    }
  }
}

// Answers the session's questions: --answer first, then --yes, then the user on a terminal.
std::function<std::optional<std::string>(const app::SessionQuestion&)> answerer(const cli::ConversionArguments& a,
                                                                                std::ostream& err) {
  return [&a, &err](const app::SessionQuestion& question) -> std::optional<std::string> {
    for (const auto& [id, choice] : a.answers) {
      if (id == question.id) return choice;
    }
    if (a.yes) return question.choices.front();
    if (::isatty(STDIN_FILENO) == 0 || ::isatty(STDERR_FILENO) == 0) return std::nullopt;
    return cli::askOnTerminal(question, std::cin, err);
  };
}

// The exit status and the message of a session that did not reach the writer's end.
int reportStop(cli::CommandContext& context, const char* command, const cli::ConversionArguments& arguments,
               const app::SessionReport& report) {
  const std::string prefix = std::string("tremoline ") + command + ": ";
  switch (report.outcome) {
    case app::SessionOutcome::unanswered:
      context.err << prefix << report.message << "\n"
                  << prefix << "stopped before writing anything; answer with --answer " << report.unanswered->id << "="
                  << report.unanswered->choices.front() << " (choices: ";
      for (std::size_t i = 0; i < report.unanswered->choices.size(); ++i) {
        context.err << (i ? ", " : "") << report.unanswered->choices[i];
      }
      context.err << ") or --yes\n";
      return cli::kExitUsage;
    case app::SessionOutcome::refused:
      context.err << prefix << report.message << '\n';
      // A question answered with a stop is the user's choice, no bad usage.
      return report.message.rfind("stopped at ", 0) == 0 ? cli::kExitFailure : cli::kExitUsage;
    case app::SessionOutcome::cancelled:
      context.err << prefix << "the conversion of " << arguments.source << " was cancelled"
                  << (report.message.empty() ? "" : ": " + cli::terminalText(report.message)) << '\n';
      if (!context.logPath.empty()) context.err << "Log: " << context.logPath << '\n';
      return cli::interruptExitCode();
    default:
      if (!report.technicalMessage.empty()) {
        kit::KespCatalogKitModule::log(platform::LogLevel::error,
                                       [&] { return std::string(command) + " failed: " + report.technicalMessage; });
      }
      context.err << prefix;
      if (report.sourceKind) {
        context.err << (std::string(command) == "check" ? "the check of " : "the conversion of ") << arguments.source
                    << " failed: ";
      }
      context.err << cli::terminalText(report.message) << '\n';
      if (!context.logPath.empty()) context.err << "Log: " << context.logPath << '\n';
      return cli::kExitFailure;
  }
}

int runConvert(cli::CommandContext& context) {
  const auto arguments = cli::parseConversionArguments(context.arguments, true);
  quietRun = context.verbosity == cli::Verbosity::quiet;
  if (!quietRun) {
    for (const auto& warning : arguments.warnings) context.err << "tremoline convert: warning: " << warning << '\n';
  }
  const bool json = context.json || arguments.json;
  if (app::DestinationTable::shared().find(arguments.destination) == nullptr) {
    context.err << "tremoline convert: destination '" << arguments.destination
                << "' is not available; this build writes: " << app::DestinationTable::shared().names()
                << cli::didYouMean(arguments.destination,
                                   [] {
                                     std::vector<std::string> names;
                                     for (const auto& d : app::DestinationTable::shared().destinations())
                                       names.push_back(d.name);
                                     return names;
                                   }())
                << '\n';
    return cli::kExitUsage;
  }
  app::SessionRequest request;
  request.sourcePath = arguments.source;
  request.destination = arguments.destination;
  request.settings = arguments.settings;
  // The writers place their volume, root folders and relative master paths from an absolute destination.
  fs::path out = fs::absolute(arguments.outputFolder).lexically_normal();
  while (out.has_relative_path() && out.filename().empty()) out = out.parent_path();
  request.outputFolder = out.string();
  request.cancelRequested = [] { return cli::interruptRequested(); };

  cli::ProgressLine line(stderr, ::isatty(STDERR_FILENO) != 0 && !quietRun);
  app::ConversionSession::Observer observer;
  observer.progress = [&](const app::SessionProgress& progress) {
    if (cli::interruptRequested()) {
      line.cancelling();
      return;
    }
    line.update(progress.phase, progress.fraction);
  };
  observer.answer = answerer(arguments, context.err);
  app::ConversionSession session(request, observer);
  auto report = session.convert();
  line.finish();

  if (report.result && report.outcome != app::SessionOutcome::failed) {
    for (const auto& error : report.logErrors) {
      context.err << "tremoline convert: the conversion log is incomplete: " << error << '\n';
    }
    if (json) {
      auto document = resultJSON(*report.result);
      nlohmann::ordered_json head = {{"schemaVersion", 1},
                                     {"command", "convert"},
                                     {"outcome", app::name(report.outcome)},
                                     {"source", {{"path", arguments.source}, {"kind", kindJSON(report.sourceKind)}}},
                                     {"destination",
                                      {{"name", report.destination->name},
                                       {"kind", kindJSON(report.destination->kind)},
                                       {"path", report.writtenPath ? nlohmann::ordered_json(*report.writtenPath)
                                                                   : nlohmann::ordered_json(nullptr)}}}};
      for (auto& [key, value] : document.items()) head[key] = value;
      context.out << head.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    }
  }
  if (!report.result || report.outcome == app::SessionOutcome::failed ||
      report.outcome == app::SessionOutcome::refused || report.outcome == app::SessionOutcome::unanswered) {
    return reportStop(context, "convert", arguments, report);
  }
  recordRun(context, report);
  const auto& result = *report.result;
  const bool intoFolders = report.destination->kind == kit::CatalogType::fileSystem();
  // "a Lightroom Classic catalog" names the kind; the written one is "the ... catalog <path>".
  const std::string& kind = report.destination->description;
  // A forced run into a used folder writes into a new folder inside it.
  const std::string exportFolder = report.options ? report.options->catalogFolderPath : request.outputFolder;
  const std::string written = intoFolders ? "a folder tree into " + exportFolder
                                          : (kind.rfind("a ", 0) == 0 ? "the " + kind.substr(2) : kind) + " " +
                                                report.writtenPath.value_or(exportFolder);
  const auto state = app::runCompleteness(result, intoFolders);
  if (!quietRun || result.isCancelled() || state.nothingWritten || state.incomplete) {
    printSummary(context.err, result, intoFolders, written, exportFolder, context.logPath, report.logFiles.issueLog,
                 report.mastersPlacement);
  }
  if (report.outcome == app::SessionOutcome::cancelled || result.isCancelled()) return cli::interruptExitCode();
  if (state.nothingWritten) {
    context.err << "tremoline convert: nothing usable was written: none of the photos or videos could be converted\n";
    return cli::kExitFailure;
  }
  return state.incomplete ? cli::kExitIncomplete : cli::kExitSuccess;
}

int runCheck(cli::CommandContext& context) {
  const auto arguments = cli::parseConversionArguments(context.arguments, false);
  const bool json = context.json || arguments.json;
  if (context.verbosity != cli::Verbosity::quiet) {
    for (const auto& warning : arguments.warnings) context.err << "tremoline check: warning: " << warning << '\n';
  }
  app::SessionRequest request;
  request.sourcePath = arguments.source;
  request.destination = arguments.destination;
  request.settings = arguments.settings;
  if (!arguments.outputFolder.empty()) request.outputFolder = fs::absolute(arguments.outputFolder).lexically_normal();
  request.cancelRequested = [] { return cli::interruptRequested(); };
  app::ConversionSession::Observer observer;
  observer.answer = answerer(arguments, context.err);
  app::ConversionSession session(request, observer);
  const auto report = session.check();
  if (json) {
    nlohmann::ordered_json document = {
        {"schemaVersion", 1},
        {"command", "check"},
        {"outcome", app::name(report.outcome)},
        {"path", arguments.source},
        {"kind", kindJSON(report.sourceKind)},
        {"destination", arguments.destination},
        {"message", report.message.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(report.message)},
        {"question",
         report.unanswered ? nlohmann::ordered_json(report.unanswered->id) : nlohmann::ordered_json(nullptr)},
        {"findings", report.findings}};
    document["reachableMasters"] =
        report.reachableMasters ? nlohmann::ordered_json(*report.reachableMasters) : nlohmann::ordered_json(nullptr);
    document["totalMasters"] =
        report.totalMasters ? nlohmann::ordered_json(*report.totalMasters) : nlohmann::ordered_json(nullptr);
    context.out << document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  }
  if (report.outcome != app::SessionOutcome::completed) return reportStop(context, "check", arguments, report);
  if (!json) {
    context.out << arguments.source << ": " << report.sourceKind->name() << " into " << report.destination->name
                << ": ready\n";
    if (report.totalMasters) {
      context.out << "reachable masters: " << *report.reachableMasters << " of " << *report.totalMasters << '\n';
    }
    for (const auto& finding : report.findings) context.out << finding << '\n';
  }
  return cli::kExitSuccess;
}

std::vector<cli::FlagHelp> conversionFlags(bool converting) {
  auto flags = cli::runFlags(converting);
  const auto table = cli::destinationFlags(app::DestinationTable::shared());
  flags.insert(flags.end(), table.begin(), table.end());
  return flags;
}

const bool registered = cli::registerCommand({"convert",
                                              "convert a catalog into another kind",
                                              "SOURCE --to DESTINATION --out DIR [options]",
                                              runConvert,
                                              true,
                                              [] { return conversionFlags(true); },
                                              {"file"}}) &&
                        cli::registerCommand({"check",
                                              "check that a catalog can be converted, writing nothing",
                                              "SOURCE --to DESTINATION [--out DIR] [options]",
                                              runCheck,
                                              true,
                                              [] { return conversionFlags(false); },
                                              {"file"}});

}  // namespace
