/*
 * Turns image-property dictionaries into IPTC and EXIF records. Each builder looks tags up by key
 * and passes them through small converters that answer nullopt for a missing or mistyped value, so
 * one bad tag leaves its own field unset and the rest of the record is still filled. Where a fact
 * has several sources, they are tried in order of preference and a later one fills in when the
 * earlier gave nothing. The two builders share no state and may be called in either order.
 */
#include "kit/metadata/metadata_records.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "kit/metadata/image_property_keys.h"
#include "kit/metadata/meta_utilities.h"
#include "kit/metadata/metadata_text_detail.h"
#include "kit/metadata/xmp_metadata.h"

namespace tremoline::kit {

namespace md = metadata_detail;
namespace pc = property_conversion;
using namespace imageio;  // NOLINT(google-build-using-namespace): key table in a source file

namespace property_conversion {

// Takes the first element of a list. A plain text is no list and gives nullopt, as do an empty
// list and one that starts with something other than text.
std::optional<std::string> firstString(const PropertyValue* value) {
  if (!value || !value->arrayValue() || value->arrayValue()->empty()) return std::nullopt;
  const std::string* first = value->arrayValue()->front().stringValue();
  if (!first) return std::nullopt;
  return *first;
}

// The counterpart for a plain text: it becomes a list of one and is not split, so "a,b" stays a
// single element. A value that is already a list gives nullopt.
std::optional<std::vector<std::string>> singleStringList(const PropertyValue* value) {
  if (!value || !value->stringValue()) return std::nullopt;
  return std::vector<std::string>{*value->stringValue()};
}

std::optional<int64_t> intValue(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return md::parseInteger(*text);
}

// Case is ignored, but "1" or "yes" gives nullopt: an unknown word stays distinct from a recorded
// false.
std::optional<bool> boolValue(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string lower = md::toLower(*text);
  if (lower == "true") return true;
  if (lower == "false") return false;
  return std::nullopt;
}

// Accepts a number stored as text or as an integer. A real number is not truncated; it gives
// nullopt.
std::optional<int64_t> intValue(const PropertyValue* value) {
  if (!value) return std::nullopt;
  if (const std::string* text = value->stringValue()) return md::parseInteger(*text);
  if (value->kind() == PropertyValue::Kind::integer) return value->integerValue();
  return std::nullopt;
}

std::optional<double> doubleValue(const PropertyValue* value) {
  if (!value) return std::nullopt;
  if (const std::string* text = value->stringValue()) return md::parseDouble(*text);
  return value->doubleValue();
}

// An element that does not read becomes an empty slot instead of being dropped, so the size and
// positions match the source list. Callers rely on that when they test the size or pick by index.
std::optional<std::vector<std::optional<int64_t>>> intList(const PropertyValue* value) {
  if (!value || !value->arrayValue()) return std::nullopt;
  std::vector<std::optional<int64_t>> list;
  for (const auto& element : *value->arrayValue()) list.push_back(intValue(&element));
  return list;
}

// Keeps empty slots as intList does; the lens specification is read by position and would shift if
// an unreadable element were left out.
std::optional<std::vector<std::optional<double>>> doubleList(const PropertyValue* value) {
  if (!value || !value->arrayValue()) return std::nullopt;
  std::vector<std::optional<double>> list;
  for (const auto& element : *value->arrayValue()) list.push_back(doubleValue(&element));
  return list;
}

}  // namespace property_conversion

namespace {

// Splits a text at commas, so "Ann, Bob" gives "Ann" and "Bob"; a list of texts passes through
// untrimmed. An empty text gives an empty list, not nullopt, and so counts as present to a caller
// that tests for a fallback.
std::optional<std::vector<std::string>> textList(const PropertyDictionary* dictionary, std::string_view key) {
  return MetaUtilities::stringArray(findProperty(dictionary, key), std::string(","), true);
}

// Unlike textList, a plain text is refused here rather than split at its commas. One element that
// is not text drops the whole list, so no partial list is returned.
std::optional<std::vector<std::string>> onlyTextList(const PropertyDictionary* dictionary, std::string_view key) {
  const PropertyValue* value = findProperty(dictionary, key);
  if (!value || !value->arrayValue()) return std::nullopt;
  std::vector<std::string> texts;
  for (const auto& element : *value->arrayValue()) {
    if (!element.stringValue()) return std::nullopt;
    texts.push_back(*element.stringValue());
  }
  return texts;
}

// Reads an enum from its numeric code. The code may also be stored as text, since intValue parses
// that: "6" and 6 lead to the same value.
template <typename E>
std::optional<E> code(const PropertyDictionary* dictionary, std::string_view key) {
  auto value = pc::intValue(findProperty(dictionary, key));
  if (!value) return std::nullopt;
  return fromRawValue<E>(*value);
}

std::optional<double> number(const PropertyDictionary* dictionary, std::string_view key) {
  return pc::doubleValue(findProperty(dictionary, key));
}

}  // namespace

// The TIFF dictionary serves just two fields here, the creator and the creation date, and each is
// consulted after the IPTC sources gave nothing.
IPTC iptcFromImageProperties(const PropertyDictionary* iptcProperties, const PropertyDictionary* tiffProperties) {
  const PropertyDictionary* d = iptcProperties;
  IPTC iptc;
  iptc.contact.creator = textList(d, kCGImagePropertyIPTCByline);
  if (!iptc.contact.creator) iptc.contact.creator = textList(tiffProperties, kCGImagePropertyTIFFArtist);
  iptc.status.title = findText(d, kCGImagePropertyIPTCObjectName);
  iptc.copyright.copyright = findText(d, kCGImagePropertyIPTCCopyrightNotice);
  iptc.content.description = findText(d, kCGImagePropertyIPTCCaptionAbstract);
  iptc.copyright.usageTerms = findText(d, kCGImagePropertyIPTCRightsUsageTerms);
  iptc.copyright.marked = pc::boolValue(findText(d, kTremolinePropertyRightsMarked));
  iptc.content.otherCategories = onlyTextList(d, kCGImagePropertyIPTCSupplementalCategory);
  iptc.content.subjectCode = textList(d, kCGImagePropertyIPTCSubjectReference);
  iptc.image.iptcScene = textList(d, kCGImagePropertyIPTCScene);
  // Read with firstString, so a job title stored as plain text is not picked up, and further
  // titles in a list are ignored.
  iptc.contact.jobTitle = pc::firstString(findProperty(d, kCGImagePropertyIPTCBylineTitle));
  iptc.content.descriptionWriter = textList(d, kCGImagePropertyIPTCWriterEditor);
  iptc.content.category = findText(d, kCGImagePropertyIPTCCategory);
  iptc.content.headline = findText(d, kCGImagePropertyIPTCHeadline);
  iptc.content.keywords = onlyTextList(d, kCGImagePropertyIPTCKeywords);
  iptc.status.jobIdentifier = findText(d, kCGImagePropertyIPTCOriginalTransmissionReference);
  iptc.status.instructions = findText(d, kCGImagePropertyIPTCSpecialInstructions);
  iptc.status.creditLine = textList(d, kCGImagePropertyIPTCCredit);
  iptc.status.source = findText(d, kCGImagePropertyIPTCSource);
  iptc.image.city = findText(d, kCGImagePropertyIPTCCity);
  iptc.image.stateProvince = findText(d, kCGImagePropertyIPTCProvinceState);
  iptc.image.country = findText(d, kCGImagePropertyIPTCCountryPrimaryLocationName);
  iptc.image.intellectualGenre = textList(d, kCGImagePropertyIPTCObjectAttributeReference);
  iptc.image.location = findText(d, kCGImagePropertyIPTCSubLocation);
  iptc.image.countryIsoCode = findText(d, kCGImagePropertyIPTCCountryPrimaryLocationCode);
  auto dateText = findText(d, kCGImagePropertyIPTCDateCreated);
  auto timeText = findText(d, kCGImagePropertyIPTCTimeCreated);
  // Joins the two tags into one compact date: "20240131" and "101500+0100" become
  // "20240131T101500+0100". Each later source runs only while dateCreated is still empty, so the
  // order of these steps is the order of preference.
  if (dateText && timeText) iptc.image.dateCreated = MetaUtilities::compactISODate(*dateText + "T" + *timeText);
  // The time is optional in IPTC, and one that cannot be read leaves the day: scans often record
  // the day alone, read at local midnight.
  if (dateText && !iptc.image.dateCreated) iptc.image.dateCreated = md::parseDate(*dateText, "yyyyMMdd", std::nullopt);
  // Reached when the IPTC day is missing or does not parse either; it comes before the TIFF date
  // because it records creation, not the last change.
  if (!iptc.image.dateCreated)
    if (const auto xmpDate = findText(d, kTremolinePropertyXMPDateCreated))
      iptc.image.dateCreated = parseMetadataDate(*xmpDate);
  // TIFF DateTime is the file's last change: only a stand-in where IPTC records no date created.
  if (!iptc.image.dateCreated) {
    if (auto tiffDate = findText(tiffProperties, kCGImagePropertyTIFFDateTime)) {
      iptc.image.dateCreated = MetaUtilities::exifDate(*tiffDate);
    }
  }
  if (const PropertyDictionary* contact = findDictionary(d, kCGImagePropertyIPTCCreatorContactInfo)) {
    iptc.contact.address = findText(contact, kCGImagePropertyIPTCContactInfoAddress);
    iptc.contact.city = findText(contact, kCGImagePropertyIPTCContactInfoCity);
    iptc.contact.stateProvince = findText(contact, kCGImagePropertyIPTCContactInfoStateProvince);
    iptc.contact.postalCode = findText(contact, kCGImagePropertyIPTCContactInfoPostalCode);
    iptc.contact.country = findText(contact, kCGImagePropertyIPTCContactInfoCountry);
    iptc.contact.phone = findText(contact, kCGImagePropertyIPTCContactInfoPhones);
    iptc.contact.email = findText(contact, kCGImagePropertyIPTCContactInfoEmails);
    iptc.contact.website = findText(contact, kCGImagePropertyIPTCContactInfoWebURLs);
  }
  return iptc;
}

// Pixel size and exposure come from the Exif dictionary, orientation, make, model and software
// from the TIFF one. The auxiliary dictionary is used for the lens name alone.
EXIF exifFromImageProperties(const PropertyDictionary* exifProperties, const PropertyDictionary* tiffProperties,
                             const PropertyDictionary* auxProperties, const PropertyDictionary* gpsProperties) {
  const PropertyDictionary* e = exifProperties;
  const PropertyDictionary* t = tiffProperties;
  EXIF exif;
  exif.image.orientation = code<EXIF::EXIFOrientation>(t, kCGImagePropertyTIFFOrientation);
  exif.photo.colorSpace = code<EXIF::EXIFColorSpace>(e, kCGImagePropertyExifColorSpace);
  exif.image.pixelWidth = pc::intValue(findProperty(e, kCGImagePropertyExifPixelXDimension));
  exif.image.pixelHeight = pc::intValue(findProperty(e, kCGImagePropertyExifPixelYDimension));
  // Set first as a provisional capture date; the original date replaces it below when that one
  // parses.
  if (auto text = findText(t, kCGImagePropertyTIFFDateTime)) exif._captureDate = MetaUtilities::exifDate(*text);
  if (auto text = findText(e, kCGImagePropertyExifDateTimeOriginal)) {
    exif._originalDate = MetaUtilities::exifDate(*text);
    // The fraction of a second is a tag of its own ("345" is 0.345 s); digits only, at most nine.
    auto subseconds = findText(e, "SubSecTimeOriginal");
    // The same tag under a second spelling of its key, tried when the first is absent.
    if (!subseconds) subseconds = findText(e, "SubsecTimeOriginal");
    // Without a parsed original date there is nothing to add the fraction to; a capture date taken
    // from TIFF stays at whole seconds.
    if (exif._originalDate && subseconds) {
      std::string digits = *subseconds;
      while (!digits.empty() && digits.back() == ' ') digits.pop_back();
      // The checks keep std::stoll from throwing: it would on an empty text, on one without digits
      // or on one too long for 64 bits. A fraction that fails them is ignored and the date keeps
      // its whole seconds.
      if (!digits.empty() && digits.size() <= 9 &&
          std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        std::int64_t nanoseconds = std::stoll(digits);
        // Pads to nine digits so the number counts nanoseconds: "345" gets six more zeros and
        // becomes 345000000. Leading zeros count through the text's length, so "045" becomes
        // 45000000.
        for (std::size_t i = digits.size(); i < 9; ++i) nanoseconds *= 10;
        *exif._originalDate +=
            std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(nanoseconds));
      }
    }
    // An original date that does not read must not erase a capture date that did.
    if (exif._originalDate) exif._captureDate = exif._originalDate;
  }
  exif.exposure.contrast = number(e, kCGImagePropertyExifContrast);
  exif.exposure.saturation = number(e, kCGImagePropertyExifSaturation);
  exif.exposure.sharpness = number(e, kCGImagePropertyExifSharpness);
  exif.exposure.whiteBalance = code<EXIF::EXIFWhiteBalance>(e, kCGImagePropertyExifWhiteBalance);
  exif.exposure.exposureMode = code<EXIF::EXIFExposureMode>(e, kCGImagePropertyExifExposureMode);
  exif.exposure.exposureProgram = code<EXIF::EXIFExposureProgram>(e, kCGImagePropertyExifExposureProgram);
  exif.exposure.lightSource = code<EXIF::EXIFLightSource>(e, kCGImagePropertyExifLightSource);
  exif.exposure.meteringMode = code<EXIF::EXIFMeteringMode>(e, kCGImagePropertyExifMeteringMode);
  exif.exposure.exposureTime = number(e, kCGImagePropertyExifExposureTime);
  if (!exif.exposure.exposureTime) {
    // The shutter speed is an APEX value, a base-2 logarithm, used when no exposure time is
    // recorded. Infinite and NaN values are kept out of the power below.
    if (auto apex = number(e, kCGImagePropertyExifShutterSpeedValue); apex && std::isfinite(*apex)) {
      double z = std::pow(2.0, -*apex);
      // Rounds to whole seconds from one second up, and to a whole denominator below that. An APEX
      // value of 6.9 gives about 1/119.4 and is stored as 1/119; -1.6 gives about 3.03 and is
      // stored as 3.
      exif.exposure.exposureTime = z >= 1 ? std::round(z) : 1.0 / std::round(1.0 / z);
    }
  }
  exif.exposure.brightness = number(e, kCGImagePropertyExifBrightnessValue);
  exif.exposure.exposureBiasValue = number(e, kCGImagePropertyExifExposureBiasValue);
  exif.exposure.aperture = number(e, kCGImagePropertyExifFNumber);
  if (!exif.exposure.aperture) {
    // APEX aperture counts in powers of the square root of two: 4 gives f/4, and 5 gives about
    // f/5.66. The result is not rounded, unlike the exposure time.
    if (auto apex = number(e, kCGImagePropertyExifApertureValue)) exif.exposure.aperture = std::pow(2.0, *apex / 2);
  }
  exif.exposure.maxApertureValue = number(e, kCGImagePropertyExifMaxApertureValue);
  exif.photo.fileSource = code<EXIF::EXIFFileSource>(e, kCGImagePropertyExifFileSource);
  exif.photo.focalLengthIn35mmFilm = pc::intValue(findProperty(e, kCGImagePropertyExifFocalLenIn35mmFilm));
  exif.photo.focalLength = number(e, kCGImagePropertyExifFocalLength);
  exif.photo.lens = findText(e, kCGImagePropertyExifLensModel);
  if (!exif.photo.lens) exif.photo.lens = findText(auxProperties, kCGImagePropertyExifAuxLensModel);
  exif.photo.make = findText(t, kCGImagePropertyTIFFMake);
  exif.photo.model = findText(t, kCGImagePropertyTIFFModel);
  exif.photo.sceneType = code<EXIF::EXIFSceneType>(e, kCGImagePropertyExifSceneType);
  exif.photo.sceneCaptureType = code<EXIF::EXIFSceneCaptureType>(e, kCGImagePropertyExifSceneCaptureType);
  exif.photo.serialNumber = findText(e, kCGImagePropertyExifBodySerialNumber);
  exif.photo.software = findText(t, kCGImagePropertyTIFFSoftware);
  exif.photo.subjectDistanceRange = code<EXIF::EXIFSubjectDistanceRange>(e, kCGImagePropertyExifSubjectDistRange);
  exif.photo.userComment = findText(e, kCGImagePropertyExifUserComment);
  if (auto flash = pc::intValue(findProperty(e, kCGImagePropertyExifFlash))) exif.flash = EXIF::ExifFlash(*flash);
  // A list with several ratings does not tell which one applies, so ISO is then left unset. A
  // single entry that does not read leaves it empty too.
  if (auto iso = pc::intList(findProperty(e, kCGImagePropertyExifISOSpeedRatings)); iso && iso->size() == 1) {
    exif.exposure.ISO = iso->front();
  }
  // The order is shortest and longest focal length, then the smallest f-number at each: 24, 70,
  // 2.8, 4 describes a 24-70 mm f/2.8-4 lens. A list of two or three entries still yields the
  // focal lengths.
  if (auto lens = pc::doubleList(findProperty(e, kCGImagePropertyExifLensSpecification))) {
    if (lens->size() >= 2) {
      exif.photo.minFocalLength = (*lens)[0];
      exif.photo.maxFocalLength = (*lens)[1];
    }
    if (lens->size() >= 4) {
      exif.photo.minFocalAperture = (*lens)[2];
      exif.photo.maxFocalAperture = (*lens)[3];
    }
  }
  const PropertyDictionary* g = gpsProperties;
  // The number and its hemisphere letter are separate tags, so both go to the setter together.
  // Altitude works the same way, except that its reference is a numeric code.
  exif.gps.setLatitude(number(g, kCGImagePropertyGPSLatitude), findText(g, kCGImagePropertyGPSLatitudeRef));
  exif.gps.setLongitude(number(g, kCGImagePropertyGPSLongitude), findText(g, kCGImagePropertyGPSLongitudeRef));
  exif.gps.setAltitude(number(g, kCGImagePropertyGPSAltitude),
                       pc::intValue(findProperty(g, kCGImagePropertyGPSAltitudeRef)));
  if (auto direction = number(g, kCGImagePropertyGPSImgDirection)) {
    // A direction that cannot be normalized leaves the field unset instead of storing the raw
    // number.
    if (auto normalized = EXIF::normalizedDirection(*direction)) exif.gps._imgDirection = normalized->second;
  }
  return exif;
}

}  // namespace tremoline::kit
