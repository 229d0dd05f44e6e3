#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/geometry_helpers.h"

namespace tremoline::core {

using Bytes = std::vector<uint8_t>;

/// Every complete JPEG stream (FF D8 FF ... FF D9) from the start of the buffer, in order, never overlapping.
std::vector<Bytes> jpegImages(const Bytes& data);
/// The last complete JPEG stream, searched from the end.
std::optional<Bytes> lastJPEGImage(const Bytes& data);
/// The stream with the most bytes.
std::optional<Bytes> largestJPEGImage(const Bytes& data);
/// Orientation-aware pixel sizes of the streams that decode.
std::vector<CGSize> jpegImageSizes(const Bytes& data);

/// Options of hexadecimal text.
struct HexEncodingOptions {
  uint32_t rawValue = 0;
  static constexpr uint32_t upperCase = 1;
  bool contains(uint32_t option) const { return (rawValue & option) == option; }
  bool isEmpty() const { return rawValue == 0; }
  HexEncodingOptions unionWith(HexEncodingOptions o) const { return {rawValue | o.rawValue}; }
  HexEncodingOptions intersection(HexEncodingOptions o) const { return {rawValue & o.rawValue}; }
  bool operator==(const HexEncodingOptions&) const = default;
};

std::string hexEncodedString(const Bytes& data, HexEncodingOptions options = {});
/// Two characters per byte from the start; stops at the first piece that is not hexadecimal.
Bytes hexDecodedData(std::string_view text);
/// The JSON bytes written back indented; absent for anything that is not JSON text.
std::optional<std::string> prettyPrintedJSONString(const Bytes& data);

}  // namespace tremoline::core
