/*
 * Chooses the trained family for a source catalog and builds that family's models over one shared
 * library. The source kind gives the family, the family gives a pair of names, and each model is
 * made from the same pair.
 */
#include "kit/lightroom/lightroom_ml_models.h"

namespace tremoline::kit {

ModelFamilyNames lightroomFamilyNames(LightroomModelFamily family) {
  // Whatever is not aperture gets "LU", so a further family would need its own case here.
  return {family == LightroomModelFamily::aperture ? "AA" : "LU", "LR"};
}

std::optional<LightroomModelFamily> lightroomModelFamily(const CatalogType& source) {
  const auto raw = source.rawValue();
  if (raw == CatalogType::aperture().rawValue()) return LightroomModelFamily::aperture;
  if (raw == CatalogType::luminar4().rawValue() || raw == CatalogType::luminarAI().rawValue()) {
    return LightroomModelFamily::luminar;
  }
  return std::nullopt;
}

// The identity context made here is never used: every group has its family's holder.
LightroomMLModelContext::LightroomMLModelContext(LightroomModelFamily family,
                                                 std::shared_ptr<const ModelLibrary> library)
    : FamilyMLModelContext(CatalogType::unknown(), std::move(library)) {
  // The models take the base's `library_`, as the `library` parameter has been moved from by now.
  const auto names = lightroomFamilyNames(family);
  whiteBalance_ = std::make_unique<const FamilyWhiteBalanceMLModel>(library_, names);
  exposure_ = std::make_unique<const FamilyExposureMLModel>(library_, names);
  dynamicRange_ = std::make_unique<const FamilyDynamicRangeMLModel>(library_, names);
  greyMix_ = std::make_unique<const FamilyGreyMixMLModel>(library_, names, FamilyGreyMixMLModel::Channels::eight);
  exposureGrey_ = std::make_unique<const FamilyExposureGreyMLModel>(library_, names);
}

std::shared_ptr<const MLModelContext> LightroomMLModelContext::make(const CatalogType& source) {
  const auto family = lightroomModelFamily(source);
  // A kind without a family returns before the standard library is asked for; callers must check
  // for null.
  if (!family) return nullptr;
  return std::make_shared<const LightroomMLModelContext>(*family, standardLibrary());
}

}  // namespace tremoline::kit
