#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "kit/adjustments/ml_model_context.h"
#include "kit/conversion/coordinator_task.h"
#include "kit/luminar/luminar_definitions.h"
#include "kit/model/catalog_type.h"
#include "kit/model/generic_entity.h"

namespace tremoline::kit {

/// Makes the conversion models of a source kind into Luminar.
using LuminarModelFactory = std::function<std::shared_ptr<const MLModelContext>(const CatalogType& source)>;

/// What every task of a Luminar export is handed: the source, the generation written, the
/// catalog folder, the shared entity generator and the conversion models of the source.
class LuminarTaskContext final : public CoordinatorTaskContext, public MLModelContext {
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

  /// The models of the pair (source kind, Luminar): Aperture's and Lightroom Classic's families,
  /// the identity for the rest; made on first use, once, under a lock.
  const WhiteBalanceMLModel& whiteBalanceMLModel() const override;
  const ExposureMLModel& exposureMLModel() const override;
  const DynamicRangeMLModel& dynamicRangeMLModel() const override;
  const ColorMixMLModel& grayMixMLModel() const override;
  const ExposureGreyMLModel& exposureGreyMLModel() const override;
  std::shared_ptr<const ModelUsage> modelUsage() const override;
  /// Installs the maker of the models; returns the one installed before.
  static LuminarModelFactory setModelFactory(LuminarModelFactory factory);

  /// "LuminarTaskContext with catalogRootPath='<root>', history path='<root>/History'".
  std::string description() const override;

 private:
  const MLModelContext& models() const;
  mutable std::once_flag modelsOnce_;
  mutable std::shared_ptr<const MLModelContext> models_;
};

}  // namespace tremoline::kit
