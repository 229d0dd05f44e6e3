#include "kit/captureone/creator/captureone_task_context.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "core/util/date_formatter.h"
#include "core/util/machine_zone.h"
#include "kit/captureone/captureone_constants.h"

namespace tremoline::kit {

CaptureOneTaskContext::CaptureOneTaskContext(CatalogType sourceType, CaptureOneLibraryVersion version,
                                             std::shared_ptr<GenericEntityGenerator> generator, std::string rootPath,
                                             bool transferDevelopSettings, bool useModels,
                                             CaptureOneCatalogCreatorOptions runOptions)
    : targetLibraryVersion(version),
      shouldTransferDevelopSettings(transferDevelopSettings),
      sourceCatalogType(std::move(sourceType)),
      entityGenerator(std::move(generator)),
      catalogRootPath(std::move(rootPath)),
      adjustDevelopSettingsUsingML(useModels),
      options(std::move(runOptions)) {}

std::string CaptureOneTaskContext::description() const {
  return "CaptureOneTaskContext with catalogRootPath " + catalogRootPath + " for version " +
         std::string(name(targetLibraryVersion));
}

const std::string& CaptureOneTaskContext::sidecarDay(std::chrono::system_clock::time_point date) {
  static const core::DateFormatter dayFormatter("yyyy/MM/dd", core::TimeZone::current());
  if (lastSidecarDate_ != date) {
    lastSidecarDay_ = dayFormatter.string(date);
    lastSidecarDate_ = date;
  }
  return lastSidecarDay_;
}

std::string withoutPrivateTmp(std::string path) {
  if (path.rfind("/private/tmp", 0) == 0) path.erase(0, 8);
  return path;
}

std::string CaptureOneEntityKey::entityKey() const {
  switch (which) {
    case Case::folderCollection:
      return withoutPrivateTmp(first) + "_FolderCollection";
    case Case::pathLocation:
      return first;
    case Case::imageInCollection:
      return first + "|" + second;
    case Case::variantInCollection:
      return first + "||" + second;
    case Case::presetKeywordInSource:
      return "PresetKeyword|" + first + "|";
    case Case::presetDefinitionUUIDInSource:
      return "PresetDefinitionUUID|" + first + "|";
  }
  return first;
}

double C1DateHelper::c1Time(std::chrono::system_clock::time_point date) {
  const double seconds = std::chrono::duration<double>(date.time_since_epoch()).count();
  return seconds + static_cast<double>(core::machineZone().secondsFromGMT(date));
}

std::chrono::system_clock::time_point C1DateHelper::date(double c1Time) {
  return captureone_detail::wallClockToInstant(c1Time);
}

}  // namespace tremoline::kit
