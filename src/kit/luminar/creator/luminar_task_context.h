#pragma once

#include <memory>
#include <string>

#include "kit/conversion/coordinator_task.h"
#include "kit/luminar/luminar_definitions.h"
#include "kit/model/catalog_type.h"
#include "kit/model/generic_entity.h"

namespace tremoline::kit {

/// What every task of a Luminar export is handed: the source, the generation written, the
/// catalog folder and the shared entity generator.
class LuminarTaskContext final : public CoordinatorTaskContext {
 public:
  LuminarTaskContext(CatalogType sourceCatalogType, LuminarAppVersion appVersion,
                     std::shared_ptr<GenericEntityGenerator> entityGenerator, std::string catalogRootPath,
                     bool adjustDevelopSettingsUsingML)
      : sourceCatalogType(std::move(sourceCatalogType)),
        appVersion(appVersion),
        entityGenerator(std::move(entityGenerator)),
        catalogRootPath(std::move(catalogRootPath)),
        adjustDevelopSettingsUsingML(adjustDevelopSettingsUsingML) {}

  CatalogType sourceCatalogType;
  LuminarAppVersion appVersion;
  std::shared_ptr<GenericEntityGenerator> entityGenerator;
  std::string catalogRootPath;
  bool adjustDevelopSettingsUsingML;

  /// "LuminarTaskContext with catalogRootPath='<root>', history path='<root>/History'".
  std::string description() const override;
};

}  // namespace tremoline::kit
