#include "kit/metadata/exif.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kit/metadata/image_property_keys.h"
#include "kit/metadata/metadata_text_detail.h"

namespace tremoline::kit {

namespace md = metadata_detail;

// ---------------------------------------------------------------------------------------------
// Flash

EXIF::ExifFlash::ExifFlash(int64_t flashCode)
    : exifFired((flashCode & 1) != 0),
      exifReturn((flashCode >> 1) & 3),
      exifMode((flashCode >> 3) & 3),
      exifFunction((flashCode & 32) == 0),
      exifRedEyeMode((flashCode & 64) != 0) {}

int64_t EXIF::ExifFlash::flashCode() const {
  return (exifFired ? 1 : 0) | (exifReturn << 1) | (exifMode << 3) | (exifFunction ? 0 : 32) |
         (exifRedEyeMode ? 64 : 0);
}

// ---------------------------------------------------------------------------------------------
// Photo

EXIF::CameraMake EXIF::ExifPhoto::cameraMake() const { return cameraMakeFromMake(make); }

std::vector<double> EXIF::ExifPhoto::lensInfo() const {
  return {minFocalLength.value_or(0), maxFocalLength.value_or(0), minFocalAperture.value_or(0),
          maxFocalAperture.value_or(0)};
}

bool EXIF::ExifPhoto::hasLensRange() const {
  const auto values = lensInfo();
  return std::any_of(values.begin(), values.end(), [](double value) { return value > 0; });
}

void EXIF::ExifPhoto::setLensInfo(const std::vector<double>& values) {
  if (values.size() != 4) return;
  minFocalLength = values[0];
  maxFocalLength = values[1];
  minFocalAperture = values[2];
  maxFocalAperture = values[3];
}

std::optional<std::vector<std::string>> EXIF::ExifPhoto::lensSpecification() const {
  if (!minFocalLength || !maxFocalLength) return std::nullopt;
  std::vector<std::string> texts{rationalText(*minFocalLength), rationalText(*maxFocalLength)};
  if (minFocalAperture && maxFocalAperture) {
    texts.push_back(rationalText(*minFocalAperture));
    texts.push_back(rationalText(*maxFocalAperture));
  } else {
    texts.emplace_back("0/0");
    texts.emplace_back("0/0");
  }
  return texts;
}

void EXIF::ExifPhoto::setLensSpecification(const std::optional<std::vector<std::string>>& texts) {
  if (!texts || texts->size() != 4) return;
  minFocalLength = rationalValue((*texts)[0]);
  maxFocalLength = rationalValue((*texts)[1]);
  minFocalAperture = rationalValue((*texts)[2]);
  maxFocalAperture = rationalValue((*texts)[3]);
}

std::optional<std::string> EXIF::ExifPhoto::lensInfoText() const {
  auto texts = lensSpecification();
  if (!texts) return std::nullopt;
  return (*texts)[0] + " " + (*texts)[1] + " " + (*texts)[2] + " " + (*texts)[3];
}

void EXIF::ExifPhoto::setLensInfoText(const std::optional<std::string>& text) {
  if (!text) return;
  std::vector<std::string> pieces;
  std::string current;
  for (char c : *text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      pieces.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  pieces.push_back(current);
  if (pieces.size() != 4) return;
  setLensSpecification(pieces);
}

std::optional<std::string> EXIF::ExifPhoto::focalLengthText() const {
  if (!focalLength || !(*focalLength > 0)) return std::nullopt;
  return md::shortest(*focalLength) + "mm";
}

std::optional<std::string> EXIF::ExifPhoto::focalLengthIn35mmFilmText() const {
  if (!focalLengthIn35mmFilm || *focalLengthIn35mmFilm <= 0) return std::nullopt;
  return std::to_string(*focalLengthIn35mmFilm) + "mm";
}

// ---------------------------------------------------------------------------------------------
// Exposure

std::optional<double> EXIF::ExifExposure::apertureValue() const {
  if (!aperture || !(*aperture > 0)) return std::nullopt;
  return 2.0 * std::log2(*aperture);
}

void EXIF::ExifExposure::setApertureValue(std::optional<double> value) {
  if (!value) {
    aperture.reset();
    return;
  }
  aperture = std::pow(2.0, *value / 2.0);
}

std::optional<double> EXIF::ExifExposure::shutterSpeedValue() const {
  if (!exposureTime) return std::nullopt;
  return -std::log2(*exposureTime);
}

void EXIF::ExifExposure::setShutterSpeedValue(std::optional<double> value) {
  if (!value || !std::isfinite(*value)) return;
  double t = std::pow(2.0, -*value);
  exposureTime = t >= 1 ? std::round(t) : 1.0 / std::round(1.0 / t);
}

std::optional<double> EXIF::ExifExposure::exposureValue() const {
  if (!aperture || !(*aperture > 0) || !exposureTime) return std::nullopt;
  return 2.0 * std::log2(*aperture) - std::log2(*exposureTime);
}

std::optional<std::string> EXIF::ExifExposure::exposureTimeText() const {
  if (!exposureTime || !std::isfinite(*exposureTime)) return std::nullopt;
  double t = *exposureTime;
  if (t >= 1) return md::shortest(std::trunc(t * 10.0) / 10.0);
  // A zero or negative time has no reciprocal; writing "0/0" would be a corrupt rational.
  if (!(t > 0)) return std::nullopt;
  return reciprocalText(std::round(1.0 / t), 0.001);
}

std::optional<std::string> EXIF::ExifExposure::shutterSpeedText() const {
  if (!exposureTime || *exposureTime <= epsilon) return std::nullopt;
  auto text = exposureTimeText();
  if (!text) return std::nullopt;
  return *text + "s";
}

std::optional<std::string> EXIF::ExifExposure::apertureText() const {
  if (!aperture || !(*aperture > 0)) return std::nullopt;
  return "\xF0\x9D\x91\x93/" + md::fixed(*aperture, 1);  // U+1D453 mathematical italic small f
}

std::optional<std::string> EXIF::ExifExposure::isoText() const {
  if (!ISO || *ISO <= 0) return std::nullopt;
  return "ISO " + std::to_string(*ISO);
}

std::optional<std::string> EXIF::ExifExposure::exposureSummaryText() const {
  auto shutter = shutterSpeedText();
  auto apertureString = apertureText();
  if (!shutter || !apertureString) return std::nullopt;
  if (*shutter == "1/1s") shutter = "1s";
  return *shutter + " at " + *apertureString;
}

std::optional<std::string> EXIF::ExifExposure::exposureBiasText() const {
  if (!exposureBiasValue || *exposureBiasValue < 0) return std::nullopt;
  return md::fixed(*exposureBiasValue, 1) + " ev";
}

// ---------------------------------------------------------------------------------------------
// Image

std::optional<int64_t> EXIF::ExifImage::displayedWidth() const {
  return orientation && isRotated(*orientation) ? pixelHeight : pixelWidth;
}

std::optional<int64_t> EXIF::ExifImage::displayedHeight() const {
  return orientation && isRotated(*orientation) ? pixelWidth : pixelHeight;
}

// ---------------------------------------------------------------------------------------------
// GPS

std::optional<int64_t> roundedWhole(std::optional<double> value) {
  if (!value || !std::isfinite(*value) || std::fabs(*value) > 9.0e18) return std::nullopt;
  return static_cast<int64_t>(std::llround(*value));
}

std::optional<int64_t> truncatedWhole(std::optional<double> value) {
  if (!value || !std::isfinite(*value) || std::fabs(*value) > 9.0e18) return std::nullopt;
  return static_cast<int64_t>(*value);
}

void EXIF::ExifExposure::readPropertyNumbers(const std::function<std::optional<double>(std::string_view)>& number) {
  using namespace imageio;
  aperture = number(kCGImagePropertyExifApertureValue);
  maxApertureValue = number(kCGImagePropertyExifMaxApertureValue);
  brightness = number(kCGImagePropertyExifBrightnessValue);
  contrast = number(kCGImagePropertyExifContrast);
  saturation = number(kCGImagePropertyExifSaturation);
  sharpness = number(kCGImagePropertyExifSharpness);
  exposureBiasValue = number(kCGImagePropertyExifExposureBiasValue);
  if (const auto code = roundedWhole(number(kCGImagePropertyExifLightSource)))
    lightSource = fromRawValue<EXIFLightSource>(*code);
  if (const auto code = roundedWhole(number(kCGImagePropertyExifWhiteBalance)))
    whiteBalance = fromRawValue<EXIFWhiteBalance>(*code);
  if (const auto code = roundedWhole(number(kCGImagePropertyExifExposureMode)))
    exposureMode = fromRawValue<EXIFExposureMode>(*code);
  if (const auto code = roundedWhole(number(kCGImagePropertyExifMeteringMode)))
    meteringMode = fromRawValue<EXIFMeteringMode>(*code);
  if (const auto code = roundedWhole(number(kCGImagePropertyExifExposureProgram)))
    exposureProgram = fromRawValue<EXIFExposureProgram>(*code);
}

namespace {

bool isSouthText(const std::optional<std::string>& ref, char letter) {
  if (!ref) return false;
  auto trimmed = md::trim(*ref);
  return trimmed.size() == 1 && (trimmed[0] == letter || trimmed[0] == letter - 'A' + 'a');
}

// A hemisphere letter or the value's sign marks the southern/western side; both together still
// mean south (a signed value that also carries "S" must not flip back to the north).
template <typename Ref>
void storeCoordinate(std::optional<double>& magnitude, std::optional<Ref>& reference, double value,
                     bool negativeReference, Ref positive, Ref negative) {
  if (!std::isfinite(value)) return;
  magnitude = std::fabs(value);
  reference = (negativeReference || value < 0) ? negative : positive;
}

}  // namespace

EXIF::ExifGPS::ExifGPS(std::optional<double> latitude, std::optional<double> longitude,
                       std::optional<double> altitudeValue, std::optional<double> direction)
    : altitude(altitudeValue) {
  setLatitude(latitude);
  setLongitude(longitude);
  if (direction) {
    if (auto normalized = normalizedDirection(*direction)) {
      _imgDirection = normalized->second;
      _imgDirectionRef = ExifImgDirectionRef::T;
    }
  }
}

void EXIF::ExifGPS::setLatitude(std::optional<double> value) {
  if (!value) {
    _latitude.reset();
    return;
  }
  if (!std::isfinite(*value)) return;
  _latitude = std::fabs(*value);
  _latitudeRef = *value < 0 ? ExifLatitudeRef::S : ExifLatitudeRef::N;
}

void EXIF::ExifGPS::setLongitude(std::optional<double> value) {
  if (!value) {
    _longitude.reset();
    return;
  }
  if (!std::isfinite(*value)) return;
  _longitude = std::fabs(*value);
  _longitudeRef = *value < 0 ? ExifLongitudeRef::W : ExifLongitudeRef::E;
}

void EXIF::ExifGPS::setImgDirection(std::optional<double> value) {
  if (!value) return;
  if (auto normalized = normalizedDirection(*value)) _imgDirection = normalized->second;
}

void EXIF::ExifGPS::setLatitude(std::optional<double> value, const std::optional<std::string>& ref) {
  if (!value) return;
  storeCoordinate(_latitude, _latitudeRef, *value, isSouthText(ref, 'S'), ExifLatitudeRef::N, ExifLatitudeRef::S);
}

void EXIF::ExifGPS::setLongitude(std::optional<double> value, const std::optional<std::string>& ref) {
  if (!value) return;
  storeCoordinate(_longitude, _longitudeRef, *value, isSouthText(ref, 'W'), ExifLongitudeRef::E, ExifLongitudeRef::W);
}

void EXIF::ExifGPS::setLatitude(std::optional<double> degrees, std::optional<double> minutes,
                                const std::optional<std::string>& ref) {
  if (!degrees || !minutes) return;
  setLatitude(*degrees + *minutes / 60.0, ref);
}

void EXIF::ExifGPS::setLongitude(std::optional<double> degrees, std::optional<double> minutes,
                                 const std::optional<std::string>& ref) {
  if (!degrees || !minutes) return;
  setLongitude(*degrees + *minutes / 60.0, ref);
}

std::optional<double> EXIF::ExifGPS::signedLatitude() const {
  if (!_latitude) return std::nullopt;
  return _latitudeRef == ExifLatitudeRef::S ? -*_latitude : *_latitude;
}

std::optional<double> EXIF::ExifGPS::signedLongitude() const {
  if (!_longitude) return std::nullopt;
  return _longitudeRef == ExifLongitudeRef::W ? -*_longitude : *_longitude;
}

void EXIF::ExifGPS::fillMissing(const ExifGPS& other) {
  if (!_longitude && other._longitude) {
    double a = *other._longitude;
    if (other._longitudeRef == ExifLongitudeRef::W) a = -std::fabs(a);
    if (other._longitudeRef == ExifLongitudeRef::E) a = std::fabs(a);
    _longitude = std::fabs(a);
    _longitudeRef = a < 0 ? ExifLongitudeRef::W : ExifLongitudeRef::E;
  }
  if (!_latitude && other._latitude) {
    double a = *other._latitude;
    if (other._latitudeRef == ExifLatitudeRef::S) a = -std::fabs(a);
    if (other._latitudeRef == ExifLatitudeRef::N) a = std::fabs(a);
    _latitude = std::fabs(a);
    _latitudeRef = a < 0 ? ExifLatitudeRef::S : ExifLatitudeRef::N;
  }
  if (!_imgDirection && other._imgDirection) {
    if (auto normalized = normalizedDirection(*other._imgDirection)) {
      _imgDirection = normalized->second;
      _imgDirectionRef = ExifImgDirectionRef::T;
    }
  }
  if (!altitude) altitude = other.altitude;
}

namespace {

struct DegreesMinutes {
  double degrees;
  double minutes;
};

DegreesMinutes splitCoordinate(double value) {
  double m = std::fabs(value);
  double d = std::trunc(m);
  double f = std::isfinite(m) ? (m - d) * 60.0 : 0.0;
  return {d, f};
}

// Minutes or seconds to six places, and whether they were a hair below 60 and read "60.000000": the
// unit above them then takes the carry, as no reader of these forms expects 60.
std::pair<std::string, bool> sixtiethsText(double value) {
  std::string text = md::fixed(value, 6);
  if (text != "60.000000") return {std::move(text), false};
  return {md::fixed(0.0, 6), true};
}

std::optional<std::string> xmpCoordinateText(std::optional<double> value, std::optional<std::string> letter) {
  if (!value || !letter) return std::nullopt;
  auto [d, f] = splitCoordinate(*value);
  const auto [minutes, carried] = sixtiethsText(f);
  return md::fixed(carried ? d + 1.0 : d, 0) + "," + minutes + *letter;
}

std::optional<std::string> dmsText(std::optional<double> value, std::optional<std::string> letter) {
  if (!value || !letter) return std::nullopt;
  auto [d, f] = splitCoordinate(*value);
  double whole = std::trunc(f);
  double seconds = std::isfinite(f) ? (f - whole) * 60.0 : 0.0;
  const auto [secondsText, carried] = sixtiethsText(seconds);
  if (carried && ++whole >= 60.0) {
    whole = 0.0;
    d += 1.0;
  }
  return md::fixed(d, 0) + "\xC2\xB0" + md::fixed(whole, 0) + "'" + secondsText + "\" " + *letter;
}

std::optional<std::string> degreesMinutesText(std::optional<double> value, std::optional<std::string> letter) {
  if (!value || !letter) return std::nullopt;
  auto [d, f] = splitCoordinate(*value);
  const auto [minutes, carried] = sixtiethsText(f);
  return md::fixed(carried ? d + 1.0 : d, 0) + "\xC2\xB0" + minutes + "' " + *letter;
}

template <typename Ref>
std::optional<std::string> letterOf(const std::optional<Ref>& ref) {
  if (!ref) return std::nullopt;
  return rawValue(*ref);
}

}  // namespace

std::optional<std::string> EXIF::ExifGPS::latitudeText() const {
  return xmpCoordinateText(_latitude, letterOf(_latitudeRef));
}
std::optional<std::string> EXIF::ExifGPS::longitudeText() const {
  return xmpCoordinateText(_longitude, letterOf(_longitudeRef));
}
std::optional<std::string> EXIF::ExifGPS::latitudeDMSText() const { return dmsText(_latitude, letterOf(_latitudeRef)); }
std::optional<std::string> EXIF::ExifGPS::longitudeDMSText() const {
  return dmsText(_longitude, letterOf(_longitudeRef));
}
std::optional<std::string> EXIF::ExifGPS::latitudeDegreesMinutesText() const {
  return degreesMinutesText(_latitude, letterOf(_latitudeRef));
}
std::optional<std::string> EXIF::ExifGPS::longitudeDegreesMinutesText() const {
  return degreesMinutesText(_longitude, letterOf(_longitudeRef));
}
std::optional<std::string> EXIF::ExifGPS::signedLatitudeText() const {
  if (!_latitude || !_latitudeRef) return std::nullopt;
  return md::shortest(*signedLatitude()) + rawValue(*_latitudeRef);
}
std::optional<std::string> EXIF::ExifGPS::signedLongitudeText() const {
  if (!_longitude || !_longitudeRef) return std::nullopt;
  return md::shortest(*signedLongitude()) + rawValue(*_longitudeRef);
}
std::optional<std::string> EXIF::ExifGPS::altitudeText() const {
  if (!altitude) return std::nullopt;
  return md::fixed(std::fabs(*altitude), 6);
}

void EXIF::ExifGPS::setAltitude(std::optional<double> value, std::optional<int64_t> reference) {
  altitude = value;
  if (altitude && reference == 1) altitude = -std::fabs(*altitude);
}

std::optional<int64_t> EXIF::ExifGPS::altitudeRef() const {
  if (!altitude) return std::nullopt;
  return *altitude < 0 ? 1 : 0;
}

std::string EXIF::ExifGPS::description() const {
  return "Latitude:" + latitudeText().value_or("-") + "  Longitude:" + longitudeText().value_or("-") +
         "  Altitude:" + (altitude ? md::fixed(std::fabs(*altitude), 6) : std::string("-"));
}

// ---------------------------------------------------------------------------------------------
// Record

EXIF::EXIF(std::optional<MetaDate> captureDate, std::optional<MetaDate> originalDate,
           std::optional<MetaDate> digitizedDate)
    : _captureDate(captureDate), _originalDate(originalDate), _digitizedDate(digitizedDate) {}

bool EXIF::hasDistinctOriginalDate() const { return _originalDate && _originalDate != _captureDate; }

bool EXIF::hasLocation() const { return (gps._latitude && gps._longitude) || gps.altitude; }

void EXIF::fillMissing(const PropertyDictionary* exifProperties, const PropertyDictionary* tiffProperties) {
  auto integerOf = [](const PropertyDictionary* dictionary, const char* key) {
    return findInteger(dictionary, key, true);
  };
  if (!image.orientation) {
    if (auto code = integerOf(tiffProperties, "Orientation")) image.orientation = fromRawValue<EXIFOrientation>(*code);
  }
  if (!photo.sceneCaptureType) {
    if (auto code = integerOf(exifProperties, "SceneCaptureType")) {
      photo.sceneCaptureType = fromRawValue<EXIFSceneCaptureType>(*code);
    }
  }
  if (!photo.fileSource) {
    if (auto code = integerOf(exifProperties, "FileSource")) photo.fileSource = fromRawValue<EXIFFileSource>(*code);
  }
  if (!photo.sceneType) {
    if (auto code = integerOf(exifProperties, "SceneType")) photo.sceneType = fromRawValue<EXIFSceneType>(*code);
  }
}

std::optional<std::pair<int16_t, double>> EXIF::normalizedDirection(double angle) {
  if (!std::isfinite(angle)) return std::nullopt;
  double whole = std::trunc(angle);
  if (whole >= 9.2e18 || whole <= -9.2e18) return std::nullopt;
  double fraction = angle - whole;
  auto w = static_cast<int64_t>(whole);
  auto degrees = static_cast<int16_t>(((w % 360) + 360) % 360);
  return std::make_pair(degrees, static_cast<double>(degrees) + fraction);
}

// ---------------------------------------------------------------------------------------------
// Texts and conversions

std::pair<int64_t, int64_t> EXIF::rationalApproximation(double value, double tolerance) {
  double x = value;
  if (x >= 0 && x <= tolerance) return {0, 1};
  if (std::isinf(x)) return {0, 0};
  if (std::isnan(x)) return {0, 1};
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  if (x >= kLimit || x <= -kLimit) return {0, 0};
  double a = std::floor(x);
  int64_t h = static_cast<int64_t>(a), k = 1, hPrev = 1, kPrev = 0;
  // Bounded: a convergent that stops fitting 64 bits ends the approximation at the last good one.
  for (int step = 0; step < 64 && x - a > tolerance * static_cast<double>(k) * static_cast<double>(k); ++step) {
    x = 1.0 / (x - a);
    if (!std::isfinite(x) || x >= kLimit) break;
    a = std::floor(x);
    auto ai = static_cast<int64_t>(a);
    int64_t nextH = 0, nextK = 0;
    if (__builtin_mul_overflow(ai, h, &nextH) || __builtin_add_overflow(nextH, hPrev, &nextH) ||
        __builtin_mul_overflow(ai, k, &nextK) || __builtin_add_overflow(nextK, kPrev, &nextK)) {
      break;
    }
    hPrev = h;
    kPrev = k;
    h = nextH;
    k = nextK;
  }
  return {h, k};
}

std::string EXIF::rationalText(double value) {
  auto [n, d] = rationalApproximation(value, 0.000001);
  return std::to_string(n) + "/" + std::to_string(d);
}

std::string EXIF::reciprocalText(double value, double tolerance) {
  auto [n, d] = rationalApproximation(value, tolerance);
  return std::to_string(d) + "/" + std::to_string(n);
}

std::optional<double> EXIF::rationalValue(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::vector<std::string> pieces;
  for (auto& piece : md::split(*text, '/')) {
    if (!piece.empty()) pieces.push_back(piece);
  }
  if (pieces.size() != 2) return std::nullopt;
  auto ni = md::parseInteger(pieces[0]);
  auto di = md::parseInteger(pieces[1]);
  if (ni && di) {
    if (*di == 0) return std::nullopt;
    return static_cast<double>(*ni) / static_cast<double>(*di);
  }
  auto nf = md::parseDouble(pieces[0]);
  auto df = md::parseDouble(pieces[1]);
  if (!nf || !df || *df == 0.0) return std::nullopt;
  return *nf / *df;
}

std::optional<std::pair<double, std::string>> EXIF::coordinate(const std::string& xmpText) {
  size_t pos = 0;
  auto skip = [&] {
    while (pos < xmpText.size() &&
           (xmpText[pos] == ' ' || xmpText[pos] == '\t' || xmpText[pos] == '\n' || xmpText[pos] == '\r')) {
      ++pos;
    }
  };
  skip();
  size_t start = pos;
  if (pos < xmpText.size() && (xmpText[pos] == '-' || xmpText[pos] == '+')) ++pos;
  while (pos < xmpText.size() && xmpText[pos] >= '0' && xmpText[pos] <= '9') ++pos;
  auto degrees = md::parseInteger(std::string_view(xmpText).substr(start, pos - start));
  if (!degrees) return std::nullopt;
  skip();
  if (pos >= xmpText.size() || xmpText[pos] != ',') return std::nullopt;
  ++pos;
  skip();
  auto decimal = [&](bool signed_) {
    start = pos;
    if (signed_ && pos < xmpText.size() && (xmpText[pos] == '-' || xmpText[pos] == '+')) ++pos;
    while (pos < xmpText.size() && ((xmpText[pos] >= '0' && xmpText[pos] <= '9') || xmpText[pos] == '.' ||
                                    xmpText[pos] == 'e' || xmpText[pos] == 'E')) {
      // Exponent letters only count when a digit or sign follows.
      if ((xmpText[pos] == 'e' || xmpText[pos] == 'E') &&
          !(pos + 1 < xmpText.size() && (isdigit(static_cast<unsigned char>(xmpText[pos + 1])) ||
                                         xmpText[pos + 1] == '-' || xmpText[pos + 1] == '+'))) {
        break;
      }
      ++pos;
    }
    return md::parseDouble(std::string_view(xmpText).substr(start, pos - start));
  };
  auto minutes = decimal(true);
  if (!minutes) return std::nullopt;
  skip();
  // XMP's other form, "DDD,MM,SSk", gives the seconds after a second comma.
  double seconds = 0.0;
  if (pos < xmpText.size() && xmpText[pos] == ',') {
    ++pos;
    skip();
    const auto value = decimal(false);
    if (!value) return std::nullopt;
    seconds = *value;
    skip();
  }
  std::string letters;
  while (pos < xmpText.size() &&
         (xmpText[pos] == 'N' || xmpText[pos] == 'S' || xmpText[pos] == 'E' || xmpText[pos] == 'W')) {
    letters += xmpText[pos++];
  }
  if (letters.empty()) return std::nullopt;
  skip();
  if (pos != xmpText.size()) return std::nullopt;
  return std::make_pair(static_cast<double>(*degrees) + *minutes / 60.0 + seconds / 3600.0, letters);
}

std::optional<std::string> EXIF::exifVersionText() const {
  if (!version) return std::nullopt;
  auto pieces = md::split(*version, '.');
  std::string text = pieces[0].size() == 1 ? "0" + pieces[0] : pieces[0];
  for (size_t i = 1; i < pieces.size(); ++i) text += pieces[i];
  while (text.size() < 4) text += "0";
  return text;
}

std::string EXIF::captureDateText() const {
  if (!_captureDate) return "???";
  return md::formatDate(*_captureDate, "yyyy-MM-dd'T'hh:mm:ss a zz", timezone);
}

std::string EXIF::originalDateText() const {
  auto date = originalDate();
  if (!date) return "???";
  return md::formatDate(*date, "yyyy-MM-dd'T'hh:mm:ss a zz", timezone);
}

// ---------------------------------------------------------------------------------------------
// Enumeration members

std::string description(EXIF::EXIFLightSource source) {
  using L = EXIF::EXIFLightSource;
  switch (source) {
    case L::Unknown:
      return "Unknown";
    case L::Daylight:
      return "Daylight";
    case L::Fluorescent:
      return "Fluorescent";
    case L::Tungsten:
      return "Tungsten";
    case L::Flash:
      return "Flash";
    case L::FineWeather:
      return "FineWeather";
    case L::CloudyWeather:
      return "CloudyWeather";
    case L::Shade:
      return "Shade";
    case L::DaylightFluorescent:
      return "DaylightFluorescent";
    case L::DayWhiteFluorescent:
      return "DayWhiteFluorescent";
    case L::CoolWhiteFluorescent:
      return "CoolWhiteFluorescent";
    case L::WhiteFluorescent:
      return "WhiteFluorescent";
    case L::OtherLightSource:
      return "OtherLightSource";
    default:
      return "StandardLight";
  }
}

double temperature(EXIF::EXIFLightSource source) {
  using L = EXIF::EXIFLightSource;
  switch (source) {
    case L::Daylight:
      return 5200;
    case L::Fluorescent:
      return 3714;
    case L::Tungsten:
      return 3200;
    case L::Flash:
      return 6333;
    case L::FineWeather:
      return 5200;
    case L::CloudyWeather:
      return 6000;
    case L::Shade:
      return 7000;
    case L::DaylightFluorescent:
      return 7100;
    case L::DayWhiteFluorescent:
      return 5400;
    case L::CoolWhiteFluorescent:
      return 4500;
    case L::WhiteFluorescent:
      return 3700;
    case L::Unknown:
    case L::OtherLightSource:
      return 5800;
    default:
      return 3200;
  }
}

std::string description(EXIF::EXIFWhiteBalance balance) {
  return balance == EXIF::EXIFWhiteBalance::Auto ? "Auto" : "Manual";
}

std::string name(EXIF::EXIFExposureProgram program) {
  using P = EXIF::EXIFExposureProgram;
  switch (program) {
    case P::NotDefined:
      return "NotDefined";
    case P::Manual:
      return "Manual";
    case P::Auto:
      return "Auto";
    case P::AperturePriority:
      return "AperturePriority";
    case P::ShutterPriority:
      return "ShutterPriority";
    case P::CreativeProgram:
      return "CreativeProgram";
    case P::ActionProgram:
      return "ActionProgram";
    case P::PortraitMode:
      return "PortraitMode";
    case P::LandscapeMode:
      return "LandscapeMode";
  }
  return {};
}

std::string name(EXIF::EXIFMeteringMode mode) {
  using M = EXIF::EXIFMeteringMode;
  switch (mode) {
    case M::Unknown:
      return "Unknown";
    case M::Average:
      return "Average";
    case M::CenterWeightedAverage:
      return "CenterWeightedAverage";
    case M::Spot:
      return "Spot";
    case M::MultiSpot:
      return "MultiSpot";
    case M::MultiSegment:
      return "MultiSegment";
    case M::Partial:
      return "Partial";
    case M::Other:
      return "Other";
  }
  return {};
}

std::string name(EXIF::ExifLatitudeRef ref) { return ref == EXIF::ExifLatitudeRef::N ? "North" : "South"; }
std::string name(EXIF::ExifLongitudeRef ref) { return ref == EXIF::ExifLongitudeRef::E ? "East" : "West"; }
std::string name(EXIF::ExifImgDirectionRef ref) { return ref == EXIF::ExifImgDirectionRef::T ? "True" : "Magnetic"; }
std::string rawValue(EXIF::ExifLatitudeRef ref) { return ref == EXIF::ExifLatitudeRef::N ? "N" : "S"; }
std::string rawValue(EXIF::ExifLongitudeRef ref) { return ref == EXIF::ExifLongitudeRef::E ? "E" : "W"; }
std::string rawValue(EXIF::ExifImgDirectionRef ref) { return ref == EXIF::ExifImgDirectionRef::T ? "T" : "M"; }

std::optional<EXIF::ExifLatitudeRef> latitudeRefFromRawValue(const std::string& text) {
  if (text == "N") return EXIF::ExifLatitudeRef::N;
  if (text == "S") return EXIF::ExifLatitudeRef::S;
  return std::nullopt;
}
std::optional<EXIF::ExifLongitudeRef> longitudeRefFromRawValue(const std::string& text) {
  if (text == "E") return EXIF::ExifLongitudeRef::E;
  if (text == "W") return EXIF::ExifLongitudeRef::W;
  return std::nullopt;
}
std::optional<EXIF::ExifImgDirectionRef> imgDirectionRefFromRawValue(const std::string& text) {
  if (text == "T") return EXIF::ExifImgDirectionRef::T;
  if (text == "M") return EXIF::ExifImgDirectionRef::M;
  return std::nullopt;
}

double sign(EXIF::ExifLatitudeRef ref) { return ref == EXIF::ExifLatitudeRef::N ? 1.0 : -1.0; }

bool isRotated(EXIF::EXIFOrientation orientation) { return rawValue(orientation) >= 5; }

bool isMirrored(EXIF::EXIFOrientation orientation) {
  using O = EXIF::EXIFOrientation;
  return orientation == O::TopRight || orientation == O::BottomLeft || orientation == O::LeftTop ||
         orientation == O::RightBottom;
}

bool isOwnTurn(EXIF::EXIFOrientation orientation, int degrees) {
  const int own = rotationDegrees(orientation);
  return degrees == own || (isMirrored(orientation) && isRotated(orientation) && degrees == (own + 180) % 360);
}

std::pair<double, double> orientedSize(EXIF::EXIFOrientation orientation, double width, double height) {
  if (isRotated(orientation)) return {height, width};
  return {width, height};
}

int rotationDegrees(EXIF::EXIFOrientation orientation) {
  using O = EXIF::EXIFOrientation;
  switch (orientation) {
    case O::TopLeft:
    case O::TopRight:
      return 0;
    case O::BottomRight:
    case O::BottomLeft:
      return 180;
    case O::LeftTop:
    case O::RightTop:
      return 90;
    case O::RightBottom:
    case O::LeftBottom:
      return 270;
  }
  return 0;
}

EXIF::EXIFOrientation orientationFromRotationDegrees(int degrees) {
  switch (degrees) {
    case 90:
      return EXIF::EXIFOrientation::RightTop;
    case 180:
      return EXIF::EXIFOrientation::BottomRight;
    case 270:
      return EXIF::EXIFOrientation::LeftBottom;
    default:
      return EXIF::EXIFOrientation::TopLeft;
  }
}

EXIF::CameraMake cameraMakeFromMake(const std::optional<std::string>& make) {
  using C = EXIF::CameraMake;
  if (!make) return C::Unknown;
  std::string lower = md::toLower(*make);
  auto has = [&](const char* word) { return lower.find(word) != std::string::npos; };
  if (has("sony") || has("minolta")) return C::Sony;
  if (has("canon")) return C::Canon;
  if (has("panasonic") || has("lumix")) return C::Panasonic;
  if (has("nikon") || has("nikkor")) return C::Nikon;
  if (has("leica")) return C::Leica;
  if (has("olympus")) return C::Olympus;
  if (has("pentax")) return C::Pentax;
  if (has("sigma")) return C::Sigma;
  if (has("dji") || has("mavic")) return C::DJI;
  if (has("fuji")) return C::Fuji;
  if (has("ricoh")) return C::Ricoh;
  return C::Other;
}

EXIF::EXIFColorSpace colorSpaceFromProfileName(const std::optional<std::string>& profileName) {
  using S = EXIF::EXIFColorSpace;
  if (!profileName) return S::Unknown;
  if (profileName->find("sRGB") != std::string::npos) return S::sRGB;
  if (profileName->find("AdobeRGB") != std::string::npos) return S::AdobeRGB;
  // The profile of Adobe RGB is named "Adobe RGB (1998)", with a blank.
  if (profileName->find("Adobe RGB") != std::string::npos) return S::AdobeRGB;
  return S::Unknown;
}

}  // namespace tremoline::kit
