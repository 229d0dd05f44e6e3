#pragma once

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/imaging/cg_image.h"
#include "core/imaging/ml_pixel_buffer.h"
#include "core/imaging/property_value.h"

namespace tremoline::core::ml {

/// The size and pixel format an image input of a model requires.
struct MLImageConstraint {
  size_t pixelsWide = 0;
  size_t pixelsHigh = 0;
  uint32_t pixelFormatType = kCVPixelFormatType_32BGRA;
};

/// One input of a model.
struct MLFeatureDescription {
  std::string name;
  std::optional<MLImageConstraint> imageConstraint;
};

/// A model input or output value: a number, or an image as a pixel buffer.
struct MLFeatureValue {
  std::optional<double> doubleValue;
  PixelBufferRef imageBufferValue;
};

using MLFeatureProvider = std::map<std::string, MLFeatureValue>;

/// A model with named inputs that maps feature providers to predictions.
class MLModel {
 public:
  virtual ~MLModel() = default;
  virtual std::map<std::string, MLFeatureDescription> inputDescriptionsByName() const = 0;
  /// Throws on failure.
  virtual MLFeatureProvider prediction(const MLFeatureProvider& input) const = 0;
};

std::optional<MLImageConstraint> imageConstraint(const MLModel& model, const std::string& forInputNamed);
/// The image turned upright by the EXIF orientation and scaled to the input's constraint.
std::optional<MLFeatureValue> featureValue(const MLModel& model, const CGImage& image, uint32_t orientation,
                                           const std::string& forInputNamed,
                                           const std::optional<PropertyValue::Dictionary>& options = std::nullopt);
std::optional<MLFeatureValue> featureValue(const MLModel& model, const std::string& imageAtURL, uint32_t orientation,
                                           const std::string& forInputNamed,
                                           const std::optional<PropertyValue::Dictionary>& options = std::nullopt);

/// A prediction or the error it raised.
using PredictionResult = std::variant<MLFeatureProvider, std::exception_ptr>;

/// Every input mapped through the model; failures stay in the stream as errors.
std::vector<PredictionResult> predictionResults(const std::vector<MLFeatureProvider>& inputs, const MLModel& model);
/// Predictions of the inputs that succeed.
std::vector<MLFeatureProvider> predictionsDroppingFailures(const std::vector<MLFeatureProvider>& inputs,
                                                           const MLModel& model);
/// Predictions up to the first failure, which ends the stream.
struct TryPredictions {
  std::vector<MLFeatureProvider> predictions;
  std::exception_ptr error;
};
TryPredictions tryPredictions(const std::vector<MLFeatureProvider>& inputs, const MLModel& model);

}  // namespace tremoline::core::ml
