#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "kit/adjustments/ml_model_context.h"
#include "kit/conversion/coordinator_task.h"
#include "kit/model/catalog_type.h"
#include "kit/model/generic_entity.h"
#include "kit/photos/creator/photos_library_template.h"
#include "kit/photos/photos_entities.h"

namespace tremoline::kit {

/// What every task of a conversion into Apple Photos shares, with the adjustment-conversion
/// models of the source.
class NewApplePhotosTaskContext final : public CoordinatorTaskContext, public MLModelContext {
 public:
  NewApplePhotosTaskContext(CatalogType sourceCatalogType, std::shared_ptr<GenericEntityGenerator> entityGenerator,
                            std::string catalogRootPath, bool adjustDevelopSettingsUsingML, bool embedMediaInLibrary,
                            std::shared_ptr<const PhotosOutputStore> store, std::int64_t albumsRootId);

  std::shared_ptr<GenericEntityGenerator> entityGenerator;
  /// The library's "database" folder.
  std::string catalogRootPath;
  bool adjustDevelopSettingsUsingML;
  bool embedMediaInLibrary;
  CatalogType sourceCatalogType;
  /// Tables, columns, triggers and entity numbers of the library being written.
  std::shared_ptr<const PhotosOutputStore> store;
  std::int64_t _albumsRootId;
  /// Where each asset's file was planned to go.
  std::shared_ptr<PhotosDestinations> destinations = std::make_shared<PhotosDestinations>();
  /// The versions' capture dates, in a run whose versions are let go before its albums are written.
  std::shared_ptr<const PhotosVersionDates> versionDates;

  /// The entity number of a name; the store was checked for every name the tasks use when the
  /// writer prepared, so a missing one is an error of the program.
  std::int64_t entityNumber(NewApplePhotosEntity kind) const { return store->entity(kind); }
  std::string description() const override;

  /// Made on first use, once: the source's family where it has one and the options ask for the
  /// models, else the identity models (values pass through).
  const WhiteBalanceMLModel& whiteBalanceMLModel() const override { return models().whiteBalanceMLModel(); }
  const ExposureMLModel& exposureMLModel() const override { return models().exposureMLModel(); }
  const DynamicRangeMLModel& dynamicRangeMLModel() const override { return models().dynamicRangeMLModel(); }
  const ColorMixMLModel& grayMixMLModel() const override { return models().grayMixMLModel(); }
  const ExposureGreyMLModel& exposureGreyMLModel() const override { return models().exposureGreyMLModel(); }
  std::shared_ptr<const ModelUsage> modelUsage() const override { return models().modelUsage(); }

 private:
  const MLModelContext& models() const;

  mutable std::once_flag modelsOnce_;
  mutable std::shared_ptr<const MLModelContext> models_;
};

}  // namespace tremoline::kit
