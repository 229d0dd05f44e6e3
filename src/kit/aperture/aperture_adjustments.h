#pragma once

// Aperture's archived adjustments: the keyed archive of each entry, the entry with its operation
// parameters, and the version's neutral stack they are written into.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/adjustments/stored_image_adjustment_stack.h"
#include "platform/plist/plist_value.h"

namespace tremoline::kit {

/// The custom classes an adjustment archive may hold (control points, retouch spots, red-eye spots,
/// brush strokes, colours); an archive naming any other class does not decode.
const std::set<std::string, std::less<>>& apertureArchiveClasses();

/// The root dictionary of one adjustment archive; nullopt when the root is not a dictionary. Throws
/// PlistError naming `sourceName` on a malformed or oversized archive or a class not allowed.
std::optional<platform::PlistDict> decodeApertureAdjustmentArchive(std::span<const std::uint8_t> bytes,
                                                                   std::string_view sourceName);

/// The parameters of one operation ("inputKeys") and its own "enabled" flag.
class ApertureImageAdjustmentOperation {
 public:
  explicit ApertureImageAdjustmentOperation(const platform::PlistDict& dictionary);

  platform::PlistDict data;
  bool isEnabled = true;

  /// Any stored number; `fallback` when absent or not a number.
  double number(std::string_view key, double fallback = 0) const;
  /// A stored whole number; `fallback` otherwise.
  std::optional<std::int64_t> integer(std::string_view key) const;
  /// The control points under `key`, each within [0, 1]; the default curve (0, 0), (1, 1) when the
  /// key is absent or holds anything but a list of points.
  Curve curve(std::string_view key) const;
  /// The colour under `key`; opaque red when absent or not a colour.
  core::RGBAComponents color(std::string_view key) const;
  /// Any of the six colour offsets of an enhance operation is a non-zero number.
  bool hasColorOffsets() const;
  /// Elements of the list under `key`; 0 when absent or not a list.
  std::size_t count(std::string_view key) const;
};

class ApertureImageAdjustmentStack;

/// One entry of a version's adjustment list.
struct ApertureImageAdjustmentData {
  /// An entry from its archive's root dictionary; its flag starts as the operation's own.
  ApertureImageAdjustmentData(std::string name, std::string uuid, std::int64_t modelId, std::int64_t adjIndex,
                              const platform::PlistDict& root, bool hasMask);

  std::string name;
  bool isEnabled = true;
  std::string uuid;
  std::int64_t modelId = 0;
  std::int64_t adjIndex = 0;
  bool hasMask = false;
  std::shared_ptr<const ApertureImageAdjustmentOperation> adjData;

  /// Writes this entry, in neutral terms, into `adj`.
  void update(ApertureImageAdjustmentStack& adj) const;
  std::string debugDescription() const;
};

/// The entries of a version property list ("RKImageAdjustments"), in file order; empty when the file
/// does not read as a dictionary. A malformed or undecodable entry is logged and skipped.
std::vector<ApertureImageAdjustmentData> apertureAdjustmentsFromVersionFile(const std::filesystem::path& file);

class AperturePhotoVersionDefinition;

/// The neutral stack of one Aperture version.
class ApertureImageAdjustmentStack final : public StoredImageAdjustmentStack {
 public:
  ApertureImageAdjustmentStack(bool originalImageIsRaw, std::int64_t originalImageRotation,
                               std::int64_t combinedRotation, core::CGSize originalImageSize);
  /// The stack of a version before any of its adjustments: the master's size (0 for a side it lacks),
  /// its raw flag, the master's orientation as degrees (0 without one) and the version's own
  /// rotation as the combined one (0 without one).
  explicit ApertureImageAdjustmentStack(const AperturePhotoVersionDefinition& version);

  std::string description() const override;
};

}  // namespace tremoline::kit
