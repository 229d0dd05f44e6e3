#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/plist/plist.h"

namespace tremoline::platform {

/// Options of keyed-archive decoding.
struct KeyedArchiveOptions {
  /// Class names decoded besides the Foundation value classes (NSString, NSNumber, NSArray,
  /// NSDictionary, NSSet, NSData, NSDate, NSNull, NSURL, NSUUID and their mutable forms). An object of
  /// any other class is an error.
  std::set<std::string, std::less<>> allowedClasses;
  /// Deepest nesting of decoded objects.
  std::size_t maxDepth = 128;
  /// Most values produced in total (bounds archives that share one object many times).
  std::size_t maxValues = 5'000'000;
  /// Limits of the property list itself.
  PlistLimits plistLimits;
};

/// Decoding and encoding of keyed archives: binary property lists with "$archiver",
/// "$objects", "$top" and uid references.
///
/// Decoded values are plain property-list values: strings, numbers, data, dates as they are; arrays
/// and sets as arrays; dictionaries with string keys as dictionaries; NSNull as an empty dictionary
/// with "$null" = true; NSURL as its absolute string; NSUUID as its text. An object of an allowed
/// custom class becomes a dictionary of its decoded fields plus "$class" = its class name. The
/// encoder writes such a dictionary back as an object of that class.
class KeyedArchive {
 public:
  /// The decoded "$top" dictionary. Throws PlistError naming `sourceName` on a malformed archive, a
  /// class not allowed, a reference cycle, or a limit exceeded.
  static PlistDict decodeTop(const PlistValue& archive, const KeyedArchiveOptions& options = {},
                             std::string_view sourceName = "keyed archive");
  /// The decoded "$top" entry "root" (what NSKeyedArchiver writes for a root object).
  static PlistValue decodeRoot(const PlistValue& archive, const KeyedArchiveOptions& options = {},
                               std::string_view sourceName = "keyed archive");
  static PlistDict decodeTop(std::span<const std::uint8_t> bytes, const KeyedArchiveOptions& options = {},
                             std::string_view sourceName = "keyed archive");
  static PlistDict decodeTop(const PlistData& bytes, const KeyedArchiveOptions& options = {},
                             std::string_view sourceName = "keyed archive");
  static PlistDict decodeFile(const std::filesystem::path& file, const KeyedArchiveOptions& options = {});

  /// An archive whose "$top" holds each entry of `top` (e.g. "root"). Supported values: strings,
  /// integers, reals, booleans, data, dates, arrays, string-keyed dictionaries and "$class"
  /// dictionaries (objects of our own classes).
  static PlistValue encode(const PlistDict& top);
  /// `encode` of {"root": object}.
  static PlistValue encodeRoot(const PlistValue& root);
  /// The archive as binary property-list bytes.
  static PlistData encodeToBytes(const PlistDict& top);
};

}  // namespace tremoline::platform
