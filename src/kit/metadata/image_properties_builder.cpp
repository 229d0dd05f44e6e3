/*
 * Builds the nested property dictionary of an image from a MetaContainer. A Builder collects each
 * of the groups TIFF, Exif, ExifAux, GPS and IPTC, leaving out keys whose value is absent, and the
 * finished groups are then moved into the top dictionary. EXIF and IPTC are optional parts of the
 * container, so their fields are read only behind a null check, while description, rights and
 * rating come from the container itself. The two flags decide whether the GPS and IPTC groups are
 * handed over, not whether they are built.
 */
#include <cmath>

#include "kit/metadata/image_property_keys.h"
#include "kit/metadata/meta_utilities.h"
#include "kit/metadata/metadata_text_detail.h"

namespace tremoline::kit {

namespace md = metadata_detail;
using namespace imageio;  // NOLINT(google-build-using-namespace): key table in a source file

namespace {

// Collects one group. An absent optional writes no key, so a reader can tell a missing value from
// a zero or empty one; a second put under the same key replaces the first.
class Builder {
 public:
  template <typename T>
  void put(std::string_view key, const std::optional<T>& value) {
    if (value) dictionary[std::string(key)] = PropertyValue(*value);
  }
  // The named forms fix the value type, so callers can pass whatever converts to the optional,
  // such as a plain string; the template alone could not deduce T from it.
  void putText(std::string_view key, const std::optional<std::string>& value) { put(key, value); }
  void putNumber(std::string_view key, const std::optional<double>& value) { put(key, value); }
  void putInteger(std::string_view key, const std::optional<int64_t>& value) { put(key, value); }
  // Stores what plainNumber makes of the number, where putNumber keeps a double; swapping the two
  // changes the value type readers meet under the key.
  void putDoubleText(std::string_view key, const std::optional<double>& value) {
    if (value) dictionary[std::string(key)] = PropertyValue(md::plainNumber(*value));
  }
  template <typename E>
  void putCode(std::string_view key, const std::optional<E>& value) {
    if (value) dictionary[std::string(key)] = PropertyValue(rawValue(*value));
  }
  void putTexts(std::string_view key, const std::optional<std::vector<std::string>>& values) {
    // An absent list writes nothing, but a present list without entries writes an empty array.
    if (!values) return;
    PropertyArray array;
    for (const auto& v : *values) array.push_back(PropertyValue(v));
    dictionary[std::string(key)] = PropertyValue(std::move(array));
  }
  PropertyDictionary dictionary;
};

}  // namespace

PropertyDictionary MetaUtilities::imageProperties(const MetaContainer& container, bool includeIPTC, bool includeGPS) {
  // These pointers look into the container without owning anything; null marks a missing part, and
  // the blocks below test for it.
  const EXIF* e = container.exif ? &*container.exif : nullptr;
  const IPTC* i = container.iptc ? &*container.iptc : nullptr;
  auto exifDate = [](const std::optional<MetaDate>& date) -> std::optional<std::string> {
    if (!date) return std::nullopt;
    // Colons in the date part are the EXIF form: 9 March 2024, 14:05:07 becomes "2024:03:09
    // 14:05:07". No zone is passed here, while the IPTC date below is fixed to UTC.
    return md::formatDate(*date, "yyyy:MM:dd HH:mm:ss", std::nullopt);
  };

  Builder tiff;
  if (e) {
    tiff.putText(kCGImagePropertyTIFFMake, e->photo.make);
    tiff.putText(kCGImagePropertyTIFFModel, e->photo.model);
    tiff.putText(kCGImagePropertyTIFFSoftware, e->photo.software);
    tiff.putText(kCGImagePropertyTIFFDateTime, exifDate(e->_captureDate));
  }
  // The artist comes from the IPTC contact, the same source as the IPTC byline, so the two agree;
  // EXIF data alone gives no artist.
  if (i) tiff.putText(kCGImagePropertyTIFFArtist, creatorText(i->contact));
  tiff.putText(kCGImagePropertyTIFFImageDescription, container.description);
  tiff.putText(kCGImagePropertyTIFFCopyright, container.rights);

  Builder exif;
  PropertyArray lens;
  if (e) {
    const auto& x = e->exposure;
    const auto& p = e->photo;
    exif.putText(kCGImagePropertyExifDateTimeOriginal, exifDate(e->_captureDate));
    exif.putNumber(kCGImagePropertyExifFNumber, x.aperture);
    exif.putNumber(kCGImagePropertyExifExposureTime, x.exposureTime);
    // This key holds a list of ratings, so a single ISO of 400 is wrapped as [400].
    if (x.ISO) exif.dictionary[std::string(kCGImagePropertyExifISOSpeedRatings)] = PropertyArray{PropertyValue(*x.ISO)};
    if (p.colorSpace) {
      // The code goes in as decimal text: a raw value of 1 becomes "1".
      exif.dictionary[std::string(kCGImagePropertyExifColorSpace)] =
          PropertyValue(std::to_string(rawValue(*p.colorSpace)));
    }
    exif.putInteger(kCGImagePropertyExifPixelXDimension, e->image.pixelWidth);
    exif.putInteger(kCGImagePropertyExifPixelYDimension, e->image.pixelHeight);
    exif.putDoubleText(kCGImagePropertyExifContrast, x.contrast);
    exif.putDoubleText(kCGImagePropertyExifSharpness, x.sharpness);
    exif.putNumber(kCGImagePropertyExifBrightnessValue, x.brightness);
    exif.putDoubleText(kCGImagePropertyExifSaturation, x.saturation);
    exif.putCode(kCGImagePropertyExifWhiteBalance, x.whiteBalance);
    exif.putCode(kCGImagePropertyExifExposureMode, x.exposureMode);
    exif.putCode(kCGImagePropertyExifExposureProgram, x.exposureProgram);
    exif.putCode(kCGImagePropertyExifLightSource, x.lightSource);
    exif.putCode(kCGImagePropertyExifMeteringMode, x.meteringMode);
    exif.putNumber(kCGImagePropertyExifExposureBiasValue, x.exposureBiasValue);
    exif.putNumber(kCGImagePropertyExifApertureValue, x.apertureValue());
    exif.putNumber(kCGImagePropertyExifMaxApertureValue, x.maxApertureValue);
    exif.putCode(kCGImagePropertyExifFileSource, p.fileSource);
    exif.putInteger(kCGImagePropertyExifFocalLenIn35mmFilm, p.focalLengthIn35mmFilm);
    exif.putNumber(kCGImagePropertyExifFocalLength, p.focalLength);
    exif.putCode(kCGImagePropertyExifSceneType, p.sceneType);
    exif.putCode(kCGImagePropertyExifSceneCaptureType, p.sceneCaptureType);
    exif.putText(kCGImagePropertyExifBodySerialNumber, p.serialNumber);
    exif.putCode(kCGImagePropertyExifSubjectDistRange, p.subjectDistanceRange);
    exif.putText(kCGImagePropertyExifUserComment, p.userComment);
    // Written without a presence test, so any container with EXIF data gets a flash code.
    exif.dictionary[std::string(kCGImagePropertyExifFlash)] = PropertyValue(e->flash.flashCode());
    // The order carries the meaning, focal lengths before apertures: 24, 70, 2.8 and 4 give [24,
    // 70, 2.8, 4].
    for (const auto& value : {p.minFocalLength, p.maxFocalLength, p.minFocalAperture, p.maxFocalAperture}) {
      if (value) lens.emplace_back(*value);
    }
  }
  // Written even without EXIF data, then as an empty array.
  exif.dictionary[std::string(kCGImagePropertyExifLensSpecification)] = PropertyValue(std::move(lens));

  Builder aux;
  if (e) aux.putText(kCGImagePropertyExifAuxLensModel, e->photo.lens);

  Builder gps;
  if (e) {
    const auto& g = e->gps;
    gps.putDoubleText(kCGImagePropertyGPSLatitude, g._latitude);
    // The reference has a key of its own. It is tested first because rawValue takes the enum
    // itself, and reading an empty optional is undefined.
    if (g._latitudeRef) gps.putText(kCGImagePropertyGPSLatitudeRef, rawValue(*g._latitudeRef));
    gps.putDoubleText(kCGImagePropertyGPSLongitude, g._longitude);
    if (g._longitudeRef) gps.putText(kCGImagePropertyGPSLongitudeRef, rawValue(*g._longitudeRef));
    // EXIF's altitude is unsigned: a magnitude and its reference.
    if (g.altitude) gps.putDoubleText(kCGImagePropertyGPSAltitude, std::fabs(*g.altitude));
    // Has to go with the altitude, since fabs removed the sign: -12.5 is stored as 12.5.
    gps.putInteger(kCGImagePropertyGPSAltitudeRef, g.altitudeRef());
    gps.putDoubleText(kCGImagePropertyGPSImgDirection, g._imgDirection);
    if (g._imgDirectionRef) gps.putText(kCGImagePropertyGPSImgDirectionRef, rawValue(*g._imgDirectionRef));
  }

  Builder iptc;
  // The rating belongs to the container, so it is written without IPTC data too.
  iptc.putInteger(kCGImagePropertyIPTCStarRating, container.rating);
  PropertyDictionary contact;
  if (i) {
    // 9 March 2024, 14:05:07 UTC becomes "20240309T140507+0000". The UTC zone and the quoted +0000
    // belong together: with another zone the fixed text would be false.
    if (i->image.dateCreated) {
      // The UTC clock time with a literal +0000, independent of the machine's zone.
      iptc.putText(kCGImagePropertyIPTCDateCreated,
                   md::formatDate(*i->image.dateCreated, "yyyyMMdd'T'HHmmss'+0000'", MetaTimeZone{"UTC"}));
    }
    iptc.putText(kCGImagePropertyIPTCByline, creatorText(i->contact));
    iptc.putText(kCGImagePropertyIPTCObjectName, i->status.title);
    iptc.putText(kCGImagePropertyIPTCCopyrightNotice, i->copyright.copyright);
    iptc.putText(kCGImagePropertyIPTCCaptionAbstract, i->content.description);
    iptc.putText(kCGImagePropertyIPTCRightsUsageTerms, i->copyright.usageTerms);
    iptc.putTexts(kCGImagePropertyIPTCSupplementalCategory, i->content.otherCategories);
    iptc.putTexts(kCGImagePropertyIPTCSubjectReference, i->content.subjectCode);
    iptc.putTexts(kCGImagePropertyIPTCScene, i->image.iptcScene);
    iptc.putText(kCGImagePropertyIPTCBylineTitle, i->contact.jobTitle);
    iptc.putTexts(kCGImagePropertyIPTCWriterEditor, i->content.descriptionWriter);
    iptc.putText(kCGImagePropertyIPTCCategory, i->content.category);
    iptc.putText(kCGImagePropertyIPTCHeadline, i->content.headline);
    iptc.putText(kCGImagePropertyIPTCOriginalTransmissionReference, i->status.jobIdentifier);
    iptc.putText(kCGImagePropertyIPTCSpecialInstructions, i->status.instructions);
    iptc.putTexts(kCGImagePropertyIPTCCredit, i->status.creditLine);
    iptc.putText(kCGImagePropertyIPTCSource, i->status.source);
    iptc.putText(kCGImagePropertyIPTCCity, i->image.city);
    iptc.putText(kCGImagePropertyIPTCProvinceState, i->image.stateProvince);
    iptc.putText(kCGImagePropertyIPTCCountryPrimaryLocationName, i->image.country);
    iptc.putTexts(kCGImagePropertyIPTCObjectAttributeReference, i->image.intellectualGenre);
    iptc.putText(kCGImagePropertyIPTCSubLocation, i->image.location);
    iptc.putText(kCGImagePropertyIPTCCountryPrimaryLocationCode, i->image.countryIsoCode);
    // Fills the nested contact dictionary by the same rule as Builder::put: absent values write no
    // key.
    auto put = [&](std::string_view key, const std::optional<std::string>& value) {
      if (value) contact[std::string(key)] = PropertyValue(*value);
    };
    put(kCGImagePropertyIPTCContactInfoAddress, i->contact.address);
    put(kCGImagePropertyIPTCContactInfoCity, i->contact.city);
    put(kCGImagePropertyIPTCContactInfoStateProvince, i->contact.stateProvince);
    put(kCGImagePropertyIPTCContactInfoPostalCode, i->contact.postalCode);
    put(kCGImagePropertyIPTCContactInfoCountry, i->contact.country);
    put(kCGImagePropertyIPTCContactInfoPhones, i->contact.phone);
    put(kCGImagePropertyIPTCContactInfoEmails, i->contact.email);
    put(kCGImagePropertyIPTCContactInfoWebURLs, i->contact.website);
  }
  // Entered whether or not there is IPTC data, so contact may be empty and the IPTC group holds at
  // least this key.
  iptc.dictionary[std::string(kCGImagePropertyIPTCCreatorContactInfo)] = PropertyValue(std::move(contact));

  PropertyDictionary top;
  // TIFF, Exif and ExifAux are handed over even when empty, so a caller finds these three keys in
  // each result.
  top[std::string(kCGImagePropertyTIFFDictionary)] = PropertyValue(std::move(tiff.dictionary));
  top[std::string(kCGImagePropertyExifDictionary)] = PropertyValue(std::move(exif.dictionary));
  top[std::string(kCGImagePropertyExifAuxDictionary)] = PropertyValue(std::move(aux.dictionary));
  // Left out when the caller wants no position or none was collected. The test for emptiness has
  // to come before the move, which leaves the source's content unspecified.
  if (includeGPS && !gps.dictionary.empty()) {
    top[std::string(kCGImagePropertyGPSDictionary)] = PropertyValue(std::move(gps.dictionary));
  }
  if (includeIPTC && !iptc.dictionary.empty()) {
    top[std::string(kCGImagePropertyIPTCDictionary)] = PropertyValue(std::move(iptc.dictionary));
  }
  return top;
}

}  // namespace tremoline::kit
