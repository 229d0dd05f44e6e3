#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/util/geometry_helpers.h"

namespace tremoline::core::ml {

/// One detection of an object detector.
struct BoundingBox {
  long labelIndex = 0;
  float confidence = 0;
  CGRect boundingRect;
};

/// When a candidate box is suppressed by a kept one.
struct NMSCondition {
  enum class Kind { IOU, Both, Containing };
  Kind kind = Kind::IOU;
  float thresh = 0;
  static NMSCondition IOU(float t) { return {Kind::IOU, t}; }
  static NMSCondition Both(float t) { return {Kind::Both, t}; }
  static NMSCondition Containing() { return {Kind::Containing, 0}; }
  bool suppresses(const CGRect& candidate, const CGRect& kept) const;
};

/// Intersection over union of two rectangles in standard form; 0 when either has no area.
float intersectionOverUnion(const CGRect& a, const CGRect& b);

/// Threshold family: kept indices, highest confidence first.
std::vector<size_t> nonMaximumSuppression(const std::vector<BoundingBox>& boxes, std::optional<size_t> limit,
                                          float threshold);
std::vector<size_t> nonMaximumSuppression(const std::vector<BoundingBox>& boxes, const std::vector<size_t>& indices,
                                          std::optional<size_t> limit, float threshold);
std::vector<size_t> multiClassNonMaximumSuppression(long classCount, const std::vector<BoundingBox>& boxes,
                                                    float scoreThreshold, float iouThreshold, size_t perClassLimit,
                                                    size_t totalLimit);
/// Condition family.
std::vector<size_t> nonMaximumSuppression(const std::vector<BoundingBox>& boxes, std::optional<size_t> limit,
                                          const NMSCondition& condition);
std::vector<size_t> nonMaximumSuppression(const std::vector<BoundingBox>& boxes, const std::vector<size_t>& indices,
                                          std::optional<size_t> limit, const NMSCondition& condition);
std::vector<size_t> multiClassNonMaximumSuppressionWithCondition(long classCount, const std::vector<BoundingBox>& boxes,
                                                                 float scoreThreshold, float iouThreshold,
                                                                 size_t perClassLimit, long totalLimit);

/// Index and value of the first largest element; the array must not be empty.
template <typename T>
std::pair<size_t, T> indexOfMaximum(const std::vector<T>& values) {
  size_t best = 0;
  for (size_t i = 1; i < values.size(); ++i) {
    if (values[i] > values[best]) best = i;
  }
  return {best, values[best]};
}
/// The first maximum among `count` elements `stride` apart.
std::pair<size_t, float> indexOfMaximum(const float* values, size_t count, size_t stride = 1);
std::pair<size_t, double> indexOfMaximum(const double* values, size_t count, size_t stride = 1);

/// Indices ordered by the predicate (stable).
template <typename T, typename Less>
std::vector<size_t> sortedIndices(const std::vector<T>& values, Less less) {
  std::vector<size_t> indices(values.size());
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = i;
  std::stable_sort(indices.begin(), indices.end(), [&](size_t a, size_t b) { return less(values[a], values[b]); });
  return indices;
}
template <typename T>
std::vector<T> elements(const std::vector<T>& values, const std::vector<size_t>& at) {
  std::vector<T> out;
  for (size_t i : at) out.push_back(values.at(i));
  return out;
}

float sigmoid(float x);
double sigmoid(double x);
void sigmoidInPlace(float* values, size_t count);
void sigmoidInPlace(double* values, size_t count);
/// Numerically stable softmax.
std::vector<float> softmax(const std::vector<float>& values);

}  // namespace tremoline::core::ml
