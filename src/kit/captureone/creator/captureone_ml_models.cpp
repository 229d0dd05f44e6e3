/*
 * Maps a source catalog to one of three model families and builds the machine-learning models that
 * predict Capture One settings from that catalog's adjustments. The context resolves the family
 * once, in its constructor, and hands it to four models along with one shared library. The family
 * supplies the names under which a white balance model looks up its slots, and also decides which
 * slots exist at all. A prediction then packs its inputs into a map keyed by setting name and
 * passes it to the matching slot, so a missing slot has to be handled before that call.
 */
#include "kit/captureone/creator/captureone_ml_models.h"

#include <algorithm>
#include <map>

#include "kit/adjustments/color_mix.h"

namespace tremoline::kit {

std::string familyCode(CaptureOneModelFamily family) {
  switch (family) {
    case CaptureOneModelFamily::aperture:
      return "AA";
    case CaptureOneModelFamily::lightroom:
      return "LR";
    case CaptureOneModelFamily::luminar:
      return "LU";
  }
  // Reached only when the value matches none of the enumerators above, for example after a cast
  // from an integer. It keeps the function from running off its end without a return value, and
  // such a value is named like Luminar.
  return "LU";
}

// The comparison uses raw values, and any catalog type not listed gives an empty result instead of
// a default family. Callers must test for that before dereferencing.
std::optional<CaptureOneModelFamily> captureOneModelFamily(const CatalogType& source) {
  const auto raw = source.rawValue();
  if (raw == CatalogType::aperture().rawValue()) return CaptureOneModelFamily::aperture;
  if (raw == CatalogType::lightroom().rawValue()) return CaptureOneModelFamily::lightroom;
  // Two catalog types share one family here, so luminar4 and luminarAI end up with the same "LU"
  // model names.
  if (raw == CatalogType::luminar4().rawValue() || raw == CatalogType::luminarAI().rawValue())
    return CaptureOneModelFamily::luminar;
  return std::nullopt;
}

// Pairs the source code with the fixed target code: lightroom gives {"LR", "CO"}. The order
// matters, source first and target second.
ModelFamilyNames captureOneFamilyNames(CaptureOneModelFamily family) { return {familyCode(family), "CO"}; }

namespace {

using namespace model_inputs;

// A null result is how a family says it has no model for a setting. The library is not consulted
// in that case, so the flag must be right for each family.
std::unique_ptr<const ModelSlot> optionalSlot(bool present, const std::shared_ptr<const ModelLibrary>& library,
                                              CaptureOneModelFamily family, const std::string& setting) {
  if (!present) return nullptr;
  const auto names = captureOneFamilyNames(family);
  return std::make_unique<const ModelSlot>(library, names.member(setting), names.featurePrefix());
}

// The make enters the tristimulus members as its raw value.
std::map<std::string, double> whitePointSettings(EXIF::CameraMake make, double temperature, double tint,
                                                 double exposure) {
  auto settings = whiteSettings(temperature, tint, exposure);
  // The map holds doubles only, so the enum goes in as a number. The key is added to those from
  // whiteSettings, which the plain temperature and tint predictions use without a make.
  settings["make"] = static_cast<double>(static_cast<int64_t>(make));
  return settings;
}

// Turns a missing slot into an empty optional, so a caller can tell "no model" from a predicted 0.
std::optional<double> predictWith(const std::unique_ptr<const ModelSlot>& slot,
                                  const std::map<std::string, double>& settings) {
  if (!slot) return std::nullopt;
  return slot->predict(settings);
}

}  // namespace

// ---- White balance ----

CaptureOneWhiteBalanceMLModel::CaptureOneWhiteBalanceMLModel(std::shared_ptr<const ModelLibrary> library,
                                                             CaptureOneModelFamily family)
    : temperatureModel(optionalSlot(family == CaptureOneModelFamily::luminar, library, family, "Temperature")),
      tintModel(optionalSlot(family == CaptureOneModelFamily::luminar, library, family, "Tint")),
      triXModel(optionalSlot(true, library, family, "TristimulusX")),
      triZModel(optionalSlot(true, library, family, "TristimulusZ")),
      triXCorrModel(
          optionalSlot(family != CaptureOneModelFamily::luminar, library, family, "TristimulusXCamCorrected")),
      triZCorrModel(
          optionalSlot(family != CaptureOneModelFamily::luminar, library, family, "TristimulusZCamCorrected")),
      triXIncrementalModel(optionalSlot(true, library, family, "TristimulusXInc")),
      triZIncrementalModel(optionalSlot(true, library, family, "TristimulusZInc")),
      family_(family) {}

std::optional<double> CaptureOneWhiteBalanceMLModel::predictTemperature(double temperature, double tint,
                                                                        double exposure) const {
  // Only Luminar's white balance has a temperature of Capture One's; the others answer 0.
  if (!temperatureModel) return 0.0;
  return temperatureModel->predict(whiteSettings(temperature, tint, exposure));
}

std::optional<double> CaptureOneWhiteBalanceMLModel::predictTint(double temperature, double tint,
                                                                 double exposure) const {
  // As with temperature, a missing model yields a present value of 0, not an empty optional, so
  // has_value() does not reveal whether the family has a tint model.
  if (!tintModel) return 0.0;
  return tintModel->predict(whiteSettings(temperature, tint, exposure));
}

std::optional<double> CaptureOneWhiteBalanceMLModel::predictTristimulusX(EXIF::CameraMake make, double temperature,
                                                                         double tint, double exposure) const {
  return predictWith(triXModel, whitePointSettings(make, temperature, tint, exposure));
}

std::optional<double> CaptureOneWhiteBalanceMLModel::predictTristimulusZ(EXIF::CameraMake make, double temperature,
                                                                         double tint, double exposure) const {
  return predictWith(triZModel, whitePointSettings(make, temperature, tint, exposure));
}

// Works from changes in temperature and tint, and takes no camera make. The slot exists for every
// family.
std::optional<double> CaptureOneWhiteBalanceMLModel::predictIncrementalTristimulusX(double incrementalTemperature,
                                                                                    double incrementalTint,
                                                                                    double exposure) const {
  // The keys differ from those of the absolute predictions and must match the model's inputs.
  // Their order here is irrelevant, since std::map sorts by key.
  return predictWith(triXIncrementalModel,
                     {{"inc_temp", incrementalTemperature}, {"inc_tint", incrementalTint}, {"exposure", exposure}});
}

std::optional<double> CaptureOneWhiteBalanceMLModel::predictIncrementalTristimulusZ(double incrementalTemperature,
                                                                                    double incrementalTint,
                                                                                    double exposure) const {
  return predictWith(triZIncrementalModel,
                     {{"inc_temp", incrementalTemperature}, {"inc_tint", incrementalTint}, {"exposure", exposure}});
}

std::optional<double> CaptureOneWhiteBalanceMLModel::predictCameraCorrectedTristimulusX(EXIF::CameraMake make,
                                                                                        double temperature, double tint,
                                                                                        double exposure) const {
  // Empty for the luminar family, whose constructor leaves both camera-corrected slots null;
  // aperture and lightroom have them.
  return predictWith(triXCorrModel, whitePointSettings(make, temperature, tint, exposure));
}

std::optional<double> CaptureOneWhiteBalanceMLModel::predictCameraCorrectedTristimulusZ(EXIF::CameraMake make,
                                                                                        double temperature, double tint,
                                                                                        double exposure) const {
  return predictWith(triZCorrModel, whitePointSettings(make, temperature, tint, exposure));
}

// ---- Dynamic range ----

CaptureOneDynamicRangeMLModel::CaptureOneDynamicRangeMLModel(std::shared_ptr<const ModelLibrary> library,
                                                             CaptureOneModelFamily family)
    : FamilyDynamicRangeMLModel(library, captureOneFamilyNames(family),
                                family == CaptureOneModelFamily::lightroom ? "_Generator" : "Turi") {}

// ---- The context ----

CaptureOneMLModelContext::CaptureOneMLModelContext(const CatalogType& source,
                                                   std::shared_ptr<const ModelLibrary> library)
    : FamilyMLModelContext(source, std::move(library)), family_(captureOneModelFamily(source)) {
  // For a source without a family none of the four models is built, so code using them must allow
  // for their absence.
  if (!family_) return;
  // Uses the member library_, because the constructor's library parameter was already moved into
  // the base class and is empty by now.
  whiteBalance_ = std::make_unique<const CaptureOneWhiteBalanceMLModel>(library_, *family_);
  exposure_ = std::make_unique<const CaptureOneExposureMLModel>(library_, *family_);
  dynamicRange_ = std::make_unique<const CaptureOneDynamicRangeMLModel>(library_, *family_);
  greyMix_ = std::make_unique<const CaptureOneGreyMixMLModel>(library_, *family_);
}

// Each call builds a new context on the standard library; to use another library, call the
// constructor directly.
std::shared_ptr<const CaptureOneMLModelContext> CaptureOneMLModelContext::make(const CatalogType& source) {
  return std::make_shared<const CaptureOneMLModelContext>(source, standardLibrary());
}

}  // namespace tremoline::kit
