#pragma once

#include <memory>
#include <optional>

#include "kit/mlmodels/model_library.h"

namespace tremoline::kit {

/// The white point (X, 1, Z) Capture One stores for a white balance given as a temperature in
/// kelvin and a tint, from the members CaptureOneXFromTempAndTintTuri and
/// CaptureOneZFromTempAndTintTuri.
class CaptureOneWhitePointModels {
 public:
  /// Holders of a library's two members, each looked up once for the life of this object.
  explicit CaptureOneWhitePointModels(std::shared_ptr<const ModelLibrary> library);
  /// The process-wide pair over the standard models folder, loaded on first use and kept.
  static const CaptureOneWhitePointModels& shared();

  /// Inputs as the models take them: Temp_i = (T − 5000) / 5000, Tint_i = t / 50.
  static std::pair<double, double> modelInputs(double temperature, double tint);

  /// X then Z; no value when either member has no model (Z is not asked when X has none). Throws
  /// ConversionModelError when a model cannot predict. A value produced is recorded in `usage`.
  struct WhitePoint {
    double X = 0, Y = 1, Z = 0;
  };
  std::optional<WhitePoint> whitePoint(double temperature, double tint, ModelUsage* usage = nullptr) const;

  const ModelHolder& xModel() const { return x_; }
  const ModelHolder& zModel() const { return z_; }

 private:
  ModelHolder x_;
  ModelHolder z_;
};

}  // namespace tremoline::kit
