// The export observable every creator offers: one subscription, one export.

#include <string>

#include "kit/conversion/catalog_creator.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/reader/engine_support.h"

namespace tremoline::kit {

// The counts are logged when this is called, but doExport() starts only on subscription. The
// returned observable keeps plain pointers to this creator and the coordinator, so both must
// outlive it.
platform::Observable<CatalogCreationState> CatalogCreator::exportCatalog(
    ConversionCoordinator& coordinator, CatalogCreatorCompletionHandler completionHandler) {
  auto& log = engine_detail::logger();
  const auto info = coordinator.reader().getInfo();
  // Without info or either count the log entry is skipped and the export still goes ahead.
  if (info && info->photoCount && info->videoCount && log.wouldLog(platform::LogLevel::info)) {
    const std::string rule(81, '-');
    const auto& photos = *info->photoCount;
    const auto& videos = *info->videoCount;
    const std::string text = rule + "\nTheoretical master count: " + std::to_string(photos.masterCount()) +
                             "\nTheoretical version count: " + std::to_string(photos.versionCount) +
                             "\nTheoretical video count: " + std::to_string(videos.masterVideoCount()) +
                             "\nTheoretical video version count: " + std::to_string(videos.versionCount) +
                             "\nTheoretical album count: " + std::to_string(info->albumCount) + "\n" + rule + "\n" +
                             coordinator.readableCountsDescription() + "\n" + rule;
    log.log(platform::LogLevel::info, text, {"export(withCoordinator:completionHandler:)", __FILE__, __LINE__});
  }
  // Capturing the reference itself by value would copy the coordinator; the pointer keeps the
  // caller's object.
  ConversionCoordinator* target = &coordinator;
  return platform::Observable<CatalogCreationState>(
      [this, target, completionHandler](platform::Observer<CatalogCreationState> observer) {
        // Runs within the subscribing call, so the cancellable is handed back only after
        // doExport() returns, and it is given no action that would stop the export.
        doExport(*target, completionHandler, std::move(observer));
        return platform::AnyCancellable();
      });
}

}  // namespace tremoline::kit
