#include "kit/conversion/preview_import.h"

#include <exception>
#include <tuple>

#include "kit/conversion/catalog_creator.h"
#include "kit/conversion/catalog_creator_result.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/conversion/loss_item_names.h"
#include "kit/model/version_preview.h"
#include "kit/reader/catalog_helper.h"
#include "kit/reader/preview_capabilities.h"
#include "platform/resources/string_table.h"

namespace tremoline::kit {

// An answer without a master and with `failed` unset is the quiet case, which adds no issue;
// filePath() needs isUsable() checked first.
PreviewMaster makePreviewMaster(const ConversionCoordinator& coordinator, const CatalogCreatorOptions& options,
                                const VersionDefinition& version, const MasterDefinition& master,
                                CatalogCreatorResult& result) {
  PreviewMaster preview;
  auto* reader = coordinator.readerPointer().get();
  auto* previews = capability<HasPreviews>(reader);
  if (!previews) return preview;
  try {
    // The tuple is unpacked only after the call returns, so a throw leaves nothing half filled;
    // its order must stay master, version, file.
    std::tie(preview.master, preview.version, preview.file) =
        synthesizeMasterFromPreview(*previews, version, master, static_cast<int>(options.previewImportQuality()),
                                    options.previewFileNameSuffix(), options.applyPreviewSuffixToVersionName());
  } catch (const std::exception&) {
    // With the folders that tell it apart from a namesake.
    result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                    CatalogCreatorIssueSubCategory::corruptedDataInSource(),
                    CatalogObjectProxy::named(CatalogObjectProxy::Case::master,
                                              lossItemName(master, master.uuid(), &coordinator)));
    return PreviewMaster{nullptr, nullptr, std::nullopt, true};
  }
  // A preview the source keeps that yields no image at all is damaged, not merely absent or too small.
  if (!preview.master && dynamic_cast<const CanSynthesizeMasterForVersionPreview*>(&master) &&
      previews->hasPreview(version)) {
    // Only a list that is there and empty counts as damage: no list proves nothing, and one with
    // entries means previews exist but none served.
    const auto all = previews->allPreviews(version);
    if (all && all->empty()) {
      // With the folders that tell it apart from a namesake.
      std::string name = lossItemName(master, master.uuid(), &coordinator);
      // Copies of one master would share its name, so a copy adds its own: "IMG_1" with a copy
      // named "Print" becomes "IMG_1 (Print)".
      if (const auto own = version.versionName(); !version.isMasterVersion() && own && !own->empty())
        name += " (" + *own + ")";
      result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                      CatalogCreatorIssueSubCategory::missingDataInDestination(
                          platform::StringTable::shared().lookup("CatalogCreator.Message.PreviewUnreadable", {})),
                      CatalogObjectProxy::named(CatalogObjectProxy::Case::version, name));
      preview.failed = true;
    }
  }
  return preview;
}

void addPreviewCountMessage(CatalogCreatorResult& result, bool readerHasPreviews, const std::string& sourceName) {
  // A reader without previews gets no line at all, not even the one saying that none came across.
  if (!readerHasPreviews) return;
  const auto library = CatalogObjectProxy::named(CatalogObjectProxy::Case::library, sourceName);
  const auto& strings = platform::StringTable::shared();
  const std::string text =
      result.previewsCount() > 0
          ? platform::formatText(strings.lookup("CatalogCreator.Message.NumberPreviewsExported", {}),
                                 {platform::FormatArg(result.previewsCount())})
          : strings.lookup("CatalogCreator.Message.NoPreviewsExported", {});
  result.addIssue(CatalogCreatorIssueCategory::catalogContent, CatalogCreatorIssueSubCategory::message(text), library);
}

}  // namespace tremoline::kit
