#pragma once

// The holders the writers share for their conversion models. Every trained family is named by two
// codes, source and destination ("AA", "LU"): its members are "AA_LU_<setting>Turi" and their
// features "aa.<setting>". A holder asks one member per setting, fed by setting name; a writer
// keeps only the names of its pairs.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kit/adjustments/ml_model_context.h"
#include "kit/mlmodels/model_library.h"
#include "kit/model/catalog_type.h"

namespace tremoline::kit {

/// A family by its two-letter codes; a literal type, so that a pair's holder can carry it.
struct ModelFamilyCode {
  char source[3];
  char destination[3];
};

/// The member and feature prefixes of one family.
class ModelFamilyNames {
 public:
  ModelFamilyNames(std::string_view source, std::string_view destination);
  ModelFamilyNames(const ModelFamilyCode& code) : ModelFamilyNames(code.source, code.destination) {}  // NOLINT

  /// "AA_LU_".
  const std::string& memberPrefix() const { return memberPrefix_; }
  /// "aa.".
  const std::string& featurePrefix() const { return featurePrefix_; }
  /// The member of a setting: "AA_LU_" + "Shadows" + "Turi".
  std::string member(std::string_view setting, std::string_view suffix = "Turi") const;
  ModelSlot slot(const std::shared_ptr<const ModelLibrary>& library, std::string_view setting,
                 std::string_view suffix = "Turi") const;

 private:
  std::string memberPrefix_;
  std::string featurePrefix_;
};

// The values of one request named by setting, without the family's prefix. Each map holds every
// name a family gives the value (Lightroom calls cyan "aqua", its generators call the exposure
// "exp"): a member takes only the names of its own inputs.
namespace model_inputs {
std::map<std::string, double> whiteSettings(double temperature, double tint, double exposure);
std::map<std::string, double> rgbSettings(double rgbTemperature, double rgbTint, double exposure, double saturation,
                                          double vibrance);
std::map<std::string, double> toneSettings(double temperature, double tint, double exposure, double contrast);
std::map<std::string, double> colourSettings(double temperature, double tint, double exposure, double saturation,
                                             double vibrance);
std::map<std::string, double> rangeSettings(double exposure, double brightness, double highlights, double shadows,
                                            double blacks, double whites);
std::map<std::string, double> greySettings(double red, double green, double blue, double cyan, double yellow,
                                           double magenta, double orange, double purple, double exposure,
                                           double contrast);
}  // namespace model_inputs

/// Temperature and tint, and their normalised-RGB pair; no white point.
class FamilyWhiteBalanceMLModel : public TemperatureTintWhiteBalanceMLModel {
 public:
  FamilyWhiteBalanceMLModel(const std::shared_ptr<const ModelLibrary>& library, const ModelFamilyNames& family);
  std::optional<double> predictTemperature(double temperature, double tint, double exposure) const override;
  std::optional<double> predictTint(double temperature, double tint, double exposure) const override;
  std::optional<double> predictRGBTemperature(double rgbTemperature, double rgbTint, double exposure, double saturation,
                                              double vibrance) const override;
  std::optional<double> predictRGBTint(double rgbTemperature, double rgbTint, double exposure, double saturation,
                                       double vibrance) const override;
  const ModelSlot temperatureModel, tintModel, rgbTemperatureModel, rgbTintModel;
};

class FamilyExposureMLModel : public ExposureMLModel {
 public:
  FamilyExposureMLModel(const std::shared_ptr<const ModelLibrary>& library, const ModelFamilyNames& family);
  std::optional<double> predictExposure(double temperature, double tint, double exposure,
                                        double contrast) const override;
  std::optional<double> predictContrast(double temperature, double tint, double exposure,
                                        double contrast) const override;
  std::optional<double> predictSaturation(double temperature, double tint, double exposure, double saturation,
                                          double vibrance) const override;
  std::optional<double> predictVibrance(double temperature, double tint, double exposure, double saturation,
                                        double vibrance) const override;
  const ModelSlot exposureModel, contrastModel, saturationModel, vibranceModel;
};

/// `suffix` ends the member names ("Turi"; "_Generator" for Lightroom's generators into Capture One).
class FamilyDynamicRangeMLModel : public DynamicRangeMLModel {
 public:
  FamilyDynamicRangeMLModel(const std::shared_ptr<const ModelLibrary>& library, const ModelFamilyNames& family,
                            std::string_view suffix = "Turi");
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

/// The destination's black-and-white mix: each channel from its model, the source's own value where
/// it has none, every one held within -100 ... 100. Six channels give Capture One's kind of mix
/// (Luminar takes it too); eight give the full mix of Lightroom. A failing channel stops the mix
/// before the channels after it are asked.
class FamilyGreyMixMLModel : public ColorMixMLModel {
 public:
  enum class Channels { six, eight };
  FamilyGreyMixMLModel(const std::shared_ptr<const ModelLibrary>& library, const ModelFamilyNames& family,
                       Channels channels);
  using ColorMixMLModel::prediction;
  std::shared_ptr<ColorMix> prediction(double red, double green, double blue, double cyan, double yellow,
                                       double magenta, double orange, double purple, double exposure,
                                       double contrast) const override;
  const ModelSlot redModel, yellowModel, greenModel, aquaModel, blueModel, magentaModel;
  /// Only in a mix of eight channels.
  const std::unique_ptr<const ModelSlot> orangeModel, purpleModel;
};

/// Exposure and contrast of a grey image from its mix.
class FamilyExposureGreyMLModel : public ExposureGreyMLModel {
 public:
  FamilyExposureGreyMLModel(const std::shared_ptr<const ModelLibrary>& library, const ModelFamilyNames& family);
  using ExposureGreyMLModel::predictGreyContrast;
  using ExposureGreyMLModel::predictGreyExposure;
  std::optional<double> predictGreyExposure(double red, double green, double blue, double cyan, double yellow,
                                            double magenta, double orange, double purple, double exposure,
                                            double contrast) const override;
  std::optional<double> predictGreyContrast(double red, double green, double blue, double cyan, double yellow,
                                            double magenta, double orange, double purple, double exposure,
                                            double contrast) const override;
  const ModelSlot exposureModel, contrastModel;
};

/// A holder under the name of its pair: `Base` made for the one family `family`
/// (`PairMLModel<FamilyExposureMLModel, ModelFamilyCode{"AA", "LU"}>` is "AA_LU_ExposureMLModel").
template <class Base, auto family>
class PairMLModel final : public Base {
 public:
  explicit PairMLModel(std::shared_ptr<const ModelLibrary> library) : Base(std::move(library), family) {}
};

/// The models of a source's family over one library whose usage the run reports; the identity
/// models for a setting group the family leaves unset, and for every group of a source without a
/// family.
class FamilyMLModelContext : public MLModelContext {
 public:
  const WhiteBalanceMLModel& whiteBalanceMLModel() const override;
  const ExposureMLModel& exposureMLModel() const override;
  const DynamicRangeMLModel& dynamicRangeMLModel() const override;
  const ColorMixMLModel& grayMixMLModel() const override;
  const ExposureGreyMLModel& exposureGreyMLModel() const override;
  /// Null when no group has a family model: the identity models load nothing.
  std::shared_ptr<const ModelUsage> modelUsage() const override;

 protected:
  FamilyMLModelContext(const CatalogType& source, std::shared_ptr<const ModelLibrary> library);
  /// The library of the standard models folder, with a usage of its own.
  static std::shared_ptr<const ModelLibrary> standardLibrary();

  std::shared_ptr<const ModelLibrary> library_;
  EyeMLModelContext identity_;
  std::unique_ptr<const WhiteBalanceMLModel> whiteBalance_;
  std::unique_ptr<const ExposureMLModel> exposure_;
  std::unique_ptr<const DynamicRangeMLModel> dynamicRange_;
  std::unique_ptr<const ColorMixMLModel> greyMix_;
  std::unique_ptr<const ExposureGreyMLModel> exposureGrey_;
};

}  // namespace tremoline::kit
