// The issues that name a version by the report's name for it: its own losses and the model
// members its edits went without.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kit/conversion/catalog_creator_result.h"
#include "kit/conversion/conversion_coordinator.h"
#include "kit/conversion/destination_capabilities.h"
#include "kit/conversion/destination_loss_items.h"

namespace tremoline::kit {

using loss_items::versionItem;

CatalogObjectProxy versionIssueItem(const VersionDefinition& version, const ConversionCoordinator& coordinator,
                                    const std::string& what) {
  return versionItem(version, coordinator, what);
}

void addVersionModelShortfallIssue(
    CatalogCreatorResult& result, const std::string& uuid, const std::set<std::string>& members,
    const ConversionCoordinator& coordinator,
    const std::function<std::vector<std::string>(const std::set<std::string>&)>& texts,
    const std::function<std::optional<std::string>(const std::string& versionUuid)>& forgottenName) {
  // The version is held while its part is written; one let go is named as the writer recorded it.
  const auto version = coordinator.version(uuid);
  const auto forgotten = !version && forgottenName ? forgottenName(uuid) : std::nullopt;
  const auto item = version ? versionIssueItem(*version, coordinator)
                            : CatalogObjectProxy::named(CatalogObjectProxy::Case::version, forgotten.value_or(uuid));
  for (const auto& line : texts(members))
    result.addIssue(CatalogCreatorIssueCategory::catalogEdits, CatalogCreatorIssueSubCategory::info(line), item);
}

void addVersionModelShortfallIssues(
    CatalogCreatorResult& result, const std::map<std::string, std::set<std::string>>& byVersion,
    const ConversionCoordinator& coordinator,
    const std::function<std::vector<std::string>(const std::set<std::string>&)>& texts,
    const std::function<std::optional<std::string>(const std::string& versionUuid)>& forgottenName) {
  for (const auto& [uuid, members] : byVersion)
    addVersionModelShortfallIssue(result, uuid, members, coordinator, texts, forgottenName);
}

}  // namespace tremoline::kit
