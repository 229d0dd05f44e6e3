#pragma once

#include "app/conversion_history.h"
#include "kit/conversion/catalog_creator_result.h"

namespace tremoline::app {
struct SessionReport;
}

namespace tremoline::app {

/// What a finished run carried, judged from its counts: the command line's exit status, the
/// window's result, its notification and the history all read this one answer.
struct RunCompleteness {
  /// Photos or videos were expected and none arrived.
  bool nothingWritten = false;
  /// Something the destination can hold was left out, or a task failed.
  bool incomplete = false;
  bool complete() const { return !nothingWritten && !incomplete; }
};

/// Where the destination can hold a kind at all, a shortfall or a failed task makes the run
/// incomplete; versions beyond the masters in a folder tree, albums there, and faces where none
/// were kept are losses by design, reported but not counted.
RunCompleteness runCompleteness(const kit::CatalogCreatorResult& result, bool intoFolders);

/// The same for a run's report; a report without a result carried nothing that can be counted.
RunCompleteness runCompleteness(const SessionReport& report);

/// The history's status of a run that reached its end: "ok" only for a complete one.
ConversionStatus historyStatus(const RunCompleteness& completeness);

}  // namespace tremoline::app
