// The IPTC and EXIF records of an Aperture version, from the property rows of Properties.apdb.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/util/data_utilities.h"
#include "core/util/date_formatter.h"
#include "kit/aperture/aperture_definitions.h"
#include "kit/metadata/image_property_keys.h"
#include "kit/metadata/metadata_types.h"
#include "kit/model/keywords.h"
#include "kit/reader/catalog_signature.h"

namespace tremoline::kit {

using namespace imageio;

namespace {

// Aperture's own key of the lens, beside ImageIO's.
constexpr std::string_view kCGImagePropertyCIFFLensModel = "LensModel";

template <class Map>
auto lookup(const Map& map, std::string_view key) -> std::optional<typename Map::mapped_type> {
  const auto it = map.find(std::string(key));
  if (it == map.end()) return std::nullopt;
  return it->second;
}

std::string trimmed(const std::string& text) {
  const auto isBlank = [](unsigned char c) { return std::isspace(c) != 0; };
  auto begin = std::find_if_not(text.begin(), text.end(), isBlank);
  auto end = std::find_if_not(text.rbegin(), text.rend(), isBlank).base();
  return begin < end ? std::string(begin, end) : std::string();
}

// Comma-separated pieces, trimmed, empty ones dropped.
std::optional<std::vector<std::string>> listOf(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text->size()) {
    const auto comma = text->find(',', start);
    const auto piece = trimmed(text->substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (!piece.empty()) parts.push_back(piece);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return parts;
}

// Aperture keeps the by-line as the one text the user typed: a comma in it may be part of a name
// ("Berg, Anna"), so the text is one creator.
std::optional<std::vector<std::string>> creatorsOf(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto name = trimmed(*text);
  if (name.empty()) return std::vector<std::string>{};
  return std::vector<std::string>{std::move(name)};
}

std::string utcText(std::optional<Date> date) {
  if (!date) return "-";
  return core::DateFormatter("yyyy-MM-dd'T'HH:mm:ss.SSS", core::TimeZone::gmt()).string(*date) + "Z";
}

// The zone the picture was taken in, where the library names one this machine knows.
std::optional<core::TimeZone> pictureZone(const AperturePropertyMaps& maps) {
  const auto name = lookup(maps.other, "pictureTimeZoneName");
  return name ? core::TimeZone::named(*name) : std::nullopt;
}

// The instant of the six stored capture components, in the picture's zone (else the current one).
std::optional<Date> componentDate(const std::map<std::string, double>& numbers,
                                  const std::optional<core::TimeZone>& zone) {
  static constexpr std::string_view keys[] = {"CaptureYear",      "CaptureMonthOfYear",  "CaptureDayOfMonth",
                                              "CaptureHourOfDay", "CaptureMinuteOfHour", "CaptureSecondOfMinute"};
  std::int64_t parts[6];
  for (int i = 0; i < 6; ++i) {
    const auto value = truncatedWhole(lookup(numbers, keys[i]));
    if (!value) return std::nullopt;
    parts[i] = *value;
  }
  if (parts[0] < 1 || parts[0] > 9999 || parts[1] < 1 || parts[1] > 12 || parts[2] < 1 || parts[2] > 31 ||
      parts[3] < 0 || parts[3] > 23 || parts[4] < 0 || parts[4] > 59 || parts[5] < 0 || parts[5] > 60) {
    return std::nullopt;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", static_cast<long long>(parts[0]),
                static_cast<long long>(parts[1]), static_cast<long long>(parts[2]), static_cast<long long>(parts[3]),
                static_cast<long long>(parts[4]), static_cast<long long>(parts[5]));
  return core::DateFormatter("yyyy-MM-dd HH:mm:ss", zone.value_or(core::TimeZone::current())).date(text);
}

}  // namespace

std::optional<Date> apertureDate(std::optional<double> referenceSeconds) {
  if (!referenceSeconds || !metaDateHolds(*referenceSeconds + 978307200.0)) return std::nullopt;
  return CatalogSignature::fromReferenceSeconds(*referenceSeconds);
}

ApertureCaptureTime apertureCaptureTime(std::optional<Date> instant, const AperturePropertyMaps& maps) {
  if (!instant) return {};
  const auto zone = pictureZone(maps);
  if (!zone) return {instant, std::nullopt};
  // The offset of that very instant: a photo of a summer in Paris is +02:00, of its winter +01:00.
  const int offset = zone->secondsFromGMT(*instant);
  return {floatingDate(*instant, offset), offset};
}

void setPlaceName(AperturePlaceInfo& place, std::int64_t type, const std::string& name) {
  switch (type) {
    case 1:
      place.country = name;
      break;
    case 2:
      place.state = name;
      break;
    case 4:
      place.region = name;
      break;
    case 16:
      place.city = name;
      break;
    case 44:
    case 45:
      place.location = name;
      break;
    default:
      place.other = name;
      break;
  }
}

void mergePlace(std::map<std::string, std::string>& iptc, const AperturePlaceInfo& place) {
  const auto fill = [&](std::string_view key, const std::optional<std::string>& value) {
    if (value) iptc.try_emplace(std::string(key), *value);
  };
  fill(kCGImagePropertyIPTCSubLocation, place.location);
  fill(kCGImagePropertyIPTCCity, place.city);
  fill(kCGImagePropertyIPTCProvinceState, place.state);
  fill(kCGImagePropertyIPTCProvinceState, place.region);
  fill(kCGImagePropertyIPTCCountryPrimaryLocationName, place.country);
}

std::optional<std::string> ApertureMetadata::text(std::string_view key) const { return lookup(maps_.iptc, key); }

std::optional<std::string> ApertureMetadata::title() const { return text(kCGImagePropertyIPTCObjectName); }
std::optional<std::string> ApertureMetadata::caption() const { return text(kCGImagePropertyIPTCCaptionAbstract); }
std::optional<std::string> ApertureMetadata::copyright() const { return text(kCGImagePropertyIPTCCopyrightNotice); }
std::optional<std::string> ApertureMetadata::creator() const { return text(kCGImagePropertyIPTCByline); }
std::optional<std::string> ApertureMetadata::usageTerms() const { return text(kCGImagePropertyIPTCRightsUsageTerms); }

std::string ApertureMetadata::description() const {
  return "📸 Aperture Metadata -> Title: " + title().value_or("Untitled") +
         ", Caption: " + caption().value_or("Untitled") + ", Creator: " + creator().value_or("Unspecified") +
         ", Copyright: " + copyright().value_or("Unspecified") + ", Rights: " + usageTerms().value_or("Unspecified") +
         ", Rating: " + std::to_string(rating_.value_or(0)) + ", CaptureDate: " + utcText(captureDate_) +
         ", OriginalDate: " + utcText(originalDate_ ? originalDate_ : captureDate_) +
         ", ExifNumber: " + std::to_string(maps_.exifNumbers.size()) +
         ", ExifStrings: " + std::to_string(maps_.exifStrings.size()) +
         ", IptcStrings: " + std::to_string(maps_.iptc.size()) + ", OtherString: " + std::to_string(maps_.other.size());
}

IPTC ApertureMetadata::iptc(const KeywordList& keywords, const FaceList& faces) const {
  IPTC record;
  record.copyright.copyright = text(kCGImagePropertyIPTCCopyrightNotice);
  record.copyright.usageTerms = text(kCGImagePropertyIPTCRightsUsageTerms);
  record.content.description = text(kCGImagePropertyIPTCCaptionAbstract);
  record.content.descriptionWriter = listOf(text(kCGImagePropertyIPTCWriterEditor));
  record.content.headline = text(kCGImagePropertyIPTCHeadline);
  record.content.category = text(kCGImagePropertyIPTCCategory);
  record.content.otherCategories = listOf(text(kCGImagePropertyIPTCSupplementalCategory));
  record.content.subjectCode = listOf(text(kCGImagePropertyIPTCSubjectReference));
  if (keywords) {
    std::vector<std::string> names;
    for (const auto& keyword : *keywords) {
      if (keyword.name) names.push_back(*keyword.name);
    }
    std::sort(names.begin(), names.end());
    record.content.keywords = names;
  }
  if (faces) {
    auto sorted = *faces;
    std::sort(sorted.begin(), sorted.end());
    record.content.faces = sorted;
  }
  // Stored keywords fill the category, else the other categories, whichever is still free.
  if (const auto stored = text(kCGImagePropertyIPTCKeywords)) {
    if (!record.content.category) {
      record.content.category = stored;
    } else if (!record.content.otherCategories) {
      record.content.otherCategories = listOf(stored);
    }
  }
  if (const auto created = text(kCGImagePropertyIPTCDateCreated)) {
    record.image.dateCreated = core::DataUtilities::compactISODateFormatter().date(*created);
  } else {
    record.image.dateCreated = captureDate_;
  }
  record.image.intellectualGenre = listOf(text(kCGImagePropertyIPTCObjectAttributeReference));
  record.image.iptcScene = listOf(text(kCGImagePropertyIPTCScene));
  record.image.location = text(kCGImagePropertyIPTCSubLocation);
  record.image.city = text(kCGImagePropertyIPTCCity);
  record.image.stateProvince = text(kCGImagePropertyIPTCProvinceState);
  record.image.country = text(kCGImagePropertyIPTCCountryPrimaryLocationName);
  record.image.countryIsoCode = text(kCGImagePropertyIPTCCountryPrimaryLocationCode);
  record.contact.creator = creatorsOf(text(kCGImagePropertyIPTCByline));
  record.contact.jobTitle = text(kCGImagePropertyIPTCBylineTitle);
  record.contact.address = text(kCGImagePropertyIPTCContactInfoAddress);
  record.contact.city = text(kCGImagePropertyIPTCContactInfoCity);
  record.contact.stateProvince = text(kCGImagePropertyIPTCContactInfoStateProvince);
  record.contact.postalCode = text(kCGImagePropertyIPTCContactInfoPostalCode);
  record.contact.country = text(kCGImagePropertyIPTCContactInfoCountry);
  record.contact.phone = text(kCGImagePropertyIPTCContactInfoPhones);
  record.contact.email = text(kCGImagePropertyIPTCContactInfoEmails);
  record.contact.website = text(kCGImagePropertyIPTCContactInfoWebURLs);
  record.status.title = text(kCGImagePropertyIPTCObjectName);
  record.status.jobIdentifier = text(kCGImagePropertyIPTCOriginalTransmissionReference);
  record.status.instructions = text(kCGImagePropertyIPTCSpecialInstructions);
  record.status.creditLine = listOf(text(kCGImagePropertyIPTCCredit));
  record.status.source = text(kCGImagePropertyIPTCSource);
  return record;
}

EXIF ApertureMetadata::exif() const {
  const auto text = [&](std::string_view key) { return lookup(maps_.exifStrings, key); };
  const auto number = [&](std::string_view key) { return lookup(maps_.exifNumbers, key); };
  EXIF record;

  const auto zone = pictureZone(maps_);
  std::optional<MetaTimeZone> zoneName;
  if (zone) zoneName = MetaTimeZone{zone->identifier()};
  auto chosen = originalDate_ ? originalDate_ : captureDate_;
  if (!chosen) {
    // The components are the picture's wall clock: floating, at its zone's offset then.
    const auto captured = apertureCaptureTime(componentDate(maps_.exifNumbers, zone), maps_);
    if (captured.date) {
      record._originalDate = captured.date;
      record._captureDate = captured.date;
      record.timezone = zoneName;
      record.utcOffset = captured.offset;
    }
  }
  if (!record._originalDate) {
    record._originalDate = chosen;
    record.timezone = zoneName;
    // The dates given were made floating at the picture's offset.
    if (chosen) record.utcOffset = captureDateOffset_;
  }
  if (captureDate_) record._captureDate = captureDate_;

  record.image.pixelHeight = truncatedWhole(number(kCGImagePropertyPixelHeight));
  record.image.pixelWidth = truncatedWhole(number(kCGImagePropertyPixelWidth));
  record.photo.userComment = text(kCGImagePropertyExifUserComment);
  record.photo.model = text(kCGImagePropertyTIFFModel);
  record.photo.make = text(kCGImagePropertyTIFFMake);
  record.photo.software = text(kCGImagePropertyTIFFSoftware);
  record.photo.lens = text(kCGImagePropertyCIFFLensModel);
  record.photo.serialNumber = text("CameraSerialNumber");
  record.photo.focalLength = number(kCGImagePropertyExifFocalLength);
  record.photo.focalLengthIn35mmFilm = truncatedWhole(number(kCGImagePropertyExifFocalLenIn35mmFilm));
  record.photo.maxFocalLength = number("LensMaxMM");
  record.photo.minFocalLength = number("LensMinMM");
  if (const auto code = roundedWhole(number(kCGImagePropertyExifColorSpace))) {
    record.photo.colorSpace = fromRawValue<EXIF::EXIFColorSpace>(*code);
  }

  record.exposure.exposureTime = number("ShutterSpeed");
  record.exposure.ISO = roundedWhole(number("ISOSpeedRating"));
  record.exposure.readPropertyNumbers(number);
  record.exposure.colorModel = text(kCGImagePropertyColorModel);

  if (const auto latitude = number(kCGImagePropertyGPSLatitude); latitude && std::isfinite(*latitude)) {
    record.gps.setLatitude(std::fabs(*latitude), std::string(*latitude < 0 ? "S" : "N"));
  }
  if (const auto longitude = number(kCGImagePropertyGPSLongitude); longitude && std::isfinite(*longitude)) {
    record.gps.setLongitude(std::fabs(*longitude), std::string(*longitude < 0 ? "W" : "E"));
  }
  record.gps.altitude = number(kCGImagePropertyGPSAltitude);
  if (const auto direction = number(kCGImagePropertyGPSImgDirection); direction && std::isfinite(*direction)) {
    if (const auto normalised = EXIF::normalizedDirection(*direction)) {
      record.gps._imgDirection = normalised->second;
      record.gps._imgDirectionRef = EXIF::ExifImgDirectionRef::T;
    }
  }
  // The EXIF standard's bits: fired, return (1-2), mode (3-4), no function (5), red-eye (6).
  if (const auto flash = truncatedWhole(number(kCGImagePropertyExifFlash))) record.flash = EXIF::ExifFlash(*flash);
  record.video.fps = number("FPS");
  record.video.dataRate = number("DataRate");
  return record;
}

}  // namespace tremoline::kit
