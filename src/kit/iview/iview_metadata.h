#pragma once

// The metadata of one iView catalog entry: its IPTC texts, rating, colour label, dates, the EXIF
// and IPTC records made from its fields, and the sixteen user fields. One object is shared by a
// master and its version. The two records are made from the entity each time they are asked for:
// kept for every master of a large catalog they would cost more than the entities themselves.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/iview/iview_entities.h"
#include "kit/metadata/metadata_sources.h"
#include "kit/model/catalog_definitions.h"
#include "kit/model/catalog_labels.h"

namespace tremoline::kit {

class IVEntityMetadata final : public IVPhotoMetadata {
 public:
  IVEntityMetadata(std::shared_ptr<const IVEntity> entity,
                   std::shared_ptr<const std::vector<std::string>> customFields);

  std::optional<std::string> title() const override { return title_; }
  std::optional<std::string> caption() const override { return caption_; }
  std::optional<std::string> copyright() const override { return rights_; }
  std::optional<std::string> creator() const override { return creator_; }
  std::optional<std::string> usageTerms() const override { return usageTerms_; }
  /// The catalog's rating clamped to 0 to 5; the catalog's nibble allows up to 15.
  std::optional<int> starRating() const override { return rating_; }
  std::optional<bool> favorite() const override { return std::nullopt; }
  std::string description() const override { return caption_.value_or(""); }
  std::optional<EXIF> ivExif() const override { return exif(); }
  /// The paths in the catalog's keyword list ("/Places/Paris") of the keywords the entry carries.
  const std::vector<std::string>* keywordListPaths() const { return entity_->texts("PATH_KeywordTree"); }
  std::optional<IPTC> ivIptc() const override { return iptc(); }

  std::optional<std::int32_t> colorLabel() const { return colorTag_; }
  std::optional<Date> creationDate() const { return creationDate_; }
  std::optional<Date> modificationDate() const { return modificationDate_; }
  /// ud1 ... ud16.
  std::array<std::optional<std::string>, 16> userFields() const;
  bool hasUserFields() const;
  EXIF exif() const { return makeEXIF(*entity_); }
  IPTC iptc() const { return makeIPTC(*entity_, *customFields_); }
  /// The EXIF capture date, without making the whole record.
  std::optional<Date> captureDate() const;

  static EXIF makeEXIF(const IVEntity& entity);
  static IPTC makeIPTC(const IVEntity& entity, const std::vector<std::string>& customFields);

 private:
  std::optional<std::string> title_, caption_, rights_, creator_, usageTerms_;
  std::optional<int> rating_;
  std::optional<std::int32_t> colorTag_;
  std::optional<Date> creationDate_, modificationDate_;
  std::shared_ptr<const IVEntity> entity_;
  std::shared_ptr<const std::vector<std::string>> customFields_;
};

/// The colour of an iView label number: 1 red, 2 green, 3 blue, 4 brown, 5 purple, 6 orange,
/// 7 yellow, 8 cyan, anything else clear.
PhotoColorTag colorTag(std::optional<std::int32_t> forIViewLabel);
/// Whether the text has the form "yyyy:MM:dd HH:mm:ss".
bool isEXIFDateText(std::string_view text);
/// The entity's "EXIF_CaptureDate" as a date (in the current time zone); absent unless the text
/// has the EXIF form and names a date.
std::optional<Date> ivEXIFDate(const IVEntity& entity);
/// The entity's "INFO_Rating" when it lies outside the stars' 0 to 5 (the catalog's four bits reach
/// 15): such a rating is read as the nearest of 0 and 5, and the reader reports it.
std::optional<std::int32_t> ivRatingBeyondScale(const IVEntity& entity);
/// Seconds since 1904-01-01 UTC as a date.
Date ivDate(std::uint32_t secondsSince1904);
/// "UF_01" ... "UF_16".
const std::array<std::string, 16>& ivUserFieldKeys();
/// Clockwise degrees of an iView orientation code ("H " 0, "HV" and "V " 180, "CF" and "W " 90,
/// "WF" and "CW" 270, anything else 0).
int rotation(std::uint32_t forIViewOrientationCode);

}  // namespace tremoline::kit
