#pragma once

// The metadata of a Capture One master, video or variant: the image row's camera and exposure
// columns and the variant's IPTC columns, filed under the image-property key names, and the two
// record builders through which the metadata model reads them.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/metadata/image_property_keys.h"
#include "kit/metadata/metadata_sources.h"
#include "kit/model/catalog_definitions.h"

namespace tremoline::core::db {
class Row;
}

namespace tremoline::kit {

namespace captureone_detail {
struct ZVARIANTMETADATA;
}

/// One Capture One metadata object, immutable once made (the rating aside).
class CaptureOneMetadata final : public CaptureOnePhotoMetadata {
 public:
  using Texts = std::map<std::string, std::string>;
  using Numbers = std::map<std::string, double>;

  CaptureOneMetadata(std::optional<Texts> exifStringData, std::optional<Numbers> exifNumberData,
                     std::optional<Texts> iptcStringData, std::optional<Texts> otherStringData,
                     std::optional<Date> captureDate, std::optional<int> starRating);

  /// The metadata of a master or video from its image row and, when there is one, the row of the
  /// variant-metadata statement for its first variant.
  static std::shared_ptr<CaptureOneMetadata> fromRows(const core::db::Row& masterRow, const core::db::Row* metadataRow,
                                                      std::optional<Date> captureDate);
  /// A variant's metadata: its master's EXIF data with the variant's rotation, and only the variant's
  /// own IPTC values. None when the master carries no Capture One metadata.
  static std::shared_ptr<CaptureOneMetadata> forVariant(const captureone_detail::ZVARIANTMETADATA& metadata,
                                                        std::optional<double> rotation,
                                                        const std::shared_ptr<const PhotoMetadata>& masterMetadata,
                                                        std::optional<Date> captureDate);

  std::optional<std::string> title() const override { return iptcText(imageio::kCGImagePropertyIPTCObjectName); }
  std::optional<std::string> caption() const override { return iptcText(imageio::kCGImagePropertyIPTCCaptionAbstract); }
  std::optional<std::string> copyright() const override {
    return iptcText(imageio::kCGImagePropertyIPTCCopyrightNotice);
  }
  std::optional<std::string> creator() const override { return iptcText(imageio::kCGImagePropertyIPTCByline); }
  std::optional<std::string> usageTerms() const override {
    return iptcText(imageio::kCGImagePropertyIPTCRightsUsageTerms);
  }
  std::optional<int> starRating() const override { return starRating_; }
  std::optional<bool> favorite() const override { return std::nullopt; }
  std::string description() const override;

  IPTCStringData iptcStringData() const override { return iptcStringData_; }
  IPTC iptc(const KeywordList& keywords, const FaceList& faces) const override;
  EXIF exif() const override;

  const std::optional<Texts>& exifStringData() const { return exifStringData_; }
  const std::optional<Numbers>& exifNumberData() const { return exifNumberData_; }
  const std::optional<Texts>& otherStringData() const { return otherStringData_; }
  std::optional<Date> captureDate() const { return captureDate_; }

 private:
  std::optional<std::string> iptcText(std::string_view key) const;

  std::optional<Texts> exifStringData_;
  std::optional<Numbers> exifNumberData_;
  std::optional<Texts> iptcStringData_;
  std::optional<Texts> otherStringData_;
  std::optional<Date> captureDate_;
  std::optional<int> starRating_;
};

/// A variant rated -1: XMP's reject, read from a file, which a version carries as its flag, not as stars.
bool isRejectRating(std::optional<std::int64_t> rating);

/// The stars a variant's stored rating stands for: a reject is none, and a rating beyond 0 to 5
/// stars (which Capture One never shows) becomes the nearest of them, five or none.
std::optional<int> captureOneStars(std::optional<std::int64_t> rating);

/// A stored rating that `captureOneStars` moves to five or no stars, for the reader to name.
std::optional<std::int64_t> captureOneRatingBeyondScale(std::optional<std::int64_t> rating);

/// Each text cut before its first "||".
std::optional<std::vector<std::string>> textsBeforeDoublePipe(const std::optional<std::vector<std::string>>& texts);

/// The "yyyyMMdd" text of the day a date falls on by the local calendar, the form the IPTC date
/// created column is read back in; none for no date or a year of other than four digits.
std::optional<std::string> captureOneDayText(const std::optional<Date>& date);

}  // namespace tremoline::kit
