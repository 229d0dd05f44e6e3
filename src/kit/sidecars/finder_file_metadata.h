#pragma once

// What is read from an image or video file and its sidecars: the metadata of a folder-tree or
// takeout file as the readers hand it on, and as the listing and the capabilities read it back.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/metadata/exif.h"
#include "kit/metadata/iptc.h"
#include "kit/metadata/metadata_sources.h"
#include "kit/metadata/photo_color_tag.h"
#include "kit/metadata/xmp_file.h"
#include "kit/sidecars/sidecar_definitions.h"

namespace tremoline::kit {

class MetaContainer;

/// Whether a sidecar's label text is one the model holds: a colour name, a name of the label sets
/// Lightroom ships, or DxO's label number. A name of the user's own label set is not.
bool sideCarLabelIsKnown(const std::string& label);

/// The report's line for a rating beyond 0 to 5 stars in `where`; `holder` is what is left with
/// the nearest stars ("the version").
std::string ratingBeyondScaleText(std::int64_t rating, const std::string& where, const std::string& holder);
/// The report's line for a label of `where` that names no colour the model holds.
std::string unknownLabelText(const std::string& label, const std::string& where, const std::string& holder);
/// The report's line for the colour labels beyond the one a version holds, of `where` ("sidecar
/// /photos/a.xmp", "file /photos/a.jpg") that gives several.
std::string labelsBeyondOneText(const std::string& held, const std::vector<std::string>& others,
                                const std::string& where);

/// What is read from an image or video file and its sidecars.
class FinderFileMetadata final : public FinderPhotoMetadata {
 public:
  FinderFileMetadata() = default;
  /// Takes the values of a loaded container.
  explicit FinderFileMetadata(const MetaContainer& container);

  /// What one sidecar version says: its IPTC record and the texts taken from it, rating, colour
  /// label (clear when it names none), capture date, position, orientation and keywords.
  explicit FinderFileMetadata(const SideCarVersion& version);

  /// Lays a sidecar's values over the file's: only values the sidecar gives replace the file's, and an
  /// empty text never wipes one (sidecars rarely carry orientation or dates).
  void apply(const SideCarValues& sidecar);
  /// Lays the IPTC record of a sidecar's XMP over the file's, empty texts and lists left out: a
  /// movie holds no record of its own, so its headline, place and credits are its sidecar's.
  void applyIptc(const SideCarValues& sidecar);
  /// Puts a sidecar version's record over this one, the file's: the IPTC fields it holds, the texts,
  /// rating and label it gives, its date as the original date, its orientation, a whole position and
  /// its keywords, even none.
  void merge(const FinderFileMetadata& sideCarMetadata);

  std::optional<std::string> title() const override { return title_; }
  std::optional<std::string> caption() const override { return caption_; }
  std::optional<std::string> copyright() const override { return rights_; }
  std::optional<std::string> creator() const override { return creator_; }
  std::optional<std::string> usageTerms() const override { return usageTerms_; }
  std::optional<int> starRating() const override { return rating_; }
  std::optional<bool> favorite() const override { return favorite_; }

  std::optional<std::string> title_;
  std::optional<std::string> caption_;
  std::optional<std::string> rights_;
  std::optional<std::string> creator_;
  std::optional<std::string> usageTerms_;
  std::optional<int> rating_;
  /// The rating as written when it is a fraction, held in `rating_` as the nearest whole stars.
  std::optional<std::string> ratingFraction_;
  /// The rating given when it is a reject or beyond the scale, held in `rating_` as the nearest
  /// stars or none, which stand also over the stars the file itself records.
  std::optional<int> heldRating;
  bool favorite_ = false;
  std::optional<EXIF::EXIFOrientation> orientation;
  std::optional<std::vector<std::string>> keywords;
  std::optional<PhotoColorTag> colorTag;
  std::optional<EXIF> exif;
  std::optional<IPTC> iptc;
  /// The named faces of the file's or its XMP sidecar's regions (the sidecar's, when it has any).
  std::vector<XMPFaceRegion> faceRegions;
  /// A takeout's place set in Google Photos, which the file's own camera place stood over.
  bool placeSetAside = false;
  /// The orientation the regions are measured on, MWG's image as shown: the sidecar's that gave them
  /// when it records one; absent for the file's own.
  std::optional<EXIF::EXIFOrientation> faceRegionsOrientation;
  /// The camera and exposure values an XMP sidecar records, for what the file itself lacks.
  std::optional<EXIF> sideCarExif;
  /// The loaded container of the file, kept so writers need not read the file again.
  std::shared_ptr<const MetaContainer> fileContainer;

  /// Lays these values over a container read from the file itself, so that what the sidecars add
  /// reaches the writers that build their records from a container.
  void layOver(MetaContainer& container) const override;
};

}  // namespace tremoline::kit
