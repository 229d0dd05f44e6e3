/*
 * Translates the stored fields of one entity into typed metadata: dates, rating, label, user
 * fields and the EXIF and IPTC records. The constructor reads the short values once and keeps
 * them, while makeEXIF and makeIPTC walk the entity anew at each call, so the shared entity and
 * the custom field list must stay alive with the object. A field that is missing or stored under
 * another type reads as absent, and small helpers settle how lists, dates and numbers are read.
 * The capture date passes through one form check wherever it is used.
 */
#include "kit/iview/iview_metadata.h"

#include <algorithm>
#include <iterator>

#include "kit/metadata/meta_utilities.h"

namespace tremoline::kit {

namespace {

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n\v\f");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n\v\f");
  return text.substr(first, last - first + 1);
}

// "Travel||12" gives "Travel"; a text without bars comes back whole.
std::string beforeBars(const std::string& text) {
  const auto bars = text.find("||");
  return bars == std::string::npos ? text : text.substr(0, bars);
}

// A list kept in one text: split at commas, empty pieces dropped, pieces trimmed and cut at "||".
IPTC::Texts listRule(const IVEntity& entity, std::string_view name) {
  const auto* text = entity.get<std::string>(name);
  if (!text) return std::nullopt;
  std::vector<std::string> pieces;
  std::size_t start = 0;
  // "Ann, Bob||2," gives "Ann" and "Bob". The trailing comma puts start at the text's size, where
  // substr still yields an empty piece, which is dropped. An empty text ends as a present but
  // empty list, while a missing field is absent.
  while (start <= text->size()) {
    const auto comma = text->find(',', start);
    const auto piece = text->substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!piece.empty()) pieces.push_back(beforeBars(trimmed(piece)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return pieces;
}

// The list's texts; an empty one names nothing.
IPTC::Texts textList(const IVEntity& entity, std::string_view name) {
  // Works for fields the entity keeps as lists; a field stored as a single text is absent here and
  // needs listRule or text. A list of nothing but empty texts comes back present and empty.
  const auto* list = entity.texts(name);
  if (!list) return std::nullopt;
  std::vector<std::string> texts;
  std::copy_if(list->begin(), list->end(), std::back_inserter(texts), [](const auto& text) { return !text.empty(); });
  return texts;
}

}  // namespace

bool isEXIFDateText(std::string_view text) {
  // "yyyy:MM:dd HH:mm:ss" exactly, in the years a date holds (nanoseconds from 1970 in 64 bits:
  // 1678 to 2262): the formatter's reading of other texts overflows.
  if (text.size() != 19) return false;
  // Checks the shape position by position, as in "2014:05:09 13:02:11": colons at 4, 7, 13 and 16,
  // a space at 10, digits elsewhere. Month, day and time are not checked for range here.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool wanted = i == 4 || i == 7 || i == 13 || i == 16 ? c == ':' : i == 10 ? c == ' ' : c >= '0' && c <= '9';
    if (!wanted) return false;
  }
  const int year = (text[0] - '0') * 1000 + (text[1] - '0') * 100 + (text[2] - '0') * 10 + (text[3] - '0');
  // Stays well inside the limits above, and also turns away the blank date "0000:00:00 00:00:00".
  return year >= 1700 && year <= 2200;
}

std::optional<Date> ivEXIFDate(const IVEntity& entity) {
  const auto* text = entity.get<std::string>("EXIF_CaptureDate");
  if (!text || !isEXIFDateText(*text)) return std::nullopt;
  // Read as every other EXIF text is, by the system's zone rules.
  return MetaUtilities::exifDate(*text);
}

namespace {

std::optional<Date> exifDate(const IVEntity& entity) { return ivEXIFDate(entity); }

std::optional<std::int32_t> int32Field(const IVEntity& entity, std::string_view name) {
  // The stored type must match exactly: a value kept as an unsigned 32-bit number reads as absent,
  // which is why the catalog's own dates are fetched separately as std::uint32_t.
  if (const auto* value = entity.get<std::int32_t>(name)) return *value;
  return std::nullopt;
}

}  // namespace

std::optional<std::int32_t> ivRatingBeyondScale(const IVEntity& entity) {
  const auto rating = int32Field(entity, "INFO_Rating");
  // A rating of 7 is returned as 7, while starRating gives 5 for the same entity.
  if (!rating || (*rating >= 0 && *rating <= 5)) return std::nullopt;
  return rating;
}

Date ivDate(std::uint32_t secondsSince1904) {
  // The constant is the seconds from 1904 to 1970: 66 years with 17 leap days are 24107 days of
  // 86400 seconds. The subtraction is done in double because an earlier date is negative there and
  // would wrap around in unsigned arithmetic; a double holds every 32-bit count exactly.
  const double unix = static_cast<double>(secondsSince1904) - 2082844800.0;
  return Date(std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(unix)));
}

const std::array<std::string, 16>& ivUserFieldKeys() {
  static const std::array<std::string, 16> keys{"UF_01", "UF_02", "UF_03", "UF_04", "UF_05", "UF_06", "UF_07", "UF_08",
                                                "UF_09", "UF_10", "UF_11", "UF_12", "UF_13", "UF_14", "UF_15", "UF_16"};
  return keys;
}

int rotation(std::uint32_t code) {
  // A code is two ASCII characters, the first in the high byte: "HV" is 72 * 256 + 86 = 18518. "H
  // " is 18464 and reaches the default along with unknown codes.
  switch (code) {
    case 18518:  // "HV"
    case 22048:  // "V "
      return 180;
    case 17222:  // "CF"
    case 22304:  // "W "
      return 90;
    case 22342:  // "WF"
    case 17239:  // "CW"
      return 270;
    default:
      return 0;
  }
}

PhotoColorTag colorTag(std::optional<std::int32_t> label) {
  if (!label) return PhotoColorTag::clear;
  // Labels are mapped case by case, so the result does not depend on how PhotoColorTag numbers its
  // colours. Label 0 and numbers above 8 end as clear, like a missing label.
  switch (*label) {
    case 1:
      return PhotoColorTag::red;
    case 2:
      return PhotoColorTag::green;
    case 3:
      return PhotoColorTag::blue;
    case 4:
      return PhotoColorTag::brown;
    case 5:
      return PhotoColorTag::purple;
    case 6:
      return PhotoColorTag::orange;
    case 7:
      return PhotoColorTag::yellow;
    case 8:
      return PhotoColorTag::cyan;
    default:
      return PhotoColorTag::clear;
  }
}

IVEntityMetadata::IVEntityMetadata(std::shared_ptr<const IVEntity> entityPointer,
                                   std::shared_ptr<const std::vector<std::string>> customFields)
    : entity_(std::move(entityPointer)), customFields_(std::move(customFields)) {
  // Read through the member: the parameter has been moved from by now and is null. The entity
  // itself must not be null.
  const auto& entity = *entity_;
  title_ = entity.text("IPTC_Title");
  caption_ = entity.text("IPTC_Caption");
  rights_ = entity.text("IPTC_Copyright");
  creator_ = entity.text("IPTC_Creator");
  usageTerms_ = entity.text("IPTC_UsageTerms");
  // Writers hold ratings of 0 to 5; the catalog's four bits reach 15. The reader reports what it clamps.
  if (const auto rating = int32Field(entity, "INFO_Rating")) rating_ = std::clamp(*rating, 0, 5);
  // Kept as the raw label number; colorTag turns it into a colour.
  colorTag_ = int32Field(entity, "INFO_Label");
  // 0 is a date never known.
  if (const auto* created = entity.get<std::uint32_t>("INFO_CreationDate"); created && *created != 0)
    creationDate_ = ivDate(*created);
  if (const auto* modified = entity.get<std::uint32_t>("INFO_ModificationDate"); modified && *modified != 0)
    modificationDate_ = ivDate(*modified);
}

std::array<std::optional<std::string>, 16> IVEntityMetadata::userFields() const {
  std::array<std::optional<std::string>, 16> fields;
  for (std::size_t i = 0; i < fields.size(); ++i) fields[i] = entity_->text(ivUserFieldKeys()[i]);
  return fields;
}

bool IVEntityMetadata::hasUserFields() const {
  const auto fields = userFields();
  // A field that is present but empty counts here, whereas makeIPTC leaves empty ones out.
  return std::any_of(fields.begin(), fields.end(), [](const auto& field) { return field.has_value(); });
}

std::optional<Date> IVEntityMetadata::captureDate() const { return exifDate(*entity_); }

EXIF IVEntityMetadata::makeEXIF(const IVEntity& entity) {
  EXIF exif;
  exif.photo.software = entity.text("EXIF_Software");
  exif.photo.make = entity.text("EXIF_Maker");
  exif.photo.model = entity.text("EXIF_Model");
  exif.photo.lens = entity.text("EXIF_Lens");
  // A zero denominator leaves a value out rather than making it infinite.
  exif.photo.focalLength = entity.real("EXIF_FocalLength");
  exif.photo.focusDistance = entity.real("EXIF_FocusDistance");
  // A missing field gives NotDefined. A number that is present goes through fromRawValue without
  // the fallback used for metering mode and light source below.
  if (const auto sensing = int32Field(entity, "EXIF_SensingMethod"))
    exif.photo.sensingMethod = fromRawValue<EXIF::EXIFSensingMethod>(*sensing);
  else
    exif.photo.sensingMethod = EXIF::EXIFSensingMethod::NotDefined;
  const auto colorSpace = entity.text("INFO_ColorSpace");
  // A case-sensitive search inside the profile's name, so "sRGB IEC61966-2.1" counts as sRGB. The
  // full text is kept separately as the colour model further down.
  if (colorSpace && colorSpace->find("sRGB") != std::string::npos)
    exif.photo.colorSpace = EXIF::EXIFColorSpace::sRGB;
  else if (colorSpace && colorSpace->find("AdobeRGB") != std::string::npos)
    exif.photo.colorSpace = EXIF::EXIFColorSpace::AdobeRGB;
  else
    exif.photo.colorSpace = EXIF::EXIFColorSpace::Unknown;
  // The catalog keeps the camera's own EXIF flash code: return light in bits 1-2, mode in bits 3-4.
  if (const auto flash = int32Field(entity, "EXIF_Flash")) exif.flash = EXIF::ExifFlash(*flash);
  if (const auto iso = int32Field(entity, "EXIF_ISOSpeed")) exif.exposure.ISO = *iso;
  exif.gps.altitude = entity.real("GPS_Altitude");
  auto coordinate = [&](std::string_view name, std::string_view refName, bool latitude) {
    const auto* dms = entity.get<Rational3>(name);
    if (!dms) return;
    // Each part is a rational that may lack a value; one zero denominator drops the whole
    // coordinate instead of placing the photo wrongly. Seconds are folded into the minutes: 48,
    // 51, 24 becomes 48 degrees and 51.4 minutes. The reference is passed on even when absent.
    const auto degrees = dms->value1.value(), minutes = dms->value2.value(), seconds = dms->value3.value();
    if (!degrees || !minutes || !seconds) return;
    const auto ref = entity.text(refName);
    if (latitude)
      exif.gps.setLatitude(*degrees, *minutes + *seconds / 60.0, ref);
    else
      exif.gps.setLongitude(*degrees, *minutes + *seconds / 60.0, ref);
  };
  coordinate("GPS_Latitude", "GPS_LatitudeRef", true);
  coordinate("GPS_Longitude", "GPS_LongitudeRef", false);
  exif.setCaptureDate(exifDate(entity));
  exif.exposure.aperture = entity.real("EXIF_Aperture");
  exif.exposure.exposureTime = entity.real("EXIF_ShutterSpeed");
  exif.exposure.exposureBiasValue = entity.real("EXIF_ExposureBias");
  const auto metering = int32Field(entity, "EXIF_MeteringMode");
  exif.exposure.meteringMode =
      metering ? fromRawValue<EXIF::EXIFMeteringMode>(*metering).value_or(EXIF::EXIFMeteringMode::Unknown)
               : EXIF::EXIFMeteringMode::Unknown;
  const auto program = int32Field(entity, "EXIF_Program");
  // The range test must come before the cast, which would accept any number. 0, 9 and a missing
  // field all become NotDefined.
  exif.exposure.exposureProgram = program && *program >= 1 && *program <= 8
                                      ? static_cast<EXIF::EXIFExposureProgram>(*program)
                                      : EXIF::EXIFExposureProgram::NotDefined;
  const auto light = int32Field(entity, "EXIF_LightSource");
  // In EXIF 0 means an unknown light source, so it shares the result of a missing or unlisted
  // number.
  exif.exposure.lightSource = light && *light != 0
                                  ? fromRawValue<EXIF::EXIFLightSource>(*light).value_or(EXIF::EXIFLightSource::Unknown)
                                  : EXIF::EXIFLightSource::Unknown;
  if (colorSpace) {
    // Only trailing white space is removed, on a copy. The cast to unsigned char matters because
    // isspace is undefined for negative values, which bytes outside ASCII can be.
    auto model = *colorSpace;
    while (!model.empty() && std::isspace(static_cast<unsigned char>(model.back()))) model.pop_back();
    exif.exposure.colorModel = model;
  }
  return exif;
}

IPTC IVEntityMetadata::makeIPTC(const IVEntity& entity, const std::vector<std::string>& customFields) {
  IPTC iptc;
  iptc.copyright.copyright = entity.text("IPTC_Copyright");
  iptc.copyright.usageTerms = entity.text("IPTC_UsageTerms");
  iptc.content.description = entity.text("IPTC_Caption");
  iptc.content.descriptionWriter = listRule(entity, "IPTC_CaptionWriter");
  iptc.content.headline = entity.text("IPTC_Headline");
  iptc.content.category = entity.text("IPTC_PrimaryCategory");
  if (auto categories = textList(entity, "IPTC_Category")) {
    // Cut at the bars but not trimmed, unlike the pieces of listRule.
    for (auto& category : *categories) category = beforeBars(category);
    iptc.content.otherCategories = std::move(categories);
  }
  iptc.content.subjectCode = textList(entity, "IPTC_SubjectReference");
  iptc.content.keywords = textList(entity, "IPTC_Keyword");
  iptc.content.faces = textList(entity, "IPTC_People");
  iptc.content.events = textList(entity, "IPTC_Event");
  iptc.extended.peopleShown = iptc.content.faces;
  if (iptc.content.events && !iptc.content.events->empty()) {
    std::string joined;
    // textList has already dropped empty texts, so joined is empty only before the first event:
    // "Fair" and "Parade" give "Fair,Parade". Without events the extended field stays unset.
    for (const auto& event : *iptc.content.events) joined += (joined.empty() ? "" : ",") + event;
    iptc.extended.event = joined;
  }
  if (!customFields.empty()) {
    std::vector<std::string> values;
    // The definitions matter here by their number, not their names: with three of them UF_01 to
    // UF_03 are read, and the minimum keeps the index within the sixteen keys. A value "Blue" in
    // the second field becomes "UF_02/Blue". If all of them are empty, the list is present but
    // empty.
    const auto count = std::min(customFields.size(), ivUserFieldKeys().size());
    for (std::size_t i = 0; i < count; ++i)
      if (const auto value = entity.text(ivUserFieldKeys()[i]); value && !value->empty())
        values.push_back(ivUserFieldKeys()[i] + "/" + *value);
    iptc.content.userfields = std::move(values);
  }
  iptc.image.dateCreated = exifDate(entity);
  iptc.image.intellectualGenre = listRule(entity, "IPTC_IntellectualGenre");
  iptc.image.iptcScene = textList(entity, "IPTC_Scene");
  iptc.image.location = entity.text("IPTC_Location");
  iptc.image.city = entity.text("IPTC_City");
  iptc.image.stateProvince = entity.text("IPTC_State");
  iptc.image.country = entity.text("IPTC_Country");
  iptc.image.countryIsoCode = entity.text("IPTC_CountryCode");
  // Split at commas here, while creator() returns the same field as one text: "Ann, Bob" is two
  // creators in this record.
  iptc.contact.creator = listRule(entity, "IPTC_Creator");
  iptc.contact.jobTitle = entity.text("IPTC_CreatorTitle");
  iptc.contact.address = entity.text("IPTC_CreatorAddress");
  iptc.contact.city = entity.text("IPTC_CreatorCity");
  iptc.contact.stateProvince = entity.text("IPTC_CreatorState");
  iptc.contact.postalCode = entity.text("IPTC_CreatorPostcode");
  iptc.contact.country = entity.text("IPTC_CreatorCountry");
  iptc.contact.phone = entity.text("IPTC_CreatorPhone");
  iptc.contact.email = entity.text("IPTC_CreatorEmail");
  iptc.contact.website = entity.text("IPTC_CreatorURL");
  // The catalog keeps the IIM datasets by number: "IPTC_Status" is 2:7, the edit status, which no
  // destination holds (the reader reports it); the title is 2:5 and the job identifier 2:103.
  iptc.status.title = entity.text("IPTC_Title");
  iptc.status.jobIdentifier = entity.text("IPTC_Transmission");
  iptc.status.instructions = entity.text("IPTC_Instructions");
  iptc.status.creditLine = listRule(entity, "IPTC_Credit");
  iptc.status.source = entity.text("IPTC_Source");
  return iptc;
}

}  // namespace tremoline::kit
