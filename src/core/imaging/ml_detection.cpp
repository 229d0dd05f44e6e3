/*
 * Reduces raw detector output to usable results: scores are normalised, maxima are found, and
 * overlapping boxes are thinned out by greedy suppression. Suppression works on indices into the
 * caller's box list and returns them by falling confidence, so the boxes are neither copied nor
 * reordered. The single-class overloads differ only in the overlap test they hand to one shared
 * loop. The multi-class forms run that loop once per label, then merge the survivors under a total
 * limit.
 */
#include "core/imaging/ml_detection.h"

#include <algorithm>
#include <climits>
#include <limits>

namespace tremoline::core::ml {

// Rectangles are standardized first, so negative widths or heights still count. Two 10 by 10 boxes
// shifted by 5 along x share 50 of a union of 150, which gives about 0.33.
float intersectionOverUnion(const CGRect& ra, const CGRect& rb) {
  const CGRect a = ra.standardized(), b = rb.standardized();
  const double areaA = a.width() * a.height(), areaB = b.width() * b.height();
  // An empty box yields 0, which also keeps the division below away from a zero union.
  if (areaA <= 0 || areaB <= 0) return 0;
  const double left = std::max(a.minX(), b.minX()), top = std::max(a.minY(), b.minY());
  const double right = std::min(a.maxX(), b.maxX()), bottom = std::min(a.maxY(), b.maxY());
  // Clamping each side at zero matters for disjoint boxes: two negative extents would otherwise
  // multiply into a positive overlap.
  const double w = std::max(0.0, right - left), h = std::max(0.0, bottom - top);
  const double intersection = w * h;
  return static_cast<float>(intersection / (areaA + areaB - intersection));
}

bool NMSCondition::suppresses(const CGRect& candidate, const CGRect& kept) const {
  auto containing = [&] { return candidate.contains(kept) || kept.contains(candidate); };
  auto iou = [&] {
    const CGRect a = candidate.standardized(), b = kept.standardized();
    // Empty boxes are ruled out here as well, because the ratio of 0 they get would still exceed a
    // negative threshold.
    if (a.width() * a.height() <= 0 || b.width() * b.height() <= 0) return false;
    return intersectionOverUnion(a, b) > thresh;
  };
  switch (kind) {
    case Kind::Containing:
      return containing();
    case Kind::Both:
      return containing() || iou();
    case Kind::IOU:
      return iou();
  }
  return false;
}

namespace {

// Greedy pass: candidates are visited from the highest confidence down, and each is dropped if it
// conflicts with a box already kept. A dropped box suppresses nothing itself, so with A over B and
// B over C, but A clear of C, both A and C stay. Indices outside the box list throw through at().
template <typename Suppresses>
std::vector<size_t> suppress(const std::vector<BoundingBox>& boxes, std::vector<size_t> indices,
                             std::optional<size_t> limit, Suppresses&& suppresses) {
  const size_t max = limit.value_or(boxes.size());
  // The stable sort lets equal confidences keep their incoming order, which makes the result
  // repeatable.
  std::stable_sort(indices.begin(), indices.end(),
                   [&](size_t a, size_t b) { return boxes.at(a).confidence > boxes.at(b).confidence; });
  std::vector<size_t> kept;
  if (indices.empty() || max < 1) return kept;
  for (size_t candidate : indices) {
    bool discarded = false;
    for (size_t k : kept) {
      if (suppresses(boxes.at(candidate).boundingRect, boxes.at(k).boundingRect)) {
        discarded = true;
        break;
      }
    }
    if (!discarded) kept.push_back(candidate);
    if (kept.size() >= max) break;
  }
  return kept;
}

std::vector<size_t> allIndices(size_t n) {
  std::vector<size_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = i;
  return v;
}

// Suppression stays within one label, so overlapping boxes of different classes can both survive.
// Labels outside 0 to classCount - 1 are ignored, and a score equal to the threshold does not
// pass.
template <typename Single>
std::vector<size_t> perClass(long classCount, const std::vector<BoundingBox>& boxes, float scoreThreshold,
                             long totalLimit, Single&& single) {
  std::vector<size_t> all;
  for (long k = 0; k < classCount; ++k) {
    std::vector<size_t> candidates;
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].labelIndex == k && boxes[i].confidence > scoreThreshold) candidates.push_back(i);
    }
    auto kept = single(candidates);
    all.insert(all.end(), kept.begin(), kept.end());
  }
  // Survivors arrive grouped by class; they are sorted again so that the total limit cuts the
  // weakest of all classes, not the last classes.
  std::stable_sort(all.begin(), all.end(),
                   [&](size_t a, size_t b) { return boxes[a].confidence > boxes[b].confidence; });
  // Tested before the cast below, where a negative limit would become a huge unsigned one.
  if (totalLimit <= 0) return {};
  if (all.size() > static_cast<size_t>(totalLimit)) all.resize(static_cast<size_t>(totalLimit));
  return all;
}

}  // namespace

std::vector<size_t> nonMaximumSuppression(const std::vector<BoundingBox>& boxes, const std::vector<size_t>& indices,
                                          std::optional<size_t> limit, float threshold) {
  return suppress(boxes, indices, limit,
                  [threshold](const CGRect& a, const CGRect& b) { return intersectionOverUnion(a, b) > threshold; });
}

std::vector<size_t> nonMaximumSuppression(const std::vector<BoundingBox>& boxes, std::optional<size_t> limit,
                                          float threshold) {
  return nonMaximumSuppression(boxes, allIndices(boxes.size()), limit, threshold);
}

std::vector<size_t> multiClassNonMaximumSuppression(long classCount, const std::vector<BoundingBox>& boxes,
                                                    float scoreThreshold, float iouThreshold, size_t perClassLimit,
                                                    size_t totalLimit) {
  // The limit is capped before it becomes a long; a larger value could turn negative and empty the
  // result.
  return perClass(
      classCount, boxes, scoreThreshold, static_cast<long>(std::min<size_t>(totalLimit, LONG_MAX)),
      [&](const std::vector<size_t>& c) { return nonMaximumSuppression(boxes, c, perClassLimit, iouThreshold); });
}

std::vector<size_t> nonMaximumSuppression(const std::vector<BoundingBox>& boxes, const std::vector<size_t>& indices,
                                          std::optional<size_t> limit, const NMSCondition& condition) {
  return suppress(boxes, indices, limit,
                  [&condition](const CGRect& a, const CGRect& b) { return condition.suppresses(a, b); });
}

std::vector<size_t> nonMaximumSuppression(const std::vector<BoundingBox>& boxes, std::optional<size_t> limit,
                                          const NMSCondition& condition) {
  return nonMaximumSuppression(boxes, allIndices(boxes.size()), limit, condition);
}

std::vector<size_t> multiClassNonMaximumSuppressionWithCondition(long classCount, const std::vector<BoundingBox>& boxes,
                                                                 float scoreThreshold, float iouThreshold,
                                                                 size_t perClassLimit, long totalLimit) {
  const NMSCondition condition = NMSCondition::IOU(iouThreshold);
  return perClass(classCount, boxes, scoreThreshold, totalLimit, [&](const std::vector<size_t>& c) {
    return nonMaximumSuppression(boxes, c, perClassLimit, condition);
  });
}

// The returned index is an offset into the buffer with the stride included, not an element number.
// With count 3 and stride 2, {1, 9, 5, 9, 3, 9} is read as 1, 5, 3 and gives {2, 5}. Ties keep the
// first maximum; a count of zero gives index 0 and negative infinity.
std::pair<size_t, float> indexOfMaximum(const float* values, size_t count, size_t stride) {
  size_t best = 0;
  float value = count ? values[0] : -std::numeric_limits<float>::infinity();
  for (size_t i = 1; i < count; ++i) {
    if (values[i * stride] > value) {
      value = values[i * stride];
      best = i * stride;
    }
  }
  return {best, value};
}

std::pair<size_t, double> indexOfMaximum(const double* values, size_t count, size_t stride) {
  size_t best = 0;
  double value = count ? values[0] : -std::numeric_limits<double>::infinity();
  for (size_t i = 1; i < count; ++i) {
    if (values[i * stride] > value) {
      value = values[i * stride];
      best = i * stride;
    }
  }
  return {best, value};
}

float sigmoid(float x) { return 1.0f / (1.0f + std::exp(-x)); }
double sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }
void sigmoidInPlace(float* values, size_t count) {
  for (size_t i = 0; i < count; ++i) values[i] = sigmoid(values[i]);
}
void sigmoidInPlace(double* values, size_t count) {
  for (size_t i = 0; i < count; ++i) values[i] = sigmoid(values[i]);
}

// Subtracting the maximum leaves the ratios unchanged but makes the largest exponent 0, so large
// inputs don't overflow. For {1000, 1000} both terms become 1, the sum is 2, and each result is
// 0.5.
std::vector<float> softmax(const std::vector<float>& values) {
  if (values.empty()) return {};
  const float m = *std::max_element(values.begin(), values.end());
  std::vector<float> out(values.size());
  float sum = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    out[i] = std::exp(values[i] - m);
    sum += out[i];
  }
  for (float& v : out) v /= sum;
  return out;
}

}  // namespace tremoline::core::ml
