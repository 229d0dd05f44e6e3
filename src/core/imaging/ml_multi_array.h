#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/imaging/cg_image.h"

namespace tremoline::core::ml {

/// Element-type numbers of model tensors.
inline constexpr int32_t kMLMultiArrayFloat64 = 65600;
inline constexpr int32_t kMLMultiArrayFloat32 = 65568;
inline constexpr int32_t kMLMultiArrayInt32 = 131104;

/// A typed block of numbers with a shape and strides (in elements). Views share the storage.
class MLMultiArray {
 public:
  /// A contiguous, zero-filled array; throws std::invalid_argument for an unknown type or a size that overflows.
  MLMultiArray(std::vector<size_t> shape, int32_t dataType);

  int32_t dataType() const { return dataType_; }
  const std::vector<size_t>& shape() const { return shape_; }
  const std::vector<size_t>& strides() const { return strides_; }
  size_t count() const;
  size_t elementSize() const;
  uint8_t* dataPointer() { return storage_->data() + offset_; }
  const uint8_t* dataPointer() const { return storage_->data() + offset_; }
  bool isContiguous() const;

  /// The element at a storage offset (in elements from the data pointer), as a double.
  double element(size_t offset) const;
  void setElement(size_t offset, double value);
  /// The element at a multi-index.
  double at(const std::vector<size_t>& index) const;
  void set(const std::vector<size_t>& index, double value);

  /// A view with new dimensions over the same memory; nullopt when the element counts differ.
  std::optional<MLMultiArray> reshapedView(const std::vector<size_t>& dimensions) const;
  /// A 64-bit float copy with the dimensions in the new order; nullopt for other types or a bad order.
  std::optional<MLMultiArray> permutedAxes(const std::vector<size_t>& order) const;

 private:
  MLMultiArray(std::shared_ptr<std::vector<uint8_t>> storage, size_t offset, std::vector<size_t> shape,
               std::vector<size_t> strides, int32_t dataType);
  std::shared_ptr<std::vector<uint8_t>> storage_;
  size_t offset_ = 0;
  std::vector<size_t> shape_;
  std::vector<size_t> strides_;
  int32_t dataType_;
};

/// Bytes of an image read from a tensor: width x height x (1 or 4) bytes.
struct RawImageBytes {
  std::vector<uint8_t> bytes;
  size_t width = 0;
  size_t height = 0;
  size_t channels = 0;
};

/// (channel axis, height axis, width axis); a negative entry is refused.
using MultiArrayAxes = std::array<long, 3>;

std::optional<RawImageBytes> imageBytes(const MLMultiArray& array, double min, double max,
                                        std::optional<long> channel = std::nullopt,
                                        std::optional<MultiArrayAxes> axes = std::nullopt);
/// A grey image for one channel, a colour image for three or four.
std::optional<CGImage> makeImage(const MLMultiArray& array, double min, double max,
                                 std::optional<long> channel = std::nullopt,
                                 std::optional<MultiArrayAxes> axes = std::nullopt);
/// Fast path for [3, height, width] 32-bit float tensors.
std::optional<CGImage> planarFloatImage(const MLMultiArray& array, float min, float max);

/// The elements in logical order as doubles / floats; throws CoreError (MLError) when a typed view fails.
std::vector<double> doubleArray(const MLMultiArray& array);
std::vector<float> floatArray(const MLMultiArray& array);
/// Each element x 255 truncated; values outside 0-255 are clamped and NaN gives 0.
std::vector<uint8_t> byteArray(const MLMultiArray& array);

}  // namespace tremoline::core::ml
