#pragma once

// The end of a run as every front end tells it: one decision, made here from the session's report,
// gives the heading, the counts, what was not converted and the exit status; the command line, the
// history and the desktop program only show it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/conversion_history.h"
#include "app/conversion_session.h"
#include "kit/conversion/catalog_creator_result.h"

namespace tremoline::app {

/// How a run ended, as the user is told.
enum class RunOutcome {
  /// Everything the source held arrived and nothing is listed as not converted or lost.
  complete,
  /// The writer finished, but something is listed as not converted or lost.
  incomplete,
  /// The writer finished without writing any of the photos or videos.
  nothingWritten,
  cancelled,
  failed,
  /// Stopped before writing: a bad request, or a question answered with a stop.
  refused,
  /// Stopped before writing at a question nobody answered.
  unanswered,
};
/// "complete", "incomplete", "nothing-written", "cancelled", "failed", "refused", "unanswered".
std::string name(RunOutcome outcome);

/// The exit statuses of the command line; the desktop program shows the same outcome.
namespace exit_status {
inline constexpr int success = 0;
inline constexpr int failure = 1;
inline constexpr int usage = 2;
inline constexpr int incomplete = 3;
inline constexpr int interrupted = 130;
}  // namespace exit_status

/// One counted kind: what the source held and what arrived in the destination.
struct KindCount {
  /// "photos", "virtual copies", "videos", "albums", "smart albums", "folders", "projects".
  std::string kind;
  std::int64_t expected = 0;
  /// None where the writer does not count the kind (only the source's number is known).
  std::optional<std::int64_t> arrived;
  /// Why it fell short, where the destination says so ("a folder tree has no albums").
  std::optional<std::string> note;
};

/// Issues of one kind, told once with their number and the first objects they are about.
struct IssueGroup {
  std::string category;
  std::string issueType;
  /// The details of the first issue of the group.
  std::string details;
  std::size_t count = 0;
  /// The names (paths where the issue names a file) of the first few objects.
  std::vector<std::string> first;
  /// Neither the issue's title nor its details say which object it is about (a count says of what).
  bool unnamed = false;
  /// The details name the first object (a missing file's path), so a summary need not repeat it; a
  /// loss's details are its table text, which names none of its items.
  bool detailsNameFirst = false;
};

struct RunVerdict {
  RunOutcome outcome = RunOutcome::failed;
  int exitStatus = exit_status::failure;
  /// "Converted into the Lightroom Classic catalog /out/x.lrcat" and the like: the first line a user reads.
  std::string heading;
  /// What was written ("the Lightroom Classic catalog /out/x.lrcat", "a folder tree into /out"); empty
  /// when nothing was.
  std::string written;
  std::vector<KindCount> counts;
  /// Every issue that is not only informational nor a loss, grouped; `notConvertedCount` issues in all.
  std::vector<IssueGroup> notConverted;
  std::size_t notConvertedCount = 0;
  /// What could not be carried as it is: the destination's losses (its capability table) and the
  /// values of converted items the reader could not hand on, grouped; `lostCount` issues in all.
  std::vector<IssueGroup> lost;
  std::size_t lostCount = 0;
  /// What the history records of the run; none for a run the history does not keep.
  std::optional<ConversionStatus> historyStatus;
  /// The outcome the history records beside its status: the outcome, except that a complete run whose
  /// logs were not all written is recorded as incomplete (its account of what it left out is missing).
  RunOutcome historyOutcome = RunOutcome::failed;
  /// A check: the losses the destination's capability table foresees for the source ("smart albums: 6,
  /// not carried: their rules are not Capture One's"), and the
  /// reachable masters with the maps that would find the others, as `info` prints them.
  std::vector<std::string> predictedLosses;
  std::vector<std::string> reachability;
};

/// The first objects a group names.
inline constexpr std::size_t kIssueGroupFirst = 3;

/// Whether an issue only informs (notes, timings, usage, structure the destination gains) rather than
/// telling of something not converted.
bool isInformational(kit::CatalogCreatorIssueCategory category, const kit::CatalogCreatorIssueSubCategory& issue);

/// Whether an issue is a loss rather than something not converted: one the destination's capability
/// table names, or a value of an item that was converted.
bool isLoss(const kit::CatalogCreatorIssueSubCategory& issue);

/// The issues of the issue log that tell of something not converted (`losses` false) or lost (true),
/// grouped by issue (category, issue type, object type, and the issue's own text: each loss of the
/// capability table apart), in the order they were met. With `videosChosenOut`, the writer's count
/// of videos and video versions short of the source's is no item left out.
std::vector<IssueGroup> notConvertedGroups(const kit::CatalogCreatorResult& result, std::size_t* total, bool losses,
                                           bool videosChosenOut);

/// Videos the user chose to leave out are no item the run failed to convert. Some writers still expect
/// them in their counts, others do not: either way the run ends as it would with none in the source.
bool videosLeftOutByChoice(const SessionReport& report);

/// The decision for one run. A run whose logs could not all be written (`SessionReport::logErrors`)
/// keeps its outcome but fails (exit 1): its report of what it left out is not whole, so the history
/// records it as failed and incomplete, never as "ok".
RunVerdict runVerdict(const SessionReport& report);

/// The decision of a check, the dry run: "incomplete" (exit 3) when masters are not reachable or
/// losses are foreseen, "unanswered" (exit 2) when a conversion would stop at a question.
RunVerdict checkVerdict(const SessionReport& report);

}  // namespace tremoline::app
