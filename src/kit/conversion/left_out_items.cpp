#include "kit/conversion/left_out_items.h"

#include <cstdint>
#include <utility>

#include "kit/conversion/conversion_coordinator.h"
#include "platform/resources/string_table.h"

namespace tremoline::kit {

void leaveOut(ConversionCoordinator& coordinator, CatalogCreatorResult& result, const std::string& uuid,
              CatalogCreatorIssueSubCategory subCategory, CatalogObjectProxy item,
              CatalogCreatorIssueCategory category) {
  result.addIssue(category, std::move(subCategory), std::move(item));
  coordinator.noteDroppedMaster(uuid);
}

void leaveVideosOut(ConversionCoordinator& coordinator, CatalogCreatorResult& result,
                    const std::function<bool(const VideoMasterDefinition&)>& converted) {
  std::int64_t count = 0;
  for (const auto& [uuid, video] : coordinator.masterVideoUuids()) {
    if (video && converted && converted(*video)) continue;
    coordinator.noteDroppedMaster(uuid);
    ++count;
  }
  if (count == 0) return;
  // One line for the run: a large library's every video named would bury the rest of the report.
  const auto text =
      platform::formatText(platform::StringTable::shared().lookupPlural("CatalogCreator.Message.VideosLeftOut", count),
                           {platform::FormatArg(count)});
  result.addIssue(CatalogCreatorIssueCategory::catalogContent, CatalogCreatorIssueSubCategory::info(text),
                  CatalogObjectProxy::named(CatalogObjectProxy::Case::library, coordinator.sourceCatalogName()));
}

}  // namespace tremoline::kit
