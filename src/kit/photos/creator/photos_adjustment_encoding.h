#pragma once

// The writing half of the Photos adjustment data: the JSON document, its raw-DEFLATE compression
// and the property list Photos keeps beside the asset.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/adjustments/geometry_adjustments.h"
#include "kit/adjustments/ml_model_context.h"
#include "kit/model/catalog_definitions.h"
#include "kit/photos/photos_adjustment_data.h"
#include "platform/plist/plist_value.h"

namespace tremoline::kit {

/// The document as compact JSON; absent members are left out.
std::string encodeAdjustmentJSON(const PHAdjustmentContainer& container);
/// Raw DEFLATE (no zlib header), as "adjustmentData" holds it; throws std::runtime_error when zlib fails.
std::vector<std::uint8_t> deflateRaw(const std::string& bytes);
/// The adjustment property list of a document edited at `timestamp`.
platform::PlistValue adjustmentPlist(const PHAdjustmentContainer& container, Date timestamp);

/// The document Photos gets for a version's neutral edits: geometry, white balance, tone, curves,
/// colour, black and white, sharpening and noise reduction, each where the stack has one. With
/// `models`, white balance and exposure take the models' answers where they give one.
PHAdjustmentContainer photosAdjustmentContainer(const VersionDefinition& version,
                                                const MLModelContext* models = nullptr);

/// Whether the version carries an edit Photos holds: its document has an operation. A version
/// without one is an unadjusted asset (no adjustment data, no render, no adjusted flag), whatever
/// defaults its source records.
bool photosCarriesEdit(const VersionDefinition& version);

/// The size Photos shows an edited version at: its crop entry's (in the master's file), turned as
/// the version is; none when the version carries no edit or its edit keeps the whole picture.
std::optional<core::CGSize> photosEditedSize(const VersionDefinition& version);

/// Both of the above from one document: what a version's rows and files take of its edit, with
/// what they take of its stack's geometry, so that none of them needs the stack again.
struct PhotosEdit {
  bool carried = false;
  std::optional<core::CGSize> shownSize;
  /// The stack crops, turns or flips the picture: the file's own picture does not show the version.
  bool changesGeometry = false;
  /// The stack's flip, which the asset's orientation keeps.
  FlipType flip = FlipType::noFlip;
};
PhotosEdit photosEdit(const VersionDefinition& version);

}  // namespace tremoline::kit
