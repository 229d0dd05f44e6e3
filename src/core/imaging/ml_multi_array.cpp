/*
 * Stores typed numbers in a shared byte block and turns them into images or plain vectors. An
 * index becomes an element offset through the strides, and reads and writes then go through one
 * bounds-checked accessor pair that converts to and from double. Reshaping shares the block, while
 * permuting builds a new one. The image functions scale a value range to bytes, reading channel,
 * height and width through their own strides, and answer nullopt for a shape or range they can't
 * use. The vector functions copy the block directly when type and layout match and otherwise walk
 * it index by index.
 */
#include "core/imaging/ml_multi_array.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <stdexcept>

#include "core/module/core_error.h"

namespace tremoline::core::ml {

namespace {

// Caps the element count, so that the count times the element size, at most 8 bytes, stays far
// below the 64-bit limit.
constexpr uint64_t kMaxElements = uint64_t{1} << 30;

// A size of 0 marks an unknown type, which the public constructor turns into an exception.
size_t sizeOf(int32_t type) {
  switch (type) {
    case kMLMultiArrayFloat64:
      return 8;
    case kMLMultiArrayFloat32:
      return 4;
    case kMLMultiArrayInt32:
      return 4;
    default:
      return 0;
  }
}

// The last axis is adjacent in memory and each earlier stride is the product of the dimensions
// after it: shape {2, 3, 4} gives {12, 4, 1}. An empty shape gives no strides.
std::vector<size_t> contiguousStrides(const std::vector<size_t>& shape) {
  std::vector<size_t> strides(shape.size(), 1);
  for (size_t i = shape.size(); i-- > 1;) strides[i - 1] = strides[i] * shape[i];
  return strides;
}

std::optional<uint64_t> product(const std::vector<size_t>& shape) {
  uint64_t n = 1;
  for (size_t d : shape) {
    // Dividing the cap by d tests the product before it is formed, so the multiplication can't
    // wrap. The test is skipped for d = 0, which would divide by zero. An empty shape leaves n at
    // 1, a single element.
    if (d != 0 && n > kMaxElements / d) return std::nullopt;
    n *= d;
  }
  return n > kMaxElements ? std::nullopt : std::optional<uint64_t>(n);
}

std::string shapeText(const std::vector<size_t>& shape) {
  std::string text = "[";
  for (size_t i = 0; i < shape.size(); ++i) text += (i ? ", " : "") + std::to_string(shape[i]);
  return text + "]";
}

void say(const std::string& line) { std::cout << line << std::endl; }

}  // namespace

// The strides are computed from the member shape_, since the parameter has been moved from by
// then. This relies on shape_ being declared before strides_ in the class.
MLMultiArray::MLMultiArray(std::vector<size_t> shape, int32_t dataType)
    : shape_(std::move(shape)), strides_(contiguousStrides(shape_)), dataType_(dataType) {
  const size_t size = sizeOf(dataType);
  auto n = product(shape_);
  if (size == 0) throw std::invalid_argument("unsupported multi-array data type " + std::to_string(dataType));
  if (!n) throw std::invalid_argument("multi-array shape too large");
  storage_ = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(*n) * size, 0);
}

// Used for views: it takes the layout as given and checks nothing, so the caller must pass a shape
// and strides that stay inside the storage.
MLMultiArray::MLMultiArray(std::shared_ptr<std::vector<uint8_t>> storage, size_t offset, std::vector<size_t> shape,
                           std::vector<size_t> strides, int32_t dataType)
    : storage_(std::move(storage)),
      offset_(offset),
      shape_(std::move(shape)),
      strides_(std::move(strides)),
      dataType_(dataType) {}

size_t MLMultiArray::count() const { return static_cast<size_t>(product(shape_).value_or(0)); }
size_t MLMultiArray::elementSize() const { return sizeOf(dataType_); }
bool MLMultiArray::isContiguous() const { return strides_ == contiguousStrides(shape_); }

double MLMultiArray::element(size_t offset) const {
  const size_t size = elementSize();
  // The offset counts elements while offset_ counts bytes. The check is on the end of the element,
  // so a read that would start inside the storage but run past it is refused too.
  if (offset_ + (offset + 1) * size > storage_->size()) throw std::out_of_range("multi-array element out of range");
  const uint8_t* p = dataPointer() + offset * size;
  switch (dataType_) {
    case kMLMultiArrayFloat64: {
      double v;
      // The storage is a plain byte vector, so values are copied out rather than read through a
      // cast pointer, which would break aliasing rules.
      std::memcpy(&v, p, 8);
      return v;
    }
    case kMLMultiArrayFloat32: {
      float v;
      std::memcpy(&v, p, 4);
      return v;
    }
    default: {
      int32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
  }
}

// Writes land in the shared storage, so any view over the same memory sees them. The value is
// narrowed to the element type: a 32-bit float array rounds it, and an integer array drops the
// fraction, so 2.9 is stored as 2.
void MLMultiArray::setElement(size_t offset, double value) {
  const size_t size = elementSize();
  if (offset_ + (offset + 1) * size > storage_->size()) throw std::out_of_range("multi-array element out of range");
  uint8_t* p = dataPointer() + offset * size;
  switch (dataType_) {
    case kMLMultiArrayFloat64:
      std::memcpy(p, &value, 8);
      break;
    case kMLMultiArrayFloat32: {
      const float v = static_cast<float>(value);
      std::memcpy(p, &v, 4);
      break;
    }
    default: {
      const int32_t v = static_cast<int32_t>(value);
      std::memcpy(p, &v, 4);
    }
  }
}

double MLMultiArray::at(const std::vector<size_t>& index) const {
  size_t offset = 0;
  // Missing trailing indices count as 0 and surplus ones are ignored. The indices are not compared
  // with their dimensions; element() checks the summed offset against the storage.
  for (size_t i = 0; i < index.size() && i < strides_.size(); ++i) offset += index[i] * strides_[i];
  return element(offset);
}

void MLMultiArray::set(const std::vector<size_t>& index, double value) {
  size_t offset = 0;
  for (size_t i = 0; i < index.size() && i < strides_.size(); ++i) offset += index[i] * strides_[i];
  setElement(offset, value);
}

std::optional<MLMultiArray> MLMultiArray::reshapedView(const std::vector<size_t>& dimensions) const {
  auto n = product(dimensions);
  // The new strides are derived from the new dimensions alone, which is right only if the elements
  // lie in order without gaps. A {2, 6} array can become {3, 4}, as both hold 12 elements.
  if (!n || *n != count() || !isContiguous()) return std::nullopt;
  return MLMultiArray(storage_, offset_, dimensions, contiguousStrides(dimensions), dataType_);
}

std::optional<MLMultiArray> MLMultiArray::permutedAxes(const std::vector<size_t>& order) const {
  if (dataType_ != kMLMultiArrayFloat64 || order.size() != shape_.size()) return std::nullopt;
  std::vector<bool> used(order.size(), false);
  // Each axis must occur exactly once. A repeated or too large entry would leave another axis out
  // and send several elements to the same target.
  for (size_t o : order) {
    if (o >= order.size() || used[o]) return std::nullopt;
    used[o] = true;
  }
  std::vector<size_t> newShape(order.size());
  // Axis j of the result runs along source axis order[j]: shape {2, 3, 4} with order {2, 0, 1}
  // becomes {4, 2, 3}.
  for (size_t j = 0; j < order.size(); ++j) newShape[j] = shape_[order[j]];
  MLMultiArray result(newShape, kMLMultiArrayFloat64);
  std::vector<size_t> index(shape_.size(), 0);
  const size_t n = count();
  for (size_t i = 0; i < n; ++i) {
    size_t target = 0;
    // In that example the source index {1, 2, 3} becomes {3, 1, 2}. With result strides {6, 3, 1}
    // it goes to 18 + 3 + 2 = 23, the last of the 24 elements.
    for (size_t j = 0; j < order.size(); ++j) target += index[order[j]] * result.strides_[j];
    result.setElement(target, at(index));
    // Counts like an odometer: the last axis moves fastest, and an axis that reaches its size
    // returns to 0 and carries into the one before.
    for (size_t d = index.size(); d-- > 0;) {
      if (++index[d] < shape_[d]) break;
      index[d] = 0;
    }
  }
  return result;
}

namespace {

// One element scaled to a byte with the element type's own arithmetic.
uint8_t scaled(const MLMultiArray& array, double v, double min, double max, int64_t imin, int64_t imax) {
  // Integer elements use integer division, so 50 in the range 0 to 100 gives 12750 / 100 = 127.
  // The 64-bit type holds the product for any 32-bit input, and the caller must have ruled out
  // imin == imax.
  if (array.dataType() == kMLMultiArrayInt32) {
    const int64_t s = (static_cast<int64_t>(v) - imin) * 255 / (imax - imin);
    return static_cast<uint8_t>(std::clamp<int64_t>(s, 0, 255));
  }
  double s;
  if (array.dataType() == kMLMultiArrayFloat32) {
    const float fmin = static_cast<float>(min), fmax = static_cast<float>(max);
    s = static_cast<double>((static_cast<float>(v) - fmin) * 255.0f / (fmax - fmin));
  } else {
    s = (v - min) * 255 / (max - min);
  }
  // NaN has to go before the clamp, which would pass it on to a cast with no defined result. It
  // arises from NaN elements, and also when min equals max and v equals both.
  if (std::isnan(s)) return 0;
  return static_cast<uint8_t>(std::clamp(s, 0.0, 255.0));
}

}  // namespace

std::optional<RawImageBytes> imageBytes(const MLMultiArray& array, double min, double max, std::optional<long> channel,
                                        std::optional<MultiArrayAxes> axes) {
  const auto& shape = array.shape();
  const auto& strides = array.strides();
  int64_t imin = 0, imax = 0;
  if (array.dataType() == kMLMultiArrayInt32) {
    // The limits are tested before the cast because converting an out-of-range double to an
    // integer is undefined. The cast drops fractions, so 0.2 and 0.9 both become 0 and are refused
    // as an empty range.
    auto fits = [](double v) { return std::isfinite(v) && v >= -2147483648.0 && v <= 2147483647.0; };
    if (!fits(min) || !fits(max)) return std::nullopt;
    imin = static_cast<int32_t>(min);
    imax = static_cast<int32_t>(max);
    if (imin == imax) return std::nullopt;
  }
  if (shape.size() < 2) {
    say("Cannot convert MLMultiArray of shape " + shapeText(shape) + " to image");
    return std::nullopt;
  }
  // Without explicit axes, two dimensions are read as height and width, and three or more as
  // channel, height and width first. An axis that is not named adds nothing to the offset and so
  // stays at index 0.
  long channelAxis = -1, heightAxis = 0, widthAxis = 1;
  if (axes) {
    const long dims = static_cast<long>(shape.size());
    for (long a : *axes) {
      if (a < 0 || a >= dims) {
        say("Invalid axes (" + std::to_string((*axes)[0]) + ", " + std::to_string((*axes)[1]) + ", " +
            std::to_string((*axes)[2]) + ") for shape " + shapeText(shape));
        return std::nullopt;
      }
    }
    channelAxis = (*axes)[0];
    heightAxis = (*axes)[1];
    widthAxis = (*axes)[2];
  } else if (shape.size() >= 3) {
    channelAxis = 0;
    heightAxis = 1;
    widthAxis = 2;
  }
  RawImageBytes out;
  out.height = shape[static_cast<size_t>(heightAxis)];
  out.width = shape[static_cast<size_t>(widthAxis)];
  const size_t heightStride = strides[static_cast<size_t>(heightAxis)],
               widthStride = strides[static_cast<size_t>(widthAxis)];
  size_t channelStride = 0, channelOffset = 0, pixelBytes = 1;
  out.channels = 1;
  if (shape.size() != 2) {
    const size_t C = shape[static_cast<size_t>(channelAxis)];
    channelStride = strides[static_cast<size_t>(channelAxis)];
    // An absent channel asks for all of them, written side by side in each pixel. A given channel
    // yields a one-byte grey picture whatever the channel count is.
    if (!channel) {
      if (C != 1 && C != 3 && C != 4) {
        say("Expected channel dimension to have 1, 3, or 4 channels, got " + std::to_string(C));
        return std::nullopt;
      }
      out.channels = C;
      pixelBytes = C == 1 ? 1 : 4;
    } else {
      if (*channel < 0 || static_cast<size_t>(*channel) >= C) {
        say("Channel must be -1, or between 0 and " + std::to_string(static_cast<long>(C) - 1));
        return std::nullopt;
      }
      channelOffset = static_cast<size_t>(*channel);
    }
  }
  if (out.width == 0 || out.height == 0) return std::nullopt;
  // Filling with 255 makes three-channel pictures opaque, because the loop below writes bytes 0 to
  // 2 of each pixel and leaves the fourth alone.
  out.bytes.assign(out.width * out.height * pixelBytes, 255);
  try {
    for (size_t c = 0; c < out.channels; ++c) {
      for (size_t y = 0; y < out.height; ++y) {
        for (size_t x = 0; x < out.width; ++x) {
          // For a contiguous {3, 2, 4} array the strides are {8, 4, 1}. Channel 1, row 1, column 2
          // is read at 8 + 4 + 2 = 14 and written to byte (1 * 4 + 2) * 4 + 1 = 25.
          const double v = array.element((channelOffset + c) * channelStride + y * heightStride + x * widthStride);
          out.bytes[(y * out.width + x) * pixelBytes + c] = scaled(array, v, min, max, imin, imax);
        }
      }
    }
  } catch (const std::out_of_range&) {
    // One element outside the storage discards the whole picture rather than returning a partly
    // filled one.
    return std::nullopt;
  }
  return out;
}

std::optional<CGImage> makeImage(const MLMultiArray& array, double min, double max, std::optional<long> channel,
                                 std::optional<MultiArrayAxes> axes) {
  const int32_t type = array.dataType();
  if (type != kMLMultiArrayFloat64 && type != kMLMultiArrayFloat32 && type != kMLMultiArrayInt32) {
    say("Unsupported data type " + std::to_string(type));
    return std::nullopt;
  }
  auto raw = imageBytes(array, min, max, channel, axes);
  if (!raw) return std::nullopt;
  if (raw->channels == 1) return CGImage::fromGray(raw->width, raw->height, std::move(raw->bytes));
  return CGImage(raw->width, raw->height, 8, 32, raw->width * 4, CGImageAlphaInfo::premultipliedLast,
                 CGColorSpace::deviceRGB(), std::move(raw->bytes));
}

std::optional<CGImage> planarFloatImage(const MLMultiArray& array, float min, float max) {
  const auto& shape = array.shape();
  if (array.dataType() != kMLMultiArrayFloat32 || shape.size() != 3 || shape[0] != 3 || array.strides()[2] != 1) {
    return std::nullopt;
  }
  const size_t h = shape[1], w = shape[2];
  // Written as a negated comparison so that a NaN limit is refused along with an empty or reversed
  // range.
  if (w == 0 || h == 0 || !(max > min)) return std::nullopt;
  std::vector<uint8_t> bytes(w * h * 4, 0);
  try {
    for (size_t y = 0; y < h; ++y) {
      for (size_t x = 0; x < w; ++x) {
        for (size_t c = 0; c < 3; ++c) {
          const float v = static_cast<float>(array.element(c * array.strides()[0] + y * array.strides()[1] + x));
          const float s = (v - min) / (max - min) * 255.0f;
          // This rounds to nearest where imageBytes() truncates: 0.5 in the range 0 to 1 scales to
          // 127.5 and gives 128 here but 127 there.
          bytes[(y * w + x) * 4 + c] =
              static_cast<uint8_t>(std::lround(std::isnan(s) ? 0.0f : std::clamp(s, 0.0f, 255.0f)));
        }
        bytes[(y * w + x) * 4 + 3] = 255;
      }
    }
  } catch (const std::out_of_range&) {
    return std::nullopt;
  }
  return CGImage(w, h, 8, 32, w * 4, CGImageAlphaInfo::premultipliedLast, CGColorSpace::deviceRGB(), std::move(bytes));
}

namespace {

// Reads through at(), so the result follows index order, last axis fastest, whatever the strides
// are.
template <typename T>
std::vector<T> logical(const MLMultiArray& array) {
  std::vector<T> out;
  const size_t n = array.count();
  out.reserve(n);
  std::vector<size_t> index(array.shape().size(), 0);
  for (size_t i = 0; i < n; ++i) {
    out.push_back(static_cast<T>(array.at(index)));
    for (size_t d = index.size(); d-- > 0;) {
      if (++index[d] < array.shape()[d]) break;
      index[d] = 0;
    }
  }
  return out;
}

}  // namespace

std::vector<double> doubleArray(const MLMultiArray& array) {
  if (array.dataType() == kMLMultiArrayFloat64 && array.count() > 0) {
    // A raw copy would take elements in memory order, so a layout with other strides raises an
    // error here. Other element types, and empty arrays, take the element-by-element path below.
    if (!array.isContiguous()) {
      throw CoreError::MLError("Failed to transform a MLMultiArray (size = " + std::to_string(array.count()) +
                               ") into an array of Doubles");
    }
    std::vector<double> out(array.count());
    std::memcpy(out.data(), array.dataPointer(), out.size() * sizeof(double));
    return out;
  }
  return logical<double>(array);
}

std::vector<float> floatArray(const MLMultiArray& array) {
  if (array.dataType() == kMLMultiArrayFloat32 && array.count() > 0) {
    if (!array.isContiguous()) {
      throw CoreError::MLError("Failed to transform a MLMultiArray (size = " + std::to_string(array.count()) +
                               ") into an array of Floats");
    }
    std::vector<float> out(array.count());
    std::memcpy(out.data(), array.dataPointer(), out.size() * sizeof(float));
    return out;
  }
  // Doubles are narrowed to float here, so digits beyond float precision are lost.
  return logical<float>(array);
}

std::vector<uint8_t> byteArray(const MLMultiArray& array) {
  std::vector<uint8_t> out;
  for (double v : logical<double>(array)) {
    // 0.5 gives 127.5 and so 127, 2.0 gives 510 and is clamped to 255, and a negative value ends
    // at 0.
    const double s = std::trunc(v * 255);
    out.push_back(std::isnan(s) ? 0 : static_cast<uint8_t>(std::clamp(s, 0.0, 255.0)));
  }
  return out;
}

}  // namespace tremoline::core::ml
