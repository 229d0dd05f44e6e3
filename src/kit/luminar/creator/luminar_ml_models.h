#pragma once

// The conversion models whose destination is Luminar: the Aperture ("AA_LU_") and Lightroom
// Classic ("LR_LU_") families. Each member is looked for once, on first use; a member without a
// model gives no value (the grey mix keeps the source's channel).

#include <memory>
#include <optional>
#include <string>

#include "kit/adjustments/family_ml_models.h"

namespace tremoline::kit {

enum class LuminarModelFamily { aperture, lightroom };
/// Aperture and Lightroom Classic; none for every other kind, which gets the identity models.
std::optional<LuminarModelFamily> luminarModelFamily(const CatalogType& source);
/// The names of a family into Luminar ("AA", "LU").
ModelFamilyNames luminarFamilyNames(LuminarModelFamily family);

using LuminarWhiteBalanceMLModel = FamilyWhiteBalanceMLModel;
using LuminarExposureMLModel = FamilyExposureMLModel;
using LuminarDynamicRangeMLModel = FamilyDynamicRangeMLModel;
using LuminarExposureGreyMLModel = FamilyExposureGreyMLModel;

/// Six channels in Capture One's kind of mix.
class LuminarGreyMixMLModel : public FamilyGreyMixMLModel {
 public:
  LuminarGreyMixMLModel(const std::shared_ptr<const ModelLibrary>& library, const ModelFamilyNames& family);
  using ColorMixMLModel::prediction;
  std::shared_ptr<ColorMix> prediction(double red, double green, double blue, double cyan, double yellow,
                                       double magenta, double orange, double purple, double exposure,
                                       double contrast) const override;

 private:
  bool fromAperture_;
};

inline constexpr ModelFamilyCode kApertureToLuminar{"AA", "LU"};
inline constexpr ModelFamilyCode kLightroomToLuminar{"LR", "LU"};
using AA_LU_WhiteBalanceMLModel = PairMLModel<LuminarWhiteBalanceMLModel, kApertureToLuminar>;
using LR_LU_WhiteBalanceMLModel = PairMLModel<LuminarWhiteBalanceMLModel, kLightroomToLuminar>;
using AA_LU_ExposureMLModel = PairMLModel<LuminarExposureMLModel, kApertureToLuminar>;
using LR_LU_ExposureMLModel = PairMLModel<LuminarExposureMLModel, kLightroomToLuminar>;
using AA_LU_DynamicRangeMLModel = PairMLModel<LuminarDynamicRangeMLModel, kApertureToLuminar>;
using LR_LU_DynamicRangeMLModel = PairMLModel<LuminarDynamicRangeMLModel, kLightroomToLuminar>;
using AA_LU_GreyMixMLModel = PairMLModel<LuminarGreyMixMLModel, kApertureToLuminar>;
using LR_LU_GreyMixMLModel = PairMLModel<LuminarGreyMixMLModel, kLightroomToLuminar>;
using AA_LU_ExposureGreyMLModel = PairMLModel<LuminarExposureGreyMLModel, kApertureToLuminar>;
using LR_LU_ExposureGreyMLModel = PairMLModel<LuminarExposureGreyMLModel, kLightroomToLuminar>;

/// The five models of a source into Luminar over one library whose usage the run reports; the
/// identity models for a kind without a family.
class LuminarMLModelContext final : public FamilyMLModelContext {
 public:
  LuminarMLModelContext(const CatalogType& source, std::shared_ptr<const ModelLibrary> library);
  /// The models of `source` over the standard models folder.
  static std::shared_ptr<const LuminarMLModelContext> make(const CatalogType& source);
  std::optional<LuminarModelFamily> family() const { return family_; }

 private:
  std::optional<LuminarModelFamily> family_;
};

}  // namespace tremoline::kit
