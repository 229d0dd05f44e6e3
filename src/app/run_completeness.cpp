#include "app/run_completeness.h"

#include "app/conversion_session.h"

namespace tremoline::app {

RunCompleteness runCompleteness(const kit::CatalogCreatorResult& result, bool intoFolders) {
  const auto short_ = [](const kit::CatalogCreatorCount& count) { return count.actual < count.expected; };
  RunCompleteness answer;
  const auto masters = result.masterCount();
  const auto videos = result.videoCount();
  answer.nothingWritten = masters.expected + videos.expected > 0 && masters.actual + videos.actual == 0;
  answer.incomplete = short_(masters) || short_(videos);
  if (!intoFolders) {
    answer.incomplete = answer.incomplete || short_(result.versionCount()) || short_(result.videoVersionCount()) ||
                        short_(result.albumsCount());
  }
  if (result.facesCount().actual > 0) answer.incomplete = answer.incomplete || short_(result.facesCount());
  // A task that failed left something out, whatever the counts say (a copy that failed beside a
  // companion file counted as a master, an organisation folder, a keyword).
  if (result.issueCounts(kit::CatalogCreatorIssueCategory::taskError).first > 0) answer.incomplete = true;
  return answer;
}

RunCompleteness runCompleteness(const SessionReport& report) {
  if (!report.result) return RunCompleteness{false, true};
  const bool intoFolders = report.destination != nullptr && report.destination->kind == kit::CatalogType::fileSystem();
  return runCompleteness(*report.result, intoFolders);
}

ConversionStatus historyStatus(const RunCompleteness& completeness) {
  if (completeness.nothingWritten) return ConversionStatus::failed;
  // The run ended but did not carry everything: never recorded as a success.
  if (completeness.incomplete) return ConversionStatus::aborted;
  return ConversionStatus::ok;
}

}  // namespace tremoline::app
