#pragma once

// The develop-settings text the Lightroom Classic writer stores for a version (the `text` column of
// Adobe_imageDevelopSettings), built from the version's neutral adjustments, with the row values
// that go with it: the grey flag, the has-adjustments flag, the white-balance name and the cropped
// size. Our develop-settings reader reads every text made here.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/util/geometry_helpers.h"
#include "kit/adjustments/image_adjustment_stack.h"
#include "kit/adjustments/ml_model_context.h"
#include "kit/lightroom/lightroom_codes.h"
#include "kit/lightroom/lr_library_version.h"

namespace tremoline::kit {

/// The crop entries of a version and the size it is cropped to.
struct LRCropConversion {
  std::vector<std::string> entries;
  /// The entries come from an enabled crop adjustment (which counts as a develop adjustment).
  bool fromEnabledCrop = false;
  /// None when the image is uncropped.
  std::optional<core::CGSize> croppedSize;
};

/// Lightroom's crop edges, angle and aspect lock for a crop and a straighten adjustment. A straighten
/// without crop, or with a crop derived from the rotation, is cropped to the largest rectangle of the
/// master's proportions inside the turned image, which needs the master's size as its file stores it;
/// without one only the angle is written. A crop derived from the rotation without a straighten is
/// no crop.
LRCropConversion lightroomCropEntries(const std::optional<CropAdjustment>& crop,
                                      const std::optional<StraightenAdjustment>& straighten,
                                      std::optional<double> masterFileWidth, std::optional<double> masterFileHeight);

/// The `croppedWidth` text: "uncropped", else the shortest text of the width with ".0" after a whole
/// number ("2000.0", "2999.5").
std::string lightroomCroppedWidthText(const std::optional<core::CGSize>& croppedSize);

/// The orientation code of a version: its own rotation, else its master's EXIF orientation, then the
/// flip of its adjustments. `shownFile` is the orientation the source shows the file with: when it is
/// mirrored, the version is at its turn (or has none) and its adjustments flip nothing, the code is
/// that orientation's. None for a source whose mirrors are all flips of the adjustments.
LRImageOrientation lightroomVersionOrientation(std::optional<int> versionRotation,
                                               std::optional<EXIF::EXIFOrientation> masterOrientation,
                                               const ImageAdjustmentStack* adjustments,
                                               std::optional<EXIF::EXIFOrientation> shownFile = std::nullopt);

/// How the develop values are carried over for one version.
struct LRDevelopSettingsOptions {
  LRLibraryVersion targetLibraryVersion = LRLibraryVersion::v12;
  bool shouldTransferDevelopSettings = true;
  /// The conversion models replace the direct values (white balance, tone, dynamic range).
  bool adjustDevelopSettingsUsingML = false;
  /// The version's master is a raw file (Brightness 50).
  bool isRaw = false;
  /// The master's size as its file stores it (unturned), which Lightroom's crop edges are fractions
  /// of: for the crop of a straightened image and for a crop kept in fractions.
  std::optional<double> masterFileWidth;
  std::optional<double> masterFileHeight;
  /// Names the version in the debug log.
  std::optional<std::string> versionName;
};

/// The white balance as written: "As Shot" or "Custom", absolute or incremental values.
struct LRWhiteBalanceConversion {
  std::string name = "As Shot";
  WBAdjustmentType kind = WBAdjustmentType::absolute;
  double temperature = 5500;
  double tint = 0;
  std::vector<std::string> entries;
  bool isCustom() const { return name == "Custom"; }
};

/// The white-balance entries. Models are asked only with `adjustDevelopSettingsUsingML`; a model that
/// fails counts as one that gives no value (the source's temperature and tint, or no increment).
LRWhiteBalanceConversion lightroomWhiteBalanceEntries(const std::optional<PhotoDevelopmentAdjustment>& develop,
                                                      const LRDevelopSettingsOptions& options,
                                                      const MLModelContext& models);

/// The grey mix a black-and-white version gets: a full mix as it is, any other through the grey-mix
/// model; none when the model gives none or fails.
std::shared_ptr<ColorMix> lightroomGreyMix(const PhotoDevelopmentAdjustment& develop, const MLModelContext& models);

/// The develop settings of one version as written.
struct LRDevelopSettings {
  std::string text;
  /// 1 for the monochrome look.
  int grayscale = 0;
  /// 1 when the text carries adjustments, else -1.
  int hasDevelopAdjustments = -1;
  std::string whiteBalance = "As Shot";
  std::optional<core::CGSize> croppedSize;
};

/// Builds the text of a version with adjustments; never fails. A model that gives no value, or fails,
/// leaves the source's own value.
LRDevelopSettings lightroomDevelopSettings(const ImageAdjustmentStack& adjustments,
                                           const LRDevelopSettingsOptions& options, const MLModelContext& models);

/// Sorts the entries in byte order and wraps them as "s = { \n <entries joined by ,\n> \n}".
std::string lightroomDevelopSettingsText(std::vector<std::string> entries);

/// The fixed digest every develop row of this writer carries.
inline constexpr const char* kLightroomDevelopDigest = "666666e0b5235eced5cb92af0ccaffc617";

}  // namespace tremoline::kit
