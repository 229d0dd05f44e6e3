#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/plist/plist_value.h"

namespace tremoline::platform {

/// A property list that cannot be read or written; the message names the file (or the source name
/// given for bytes).
class PlistError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class PlistFormat { xml, binary };

/// Bounds for reading property lists from outside.
struct PlistLimits {
  std::size_t maxBytes = 256u * 1024u * 1024u;
  std::size_t maxDepth = 256;
  std::size_t maxNodes = 20'000'000;
};

/// Reading and writing of property lists (libplist), XML or binary.
class Plist {
 public:
  /// Parses bytes in either format (told by the "bplist00" header). `sourceName` names the input in
  /// errors.
  static PlistValue parse(std::span<const std::uint8_t> bytes, std::string_view sourceName = "property list",
                          const PlistLimits& limits = {});
  static PlistValue parse(std::string_view bytes, std::string_view sourceName = "property list",
                          const PlistLimits& limits = {});
  /// Reads a file in either format.
  static PlistValue read(const std::filesystem::path& file, const PlistLimits& limits = {});

  /// The value in the format: XML text or binary bytes.
  static PlistData serialize(const PlistValue& value, PlistFormat format);
  static std::string toXml(const PlistValue& value);
  /// Writes atomically (temporary file in the same folder, then rename).
  static void write(const PlistValue& value, const std::filesystem::path& file, PlistFormat format);

  /// The format of the bytes, judged from their start.
  static PlistFormat detectFormat(std::span<const std::uint8_t> bytes);
};

}  // namespace tremoline::platform
