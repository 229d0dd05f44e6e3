#include "kit/captureone/captureone_photo_metadata.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/db/row.h"
#include "core/util/date_formatter.h"
#include "kit/captureone/captureone_record_decoding.h"
#include "kit/captureone/captureone_records.h"
#include "kit/metadata/exif.h"
#include "kit/metadata/image_property_keys.h"
#include "kit/metadata/iptc.h"
#include "kit/metadata/metadata_types.h"
#include "platform/resources/string_table.h"

namespace tremoline::kit {

using namespace imageio;
using captureone_detail::ZVARIANTMETADATA;

namespace {

// Image-property keys the shared key table does not carry.
constexpr std::string_view kCGImagePropertyExifCameraOwnerName = "CameraOwnerName";
constexpr std::string_view kCGImagePropertyCIFFLensModel = "LensModel";
constexpr std::string_view kCGImagePropertyExifISOSpeed = "ISOSpeed";
constexpr std::string_view kCGImagePropertyExifAuxFlashCompensation = "FlashCompensation";
constexpr std::string_view kCameraDisplayName = "CameraDisplayName";
constexpr std::string_view kCameraFirmWare = "cameraFirmWare";
constexpr std::string_view kContactCreatorsTitle = "contactCreatorsTitle";

struct TextColumn {
  std::string_view rowKey;
  std::string_view mapKey;
};

constexpr TextColumn kExifTexts[] = {
    {"cameraModel", kCGImagePropertyTIFFModel},
    {"cameraOwner", kCGImagePropertyExifCameraOwnerName},
    {"cameraMake", kCGImagePropertyTIFFMake},
    {"cameraLens", kCGImagePropertyCIFFLensModel},
    {"cameraDisplayName", kCameraDisplayName},
    {"cameraFirmWare", kCameraFirmWare},
    {"cameraSerial", kCGImagePropertyExifAuxSerialNumber},
    {"cameraSoftware", kCGImagePropertyTIFFSoftware},
    {"colorSpace", kCGImagePropertyExifColorSpace},
    {"gpsLatitude", kCGImagePropertyGPSLatitude},
    {"gpsLongitude", kCGImagePropertyGPSLongitude},
};

struct NumberColumn {
  std::string_view rowKey;
  std::string_view mapKey;
  bool fraction;
};

constexpr NumberColumn kExifNumbers[] = {
    {"exposureCompensation", kCGImagePropertyExifExposureBiasValue, true},
    {"flashCompensation", kCGImagePropertyExifAuxFlashCompensation, true},
    {"focalLength", kCGImagePropertyExifFocalLength, false},
    {"exposureMode", kCGImagePropertyExifExposureMode, false},
    {"exposureProg", kCGImagePropertyExifExposureProgram, false},
    {"flashMode", kCGImagePropertyExifFlash, false},
    {"whiteBalance", kCGImagePropertyExifWhiteBalance, false},
    {"meteringMode", kCGImagePropertyExifMeteringMode, false},
    {"aperture", kCGImagePropertyExifApertureValue, false},
    {"shutterSpeed", kCGImagePropertyExifShutterSpeedValue, false},
    {"iso", kCGImagePropertyExifISOSpeed, false},
    {"masterHeight", kCGImagePropertyPixelHeight, false},
    {"masterWidth", kCGImagePropertyPixelWidth, false},
    {"rotation", kCGImagePropertyOrientation, false},
    {"gpsAltitude", kCGImagePropertyGPSAltitude, false},
};

// The variant-metadata statement's alias, the record's column and the map key of each IPTC value.
struct IPTCColumn {
  std::string_view rowKey;
  std::optional<std::string> ZVARIANTMETADATA::*column;
  std::string_view mapKey;
};

const IPTCColumn kIPTCColumns[] = {
    {"title", &ZVARIANTMETADATA::ZSTATUS_TITLE, kCGImagePropertyIPTCObjectName},
    {"caption", &ZVARIANTMETADATA::ZCONTENT_DESCRIPTION, kCGImagePropertyIPTCCaptionAbstract},
    {"rights", &ZVARIANTMETADATA::ZSTATUS_COPYRIGHTNOTICE, kCGImagePropertyIPTCCopyrightNotice},
    {"creator", &ZVARIANTMETADATA::ZCONTACT_CREATOR, kCGImagePropertyIPTCByline},
    {"usageTerms", &ZVARIANTMETADATA::ZSTATUS_USAGETERMS, kCGImagePropertyIPTCRightsUsageTerms},
    {"content_descriptionwriter", &ZVARIANTMETADATA::ZCONTENT_DESCRIPTIONWRITER, kCGImagePropertyIPTCWriterEditor},
    {"content_headline", &ZVARIANTMETADATA::ZCONTENT_HEADLINE, kCGImagePropertyIPTCHeadline},
    {"content_category", &ZVARIANTMETADATA::ZCONTENT_CATEGORY, kCGImagePropertyIPTCCategory},
    {"content_subjectcode", &ZVARIANTMETADATA::ZCONTENT_SUBJECTCODE, kCGImagePropertyIPTCSubjectReference},
    {"content_keywords", &ZVARIANTMETADATA::ZCONTENT_KEYWORDS, kCGImagePropertyIPTCKeywords},
    {"image_intellectualgenre", &ZVARIANTMETADATA::ZIMAGE_INTELLECTUALGENRE,
     kCGImagePropertyIPTCObjectAttributeReference},
    {"image_scene", &ZVARIANTMETADATA::ZIMAGE_SCENE, kCGImagePropertyIPTCScene},
    {"image_location", &ZVARIANTMETADATA::ZIMAGE_LOCATION, kCGImagePropertyIPTCSubLocation},
    {"image_city", &ZVARIANTMETADATA::ZIMAGE_CITY, kCGImagePropertyIPTCCity},
    {"image_state", &ZVARIANTMETADATA::ZIMAGE_STATE, kCGImagePropertyIPTCProvinceState},
    {"image_county", &ZVARIANTMETADATA::ZIMAGE_COUNTRY, kCGImagePropertyIPTCCountryPrimaryLocationName},
    {"image_isocountrycode", &ZVARIANTMETADATA::ZIMAGE_ISOCOUNTRYCODE, kCGImagePropertyIPTCCountryPrimaryLocationCode},
    {"contact_address", &ZVARIANTMETADATA::ZCONTACT_ADDRESS, kCGImagePropertyIPTCContactInfoAddress},
    {"contact_city", &ZVARIANTMETADATA::ZCONTACT_CITY, kCGImagePropertyIPTCContactInfoCity},
    {"contact_state_province", &ZVARIANTMETADATA::ZCONTACT_STATE_PROVINCE,
     kCGImagePropertyIPTCContactInfoStateProvince},
    {"content_supplementalCategories", &ZVARIANTMETADATA::ZCONTENT_SUPPLEMENTALCATEGORIES,
     kCGImagePropertyIPTCSupplementalCategory},
    {"contact_postalcode", &ZVARIANTMETADATA::ZCONTACT_POSTALCODE, kCGImagePropertyIPTCContactInfoPostalCode},
    {"contact_country", &ZVARIANTMETADATA::ZCONTACT_COUNTRY, kCGImagePropertyIPTCContactInfoCountry},
    {"contact_phones", &ZVARIANTMETADATA::ZCONTACT_PHONES, kCGImagePropertyIPTCContactInfoPhones},
    {"contact_emails", &ZVARIANTMETADATA::ZCONTACT_EMAILS, kCGImagePropertyIPTCContactInfoEmails},
    {"contact_websites", &ZVARIANTMETADATA::ZCONTACT_WEBSITES, kCGImagePropertyIPTCContactInfoWebURLs},
    {"contact_creatorstitle", &ZVARIANTMETADATA::ZCONTACT_CREATORSTITLE, kContactCreatorsTitle},
    {"status_jobidentifier", &ZVARIANTMETADATA::ZSTATUS_JOBIDENTIFIER,
     kCGImagePropertyIPTCOriginalTransmissionReference},
    {"status_instructions", &ZVARIANTMETADATA::ZSTATUS_INSTRUCTIONS, kCGImagePropertyIPTCSpecialInstructions},
    {"status_source", &ZVARIANTMETADATA::ZSTATUS_SOURCE, kCGImagePropertyIPTCSource},
    // Capture One keeps the credit line under its older IPTC name, "Provider".
    {"status_provider", &ZVARIANTMETADATA::ZSTATUS_PROVIDER, kCGImagePropertyIPTCCredit},
    {"captureDate", &ZVARIANTMETADATA::ZIMAGE_DATECREATED, kCGImagePropertyIPTCDateCreated},
};

// A text column: text as it is, UTF-8 bytes decoded; a number is no text.
std::optional<std::string> rowText(const core::db::Row& row, std::string_view key) {
  const auto* value = captureone_detail::columnValue(row, key);
  if (!value) return std::nullopt;
  if (const auto* text = value->text()) return *text;
  if (const auto* blob = value->blob()) return std::string(blob->begin(), blob->end());
  return std::nullopt;
}

std::optional<double> rowNumber(const core::db::Row& row, std::string_view key) {
  const auto* value = captureone_detail::columnValue(row, key);
  if (!value || value->isNull()) return std::nullopt;
  if (const auto* i = value->integer()) return static_cast<double>(*i);
  if (const auto* r = value->real()) return *r;
  return value->toReal();
}

// A whole decimal number, read without the locale.
std::optional<double> decimalNumber(const std::string& text) {
  double value = 0;
  const char* begin = text.data();
  if (!text.empty() && text.front() == '+') ++begin;
  const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || begin == end) return std::nullopt;
  return value;
}

// "n/d" with exactly two non-empty parts; anything else gives nothing.
std::optional<double> fractionValue(const std::string& text) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : text + "/") {
    if (c == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (parts.size() != 2) return std::nullopt;
  const auto n = decimalNumber(parts[0]);
  const auto d = decimalNumber(parts[1]);
  if (!n || !d || *d == 0) return std::nullopt;
  return *n / *d;
}

std::optional<std::string> lookup(const std::optional<CaptureOneMetadata::Texts>& map, std::string_view key) {
  if (!map) return std::nullopt;
  const auto it = map->find(std::string(key));
  if (it == map->end()) return std::nullopt;
  return it->second;
}

std::optional<double> lookup(const std::optional<CaptureOneMetadata::Numbers>& map, std::string_view key) {
  if (!map) return std::nullopt;
  const auto it = map->find(std::string(key));
  if (it == map->end()) return std::nullopt;
  return it->second;
}

std::string trimmed(const std::string& text) {
  const auto isBlank = [](unsigned char c) { return std::isspace(c) != 0; };
  auto begin = std::find_if_not(text.begin(), text.end(), isBlank);
  auto end = std::find_if_not(text.rbegin(), text.rend(), isBlank).base();
  return begin < end ? std::string(begin, end) : std::string();
}

std::optional<std::vector<std::string>> splitTrimmed(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::vector<std::string> parts;
  std::stringstream stream(*text);
  std::string part;
  while (std::getline(stream, part, ',')) parts.push_back(trimmed(part));
  if (!text->empty() && text->back() == ',') parts.emplace_back();
  return parts;
}

std::optional<std::vector<std::string>> listOf(const std::optional<std::string>& text) {
  return textsBeforeDoublePipe(splitTrimmed(text));
}

// Capture One keeps the creator as the one text the user typed: a comma in it may be part of a name
// ("Berg, Anna"), so the text is one creator.
std::optional<std::vector<std::string>> creatorsOf(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const auto name = trimmed(*text);
  if (name.empty()) return std::vector<std::string>{};
  return textsBeforeDoublePipe(std::vector<std::string>{name});
}

std::string utcText(Date date) {
  return core::DateFormatter("yyyy-MM-dd'T'HH:mm:ss.SSS", core::TimeZone::gmt()).string(date) + "Z";
}

// "yyyyMMdd" at local midnight.
std::optional<MetaDate> compactDate(const std::string& text) {
  if (text.size() != 8 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::tm tm{};
  tm.tm_year = std::stoi(text.substr(0, 4)) - 1900;
  tm.tm_mon = std::stoi(text.substr(4, 2)) - 1;
  tm.tm_mday = std::stoi(text.substr(6, 2));
  tm.tm_isdst = -1;
  if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_mday > 31) return std::nullopt;
  const std::time_t seconds = std::mktime(&tm);
  if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
  // A year a time point cannot hold ("0021...") is no date.
  if (!metaDateHolds(static_cast<double>(seconds))) return std::nullopt;
  return std::chrono::system_clock::from_time_t(seconds);
}

// A coordinate as XMP writes one, "DDD,MM.mmk" or "DDD,MM,SSk" (k the hemisphere), or as signed
// decimal degrees, which other tools leave: degrees, minutes and the hemisphere letter.
std::optional<std::tuple<double, double, std::string>> coordinate(const std::string& text, const char* positive,
                                                                  const char* negative) {
  if (text.empty()) return std::nullopt;
  const std::string letter = text.substr(text.size() - 1);
  if (letter.find_first_of("NSEW") == std::string::npos) {
    if (text.find(',') != std::string::npos) return std::nullopt;
    const auto degrees = decimalNumber(text);
    if (!degrees || !std::isfinite(*degrees)) return std::nullopt;
    return std::make_tuple(std::fabs(*degrees), 0.0, std::string(*degrees < 0 ? negative : positive));
  }
  const std::string body = text.substr(0, text.size() - 1);
  if (body.empty() || body.back() == ',') return std::nullopt;
  std::vector<std::string> parts;
  std::stringstream stream(body);
  for (std::string part; std::getline(stream, part, ',');) parts.push_back(part);
  if (parts.size() != 2 && parts.size() != 3) return std::nullopt;
  const auto degrees = decimalNumber(parts[0]);
  auto minutes = decimalNumber(parts[1]);
  if (!degrees || !minutes) return std::nullopt;
  if (parts.size() == 3) {
    const auto seconds = decimalNumber(parts[2]);
    if (!seconds) return std::nullopt;
    *minutes += *seconds / 60;
  }
  return std::make_tuple(*degrees, *minutes, letter);
}

}  // namespace

bool isRejectRating(std::optional<std::int64_t> rating) { return rating == -1; }

std::optional<std::int64_t> captureOneRatingBeyondScale(std::optional<std::int64_t> rating) {
  if (!rating || isRejectRating(rating) || (*rating >= 0 && *rating <= 5)) return std::nullopt;
  return rating;
}

std::optional<int> captureOneStars(std::optional<std::int64_t> rating) {
  if (!rating || *rating < 0) return std::nullopt;
  return static_cast<int>(std::min<std::int64_t>(*rating, 5));
}

std::optional<std::vector<std::string>> textsBeforeDoublePipe(const std::optional<std::vector<std::string>>& texts) {
  if (!texts) return std::nullopt;
  std::vector<std::string> result;
  result.reserve(texts->size());
  for (const auto& text : *texts) result.push_back(text.substr(0, text.find("||")));
  return result;
}

std::optional<std::string> captureOneDayText(const std::optional<Date>& date) {
  if (!date) return std::nullopt;
  const auto text = wallClockText(*date, std::nullopt, false);
  if (text.size() != 19 || text[4] != '-' || text[7] != '-') return std::nullopt;
  return text.substr(0, 4) + text.substr(5, 2) + text.substr(8, 2);
}

CaptureOneMetadata::CaptureOneMetadata(std::optional<Texts> exifStringData, std::optional<Numbers> exifNumberData,
                                       std::optional<Texts> iptcStringData, std::optional<Texts> otherStringData,
                                       std::optional<Date> captureDate, std::optional<int> starRating)
    : exifStringData_(std::move(exifStringData)),
      exifNumberData_(std::move(exifNumberData)),
      iptcStringData_(std::move(iptcStringData)),
      otherStringData_(std::move(otherStringData)),
      captureDate_(captureDate),
      starRating_(starRating) {}

std::shared_ptr<CaptureOneMetadata> CaptureOneMetadata::fromRows(const core::db::Row& masterRow,
                                                                 const core::db::Row* metadataRow,
                                                                 std::optional<Date> captureDate) {
  Texts texts;
  for (const auto& column : kExifTexts) {
    if (auto value = rowText(masterRow, column.rowKey)) texts[std::string(column.mapKey)] = std::move(*value);
  }
  Numbers numbers;
  for (const auto& column : kExifNumbers) {
    std::optional<double> value;
    if (column.fraction) {
      const auto* raw = captureone_detail::columnValue(masterRow, column.rowKey);
      if (raw && !raw->isNull()) {
        if (const auto text = raw->toText()) value = fractionValue(*text);
      }
    } else {
      value = rowNumber(masterRow, column.rowKey);
    }
    if (value) numbers[std::string(column.mapKey)] = *value;
  }
  Texts iptc;
  std::optional<int> rating;
  if (metadataRow) {
    for (const auto& column : kIPTCColumns) {
      if (auto value = rowText(*metadataRow, column.rowKey)) iptc[std::string(column.mapKey)] = std::move(*value);
    }
    rating = captureOneStars(captureone_detail::field<std::int64_t>(*metadataRow, "rating"));
  }
  return std::make_shared<CaptureOneMetadata>(std::move(texts), std::move(numbers), std::move(iptc), Texts{},
                                              captureDate, rating);
}

std::shared_ptr<CaptureOneMetadata> CaptureOneMetadata::forVariant(
    const ZVARIANTMETADATA& metadata, std::optional<double> rotation,
    const std::shared_ptr<const PhotoMetadata>& masterMetadata, std::optional<Date> captureDate) {
  const auto master = std::dynamic_pointer_cast<const CaptureOneMetadata>(masterMetadata);
  if (!master) return nullptr;
  Texts texts = master->exifStringData_.value_or(Texts{});
  Numbers numbers;
  if (master->exifNumberData_) {
    numbers = *master->exifNumberData_;
    if (rotation) {
      numbers[std::string(kCGImagePropertyOrientation)] = *rotation;
    } else {
      numbers.erase(std::string(kCGImagePropertyOrientation));
    }
  }
  Texts iptc;
  if (master->iptcStringData_) {
    iptc = *master->iptcStringData_;
    for (const auto& column : kIPTCColumns) {
      const auto& value = metadata.*(column.column);
      if (value) {
        iptc[std::string(column.mapKey)] = *value;
      } else {
        iptc.erase(std::string(column.mapKey));
      }
    }
  }
  const auto rating = captureOneStars(metadata.ZBASIC_RATING);
  return std::make_shared<CaptureOneMetadata>(std::move(texts), std::move(numbers), std::move(iptc), Texts{},
                                              captureDate, rating);
}

std::optional<std::string> CaptureOneMetadata::iptcText(std::string_view key) const {
  return lookup(iptcStringData_, key);
}

std::string CaptureOneMetadata::description() const {
  return platform::formatText(
      "📸 CaptureOne Metadata (Caption: %@), Date: %@, Creator: %@, Copyright: %@, Terms: %@, Rating: %d",
      {caption().value_or("Untitled"), captureDate_ ? utcText(*captureDate_) : std::string("No Date"),
       creator().value_or("Unspecified"), copyright().value_or("Unspecified"), usageTerms().value_or("Unspecified"),
       static_cast<std::int64_t>(starRating_.value_or(0))});
}

IPTC CaptureOneMetadata::iptc(const KeywordList& keywords, const FaceList& faces) const {
  const auto text = [&](std::string_view key) { return lookup(iptcStringData_, key); };
  IPTC record;
  record.content.headline = text(kCGImagePropertyIPTCHeadline);
  record.content.description = text(kCGImagePropertyIPTCCaptionAbstract);
  record.content.subjectCode = listOf(text(kCGImagePropertyIPTCSubjectReference));
  record.content.descriptionWriter = listOf(text(kCGImagePropertyIPTCWriterEditor));
  // The category is the stored category only: the keyword text is no category.
  record.content.category = text(kCGImagePropertyIPTCCategory);
  record.content.otherCategories = listOf(text(kCGImagePropertyIPTCSupplementalCategory));
  if (keywords) {
    std::vector<std::string> names;
    for (const auto& keyword : *keywords) {
      if (keyword.name) names.push_back(*keyword.name);
    }
    std::sort(names.begin(), names.end());
    record.content.keywords = names;
  }
  if (faces) {
    auto names = *faces;
    std::sort(names.begin(), names.end());
    record.content.faces = names;
  }
  record.contact.creator = creatorsOf(text(kCGImagePropertyIPTCByline));
  record.contact.jobTitle = text(kContactCreatorsTitle);
  record.contact.address = text(kCGImagePropertyIPTCContactInfoAddress);
  record.contact.city = text(kCGImagePropertyIPTCContactInfoCity);
  record.contact.stateProvince = text(kCGImagePropertyIPTCContactInfoStateProvince);
  record.contact.postalCode = text(kCGImagePropertyIPTCContactInfoPostalCode);
  record.contact.country = text(kCGImagePropertyIPTCContactInfoCountry);
  record.contact.phone = text(kCGImagePropertyIPTCContactInfoPhones);
  record.contact.email = text(kCGImagePropertyIPTCContactInfoEmails);
  record.contact.website = text(kCGImagePropertyIPTCContactInfoWebURLs);
  if (const auto created = text(kCGImagePropertyIPTCDateCreated)) {
    record.image.dateCreated = compactDate(*created);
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
  record.status.title = text(kCGImagePropertyIPTCObjectName);
  record.status.jobIdentifier = text(kCGImagePropertyIPTCOriginalTransmissionReference);
  record.status.instructions = text(kCGImagePropertyIPTCSpecialInstructions);
  // One text as typed, like the creator: "Agence X, Lyon" is one credit.
  if (const auto credit = text(kCGImagePropertyIPTCCredit)) {
    const auto whole = trimmed(*credit);
    record.status.creditLine = whole.empty() ? std::vector<std::string>{} : std::vector<std::string>{whole};
  }
  record.status.source = text(kCGImagePropertyIPTCSource);
  record.copyright.copyright = text(kCGImagePropertyIPTCCopyrightNotice);
  record.copyright.usageTerms = text(kCGImagePropertyIPTCRightsUsageTerms);
  return record;
}

EXIF CaptureOneMetadata::exif() const {
  const auto text = [&](std::string_view key) { return lookup(exifStringData_, key); };
  const auto number = [&](std::string_view key) { return lookup(exifNumberData_, key); };
  EXIF record;
  record._captureDate = captureDate_;
  record.photo.userComment = text(kCGImagePropertyExifUserComment);
  record.photo.model = text(kCGImagePropertyTIFFModel);
  record.photo.make = text(kCGImagePropertyTIFFMake);
  record.photo.serialNumber = text("CameraSerialNumber");
  if (!record.photo.serialNumber) record.photo.serialNumber = text(kCGImagePropertyExifAuxSerialNumber);
  record.photo.software = text(kCGImagePropertyTIFFSoftware);
  record.photo.lens = text(kCGImagePropertyCIFFLensModel);
  if (const auto space = text(kCGImagePropertyExifColorSpace))
    record.photo.colorSpace = colorSpaceFromProfileName(space);
  record.exposure.colorModel = text(kCGImagePropertyColorModel);
  const auto latitude = text(kCGImagePropertyGPSLatitude);
  const auto longitude = text(kCGImagePropertyGPSLongitude);
  bool positioned = false;
  if (latitude && longitude) {
    const auto lat = coordinate(*latitude, "N", "S");
    const auto lon = coordinate(*longitude, "E", "W");
    if (lat && lon) {
      record.gps.setLatitude(std::get<0>(*lat), std::get<1>(*lat), std::get<2>(*lat));
      record.gps.setLongitude(std::get<0>(*lon), std::get<1>(*lon), std::get<2>(*lon));
      positioned = true;
    }
  }
  if (!exifNumberData_) return record;
  if (!positioned) {
    const auto lat = number(kCGImagePropertyGPSLatitude);
    const auto lon = number(kCGImagePropertyGPSLongitude);
    if (lat && lon) {
      record.gps.setLatitude(std::fabs(*lat), std::string(*lat < 0 ? "S" : "N"));
      record.gps.setLongitude(std::fabs(*lon), std::string(*lon < 0 ? "W" : "E"));
    }
  }
  record.image.pixelHeight = truncatedWhole(number(kCGImagePropertyPixelHeight));
  record.image.pixelWidth = truncatedWhole(number(kCGImagePropertyPixelWidth));
  record.photo.focalLength = number(kCGImagePropertyExifFocalLength);
  record.photo.focalLengthIn35mmFilm = truncatedWhole(number(kCGImagePropertyExifFocalLenIn35mmFilm));
  record.photo.maxFocalLength = number("LensMaxMM");
  record.photo.minFocalLength = number("LensMinMM");
  record.exposure.exposureTime = number(kCGImagePropertyExifShutterSpeedValue);
  record.exposure.ISO = roundedWhole(number(kCGImagePropertyExifISOSpeed));
  record.exposure.readPropertyNumbers(number);
  record.gps.altitude = number(kCGImagePropertyGPSAltitude);
  if (const auto direction = number(kCGImagePropertyGPSImgDirection); direction && std::isfinite(*direction)) {
    double whole = std::trunc(*direction);
    const double fraction = *direction - whole;
    whole = std::fmod(whole, 360.0);
    if (whole < 0 || (whole == 0 && fraction < 0)) whole += 360.0;
    record.gps._imgDirection = whole + fraction;
  }
  if (const auto flash = truncatedWhole(number(kCGImagePropertyExifFlash))) {
    // The EXIF Flash bits: the return light in bits 1-2, the mode in bits 3-4.
    record.flash = EXIF::ExifFlash(static_cast<std::int64_t>(*flash));
  }
  return record;
}

}  // namespace tremoline::kit
