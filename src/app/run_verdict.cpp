#include "app/run_verdict.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <tuple>

namespace tremoline::app {
namespace {

using Category = kit::CatalogCreatorIssueCategory;
using SubCase = kit::CatalogCreatorIssueSubCategory::Case;

// What arrived of a kind: never less than nothing, never more than the source held.
std::int64_t arrivedOf(const kit::CatalogCreatorCount& count) {
  return std::clamp<std::int64_t>(count.actual, 0, std::max<std::int64_t>(count.expected, 0));
}

// "the Lightroom Classic catalog /out/x.lrcat" for the kind "a Lightroom Classic catalog".
std::string writtenText(const SessionReport& report) {
  if (report.destination == nullptr) return {};
  const std::string folder =
      report.options ? report.options->catalogFolderPath : report.writtenPath.value_or(std::string());
  if (report.destination->kind.isFolderTree()) return "a folder tree in " + folder;
  const std::string& kind = report.destination->description;
  return (kind.rfind("a ", 0) == 0 ? "the " + kind.substr(2) : kind) + " " + report.writtenPath.value_or(folder);
}

std::vector<KindCount> countsOf(const SessionReport& report, const kit::CatalogCreatorResult& result) {
  const bool intoFolders = report.destination != nullptr && report.destination->kind.isFolderTree();
  std::vector<KindCount> counts;
  const auto masters = result.masterCount();
  const auto versions = result.versionCount();
  counts.push_back({"photos", std::max<std::int64_t>(masters.expected, 0), arrivedOf(masters), std::nullopt});
  // Versions beyond each photo's master version are the virtual copies a user made.
  const std::int64_t copies = std::max<std::int64_t>(0, versions.expected - masters.expected);
  if (copies > 0) {
    const std::int64_t arrivedCopies =
        intoFolders ? 0 : std::clamp<std::int64_t>(arrivedOf(versions) - arrivedOf(masters), 0, copies);
    counts.push_back(
        {"virtual copies", copies, arrivedCopies,
         intoFolders ? std::optional<std::string>("a folder tree keeps the master version only") : std::nullopt});
  }
  counts.push_back({"videos", std::max<std::int64_t>(result.videoCount().expected, 0), arrivedOf(result.videoCount()),
                    videosLeftOutByChoice(report) ? std::optional<std::string>("left out, as chosen") : std::nullopt});
  counts.push_back({"albums", std::max<std::int64_t>(result.albumsCount().expected, 0), arrivedOf(result.albumsCount()),
                    intoFolders ? std::optional<std::string>("a folder tree has no albums") : std::nullopt});
  // The writers do not count these: the source's numbers are told, and their losses are issues.
  if (report.sourceOrganisation) {
    const auto& source = *report.sourceOrganisation;
    if (source.smartAlbums > 0) counts.push_back({"smart albums", source.smartAlbums, std::nullopt, std::nullopt});
    if (source.folders > 0) counts.push_back({"folders", source.folders, std::nullopt, std::nullopt});
    if (source.projects > 0) counts.push_back({"projects", source.projects, std::nullopt, std::nullopt});
  }
  return counts;
}

bool shortOf(const kit::CatalogCreatorCount& count) { return arrivedOf(count) < count.expected; }

// "Smart albums" as it reads inside a line, "GPS positions" as it is.
std::string sentenceCase(std::string text) {
  if (text.size() > 1 && std::isupper(static_cast<unsigned char>(text[0])) &&
      std::islower(static_cast<unsigned char>(text[1])))
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

}  // namespace

std::string name(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::complete:
      return "complete";
    case RunOutcome::incomplete:
      return "incomplete";
    case RunOutcome::nothingWritten:
      return "nothing-written";
    case RunOutcome::cancelled:
      return "cancelled";
    case RunOutcome::failed:
      return "failed";
    case RunOutcome::refused:
      return "refused";
    case RunOutcome::unanswered:
      return "unanswered";
  }
  return "failed";
}

bool isInformational(kit::CatalogCreatorIssueCategory category, const kit::CatalogCreatorIssueSubCategory& issue) {
  if (category == Category::catalogUsage || category == Category::timing) return true;
  // Extra structure is what the destination gains (the albums a writer adds to sort the result), and
  // a count that came out higher than the source's (faces found again) leaves nothing out.
  if (issue.which == SubCase::mismatchCount) return issue.actual >= issue.expected;
  return issue.which == SubCase::info || issue.which == SubCase::message ||
         issue.which == SubCase::extraStructureInDestination;
}

bool isLoss(const kit::CatalogCreatorIssueSubCategory& issue) {
  return issue.which == SubCase::lossInDestination || issue.ofConvertedItem;
}

// A writer that counts the videos it was told to leave out says they fell short ("Video: 2 expected,
// 0 converted"); the run's own line says they were left out as chosen.
bool isVideoCountShortfall(const kit::CatalogCreatorIssueSubCategory& issue) {
  return issue.which == SubCase::mismatchCount &&
         (issue.type == kit::CatalogObjectType::videoMaster || issue.type == kit::CatalogObjectType::videoVersion);
}

std::vector<IssueGroup> notConvertedGroups(const kit::CatalogCreatorResult& result, std::size_t* total, bool losses,
                                           bool videosChosenOut) {
  std::vector<IssueGroup> groups;
  // A group per issue: its category, issue type, object type (the task of a failed task) and its
  // own text, so that each loss of the capability table is told with its own items. Details that
  // name each object's file apart (a missing file, a failed task's error) do not split it.
  std::map<std::tuple<std::string, std::string, std::string, std::string>, std::size_t> keys;
  std::size_t count = 0;
  result.forEachIssueRow(kit::CatalogCreatorResult::issueLogCategories(), [&](const kit::CatalogCreatorIssueRow& row) {
    if (isInformational(row.category, row.subCategory) || isLoss(row.subCategory) != losses) return;
    if (videosChosenOut && isVideoCountShortfall(row.subCategory)) return;
    ++count;
    const auto [at, added] = keys.try_emplace(
        std::make_tuple(row.categoryName, row.issueType, row.objectType, row.subCategory.description()), groups.size());
    if (added)
      groups.push_back({row.categoryName,
                        row.issueType,
                        row.details,
                        0,
                        {},
                        row.details.empty() && row.subCategory.which != SubCase::mismatchCount});
    auto& group = groups[at->second];
    ++group.count;
    const std::string& object = !row.path.empty() ? row.path : !row.name.empty() ? row.name : row.catalogObject;
    if (group.first.size() < kIssueGroupFirst && !object.empty()) {
      if (group.first.empty()) {
        group.detailsNameFirst =
            row.subCategory.which != SubCase::lossInDestination && row.details.find(object) != std::string::npos;
        // Words that say only why (a reading loss's reason) leave the object to be named, even alone.
        if (!group.detailsNameFirst && row.subCategory.which != SubCase::mismatchCount) group.unnamed = true;
      }
      group.first.push_back(object);
    }
  });
  if (total != nullptr) *total = count;
  return groups;
}

namespace {

RunVerdict decidedVerdict(const SessionReport& report) {
  RunVerdict verdict;
  switch (report.outcome) {
    case SessionOutcome::failed:
      verdict.outcome = RunOutcome::failed;
      verdict.exitStatus = exit_status::failure;
      // A run that wrote nothing (its source could not be read) never began, as the desktop says.
      verdict.heading = report.result || report.writtenPath || report.removedWhatItWrote
                            ? "The conversion failed"
                            : "The conversion cannot start";
      return verdict;
    case SessionOutcome::refused:
      verdict.outcome = RunOutcome::refused;
      // A question answered with a stop is the user's choice, and a disk too small for the copies
      // the machine's: neither is bad usage.
      verdict.exitStatus = report.stoppedAt || report.refusedForRoom ? exit_status::failure : exit_status::usage;
      verdict.heading = "The conversion did not start";
      return verdict;
    case SessionOutcome::unanswered:
      verdict.outcome = RunOutcome::unanswered;
      verdict.exitStatus = exit_status::usage;
      verdict.heading = "The conversion did not start";
      return verdict;
    case SessionOutcome::cancelled:
    case SessionOutcome::completed:
      break;
  }
  if (!report.result) {
    verdict.outcome = report.outcome == SessionOutcome::cancelled ? RunOutcome::cancelled : RunOutcome::failed;
    verdict.exitStatus = report.outcome == SessionOutcome::cancelled ? exit_status::interrupted : exit_status::failure;
    verdict.heading = report.outcome == SessionOutcome::cancelled ? "Cancelled before anything was converted"
                                                                  : "The conversion failed";
    return verdict;
  }
  const auto& result = *report.result;
  verdict.counts = countsOf(report, result);
  const bool videosChosenOut = videosLeftOutByChoice(report);
  verdict.notConverted = notConvertedGroups(result, &verdict.notConvertedCount, false, videosChosenOut);
  verdict.lost = notConvertedGroups(result, &verdict.lostCount, true, videosChosenOut);
  const auto masters = result.masterCount();
  const auto videos = result.videoCount();
  const bool anythingArrived = arrivedOf(masters) + arrivedOf(videos) + arrivedOf(result.versionCount()) > 0;
  const std::string folder = report.options ? report.options->catalogFolderPath : std::string();
  if (report.outcome == SessionOutcome::cancelled || result.isCancelled()) {
    verdict.outcome = RunOutcome::cancelled;
    verdict.exitStatus = exit_status::interrupted;
    if (anythingArrived && report.writtenPath && !result.isCancelled()) {
      // The stop came after the writer had finished and given the catalog its own name.
      verdict.written = writtenText(report);
      verdict.heading = "Cancelled once the catalog was complete: " + verdict.written;
    } else if (anythingArrived && report.writtenPath) {
      verdict.written = writtenText(report);
      verdict.heading = "Cancelled; partly written: " + verdict.written;
    } else {
      verdict.heading = "Cancelled before anything was converted" + (folder.empty() ? "" : " into " + folder);
    }
    return verdict;
  }
  verdict.written = writtenText(report);
  if (masters.expected + (videosChosenOut ? 0 : videos.expected) > 0 && arrivedOf(masters) + arrivedOf(videos) == 0) {
    verdict.outcome = RunOutcome::nothingWritten;
    verdict.exitStatus = exit_status::failure;
    verdict.heading = "Nothing usable was written" + (folder.empty() ? "" : " into " + folder) +
                      ": none of the photos or videos could be converted";
    verdict.historyStatus = ConversionStatus::failed;
    return verdict;
  }
  bool shortfall = false;
  for (const auto& count : verdict.counts) {
    if (videosChosenOut && count.kind == "videos") continue;
    if (count.arrived && *count.arrived < count.expected) shortfall = true;
  }
  // Video versions and faces have no line of their own; a shortfall there still leaves something out,
  // and a writer that carries faces otherwise (as keywords) says so by leaving out their mismatch.
  if (!videosChosenOut && shortOf(result.videoVersionCount())) shortfall = true;
  // A destination that holds versions owes every one of them, copies or not.
  const bool intoFolders = report.destination != nullptr && report.destination->kind.isFolderTree();
  if (!intoFolders && shortOf(result.versionCount())) shortfall = true;
  if (verdict.notConvertedCount > 0 || verdict.lostCount > 0 || shortfall) {
    verdict.outcome = RunOutcome::incomplete;
    verdict.exitStatus = exit_status::incomplete;
    verdict.heading = "Converted with items left out into " + verdict.written;
    verdict.historyStatus = ConversionStatus::failed;
    return verdict;
  }
  verdict.outcome = RunOutcome::complete;
  verdict.exitStatus = exit_status::success;
  verdict.heading = "Converted everything into " + verdict.written;
  verdict.historyStatus = ConversionStatus::ok;
  return verdict;
}

}  // namespace

bool videosLeftOutByChoice(const SessionReport& report) { return report.options && report.options->ignoreVideos; }

RunVerdict runVerdict(const SessionReport& report) {
  auto verdict = decidedVerdict(report);
  verdict.historyOutcome = verdict.outcome;
  // A run whose report or log is missing or cut short cannot be taken for a success: what it left
  // out would go unseen, then and weeks later in the history. What was written stays as the outcome
  // says.
  if (!report.logErrors.empty() &&
      (verdict.exitStatus == exit_status::success || verdict.exitStatus == exit_status::incomplete)) {
    verdict.exitStatus = exit_status::failure;
    if (verdict.historyStatus) verdict.historyStatus = ConversionStatus::failed;
    if (verdict.historyOutcome == RunOutcome::complete) verdict.historyOutcome = RunOutcome::incomplete;
  }
  return verdict;
}

RunVerdict checkVerdict(const SessionReport& report) {
  RunVerdict verdict;
  if (report.masterReachability)
    verdict.reachability = reachabilityLines("masters", "photos", *report.masterReachability);
  if (report.videoReachability)
    for (auto& line : reachabilityLines("videos", "videos", *report.videoReachability))
      verdict.reachability.push_back(std::move(line));
  if (report.outcome != SessionOutcome::completed) {
    const auto stopped = runVerdict(report);
    verdict.outcome = stopped.outcome;
    verdict.exitStatus = stopped.exitStatus;
    verdict.heading =
        report.outcome == SessionOutcome::unanswered ? "A conversion would stop at a question" : stopped.heading;
    return verdict;
  }
  // The destination's capability table, which the run's report takes its losses from, for the items
  // of this source.
  for (const auto& loss : report.foreseenLosses) {
    verdict.predictedLosses.push_back(sentenceCase(loss.feature) + ": " + std::to_string(loss.count) +
                                      ", not carried: " + loss.reason);
  }
  if (report.lossesUnforeseen) {
    verdict.predictedLosses.push_back("what the destination cannot hold could not be listed: " +
                                      *report.lossesUnforeseen);
  }
  const bool unreachableMasters =
      report.reachableMasters && report.totalMasters && *report.reachableMasters < *report.totalMasters;
  const bool unreachableVideos =
      report.videoReachability && report.videoReachability->reachable < report.videoReachability->total;
  const bool unreachable = unreachableMasters || unreachableVideos;
  const bool damaged = !report.sourceDamage.empty();
  if (unreachable || damaged || !verdict.predictedLosses.empty()) {
    verdict.outcome = RunOutcome::incomplete;
    verdict.exitStatus = exit_status::incomplete;
    verdict.heading = damaged              ? "ready, but the source is damaged"
                      : unreachableMasters ? "ready, but some masters are not reachable here"
                      : unreachableVideos  ? "ready, but some videos are not reachable here"
                                           : "ready, with losses";
  } else {
    verdict.outcome = RunOutcome::complete;
    verdict.exitStatus = exit_status::success;
    verdict.heading = "ready";
  }
  return verdict;
}

}  // namespace tremoline::app
