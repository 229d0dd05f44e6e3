/*
 * Picks the model family for a source catalog and fills a context with that family's models. make
 * is the entry: it maps the source to a family, then the constructor sets white balance for each
 * family and exposure and dynamic range for Aperture alone. anyModelAvailable asks the same slots
 * whether a model can be loaded.
 */
#include "kit/photos/creator/photos_ml_models.h"

#include <utility>

namespace tremoline::kit {

std::optional<PhotosModelFamily> photosModelFamily(const CatalogType& source) {
  if (source == CatalogType::aperture()) return PhotosModelFamily::aperture;
  if (source == CatalogType::lightroom()) return PhotosModelFamily::lightroom;
  if (source == CatalogType::luminar4() || source == CatalogType::luminarAI() || source == CatalogType::luminarNeo())
    return PhotosModelFamily::luminar;
  return std::nullopt;
}

ModelFamilyNames photosFamilyNames(PhotosModelFamily family) {
  switch (family) {
    case PhotosModelFamily::aperture:
      return {"AA", "AP"};
    case PhotosModelFamily::lightroom:
      return {"LR", "AP"};
    case PhotosModelFamily::luminar:
      // Luminar leaves the switch for the return below it, which gives the function a result on
      // every path.
      break;
  }
  return {"LU", "AP"};
}

PhotosMLModelContext::PhotosMLModelContext(const CatalogType& source, PhotosModelFamily family,
                                           std::shared_ptr<const ModelLibrary> library)
    : FamilyMLModelContext(source, std::move(library)) {
  const auto names = photosFamilyNames(family);
  // Uses the member library_, since the parameter was moved from when the base was built.
  whiteBalance_ = std::make_unique<const FamilyWhiteBalanceMLModel>(library_, names);
  if (family != PhotosModelFamily::aperture) return;
  exposure_ = std::make_unique<const FamilyExposureMLModel>(library_, names);
  dynamicRange_ = std::make_unique<const FamilyDynamicRangeMLModel>(library_, names);
}

// A null result means that the source has no family, not that model files are absent;
// anyModelAvailable answers that.
std::shared_ptr<const PhotosMLModelContext> PhotosMLModelContext::make(const CatalogType& source) {
  const auto family = photosModelFamily(source);
  if (!family) return nullptr;
  return std::make_shared<const PhotosMLModelContext>(source, *family, standardLibrary());
}

bool PhotosMLModelContext::anyModelAvailable() const {
  // The downcasts here and below rely on the constructor having stored exactly these types;
  // storing another type there means changing them too.
  const auto& white = static_cast<const FamilyWhiteBalanceMLModel&>(*whiteBalance_);
  for (const auto* slot : {&white.temperatureModel, &white.tintModel})
    if (slot->holder().isAvailable()) return true;
  // Without both of these, the white balance slots alone decide the answer.
  if (!exposure_ || !dynamicRange_) return false;
  const auto& exposure = static_cast<const FamilyExposureMLModel&>(*exposure_);
  const auto& range = static_cast<const FamilyDynamicRangeMLModel&>(*dynamicRange_);
  for (const auto* slot :
       {&exposure.exposureModel, &exposure.contrastModel, &exposure.saturationModel, &exposure.vibranceModel,
        &range.shadowsModel, &range.highlightsModel, &range.blacksModel, &range.whitesModel})
    if (slot->holder().isAvailable()) return true;
  return false;
}

}  // namespace tremoline::kit
