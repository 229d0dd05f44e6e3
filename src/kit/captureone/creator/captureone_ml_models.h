#pragma once

// The conversion models whose destination is Capture One: one holder per source family (Aperture
// "AA", Lightroom Classic "LR", Luminar "LU") and setting family. Each member is looked for once, on
// first use; a member without a model gives no value (the grey mix keeps the source's channel).

#include <memory>
#include <optional>
#include <string>

#include "kit/adjustments/ml_model_context.h"
#include "kit/mlmodels/model_library.h"
#include "kit/model/catalog_type.h"

namespace tremoline::kit {

/// The source families with models into Capture One.
enum class CaptureOneModelFamily { aperture, lightroom, luminar };
/// "AA", "LR" or "LU".
std::string familyCode(CaptureOneModelFamily family);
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

class CaptureOneExposureMLModel : public ExposureMLModel {
 public:
  CaptureOneExposureMLModel(std::shared_ptr<const ModelLibrary> library, CaptureOneModelFamily family);
  std::optional<double> predictExposure(double temperature, double tint, double exposure,
                                        double contrast) const override;
  std::optional<double> predictContrast(double temperature, double tint, double exposure,
                                        double contrast) const override;
  std::optional<double> predictSaturation(double temperature, double tint, double exposure, double saturation,
                                          double vibrance) const override;
  /// Capture One has no vibrance: 0.
  std::optional<double> predictVibrance(double, double, double, double, double) const override { return 0.0; }

  const ModelSlot exposureModel, contrastModel, saturationModel;
};

/// Lightroom's members are generators of fewer inputs ("lr.exp" for the exposure of blacks and
/// whites); the others take the whole tone.
class CaptureOneDynamicRangeMLModel : public DynamicRangeMLModel {
 public:
  CaptureOneDynamicRangeMLModel(std::shared_ptr<const ModelLibrary> library, CaptureOneModelFamily family);
  std::optional<double> predictHighlights(double exposure, double brightness, double highlights, double shadows,
                                          double blacks, double whites) const override;
  std::optional<double> predictShadows(double exposure, double brightness, double highlights, double shadows,
                                       double blacks, double whites) const override;
  std::optional<double> predictBlacks(double exposure, double brightness, double highlights, double shadows,
                                      double blacks, double whites) const override;
  std::optional<double> predictWhites(double exposure, double brightness, double highlights, double shadows,
                                      double blacks, double whites) const override;

  const ModelSlot shadowsModel, highlightsModel, blacksModel, whitesModel;
};

/// Capture One's six-channel black-and-white sensitivities: each channel from its model, the
/// source's own value where it has none, every one held within -100 ... 100.
class CaptureOneGreyMixMLModel : public ColorMixMLModel {
 public:
  CaptureOneGreyMixMLModel(std::shared_ptr<const ModelLibrary> library, CaptureOneModelFamily family);
  using ColorMixMLModel::prediction;
  std::shared_ptr<ColorMix> prediction(double red, double green, double blue, double cyan, double yellow,
                                       double magenta, double orange, double purple, double exposure,
                                       double contrast) const override;

  const ModelSlot redModel, yellowModel, greenModel, aquaModel, blueModel, magentaModel;
};

// The holders under the names of their pair.
#define TREMOLINE_CAPTUREONE_HOLDER(name, base, family)              \
  class name final : public base {                                   \
   public:                                                           \
    explicit name(std::shared_ptr<const ModelLibrary> library)       \
        : base(std::move(library), CaptureOneModelFamily::family) {} \
  };
TREMOLINE_CAPTUREONE_HOLDER(AA_CO_WhiteBalanceMLModel, CaptureOneWhiteBalanceMLModel, aperture)
TREMOLINE_CAPTUREONE_HOLDER(LR_CO_WhiteBalanceMLModel, CaptureOneWhiteBalanceMLModel, lightroom)
TREMOLINE_CAPTUREONE_HOLDER(LU_CO_WhiteBalanceMLModel, CaptureOneWhiteBalanceMLModel, luminar)
TREMOLINE_CAPTUREONE_HOLDER(AA_CO_ExposureMLModel, CaptureOneExposureMLModel, aperture)
TREMOLINE_CAPTUREONE_HOLDER(LR_CO_ExposureMLModel, CaptureOneExposureMLModel, lightroom)
TREMOLINE_CAPTUREONE_HOLDER(LU_CO_ExposureMLModel, CaptureOneExposureMLModel, luminar)
TREMOLINE_CAPTUREONE_HOLDER(AA_CO_DynamicRangeMLModel, CaptureOneDynamicRangeMLModel, aperture)
TREMOLINE_CAPTUREONE_HOLDER(LR_CO_DynamicRangeMLModel, CaptureOneDynamicRangeMLModel, lightroom)
TREMOLINE_CAPTUREONE_HOLDER(LU_CO_DynamicRangeMLModel, CaptureOneDynamicRangeMLModel, luminar)
TREMOLINE_CAPTUREONE_HOLDER(AA_CO_GreyMixMLModel, CaptureOneGreyMixMLModel, aperture)
TREMOLINE_CAPTUREONE_HOLDER(LR_CO_GreyMixMLModel, CaptureOneGreyMixMLModel, lightroom)
TREMOLINE_CAPTUREONE_HOLDER(LU_CO_GreyMixMLModel, CaptureOneGreyMixMLModel, luminar)
#undef TREMOLINE_CAPTUREONE_HOLDER

/// The four models of a source into Capture One, over one library whose usage the run reports; the
/// identity models for a kind without a family. Capture One asks no exposure-grey model: it is the
/// identity.
class CaptureOneMLModelContext final : public MLModelContext {
 public:
  CaptureOneMLModelContext(const CatalogType& source, std::shared_ptr<const ModelLibrary> library);
  /// The models of `source` over the standard models folder.
  static std::shared_ptr<const CaptureOneMLModelContext> make(const CatalogType& source);

  const WhiteBalanceMLModel& whiteBalanceMLModel() const override;
  const ExposureMLModel& exposureMLModel() const override;
  const DynamicRangeMLModel& dynamicRangeMLModel() const override;
  const ColorMixMLModel& grayMixMLModel() const override;
  const ExposureGreyMLModel& exposureGreyMLModel() const override { return identity_.exposureGreyMLModel(); }
  /// Null for the identity models, which load nothing.
  std::shared_ptr<const ModelUsage> modelUsage() const override;
  std::optional<CaptureOneModelFamily> family() const { return family_; }

 private:
  std::shared_ptr<const ModelLibrary> library_;
  std::optional<CaptureOneModelFamily> family_;
  EyeMLModelContext identity_;
  std::unique_ptr<const WhiteBalanceMLModel> whiteBalance_;
  std::unique_ptr<const ExposureMLModel> exposure_;
  std::unique_ptr<const DynamicRangeMLModel> dynamicRange_;
  std::unique_ptr<const ColorMixMLModel> greyMix_;
};

}  // namespace tremoline::kit
