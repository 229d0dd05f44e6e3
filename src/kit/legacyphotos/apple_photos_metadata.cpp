/*
 * Turns a stored property list of image properties into typed optional fields, and maps those
 * fields onto the kit's IPTC and EXIF models. Decoding is strict: a reader wraps each dictionary,
 * and a wrongly typed value throws and abandons the whole decode. The metadata object keeps the
 * raw bytes and decodes them when a method first needs them, caching a success under a mutex and
 * turning a failure into an empty result. Text notes are looked up directly and need no decoding.
 * The static mappers work on decoded values alone; the capture time and position held by the
 * object are laid over their EXIF result afterwards.
 */
#include "kit/legacyphotos/apple_photos_metadata.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "kit/metadata/image_property_keys.h"
#include "kit/metadata/meta_utilities.h"
#include "kit/model/keywords.h"
#include "platform/plist/plist.h"

namespace tremoline::kit {

namespace {

using platform::PlistValue;

// Being noreturn, this lets callers dereference a value right after the check and lets
// exactInteger end without a return. A text under "Depth" gives: media properties: "Depth" is not
// an integer.
[[noreturn]] void mismatch(std::string_view key, std::string_view expected) {
  throw std::runtime_error("media properties: \"" + std::string(key) + "\" is not " + std::string(expected));
}

// A dictionary reader that enforces each field's stored type.
class Group {
 public:
  // Holds a reference, not a copy, so the parsed tree must outlive the reader.
  explicit Group(const PlistValue& value) : value_(value) {}

  // A missing key is no error and leaves the field as it was, which is empty for the freshly made
  // structs below. The other readers follow the same rule.
  void text(std::string_view key, std::optional<std::string>& field) const {
    const auto* v = value_.find(key);
    if (!v) return;
    if (!v->isString()) mismatch(key, "a text");
    field = *v->string();
  }
  void integer(std::string_view key, std::optional<std::int64_t>& field) const {
    const auto* v = value_.find(key);
    if (!v) return;
    field = exactInteger(key, *v);
  }
  void real(std::string_view key, std::optional<double>& field) const {
    const auto* v = value_.find(key);
    if (!v) return;
    const auto number = v->real();
    // The separate boolean test keeps true and false from passing as numbers.
    if (!number || v->isBoolean()) mismatch(key, "a number");
    field = *number;
  }
  // A value that is no integer at all still throws here; only an integer without a matching
  // enumerator is tolerated.
  template <class E>
  void code(std::string_view key, std::optional<E>& field) const {
    const auto* v = value_.find(key);
    if (!v) return;
    // An unknown code loses only this field: the rest of the record is good data.
    field = fromRawValue<E>(exactInteger(key, *v));
  }
  void integers(std::string_view key, std::optional<std::vector<std::int64_t>>& field) const {
    const auto* v = value_.find(key);
    if (!v) return;
    if (!v->isArray()) mismatch(key, "a list");
    std::vector<std::int64_t> out;
    // The list is built aside and moved in only once it is complete, so one bad element throws
    // without leaving half a list in the field. An empty stored list gives an empty vector, which
    // differs from a missing key.
    for (const auto& element : *v->array()) out.push_back(exactInteger(key, element));
    field = std::move(out);
  }
  void reals(std::string_view key, std::optional<std::vector<double>>& field) const {
    const auto* v = value_.find(key);
    if (!v) return;
    if (!v->isArray()) mismatch(key, "a list");
    std::vector<double> out;
    for (const auto& element : *v->array()) {
      const auto number = element.real();
      if (!number) mismatch(key, "a list of numbers");
      out.push_back(*number);
    }
    field = std::move(out);
  }
  // Returns null for a missing group, so the caller can leave its optional struct empty. The
  // pointer leads into the parsed tree and is valid only as long as that tree.
  const PlistValue* group(std::string_view key) const {
    const auto* v = value_.find(key);
    if (v && !v->isDict()) mismatch(key, "a dictionary");
    return v;
  }

 private:
  // Accepts a whole number even when it is stored as a real: 3.0 becomes 3, while 2.5 differs from
  // its truncated self and ends in mismatch. A boolean cannot enter through the real branch.
  static std::int64_t exactInteger(std::string_view key, const PlistValue& v) {
    if (const auto i = v.integer()) return *i;
    if (const auto r = v.real(); r && !v.isBoolean()) {
      if (*r == static_cast<double>(static_cast<std::int64_t>(*r)) && *r >= -9.2e18 && *r <= 9.2e18) {
        return static_cast<std::int64_t>(*r);
      }
    }
    mismatch(key, "an integer");
  }

  const PlistValue& value_;
};

// The key strings are the stored spelling and must match exactly. A misspelt key would raise no
// error, since it looks just like a missing one.
ApplePhotosTIFF decodeTIFF(const Group& g) {
  ApplePhotosTIFF t;
  g.integer("ResolutionUnit", t.resolutionUnit);
  g.text("Software", t.software);
  g.text("DateTime", t.dateTime);
  g.real("XResolution", t.XResolution);
  g.text("Model", t.model);
  g.text("Make", t.make);
  g.text("SerialNumber", t.serialNumber);
  g.text("Copyright", t.copyright);
  g.real("YResolution", t.YResolution);
  return t;
}

// Dates and times stay texts here. Of these, only DateCreated is parsed later, by makeIPTC.
ApplePhotosIPTC decodeIPTC(const Group& g) {
  ApplePhotosIPTC i;
  g.text("Country/PrimaryLocationName", i.primaryLocation);
  g.text("DigitalCreationDate", i.digitalCreationDate);
  g.text("DigitalCreationTime", i.digitalCreationTime);
  g.text("DateCreated", i.dateCreated);
  g.text("TimeCreated", i.timeCreated);
  g.text("CopyrightNotice", i.copyrightNotice);
  g.text("UsageTerms", i.usageTerms);
  g.integer("StarRating", i.starRating);
  return i;
}

// Enumerated settings go through code(), so an unknown value costs one field, while measurements
// go through real() and must be numbers. The date texts are kept but makeEXIF does not pass them
// on.
ApplePhotosEXIF decodeEXIF(const Group& g) {
  ApplePhotosEXIF e;
  g.real("Contrast", e.contrast);
  g.integers("ExifVersion", e.exifVersion);
  g.code("LightSource", e.lightSource);
  g.code("Flash", e.flash);
  g.text("LensModel", e.lensModel);
  g.real("RecommendedExposureIndex", e.recommendedExposureIndex);
  g.code("ExposureMode", e.exposureMode);
  g.reals("LensSpecification", e.lensSpecification);
  g.real("Saturation", e.saturation);
  g.real("FNumber", e.fNumber);
  g.code("FileSource", e.fileSource);
  g.real("Sharpness", e.sharpness);
  g.real("ApertureValue", e.apertureValue);
  g.code("MeteringMode", e.meteringMode);
  // Read as a list of reals although the speed ends up an integer; makeEXIF takes the first entry
  // and converts it.
  g.reals("ISOSpeedRatings", e.ISOSpeedRatings);
  g.real("ExposureBiasValue", e.exposureBiasValue);
  g.real("ShutterSpeedValue", e.shutterSpeedValue);
  g.code("SceneCaptureType", e.sceneCaptureType);
  g.real("MaxApertureValue", e.maxApertureValue);
  g.code("CustomRendered", e.customRendered);
  g.real("FocalLength", e.focalLength);
  g.code("FocalPlaneResolutionUnit", e.focalPlaneResolutionUnit);
  g.real("FocalPlaneXResolution", e.focalPlaneXResolution);
  g.real("FocalPlaneYResolution", e.focalPlaneYResolution);
  g.text("DateTimeOriginal", e.dateTimeOriginal);
  g.code("SceneType", e.sceneType);
  g.code("ColorSpace", e.colorSpace);
  g.integer("FocalLenIn35mmFilm", e.focalLenIn35mmFilm);
  g.real("DigitalZoomRatio", e.digitalZoomRatio);
  g.code("SensitivityType", e.sensitivityType);
  g.real("BrightnessValue", e.brightnessValue);
  g.text("DateTimeDigitized", e.dateTimeDigitized);
  g.code("WhiteBalance", e.whiteBalance);
  g.real("ExposureTime", e.exposureTime);
  g.code("ExposureProgram", e.exposureProgram);
  return e;
}

// Coordinates and their reference letters are kept side by side, with no sign applied from the
// reference. makeEXIF does not read this group.
ApplePhotosGPS decodeGPS(const Group& g) {
  ApplePhotosGPS p;
  g.real("Latitude", p.latitude);
  g.text("LatitudeRef", p.latitudeRef);
  g.real("Longitude", p.longitude);
  g.text("LongitudeRef", p.longitudeRef);
  g.real("Altitude", p.altitude);
  g.real("ImgDirection", p.imgDirection);
  g.real("DestBearing", p.destBearing);
  g.text("DestBearingRef", p.destBearingRef);
  return p;
}

// Takes its list by value, so the caller's keywords or faces keep their order. Duplicates stay in
// the result.
std::vector<std::string> sortedTexts(std::vector<std::string> texts) {
  std::sort(texts.begin(), texts.end(),
            [](const std::string& a, const std::string& b) { return compareNormalizedText(a, b) < 0; });
  return texts;
}

}  // namespace

ApplePhotosMediaProperties ApplePhotosMediaProperties::decode(std::span<const std::uint8_t> bytes) {
  // Refuses an oversized blob before any parsing; a blob of exactly kMaxBytes still passes.
  if (bytes.size() > kMaxBytes) throw std::runtime_error("media properties: the property list is too large");
  platform::PlistLimits limits;
  limits.maxBytes = kMaxBytes;
  // Depth and node count are bounded as well as size, because a small blob can still nest deeply
  // or hold very many values.
  limits.maxDepth = 16;
  limits.maxNodes = 100'000;
  const auto root = platform::Plist::parse(bytes, "media properties", limits);
  if (!root.isDict()) throw std::runtime_error("media properties: the root is not a dictionary");
  // The root lives until the end of this function, which keeps this reader and the group pointers
  // taken from it valid.
  const Group g(root);
  ApplePhotosMediaProperties m;
  g.integer("PixelHeight", m.pixelHeight);
  g.integer("PixelWidth", m.pixelWidth);
  g.text("ColorModel", m.colorModel);
  g.text("ProfileName", m.profileName);
  g.integer("Depth", m.depth);
  g.code("Orientation", m.orientation);
  g.real("DPIWidth", m.dpiWidth);
  g.real("DPIHeight", m.dpiHeight);
  // A group that is present but empty still yields an engaged struct with empty fields. This
  // matters for makeIPTC and makeEXIF, which test for the presence of the group.
  if (const auto* v = g.group("{TIFF}")) m.tiff = decodeTIFF(Group(*v));
  if (const auto* v = g.group("{IPTC}")) m.iptc = decodeIPTC(Group(*v));
  if (const auto* v = g.group("{Exif}")) m.exif = decodeEXIF(Group(*v));
  if (const auto* v = g.group("{ExifAux}")) {
    ApplePhotosExifAux aux;
    Group(*v).text("LensModel", aux.lensModel);
    m.exifAux = aux;
  }
  if (const auto* v = g.group("{GPS}")) m.gps = decodeGPS(Group(*v));
  return m;
}

// The initialisers follow the declaration order of the members, not the parameter order, in which
// the dates come second. Nothing is decoded here, and the capture time stays empty until
// setCaptureTime is called.
ApplePhotosMetadataObject::ApplePhotosMetadataObject(std::optional<ApplePhotosStringNotes> stringData,
                                                     std::optional<ApplePhotosDateNotes> dateData,
                                                     std::optional<ApplePhotosDecimalNotes> decimalData,
                                                     std::optional<ApplePhotosIntegerNotes> integerData,
                                                     std::optional<std::vector<std::uint8_t>> mediaPropertiesData,
                                                     std::optional<bool> favorite, std::optional<double> latitude,
                                                     std::optional<double> longitude)
    : stringData_(std::move(stringData)),
      decimalData_(std::move(decimalData)),
      integerData_(std::move(integerData)),
      dateData_(std::move(dateData)),
      mediaPropertiesAsBinary_(std::move(mediaPropertiesData)),
      latitude_(latitude),
      longitude_(longitude),
      favorite_(favorite) {}

std::optional<ApplePhotosMediaProperties> ApplePhotosMetadataObject::mediaProperties() const {
  std::lock_guard lock(cacheMutex_);
  if (mediaProperties_) return mediaProperties_;
  if (!mediaPropertiesAsBinary_ || mediaPropertiesAsBinary_->empty()) return std::nullopt;
  try {
    // Only a completed decode reaches the cache. A throw leaves it empty, so bytes that do not
    // decode are parsed again at each call.
    mediaProperties_ = ApplePhotosMediaProperties::decode(*mediaPropertiesAsBinary_);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // Returns a copy, so callers can use the result after the lock is released.
  return mediaProperties_;
}

std::optional<std::string> ApplePhotosMetadataObject::lookUp(std::string_view key) const {
  if (!stringData_) return std::nullopt;
  // The map has no transparent comparison, hence the temporary string for the search.
  const auto it = stringData_->find(std::string(key));
  if (it == stringData_->end()) return std::nullopt;
  // An empty text counts as found and is returned as it is.
  return it->second;
}

std::optional<std::string> ApplePhotosMetadataObject::title() const {
  return lookUp(imageio::kCGImagePropertyIPTCObjectName);
}
// This note is stored under a literal key, unlike its neighbours, which use the image property
// constants.
std::optional<std::string> ApplePhotosMetadataObject::caption() const { return lookUp("iptcCaptionAbstract"); }
std::optional<std::string> ApplePhotosMetadataObject::creator() const {
  return lookUp(imageio::kCGImagePropertyIPTCByline);
}
std::optional<std::string> ApplePhotosMetadataObject::usageTerms() const {
  return lookUp(imageio::kCGImagePropertyIPTCRightsUsageTerms);
}

std::optional<std::string> ApplePhotosMetadataObject::copyright() const {
  // A note that exists wins even if its text is empty, and spares the decode. The fallback is the
  // TIFF field; the IPTC notice is offered separately by mediaCopyrightNotice.
  if (auto notice = lookUp(imageio::kCGImagePropertyIPTCCopyrightNotice)) return notice;
  const auto properties = mediaProperties();
  if (!properties || !properties->tiff) return std::nullopt;
  return properties->tiff->copyright;
}

std::string ApplePhotosMetadataObject::description() const {
  return "📸 Apple Photos Metadata (Caption: " + caption().value_or("Untitled") +
         "), Creator: " + creator().value_or("Unspecified") + ", Copyright: " + copyright().value_or("Unspecified") +
         ", Rights: " + usageTerms().value_or("Unspecified") + ", Rating: 0";
}

std::optional<std::string> ApplePhotosMetadataObject::mediaCopyrightNotice() const {
  const auto properties = mediaProperties();
  if (!properties || !properties->iptc) return std::nullopt;
  return properties->iptc->copyrightNotice;
}

std::optional<int64_t> ApplePhotosMetadataObject::storedMediaStarRating() const {
  const auto properties = mediaProperties();
  if (!properties || !properties->iptc) return std::nullopt;
  return properties->iptc->starRating;
}

std::optional<int64_t> ApplePhotosMetadataObject::mediaStarRating() const {
  const auto rating = storedMediaStarRating();
  // A stored -1 passes through, while -2 and lower give no rating at all.
  if (!rating || *rating < -1) return std::nullopt;
  // A stored 7 becomes 5. The explicit template type is needed because the literal 5 is an int and
  // deduction would find two types.
  return std::min<int64_t>(*rating, 5);
}

IPTC ApplePhotosMetadataObject::iptcFromMediaProperties(const KeywordList& keywords, const FaceList& faces) const {
  return makeIPTC(mediaProperties(), keywords, faces);
}

// The date and position come from the object itself, so they are filled in even when there are no
// media properties or they do not decode.
EXIF ApplePhotosMetadataObject::exifFromMediaProperties() const {
  auto exif = makeEXIF(mediaProperties());
  if (captureDate_) {
    // One capture time serves as both dates. The offset is replaced along with them, so an unset
    // offset stays unset rather than being mixed with another source.
    exif._captureDate = captureDate_;
    exif._originalDate = captureDate_;
    exif.utcOffset = captureDateOffset_;
  }
  // The stored image properties never carry the position; the row's own (the one Photos shows,
  // the user's correction included) does. Out-of-range values are Photos' "no position".
  if (latitude_ && longitude_ && std::isfinite(*latitude_) && std::isfinite(*longitude_) &&
      std::fabs(*latitude_) <= 90 && std::fabs(*longitude_) <= 180) {
    // Both coordinates are needed: a latitude of 48.2 without a longitude sets nothing. The limits
    // themselves, 90 and 180, are accepted.
    exif.gps.setLatitude(*latitude_);
    exif.gps.setLongitude(*longitude_);
  }
  return exif;
}

IPTC ApplePhotosMetadataObject::makeIPTC(const std::optional<ApplePhotosMediaProperties>& from,
                                         const KeywordList& keywords, const FaceList& faces) {
  IPTC iptc;
  // Without an IPTC group the result is empty, and the keywords and faces passed in are not used.
  if (!from || !from->iptc) return iptc;
  const auto& group = *from->iptc;
  iptc.copyright.copyright = group.copyrightNotice;
  iptc.copyright.usageTerms = group.usageTerms;
  if (group.dateCreated) iptc.image.dateCreated = MetaUtilities::exifDate(*group.dateCreated);
  iptc.image.location = group.primaryLocation;
  // No keyword list leaves the field unset, while an empty list gives an empty one. Keywords
  // without a name are skipped.
  if (keywords) {
    std::vector<std::string> names;
    for (const auto& keyword : *keywords) {
      if (keyword.name) names.push_back(*keyword.name);
    }
    iptc.content.keywords = sortedTexts(std::move(names));
  }
  iptc.content.faces = faces ? std::optional(sortedTexts(*faces)) : std::nullopt;
  return iptc;
}

EXIF ApplePhotosMetadataObject::makeEXIF(const std::optional<ApplePhotosMediaProperties>& from) {
  EXIF exif;
  if (!from) return exif;
  // The pixel size, the camera fields from TIFF and the colour model are copied only when the Exif
  // group exists, although they are stored outside it.
  if (from->exif) {
    const auto& e = *from->exif;
    exif.image.pixelWidth = from->pixelWidth;
    exif.image.pixelHeight = from->pixelHeight;
    exif.photo.colorSpace = e.colorSpace;
    exif.photo.model = from->tiff ? from->tiff->model : std::nullopt;
    exif.photo.make = from->tiff ? from->tiff->make : std::nullopt;
    exif.photo.serialNumber = from->tiff ? from->tiff->serialNumber : std::nullopt;
    exif.photo.software = from->tiff ? from->tiff->software : std::nullopt;
    exif.photo.lens = e.lensModel;
    exif.photo.focalLength = e.focalLength;
    exif.photo.focalLengthIn35mmFilm = e.focalLenIn35mmFilm;
    // Read by position, so only a list of exactly four is used: 24, 70, 2.8, 4 gives focal lengths
    // 24 to 70 and apertures 2.8 and 4. Other lengths leave all four fields empty.
    if (e.lensSpecification && e.lensSpecification->size() == 4) {
      exif.photo.minFocalLength = (*e.lensSpecification)[0];
      exif.photo.maxFocalLength = (*e.lensSpecification)[1];
      exif.photo.minFocalAperture = (*e.lensSpecification)[2];
      exif.photo.maxFocalAperture = (*e.lensSpecification)[3];
    }
    exif.exposure.exposureTime = e.exposureTime;
    exif.exposure.aperture = e.apertureValue;
    exif.exposure.maxApertureValue = e.maxApertureValue;
    // The emptiness test must come before front(), which is undefined on an empty vector. Only the
    // first speed is used, and the cast drops a fraction: 64.5 becomes 64.
    if (e.ISOSpeedRatings && !e.ISOSpeedRatings->empty()) {
      const double iso = e.ISOSpeedRatings->front();
      // Only a finite speed inside the integer range is a speed at all.
      if (std::isfinite(iso) && iso > -9.2e18 && iso < 9.2e18) exif.exposure.ISO = static_cast<std::int64_t>(iso);
    }
    exif.exposure.brightness = e.brightnessValue;
    exif.exposure.contrast = e.contrast;
    exif.exposure.saturation = e.saturation;
    exif.exposure.sharpness = e.sharpness;
    exif.exposure.exposureBiasValue = e.exposureBiasValue;
    exif.exposure.lightSource = e.lightSource;
    exif.exposure.whiteBalance = e.whiteBalance;
    exif.exposure.exposureMode = e.exposureMode;
    exif.exposure.exposureProgram = e.exposureProgram;
    exif.exposure.meteringMode = e.meteringMode;
    exif.exposure.colorModel = from->colorModel;
    // The EXIF standard's reading of the code: return light in bits 1-2, firing mode in bits 3-4.
    if (e.flash) exif.flash = EXIF::ExifFlash(rawValue(*e.flash));
  }
  // Stands outside the Exif block and after it, so this lens name replaces the one from the Exif
  // group and is also used when that group is missing.
  if (from->exifAux && from->exifAux->lensModel) exif.photo.lens = from->exifAux->lensModel;
  return exif;
}

}  // namespace tremoline::kit
