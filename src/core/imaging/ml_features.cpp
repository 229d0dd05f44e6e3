/*
 * Prepares images as model inputs and runs lists of inputs through a model. Both image paths look
 * up the size and pixel format the named input asks for, turn the image upright and draw it into a
 * pixel buffer; a failure prints a line and gives an empty value. The three batch functions pass
 * the model one input at a time, in order, and differ in what a thrown error does: it is kept in
 * place, dropped, or ends the run.
 */
#include "core/imaging/ml_features.h"

#include <iostream>

#include "core/imaging/image_source.h"

namespace tremoline::core::ml {

std::optional<MLImageConstraint> imageConstraint(const MLModel& model, const std::string& name) {
  const auto inputs = model.inputDescriptionsByName();
  auto it = inputs.find(name);
  // An unknown name and an input without an image constraint both end as nullopt, so callers can't
  // tell them apart.
  if (it == inputs.end()) return std::nullopt;
  return it->second.imageConstraint;
}

namespace {

// The turn comes before the scaling because a quarter turn swaps width and height. The picture is
// then stretched to exactly the required size, so its proportions can change.
std::optional<MLFeatureValue> valueFor(const CGImage& image, uint32_t orientation, const MLImageConstraint& c) {
  const CGImage upright = image.byFixingOrientation(orientation);
  auto buffer = pixelBuffer(upright, c.pixelsWide, c.pixelsHigh, c.pixelFormatType, CGColorSpace::sRGB(),
                            CGImageAlphaInfo::premultipliedFirst);
  if (!buffer) return std::nullopt;
  return MLFeatureValue{std::nullopt, buffer};
}

}  // namespace

std::optional<MLFeatureValue> featureValue(const MLModel& model, const CGImage& image, uint32_t orientation,
                                           const std::string& name, const std::optional<PropertyValue::Dictionary>&) {
  auto constraint = imageConstraint(model, name);
  if (!constraint) {
    std::cout << "Error: could not get image constraint for input named '" << name << "'" << std::endl;
    return std::nullopt;
  }
  auto value = valueFor(image, orientation, *constraint);
  if (!value) {
    std::cout << "Error: could not get feature value for image <CGImage " << image.width() << " x " << image.height()
              << ">" << std::endl;
  }
  return value;
}

std::optional<MLFeatureValue> featureValue(const MLModel& model, const std::string& url, uint32_t orientation,
                                           const std::string& name, const std::optional<PropertyValue::Dictionary>&) {
  auto constraint = imageConstraint(model, name);
  if (!constraint) {
    std::cout << "Error: could not get image constraint for input named '" << name << "'" << std::endl;
    return std::nullopt;
  }
  std::optional<MLFeatureValue> value;
  if (auto source = ImageSource::fromURL(url)) {
    if (auto image = source->cgImage(0)) value = valueFor(*image, orientation, *constraint);
  }
  if (!value) std::cout << "Error: could not get feature value for image at '" << url << "'" << std::endl;
  return value;
}

std::vector<PredictionResult> predictionResults(const std::vector<MLFeatureProvider>& inputs, const MLModel& model) {
  std::vector<PredictionResult> results;
  for (const auto& input : inputs) {
    try {
      results.emplace_back(model.prediction(input));
    } catch (...) {
      // The stored exception outlives this handler, and result i still belongs to input i.
      results.emplace_back(std::current_exception());
    }
  }
  return results;
}

std::vector<MLFeatureProvider> predictionsDroppingFailures(const std::vector<MLFeatureProvider>& inputs,
                                                           const MLModel& model) {
  std::vector<MLFeatureProvider> predictions;
  for (const auto& input : inputs) {
    try {
      // A failed input leaves no gap, so positions here need not match those in inputs.
      predictions.push_back(model.prediction(input));
    } catch (...) {
    }
  }
  return predictions;
}

TryPredictions tryPredictions(const std::vector<MLFeatureProvider>& inputs, const MLModel& model) {
  TryPredictions result;
  for (const auto& input : inputs) {
    try {
      result.predictions.push_back(model.prediction(input));
    } catch (...) {
      result.error = std::current_exception();
      // With an error set, predictions.size() is the index of the input that failed.
      break;
    }
  }
  return result;
}

}  // namespace tremoline::core::ml
