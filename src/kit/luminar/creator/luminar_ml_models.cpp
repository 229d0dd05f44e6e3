/*
 * Picks the pair of names under which a source's conversion models into Luminar are looked up,
 * then builds the five models of that pair over one shared library. LuminarMLModelContext finds
 * the family once, while it is constructed, and gives the same names and library to each model. A
 * source without a family leaves the base context as it was built.
 */
#include "kit/luminar/creator/luminar_ml_models.h"

#include "kit/support/kesp_catalog_kit_module.h"

namespace tremoline::kit {

std::optional<LuminarModelFamily> luminarModelFamily(const CatalogType& source) {
  const auto raw = source.rawValue();
  if (raw == CatalogType::aperture().rawValue()) return LuminarModelFamily::aperture;
  if (raw == CatalogType::lightroom().rawValue()) return LuminarModelFamily::lightroom;
  return std::nullopt;
}

ModelFamilyNames luminarFamilyNames(LuminarModelFamily family) {
  // One test serves two families; a third enumerator would get Lightroom's names here until it had
  // its own branch.
  return family == LuminarModelFamily::aperture ? kApertureToLuminar : kLightroomToLuminar;
}

// Only the names reach this constructor, not the family, so the member prefixes are compared. The
// result decides the log line in prediction and nothing else; the mix comes from the base class
// either way.
LuminarGreyMixMLModel::LuminarGreyMixMLModel(const std::shared_ptr<const ModelLibrary>& library,
                                             const ModelFamilyNames& family)
    : FamilyGreyMixMLModel(library, family, Channels::six),
      fromAperture_(family.memberPrefix() == ModelFamilyNames(kApertureToLuminar).memberPrefix()) {}

std::shared_ptr<ColorMix> LuminarGreyMixMLModel::prediction(double red, double green, double blue, double cyan,
                                                            double yellow, double magenta, double orange, double purple,
                                                            double exposure, double contrast) const {
  if (fromAperture_) TREMOLINE_KIT_LOG(platform::LogLevel::debug, "Prediting BW Color Mix from Aperture to LU");
  return FamilyGreyMixMLModel::prediction(red, green, blue, cyan, yellow, magenta, orange, purple, exposure, contrast);
}

LuminarMLModelContext::LuminarMLModelContext(const CatalogType& source, std::shared_ptr<const ModelLibrary> library)
    : FamilyMLModelContext(source, std::move(library)), family_(luminarModelFamily(source)) {
  if (!family_) return;
  const auto names = luminarFamilyNames(*family_);
  // Uses library_ rather than the parameter, which was handed on with std::move and may be empty
  // by now.
  whiteBalance_ = std::make_unique<const LuminarWhiteBalanceMLModel>(library_, names);
  exposure_ = std::make_unique<const LuminarExposureMLModel>(library_, names);
  dynamicRange_ = std::make_unique<const LuminarDynamicRangeMLModel>(library_, names);
  greyMix_ = std::make_unique<const LuminarGreyMixMLModel>(library_, names);
  exposureGrey_ = std::make_unique<const LuminarExposureGreyMLModel>(library_, names);
}

std::shared_ptr<const LuminarMLModelContext> LuminarMLModelContext::make(const CatalogType& source) {
  return std::make_shared<const LuminarMLModelContext>(source, standardLibrary());
}

}  // namespace tremoline::kit
