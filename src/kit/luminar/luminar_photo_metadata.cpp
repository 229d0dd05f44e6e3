/*
 * Gathers a catalog photo's metadata from Luminar's camera row or, where that row is not marked as
 * filled, from the master file, and hands it out as IPTC and EXIF. `luminarPhotoMetadata` fills
 * tables of texts and numbers by key; `exif()` later turns those keys into typed fields, while the
 * text getters and `iptc()` put the migrated IPTC before the text table. The tables stay unchanged
 * once an object is handed out, so copies from `withMarks` share them and they are read without a
 * lock. Capture date, file position, marks and migrated IPTC can change later, and `mutex_` guards
 * them.
 */
#include "kit/luminar/luminar_photo_metadata.h"

#include <algorithm>
#include <cmath>

#include "kit/metadata/meta_container.h"
#include "kit/metadata/metadata_types.h"
#include "kit/model/keywords.h"

namespace tremoline::kit {

namespace k = luminar_keys;

namespace {

// JSON texts of outside origin: a migrated IPTC larger than this is not decoded.
constexpr std::size_t kMaximumMigratedIPTCBytes = 1 << 20;

// Missing, oversized and malformed JSON all end as null, which the getters treat as "no migrated
// IPTC" and answer from the text table where they have a key for it.
std::shared_ptr<const IPTC> decodeIPTC(const std::optional<std::string>& json) {
  if (!json || json->size() > kMaximumMigratedIPTCBytes) return nullptr;
  try {
    return std::make_shared<const IPTC>(IPTC::fromJSON(*json));
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::optional<std::int64_t> roundedCode(const std::optional<double>& value) {
  // These tests must come before the cast: converting NaN, infinity or a figure beyond 64 bits to
  // an integer is undefined. Halves round away from zero, so 2.5 gives 3.
  if (!value || !std::isfinite(*value) || std::fabs(*value) > 1e15) return std::nullopt;
  return static_cast<std::int64_t>(std::round(*value));
}

// Only a listed code becomes an enum value; a metering mode of 7, absent from its list in
// `exif()`, gives none instead of a value without a meaning.
template <class Enum>
std::optional<Enum> enumFromCode(std::optional<std::int64_t> code, std::initializer_list<std::int64_t> valid) {
  if (!code) return std::nullopt;
  if (std::find(valid.begin(), valid.end(), *code) == valid.end()) return std::nullopt;
  return static_cast<Enum>(*code);
}

// Stable, so names that compare as equal keep the order they came in.
void sortTexts(std::vector<std::string>& texts) {
  std::stable_sort(texts.begin(), texts.end(),
                   [](const std::string& a, const std::string& b) { return compareNormalizedText(a, b) < 0; });
}

}  // namespace

// A table that is not given stays a null pointer, and the lookups test for that first. The
// migrated JSON is decoded once here, not at each read.
LuminarCatalogPhotoMetadata::LuminarCatalogPhotoMetadata(std::optional<StringTable> exifStringData,
                                                         std::optional<NumberTable> exifNumberData,
                                                         std::optional<StringTable> iptcStringData,
                                                         const std::optional<std::string>& migratedIPTCJSON,
                                                         std::optional<MetaDate> captureDate,
                                                         std::optional<int> starRating, std::optional<bool> favorite,
                                                         std::optional<EXIF::EXIFOrientation> orientation)
    : exifStringData_(exifStringData ? std::make_shared<const StringTable>(std::move(*exifStringData)) : nullptr),
      exifNumberData_(exifNumberData ? std::make_shared<const NumberTable>(std::move(*exifNumberData)) : nullptr),
      iptcStringData_(iptcStringData ? std::make_shared<const StringTable>(std::move(*iptcStringData)) : nullptr),
      orientation_(orientation),
      migratedIPTC_(decodeIPTC(migratedIPTCJSON)),
      captureDate_(captureDate),
      starRating_(starRating),
      favorite_(favorite) {}

// Makes a copy with new marks and leaves this object as it is. Rating, favourite and migrated IPTC
// are taken from the arguments alone: passing none clears them in the copy. Capture date, position
// and orientation carry over.
std::shared_ptr<LuminarCatalogPhotoMetadata> LuminarCatalogPhotoMetadata::withMarks(
    std::optional<int> starRating, std::optional<bool> favorite,
    const std::optional<std::string>& migratedIPTCJSON) const {
  auto copy = std::make_shared<LuminarCatalogPhotoMetadata>(std::nullopt, std::nullopt, std::nullopt, migratedIPTCJSON,
                                                            captureDate(), starRating, favorite, orientation_);
  // The constructor got no tables, so these assignments share the existing ones instead of
  // duplicating their contents. No lock is needed, as nothing else holds the copy yet.
  copy->exifStringData_ = exifStringData_;
  copy->exifNumberData_ = exifNumberData_;
  copy->iptcStringData_ = iptcStringData_;
  if (const auto position = filePosition()) copy->setFilePosition(*position);
  return copy;
}

void LuminarCatalogPhotoMetadata::updateMigratedIPTC(const std::optional<std::string>& json) {
  // Decoded before the lock is taken, so readers do not wait for the parsing. JSON that does not
  // decode removes the earlier IPTC.
  auto decoded = decodeIPTC(json);
  std::lock_guard lock(mutex_);
  migratedIPTC_ = std::move(decoded);
}

std::optional<IPTC> LuminarCatalogPhotoMetadata::migratedIPTC() const {
  std::shared_ptr<const IPTC> migrated;
  {
    std::lock_guard lock(mutex_);
    // Only the pointer is copied under the lock. It keeps the constant IPTC alive for the copy
    // below, even if `updateMigratedIPTC` swaps in another one meanwhile.
    migrated = migratedIPTC_;
  }
  if (!migrated) return std::nullopt;
  return *migrated;
}
std::optional<MetaDate> LuminarCatalogPhotoMetadata::captureDate() const {
  std::lock_guard lock(mutex_);
  return captureDate_;
}
void LuminarCatalogPhotoMetadata::setCaptureDate(std::optional<MetaDate> date) {
  std::lock_guard lock(mutex_);
  captureDate_ = date;
}
std::optional<EXIF::ExifGPS> LuminarCatalogPhotoMetadata::filePosition() const {
  std::lock_guard lock(mutex_);
  return filePosition_;
}
void LuminarCatalogPhotoMetadata::setFilePosition(const EXIF::ExifGPS& position) {
  // A position counts with both coordinates or with an altitude alone. A latitude without
  // longitude and altitude is ignored, and the position stored before stays.
  if (!(position._latitude && position._longitude) && !position.altitude) return;
  std::lock_guard lock(mutex_);
  filePosition_ = position;
}
void LuminarCatalogPhotoMetadata::setStarRating(std::optional<int> rating) {
  std::lock_guard lock(mutex_);
  starRating_ = rating;
}
void LuminarCatalogPhotoMetadata::setFavorite(std::optional<bool> favorite) {
  std::lock_guard lock(mutex_);
  favorite_ = favorite;
}

std::optional<std::string> LuminarCatalogPhotoMetadata::iptcText(const char* key) const {
  if (!iptcStringData_) return std::nullopt;
  const auto found = iptcStringData_->find(key);
  if (found == iptcStringData_->end()) return std::nullopt;
  return found->second;
}

std::optional<std::string> LuminarCatalogPhotoMetadata::title() const {
  if (const auto migrated = migratedIPTC()) return migrated->status.title;
  return iptcText(k::kIPTCObjectName);
}
std::optional<std::string> LuminarCatalogPhotoMetadata::caption() const {
  if (const auto migrated = migratedIPTC()) return migrated->content.description;
  return iptcText(k::kIPTCCaptionAbstract);
}
std::optional<std::string> LuminarCatalogPhotoMetadata::copyright() const {
  if (const auto migrated = migratedIPTC()) return migrated->copyright.copyright;
  return iptcText(k::kIPTCCopyrightNotice);
}
std::optional<std::string> LuminarCatalogPhotoMetadata::creator() const {
  if (const auto migrated = migratedIPTC()) {
    if (!migrated->contact.creator) return std::nullopt;
    std::string joined;
    // The separator depends on the text so far, so two names "A" and "B" give "A, B". An empty
    // list gives an empty text, not none.
    for (const auto& name : *migrated->contact.creator) joined += (joined.empty() ? "" : ", ") + name;
    return joined;
  }
  // The camera make is no one's name: without migrated IPTC the image has no creator.
  return std::nullopt;
}
std::optional<std::string> LuminarCatalogPhotoMetadata::usageTerms() const {
  if (const auto migrated = migratedIPTC()) return migrated->copyright.usageTerms;
  return iptcText(k::kIPTCRightsUsageTerms);
}
std::optional<int> LuminarCatalogPhotoMetadata::starRating() const {
  std::lock_guard lock(mutex_);
  return starRating_;
}
std::optional<bool> LuminarCatalogPhotoMetadata::favorite() const {
  std::lock_guard lock(mutex_);
  return favorite_;
}

std::string LuminarCatalogPhotoMetadata::description() const {
  // Read once, so the test and the value below come from the same locked read.
  const auto favourite = favorite();
  return "📸 Luminar Metadata (Caption: " + caption().value_or("Untitled") +
         "), Creator: " + creator().value_or("Unspecified") + ", Copyright: " + copyright().value_or("Unspecified") +
         ", Rights: " + usageTerms().value_or("Unspecified") + ", Rating: " + std::to_string(starRating().value_or(0)) +
         ", Favorite: " + (favourite ? (*favourite ? "yes" : "no") : "-");
}

// Starts from the migrated IPTC and fills only what it leaves unset, so the copying has to come
// first. Title and usage terms are not filled in from the table here.
IPTC LuminarCatalogPhotoMetadata::iptc(const KeywordList& keywords, const FaceList& faces) const {
  IPTC result;
  if (const auto migrated = migratedIPTC()) {
    result.contact = migrated->contact;
    result.content = migrated->content;
    result.copyright = migrated->copyright;
    result.image = migrated->image;
    result.status = migrated->status;
    result.extended = migrated->extended;
  }
  if (!result.copyright.copyright) result.copyright.copyright = iptcText(k::kIPTCCopyrightNotice);
  if (!result.content.description) result.content.description = iptcText(k::kIPTCCaptionAbstract);
  if (!result.image.dateCreated) result.image.dateCreated = captureDate();
  // A keyword list present in the migrated IPTC, even an empty one, keeps the catalog's keywords
  // out. Keywords without a name are skipped; if none has one, the result is an empty list rather
  // than none.
  if (!result.content.keywords && keywords) {
    std::vector<std::string> names;
    for (const auto& keyword : *keywords) {
      if (keyword.name) names.push_back(*keyword.name);
    }
    sortTexts(names);
    result.content.keywords = std::move(names);
  }
  if (!result.content.faces && faces) {
    auto names = *faces;
    sortTexts(names);
    result.content.faces = std::move(names);
  }
  return result;
}

EXIF LuminarCatalogPhotoMetadata::exif() const {
  EXIF result;
  // Passes a stored 0 through; used where 0 is a valid answer, such as an exposure bias or an enum
  // code.
  const auto number = [&](const char* key) -> std::optional<double> {
    if (!exifNumberData_) return std::nullopt;
    const auto found = exifNumberData_->find(key);
    if (found == exifNumberData_->end()) return std::nullopt;
    return found->second;
  };
  // Luminar's camera row has no NULL: a row filled from a file without the value holds 0, which
  // no lens or exposure measures.
  const auto measured = [&](const char* key) -> std::optional<double> {
    const auto value = number(key);
    return value && *value != 0 ? value : std::nullopt;
  };
  const auto text = [&](const char* key) -> std::optional<std::string> {
    if (!exifStringData_) return std::nullopt;
    const auto found = exifStringData_->find(key);
    if (found == exifStringData_->end()) return std::nullopt;
    return found->second;
  };
  result._captureDate = captureDate();
  // The table's time stands in when no capture date is set, so clearing the date with
  // `setCaptureDate` still leaves a dated EXIF if the table holds one. The seconds are checked
  // before they are converted.
  if (!result._captureDate) {
    if (const auto seconds = number(k::kExifDateTimeOriginal); seconds && metaDateHolds(*seconds)) {
      result._captureDate = floatingDate(metaDateFromUnixSeconds(*seconds), 0);
    }
  }
  if (auto v = text(k::kTIFFModel)) result.photo.model = v;
  if (auto v = text(k::kTIFFMake)) result.photo.make = v;
  if (auto v = text(k::kPhotoLensModel)) result.photo.lens = v;
  if (auto v = measured(k::kExifFocalLength)) result.photo.focalLength = v;
  // NaN passes `measured`, since it differs from 0, so it must be stopped here before the integer
  // cast. The fraction is cut off: 27.9 gives 27.
  if (auto v = measured(k::kExifFocalLenIn35mmFilm); v && std::isfinite(*v) && std::fabs(*v) < 1e15) {
    result.photo.focalLengthIn35mmFilm = static_cast<std::int64_t>(std::trunc(*v));
  }
  if (auto v = measured(k::kExifFocalLenMax)) result.photo.maxFocalLength = v;
  if (auto v = measured(k::kExifFocalLenMin)) result.photo.minFocalLength = v;
  if (auto v = measured(k::kExifExposureTime)) {
    result.exposure.exposureTime = v;
  } else if (auto shutter = number(k::kExifShutterSpeedValue);
             shutter && std::isfinite(*shutter) && std::fabs(*shutter) < 60) {
    // An APEX shutter speed: a whole number of seconds, or one over a whole number.
    const double t = std::exp(-*shutter * std::log(2.0));
    result.exposure.exposureTime = t >= 1 ? std::round(t) : 1.0 / std::round(1.0 / t);
  }
  if (auto v = number(k::kExifExposureBiasValue)) result.exposure.exposureBiasValue = v;
  // Taken over without an APEX conversion: `luminarPhotoMetadata` stores the same figure under
  // this key as under `kExifFNumber`.
  if (auto v = measured(k::kExifApertureValue)) result.exposure.aperture = v;
  if (auto v = roundedCode(measured(k::kExifISOSpeed))) result.exposure.ISO = v;
  result.exposure.lightSource = enumFromCode<EXIF::EXIFLightSource>(
      roundedCode(number(k::kExifLightSource)),
      {0, 1, 2, 3, 4, 9, 10, 11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 22, 23, 24, 255});
  result.exposure.whiteBalance =
      enumFromCode<EXIF::EXIFWhiteBalance>(roundedCode(number(k::kExifWhiteBalance)), {0, 1});
  result.exposure.meteringMode =
      enumFromCode<EXIF::EXIFMeteringMode>(roundedCode(number(k::kExifMeteringMode)), {0, 1, 2, 3, 4, 5, 6, 255});
  result.exposure.exposureProgram = enumFromCode<EXIF::EXIFExposureProgram>(
      roundedCode(number(k::kExifExposureProgram)), {0, 1, 2, 3, 4, 5, 6, 7, 8});
  result.image.orientation = orientation_;
  // `filePosition()` returned a copy, so moving from it leaves the stored position intact.
  if (auto position = filePosition()) result.gps = std::move(*position);
  return result;
}

// The two sources are never mixed for camera data: a filled row is used alone and the master is
// not opened, which leaves orientation and position unset. Without a filled row and without a path
// the tables stay empty. Date, marks and migrated IPTC apply in every case.
std::shared_ptr<LuminarCatalogPhotoMetadata> luminarPhotoMetadata(const LuminarExifMetadata& row,
                                                                  const std::optional<std::string>& masterPath,
                                                                  std::int64_t rating, std::optional<bool> favorite,
                                                                  const std::optional<std::string>& migratedIPTC) {
  LuminarCatalogPhotoMetadata::StringTable texts;
  LuminarCatalogPhotoMetadata::NumberTable numbers;
  std::optional<EXIF::EXIFOrientation> orientation;
  std::optional<EXIF::ExifGPS> position;
  // An absent value leaves the earlier entry in place, so of two calls with the same key the last
  // value present wins. The order of the two `kTIFFMake` calls below relies on this.
  const auto setText = [&](const char* key, const std::optional<std::string>& value) {
    if (value) texts[key] = *value;
  };
  // Zeros are stored like any other number; `exif()` decides per key whether 0 means "not
  // recorded".
  const auto setNumber = [&](const char* key, std::optional<double> value) {
    if (value) numbers[key] = *value;
  };
  if (row.is_full_filled_bool) {
    setText(k::kTIFFModel, row.camera_model_wide_ch);
    // The camera name, when Luminar recorded one, wins over the maker.
    setText(k::kTIFFMake, row.camera_maker_wide_ch);
    setText(k::kTIFFMake, row.camera_name_wide_ch);
    setText(k::kExifLensMake, row.lens_maker_wide_ch);
    setText(k::kPhotoLensModel, row.lens_pretty_name_wide_ch);
    setText(k::kDNGAnalogBalance, row.analog_balance);
    setNumber(k::kExifFNumber, row.number);
    setNumber(k::kExifFocalLength, row.focal_len);
    setNumber(k::kExifFocalLenIn35mmFilm, row.focal_len35mm);
    setNumber(k::kExifFocalLenMax, row.focal_len_max);
    setNumber(k::kExifFocalLenMin, row.focal_len_min);
    setNumber(k::kNikonFocusDistance, row.focus_distance);
    setNumber(k::kExifExposureProgram, row.ad_tone_exposure);
    setNumber(k::kExifToneContrast, row.ad_tone_contrast);
    setNumber(k::kExifWhiteBalance, static_cast<double>(row.white_balance));
    setNumber(k::kCIFFWhiteBalanceIndex, static_cast<double>(row.white_balance_index));
    setNumber(k::kExifMeteringMode, static_cast<double>(row.metering_mode));
    setNumber(k::kExifApertureValue, row.number);
    setNumber(k::kExifExposureTime, row.shutter_speed);
    setNumber(k::kExifShutterMax, row.shutter_max);
    setNumber(k::kExifShutterMin, row.shutter_min);
    setNumber(k::kExifExposureBiasValue, row.ev);
    setNumber(k::kExifISOSpeed, row.iso_speed);
    setNumber(k::kCIFFMeasuredEV, row.ev);
    setNumber(k::kExifCompressedBitsPerPixel, static_cast<double>(row.bits_per_sample));
    setNumber(k::kExifLightSource, static_cast<double>(row.light_source));
    // A 0 is kept out because `exif()` reads this key with `number`, which would hand it on as a
    // time in 1970.
    if (row.date_time_int_64 != 0) setNumber(k::kExifDateTimeOriginal, static_cast<double>(row.date_time_int_64));
  } else if (masterPath) {
    auto container = MetaContainer::withImagePath(*masterPath);
    // The load comes before the reads below. Orientation is taken even when the container has no
    // EXIF.
    container->_load();
    orientation = container->orientation();
    if (const auto& exif = container->exif) {
      position = exif->gps;
      const auto& photo = exif->photo;
      const auto& exposure = exif->exposure;
      setText(k::kTIFFModel, photo.model);
      setText(k::kTIFFMake, photo.make);
      setText(k::kExifLensMake, photo.lens);
      setText(k::kPhotoLensModel, photo.lens);
      setNumber(k::kExifFNumber, exposure.aperture);
      setNumber(k::kExifFocalLength, photo.focalLength);
      // Integers and codes need a cast to double, so each is tested before it is dereferenced.
      // Optional doubles go in directly, as `setNumber` skips an absent one.
      if (photo.focalLengthIn35mmFilm) setNumber(k::kExifFocalLenIn35mmFilm, double(*photo.focalLengthIn35mmFilm));
      setNumber(k::kExifFocalLenMax, photo.maxFocalLength);
      setNumber(k::kExifFocalLenMin, photo.minFocalLength);
      setNumber(k::kNikonFocusDistance, photo.focusDistance);
      if (exposure.exposureProgram) setNumber(k::kExifExposureProgram, double(*exposure.exposureProgram));
      setNumber(k::kExifToneContrast, exposure.contrast);
      if (exposure.whiteBalance) setNumber(k::kExifWhiteBalance, double(*exposure.whiteBalance));
      if (exposure.meteringMode) setNumber(k::kExifMeteringMode, double(*exposure.meteringMode));
      setNumber(k::kExifApertureValue, exposure.aperture);
      setNumber(k::kExifExposureTime, exposure.exposureTime);
      setNumber(k::kExifExposureBiasValue, exposure.exposureBiasValue);
      if (exposure.ISO) setNumber(k::kExifISOSpeed, double(*exposure.ISO));
      // Both figures must be above 0, or the logarithms give infinity or NaN. An aperture of 4 at
      // 1/64 s gives 2 * 2 + 6 = 10.
      if (exposure.aperture && *exposure.aperture > 0 && exposure.exposureTime && *exposure.exposureTime > 0) {
        setNumber(k::kCIFFMeasuredEV, 2 * std::log2(*exposure.aperture) - std::log2(*exposure.exposureTime));
      }
      if (exposure.lightSource) setNumber(k::kExifLightSource, double(*exposure.lightSource));
      // The time comes from the catalog row here too, not from the file's own EXIF, so it agrees
      // with the capture date set below.
      if (row.date_time_int_64 != 0) setNumber(k::kExifDateTimeOriginal, static_cast<double>(row.date_time_int_64));
    }
  }
  auto metadata = std::make_shared<LuminarCatalogPhotoMetadata>(
      std::move(texts), std::move(numbers), LuminarCatalogPhotoMetadata::StringTable{}, migratedIPTC,
      // 0 is an undated photo's time, not 1970. The figure is the wall clock counted as if it were
      // UTC: the date is the floating one whose local wall clock it shows, as the version's is.
      row.date_time_int_64 != 0
          ? std::optional(floatingDate(metaDateFromUnixSeconds(static_cast<double>(row.date_time_int_64)), 0))
          : std::nullopt,
      static_cast<int>(rating), favorite, orientation);
  // The constructor takes no position, so it is set afterwards, and `setFilePosition` drops one
  // without usable coordinates or altitude.
  if (position) metadata->setFilePosition(*position);
  return metadata;
}

}  // namespace tremoline::kit
