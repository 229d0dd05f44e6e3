#pragma once

// The conversion models whose destination is Capture One: one holder per source family (Aperture
// "AA", Lightroom Classic "LR", Luminar "LU") and setting family. Each member is looked for once, on
// first use; a member without a model gives no value (the grey mix keeps the source's channel).

#include <memory>
#include <optional>
#include <string>

#include "kit/adjustments/family_ml_models.h"

namespace tremoline::kit {

/// The source families with models into Capture One.
enum class CaptureOneModelFamily { aperture, lightroom, luminar };
/// "AA", "LR" or "LU".
std::string familyCode(CaptureOneModelFamily family);
/// The names of a family into Capture One ("AA", "CO").
ModelFamilyNames captureOneFamilyNames(CaptureOneModelFamily family);
/// Aperture, Lightroom Classic, Luminar 4 and Luminar AI; none for every other kind (Luminar Neo
/// and Capture One itself included), which gets the identity models.
std::optional<CaptureOneModelFamily> captureOneModelFamily(const CatalogType& source);

/// The white point of a white balance: the tristimulus X and Z of the source's temperature and
/// tint (absolute, camera-corrected, or from an increment). A Luminar source also has temperature
/// and tint models; the rest answer 0.
class CaptureOneWhiteBalanceMLModel : public WhiteBalanceMLModel {
 public:
  CaptureOneWhiteBalanceMLModel(std::shared_ptr<const ModelLibrary> library, CaptureOneModelFamily family);
  std::optional<double> predictTemperature(double temperature, double tint, double exposure) const override;
  std::optional<double> predictTint(double temperature, double tint, double exposure) const override;
  std::optional<double> predictRGBTemperature(double, double, double, double, double) const override { return 0.0; }
  std::optional<double> predictRGBTint(double, double, double, double, double) const override { return 0.0; }
  std::optional<double> predictTristimulusX(EXIF::CameraMake make, double temperature, double tint,
                                            double exposure) const override;
  std::optional<double> predictTristimulusZ(EXIF::CameraMake make, double temperature, double tint,
                                            double exposure) const override;
  std::optional<double> predictIncrementalTristimulusX(double incrementalTemperature, double incrementalTint,
                                                       double exposure) const override;
  std::optional<double> predictIncrementalTristimulusZ(double incrementalTemperature, double incrementalTint,
                                                       double exposure) const override;
  std::optional<double> predictCameraCorrectedTristimulusX(EXIF::CameraMake make, double temperature, double tint,
                                                           double exposure) const override;
  std::optional<double> predictCameraCorrectedTristimulusZ(EXIF::CameraMake make, double temperature, double tint,
                                                           double exposure) const override;

  CaptureOneModelFamily family() const { return family_; }
  /// Slots without a member in this family (Luminar's camera-corrected pair, the others'
  /// temperature and tint) are null.
  const std::unique_ptr<const ModelSlot> temperatureModel, tintModel, triXModel, triZModel, triXCorrModel,
      triZCorrModel, triXIncrementalModel, triZIncrementalModel;

 private:
  CaptureOneModelFamily family_;
};

/// Capture One has no vibrance: it answers 0 and its member is never asked.
class CaptureOneExposureMLModel : public FamilyExposureMLModel {
 public:
  CaptureOneExposureMLModel(std::shared_ptr<const ModelLibrary> library, CaptureOneModelFamily family)
      : FamilyExposureMLModel(library, captureOneFamilyNames(family)) {}
  std::optional<double> predictVibrance(double, double, double, double, double) const override { return 0.0; }
};

/// Lightroom's members are generators of fewer inputs ("lr.exp" for the exposure of blacks and
/// whites); the others take the whole tone.
class CaptureOneDynamicRangeMLModel : public FamilyDynamicRangeMLModel {
 public:
  CaptureOneDynamicRangeMLModel(std::shared_ptr<const ModelLibrary> library, CaptureOneModelFamily family);
};

/// Capture One's six-channel black-and-white sensitivities.
class CaptureOneGreyMixMLModel : public FamilyGreyMixMLModel {
 public:
  CaptureOneGreyMixMLModel(std::shared_ptr<const ModelLibrary> library, CaptureOneModelFamily family)
      : FamilyGreyMixMLModel(library, captureOneFamilyNames(family), Channels::six) {}
};

using AA_CO_WhiteBalanceMLModel = PairMLModel<CaptureOneWhiteBalanceMLModel, CaptureOneModelFamily::aperture>;
using LR_CO_WhiteBalanceMLModel = PairMLModel<CaptureOneWhiteBalanceMLModel, CaptureOneModelFamily::lightroom>;
using LU_CO_WhiteBalanceMLModel = PairMLModel<CaptureOneWhiteBalanceMLModel, CaptureOneModelFamily::luminar>;
using AA_CO_ExposureMLModel = PairMLModel<CaptureOneExposureMLModel, CaptureOneModelFamily::aperture>;
using LR_CO_ExposureMLModel = PairMLModel<CaptureOneExposureMLModel, CaptureOneModelFamily::lightroom>;
using LU_CO_ExposureMLModel = PairMLModel<CaptureOneExposureMLModel, CaptureOneModelFamily::luminar>;
using AA_CO_DynamicRangeMLModel = PairMLModel<CaptureOneDynamicRangeMLModel, CaptureOneModelFamily::aperture>;
using LR_CO_DynamicRangeMLModel = PairMLModel<CaptureOneDynamicRangeMLModel, CaptureOneModelFamily::lightroom>;
using LU_CO_DynamicRangeMLModel = PairMLModel<CaptureOneDynamicRangeMLModel, CaptureOneModelFamily::luminar>;
using AA_CO_GreyMixMLModel = PairMLModel<CaptureOneGreyMixMLModel, CaptureOneModelFamily::aperture>;
using LR_CO_GreyMixMLModel = PairMLModel<CaptureOneGreyMixMLModel, CaptureOneModelFamily::lightroom>;
using LU_CO_GreyMixMLModel = PairMLModel<CaptureOneGreyMixMLModel, CaptureOneModelFamily::luminar>;

/// The four models of a source into Capture One, over one library whose usage the run reports; the
/// identity models for a kind without a family. Capture One asks no exposure-grey model: it is the
/// identity.
class CaptureOneMLModelContext final : public FamilyMLModelContext {
 public:
  CaptureOneMLModelContext(const CatalogType& source, std::shared_ptr<const ModelLibrary> library);
  /// The models of `source` over the standard models folder.
  static std::shared_ptr<const CaptureOneMLModelContext> make(const CatalogType& source);
  std::optional<CaptureOneModelFamily> family() const { return family_; }

 private:
  std::optional<CaptureOneModelFamily> family_;
};

}  // namespace tremoline::kit
