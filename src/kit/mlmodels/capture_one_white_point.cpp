/*
 * Turns a temperature and tint into a white point by scaling both, giving the same pair to the X
 * model and then the Z model, and fixing Y at 1.
 */
#include "kit/mlmodels/capture_one_white_point.h"

namespace tremoline::kit {

CaptureOneWhitePointModels::CaptureOneWhitePointModels(std::shared_ptr<const ModelLibrary> library)
    : x_(library, "CaptureOneXFromTempAndTintTuri"), z_(library, "CaptureOneZFromTempAndTintTuri") {}

const CaptureOneWhitePointModels& CaptureOneWhitePointModels::shared() {
  static const CaptureOneWhitePointModels models(std::make_shared<ModelLibrary>(ModelLibrary::standardFolder()));
  return models;
}

std::pair<double, double> CaptureOneWhitePointModels::modelInputs(double temperature, double tint) {
  // 5000 and tint 0 map to (0, 0); 6500 and tint 10 give (0.3, 0.2).
  return {(temperature - 5000) / 5000, tint / 50};
}

std::optional<CaptureOneWhitePointModels::WhitePoint> CaptureOneWhitePointModels::whitePoint(double temperature,
                                                                                             double tint,
                                                                                             ModelUsage* usage) const {
  auto [tempI, tintI] = modelInputs(temperature, tint);
  auto x = x_.predict({tempI, tintI});
  if (!x) return std::nullopt;
  auto z = z_.predict({tempI, tintI});
  if (!z) return std::nullopt;
  // Recording waits until both predictions exist, so a missing Z leaves no record of X either.
  if (usage != nullptr) {
    usage->recordPrediction(x_.memberName());
    usage->recordPrediction(z_.memberName());
  }
  return WhitePoint{*x, 1, *z};
}

}  // namespace tremoline::kit
