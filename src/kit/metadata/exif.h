#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/metadata/image_property_dictionary.h"
#include "kit/metadata/metadata_types.h"

namespace tremoline::kit {

/// Camera and capture metadata of one image or video: six nested records, dates as instants,
/// every coded EXIF value as an enumeration whose raw value is the EXIF code. Absent means the
/// source did not say.
struct EXIF {
  // ---- Enumerations (raw value = EXIF code; fromRawValue gives nullopt outside the table) ----
  enum class EXIFOrientation : int64_t {
    TopLeft = 1,
    TopRight = 2,
    BottomRight = 3,
    BottomLeft = 4,
    LeftTop = 5,
    RightTop = 6,
    RightBottom = 7,
    LeftBottom = 8
  };
  enum class EXIFExposureProgram : int64_t {
    NotDefined = 0,
    Manual = 1,
    Auto = 2,
    AperturePriority = 3,
    ShutterPriority = 4,
    CreativeProgram = 5,
    ActionProgram = 6,
    PortraitMode = 7,
    LandscapeMode = 8
  };
  enum class EXIFMeteringMode : int64_t {
    Unknown = 0,
    Average = 1,
    CenterWeightedAverage = 2,
    Spot = 3,
    MultiSpot = 4,
    MultiSegment = 5,
    Partial = 6,
    Other = 255
  };
  enum class EXIFColorSpace : int64_t { Unknown = 0, sRGB = 1, AdobeRGB = 2, Uncalibrated = 65535 };
  enum class EXIFExposureMode : int64_t { Auto = 0, Manual = 1, AutoBracket = 2 };
  enum class EXIFSceneType : int64_t { Unknown = 0, DirectlyPhotographed = 1 };
  enum class EXIFSceneCaptureType : int64_t { Standard = 0, Landscape = 1, Portrait = 2, NightScene = 3 };
  enum class EXIFCustomRendered : int64_t {
    NormalProcess = 0,
    CustomProcess = 1,
    AppleUnknown = 2,
    HDR = 3,
    AppleUnknown2 = 4,
    AppleUnknown3 = 5,
    Panorama = 6,
    AppleUnknown4 = 7,
    Portrait = 8,
    ApplePortrait = 9
  };
  enum class EXIFFocalPlaneResolutionUnit : int64_t {
    NoAbsoluteUnit = 1,
    Inch = 2,
    Centimeter = 3,
    Millimeter = 4,
    Micrometer = 5
  };
  enum class EXIFWhiteBalance : int64_t { Auto = 0, Manual = 1 };
  enum class EXIFSubjectDistanceRange : int64_t { Unknown = 0, Macro = 1, CloseView = 2, DistantView = 3 };
  enum class EXIFFileSource : int64_t { FilmScanner = 1, ReflexionPrintScanner = 2, DigitalStillCamera = 3 };
  enum class EXIFSensingMethod : int64_t {
    NotDefined = 1,
    OneChipColorAreaSensor = 2,
    TwoChipColorAreaSensor = 3,
    ThreeChipColorAreaSensor = 4,
    ColorSequentialAreaSensor = 5,
    TrilinearSensor = 7,
    ColorSequentialLinearSensor = 8
  };
  enum class EXIFSensitivityType : int64_t {
    Unknown = 0,
    StandardOutputSensitivity = 1,
    RecommendedExposureIndex = 2,
    ISOSpeed = 3,
    StandardOutputSensitivityAndRecommendedExposureIndex = 4,
    StandardOutputSensitivityAndISOSpeed = 5,
    RecommendedExposureIndexAndISOSpeed = 6,
    StandardOutputSensitivityRecommendedExposureIndexAndISOSpeed = 7
  };
  enum class CameraMake : int64_t {
    Unknown = -1,
    Other = 0,
    Sony = 1,
    Canon = 2,
    Nikon = 3,
    Leica = 4,
    Panasonic = 5,
    Olympus = 6,
    Pentax = 7,
    Sigma = 8,
    DJI = 9,
    Fuji = 10,
    Ricoh = 11
  };
  enum class EXIFLightSource : int64_t {
    Unknown = 0,
    Daylight = 1,
    Fluorescent = 2,
    Tungsten = 3,
    Flash = 4,
    FineWeather = 9,
    CloudyWeather = 10,
    Shade = 11,
    DaylightFluorescent = 12,
    DayWhiteFluorescent = 13,
    CoolWhiteFluorescent = 14,
    WhiteFluorescent = 15,
    StandardLightA = 17,
    StandardLightB = 18,
    StandardLightC = 19,
    D55 = 20,
    D65 = 21,
    D75 = 22,
    D50 = 23,
    ISOStudioTungsten = 24,
    OtherLightSource = 255
  };
  /// Text-coded hemisphere and direction references.
  enum class ExifLatitudeRef { N, S };
  enum class ExifLongitudeRef { E, W };
  enum class ExifImgDirectionRef { T, M };

  // ---- Nested records ----
  struct ExifFlash {
    enum class EXIFFlashCode : int64_t {
      NoFlash = 0,
      Fired = 1,
      FiredReturnLightNotDetected = 5,
      FiredReturnLightDetected = 7,
      OnDidNotFire = 8,
      OnFired = 9,
      OnFiredReturnLightNotDetected = 13,
      OnFiredReturnLightDetected = 15,
      OffDidNotFire = 16,
      OffDidNotFireReturnLightNotDetected = 20,
      AutoDidNotFire = 24,
      AutoFired = 25,
      AutoFiredReturnLightNotDetected = 29,
      AutoFiredReturnLightDetected = 31,
      NoFlashFunction = 32,
      OffNoFlashFunction = 48,
      FiredRedEyeReduction = 65,
      FiredRedEyeReductionReturnLightNotDetected = 69,
      FiredRedEyeReductionReturnLightDetected = 71,
      OnFiredRedEyeReduction = 73,
      OnFiredRedEyeReductionReturnLightNotDetected = 77,
      OnFiredRedEyeReductionReturnLightDetected = 79,
      OffRedEyeReduction = 80,
      AutoDidNotFireRedEyeReduction = 88,
      AutoFiredRedEyeReduction = 89,
      AutoFiredRedEyeReductionReductionReturnLightNotDetected = 93,
      AutoFiredRedEyeReductionReductionReturnLightDetected = 95
    };

    bool exifFired = false;
    int64_t exifReturn = 0;
    int64_t exifMode = 0;
    bool exifFunction = true;
    bool exifRedEyeMode = false;

    ExifFlash() = default;
    /// Splits an EXIF Flash code into its fields (bits 0-6; higher bits are ignored).
    explicit ExifFlash(int64_t flashCode);
    /// The EXIF Flash code of the fields.
    int64_t flashCode() const;
    bool isCompulsoryFiring() const { return exifMode == 1; }
    bool isAuto() const { return exifMode == 3; }
    bool isMode4() const { return exifMode == 4; }
    bool operator==(const ExifFlash&) const = default;
  };

  struct ExifPhoto {
    std::optional<EXIFColorSpace> colorSpace;
    std::optional<EXIFSceneType> sceneType;
    std::optional<EXIFSceneCaptureType> sceneCaptureType;
    std::optional<EXIFSubjectDistanceRange> subjectDistanceRange;
    std::optional<EXIFFileSource> fileSource;
    std::optional<EXIFSensingMethod> sensingMethod;
    std::optional<double> focusDistance;
    std::optional<std::string> model;
    std::optional<std::string> make;
    std::optional<std::string> serialNumber;
    std::optional<std::string> lens;
    std::optional<double> focalLength;
    std::optional<int64_t> focalLengthIn35mmFilm;
    std::optional<std::string> software;
    std::optional<double> minFocalLength;
    std::optional<double> maxFocalLength;
    std::optional<double> minFocalAperture;
    std::optional<double> maxFocalAperture;
    std::optional<std::string> userComment;

    CameraMake cameraMake() const;
    /// [min focal, max focal, min aperture, max aperture], absent values read as 0.
    std::vector<double> lensInfo() const;
    /// Whether any of the four lens values is known: EXIF writes an unknown one as 0/0.
    bool hasLensRange() const;
    /// Sets the four lens values; any list but one of exactly four numbers changes nothing.
    void setLensInfo(const std::vector<double>& values);

    /// Four rational texts of the lens range ("0/0" apertures when either is absent).
    std::optional<std::vector<std::string>> lensSpecification() const;
    void setLensSpecification(const std::optional<std::vector<std::string>>& texts);
    /// The four rationals joined by blanks.
    std::optional<std::string> lensInfoText() const;
    void setLensInfoText(const std::optional<std::string>& text);
    std::optional<std::string> focalLengthText() const;
    std::optional<std::string> focalLengthIn35mmFilmText() const;

    bool operator==(const ExifPhoto&) const = default;
  };

  struct ExifExposure {
    std::optional<double> aperture;
    std::optional<double> exposureTime;
    std::optional<double> brightness;
    std::optional<double> contrast;
    std::optional<double> saturation;
    std::optional<double> sharpness;
    std::optional<EXIFMeteringMode> meteringMode;
    std::optional<EXIFExposureProgram> exposureProgram;
    std::optional<EXIFExposureMode> exposureMode;
    std::optional<double> exposureBiasValue;
    std::optional<double> maxApertureValue;
    std::optional<EXIFWhiteBalance> whiteBalance;
    std::optional<EXIFLightSource> lightSource;
    std::optional<std::string> colorModel;
    std::optional<int64_t> ISO;
    /// Shortest exposure time, in seconds, that still gets a shutter-speed text.
    double epsilon = 0.00001;

    /// APEX aperture value 2·log2(aperture), when the aperture is above 0.
    std::optional<double> apertureValue() const;
    void setApertureValue(std::optional<double> value);
    /// APEX shutter-speed value −log2(exposureTime).
    std::optional<double> shutterSpeedValue() const;
    /// Stores the exposure time, rounded to a whole number of seconds or of 1/N seconds.
    void setShutterSpeedValue(std::optional<double> value);
    std::optional<double> exposureValue() const;

    /// XMP form of the exposure time ("1/250", "2.5").
    std::optional<std::string> exposureTimeText() const;
    std::optional<std::string> shutterSpeedText() const;
    std::optional<std::string> apertureText() const;
    std::optional<std::string> isoText() const;
    std::optional<std::string> exposureSummaryText() const;
    std::optional<std::string> exposureBiasText() const;

    /// The values and codes an image-property dictionary gives by their EXIF keys (aperture to
    /// exposure program, not the exposure time or ISO, whose keys differ by catalog); an unknown
    /// code loses that one field only.
    void readPropertyNumbers(const std::function<std::optional<double>(std::string_view)>& number);

    bool operator==(const ExifExposure&) const = default;
  };

  struct ExifImage {
    std::optional<EXIFOrientation> orientation;
    std::optional<int64_t> pixelWidth;
    std::optional<int64_t> pixelHeight;

    std::optional<int64_t> displayedWidth() const;
    std::optional<int64_t> displayedHeight() const;
    bool operator==(const ExifImage&) const = default;
  };

  /// Position and direction; coordinates are magnitudes with a hemisphere reference.
  struct ExifGPS {
    std::optional<double> _longitude;
    std::optional<double> _latitude;
    std::optional<ExifLongitudeRef> _longitudeRef;
    std::optional<ExifLatitudeRef> _latitudeRef;
    std::optional<double> _imgDirection;
    std::optional<ExifImgDirectionRef> _imgDirectionRef;
    std::optional<double> altitude;

    ExifGPS() = default;
    /// Signed coordinates; a present direction is normalised and referenced to true north.
    ExifGPS(std::optional<double> latitude, std::optional<double> longitude, std::optional<double> altitude,
            std::optional<double> imgDirection);

    std::optional<double> latitude() const { return _latitude; }
    std::optional<double> longitude() const { return _longitude; }
    /// Stores |value| with the reference from its sign; absent keeps the reference.
    void setLatitude(std::optional<double> value);
    void setLongitude(std::optional<double> value);
    std::optional<double> imgDirection() const { return _imgDirection; }
    /// Stores the normalised direction; absent or non-finite changes nothing.
    void setImgDirection(std::optional<double> value);
    std::optional<ExifLatitudeRef> latitudeRef() const { return _latitudeRef; }
    std::optional<ExifLongitudeRef> longitudeRef() const { return _longitudeRef; }
    std::optional<ExifImgDirectionRef> imgDirectionRef() const { return _imgDirectionRef; }

    /// A value with a reference text: "S" (any case) or a negative value means south.
    void setLatitude(std::optional<double> value, const std::optional<std::string>& ref);
    void setLongitude(std::optional<double> value, const std::optional<std::string>& ref);
    void setLatitude(std::optional<double> degrees, std::optional<double> minutes,
                     const std::optional<std::string>& ref);
    void setLongitude(std::optional<double> degrees, std::optional<double> minutes,
                      const std::optional<std::string>& ref);

    /// Signed decimal degrees (negative in the south and west).
    std::optional<double> signedLatitude() const;
    std::optional<double> signedLongitude() const;

    /// Fills each absent group (longitude, latitude, direction, altitude) from `other`.
    void fillMissing(const ExifGPS& other);

    /// XMP coordinate texts ("48,51.396000N").
    std::optional<std::string> latitudeText() const;
    std::optional<std::string> longitudeText() const;
    std::optional<std::string> latitudeDMSText() const;
    std::optional<std::string> longitudeDMSText() const;
    std::optional<std::string> latitudeDegreesMinutesText() const;
    std::optional<std::string> longitudeDegreesMinutesText() const;
    std::optional<std::string> signedLatitudeText() const;
    std::optional<std::string> signedLongitudeText() const;
    std::optional<std::string> altitudeText() const;
    /// Sets the altitude from EXIF's magnitude and reference (1: below sea level); without that
    /// reference a signed value keeps its sign.
    void setAltitude(std::optional<double> value, std::optional<int64_t> reference);
    /// EXIF's reference for the altitude: 1 below sea level, else 0.
    std::optional<int64_t> altitudeRef() const;
    /// One-line summary: "Latitude:…  Longitude:…  Altitude:…".
    std::string description() const;

    bool operator==(const ExifGPS&) const = default;
  };

  struct ExifVideo {
    std::optional<double> duration;
    std::optional<double> fps;
    std::optional<double> dataRate;
    std::optional<double> pixelWidth;
    std::optional<double> pixelHeight;
    bool operator==(const ExifVideo&) const = default;
  };

  // ---- Stored fields ----
  std::optional<std::string> version;
  std::optional<MetaDate> _captureDate;
  std::optional<MetaDate> _originalDate;
  std::optional<MetaDate> _digitizedDate;
  std::optional<MetaTimeZone> timezone;
  /// Seconds east of UTC at which the (floating) dates were recorded, when the source said.
  std::optional<int> utcOffset;
  ExifFlash flash;
  ExifPhoto photo;
  ExifExposure exposure;
  ExifImage image;
  ExifGPS gps;
  ExifVideo video;

  EXIF() = default;
  EXIF(std::optional<MetaDate> captureDate, std::optional<MetaDate> originalDate,
       std::optional<MetaDate> digitizedDate);

  std::optional<MetaDate> captureDate() const { return _captureDate; }
  void setCaptureDate(std::optional<MetaDate> date) { _captureDate = date; }
  std::optional<MetaDate> originalDate() const { return _originalDate ? _originalDate : _captureDate; }
  std::optional<MetaDate> digitizedDate() const { return _digitizedDate ? _digitizedDate : _captureDate; }
  bool hasDistinctOriginalDate() const;
  /// Both coordinates, or an altitude.
  bool hasLocation() const;

  /// Fills orientation, scene capture type, file source and scene type where still absent, from
  /// the "{Exif}" and "{TIFF}" sub-dictionaries of an image-property dictionary.
  void fillMissing(const PropertyDictionary* exifProperties, const PropertyDictionary* tiffProperties);
  void fillMissingGPS(const EXIF& other) { gps.fillMissing(other.gps); }

  /// Whole degrees 0-359 and the normalised angle (fraction keeps its sign); nullopt when not finite.
  static std::optional<std::pair<int16_t, double>> normalizedDirection(double angle);

  // ---- Texts and conversions ----
  /// Continued-fraction approximation (numerator, denominator).
  static std::pair<int64_t, int64_t> rationalApproximation(double value, double tolerance);
  /// "numerator/denominator" with tolerance 1e-6.
  static std::string rationalText(double value);
  /// "denominator/numerator": of a whole number N it gives "1/N".
  static std::string reciprocalText(double value, double tolerance);
  /// "a/b" → a / b; anything else (or a zero denominator) gives nullopt.
  static std::optional<double> rationalValue(const std::optional<std::string>& text);
  /// "48,51.396N" → (48.8566, "N").
  static std::optional<std::pair<double, std::string>> coordinate(const std::string& xmpText);

  /// Four-digit EXIF version of XMP ("0230").
  std::optional<std::string> exifVersionText() const;
  /// Display forms, "???" for no date.
  std::string captureDateText() const;
  std::string originalDateText() const;
};

// ---- Raw values of the enumerations ----

/// Codes of an integer enumeration's cases, in declaration order.
template <typename E>
struct ExifEnumTable;

#define TREMOLINE_EXIF_ENUM_TABLE(E, ...)                                \
  template <>                                                            \
  struct ExifEnumTable<E> {                                              \
    static constexpr auto codes = std::to_array<int64_t>({__VA_ARGS__}); \
  };
TREMOLINE_EXIF_ENUM_TABLE(EXIF::EXIFOrientation, 1, 2, 3, 4, 5, 6, 7, 8)
TREMOLINE_EXIF_ENUM_TABLE(EXIF::EXIFExposureProgram, 0, 1, 2, 3, 4, 5, 6, 7, 8)
TREMOLINE_EXIF_ENUM_TABLE(EXIF::EXIFMeteringMode, 0, 1, 2, 3, 4, 5, 6, 255)
TREMOLINE_EXIF_ENUM_TABLE(EXIF::EXIFColorSpace, 0, 1, 2, 65535)
TREMOLINE_EXIF_ENUM_TABLE(EXIF::EXIFExposureMode, 0, 1, 2)
TREMOLINE_EXIF_ENUM_TABLE(EXIF::EXIFSceneType, 0, 1)
TREMOLINE_EXIF_ENUM_TABLE(EXIF::EXIFSceneCaptureType, 0, 1, 2, 3)
TREMOLINE_EXIF_ENUM_TABLE(EXIF::EXIFCustomRendered, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9)
TREMOLINE_EXIF_ENUM_TABLE(EXIF::EXIFFocalPlaneResolutionUnit, 1, 2, 3, 4, 5)
TREMOLINE_EXIF_ENUM_TABLE(EXIF::EXIFWhiteBalance, 0, 1)
TREMOLINE_EXIF_ENUM_TABLE(EXIF::EXIFSubjectDistanceRange, 0, 1, 2, 3)
TREMOLINE_EXIF_ENUM_TABLE(EXIF::EXIFFileSource, 1, 2, 3)
TREMOLINE_EXIF_ENUM_TABLE(EXIF::EXIFSensingMethod, 1, 2, 3, 4, 5, 7, 8)
TREMOLINE_EXIF_ENUM_TABLE(EXIF::EXIFSensitivityType, 0, 1, 2, 3, 4, 5, 6, 7)
TREMOLINE_EXIF_ENUM_TABLE(EXIF::CameraMake, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11)
TREMOLINE_EXIF_ENUM_TABLE(EXIF::EXIFLightSource, 0, 1, 2, 3, 4, 9, 10, 11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 22, 23,
                          24, 255)
TREMOLINE_EXIF_ENUM_TABLE(EXIF::ExifFlash::EXIFFlashCode, 0, 1, 5, 7, 8, 9, 13, 15, 16, 20, 24, 25, 29, 31, 32, 48, 65,
                          69, 71, 73, 77, 79, 80, 88, 89, 93, 95)
#undef TREMOLINE_EXIF_ENUM_TABLE

/// The EXIF code of a case.
template <typename E>
constexpr int64_t rawValue(E value) requires requires {
  ExifEnumTable<E>::codes;
}
{ return static_cast<int64_t>(value); }

/// The case of an EXIF code, nullopt for a code outside the enumeration's table.
template <typename E>
constexpr std::optional<E> fromRawValue(int64_t code) requires requires {
  ExifEnumTable<E>::codes;
}
{
  for (int64_t c : ExifEnumTable<E>::codes) {
    if (c == code) return static_cast<E>(code);
  }
  return std::nullopt;
}

/// All cases of an integer enumeration in declaration order.
template <typename E>
std::vector<E> allCases() requires requires {
  ExifEnumTable<E>::codes;
}
{
  std::vector<E> cases;
  for (int64_t c : ExifEnumTable<E>::codes) cases.push_back(static_cast<E>(c));
  return cases;
}

/// Decodes a stored code; a code outside the table is corrupt data.
template <typename E>
E decodeExifCode(int64_t code) requires requires {
  ExifEnumTable<E>::codes;
}
{
  if (auto value = fromRawValue<E>(code)) return *value;
  throw std::invalid_argument("EXIF code " + std::to_string(code) + " is not in its table");
}

/// The whole number nearest to `value` (`roundedWhole`) or toward zero (`truncatedWhole`) that a
/// 64-bit integer holds; anything else is no value.
std::optional<int64_t> roundedWhole(std::optional<double> value);
std::optional<int64_t> truncatedWhole(std::optional<double> value);

// ---- Members of the enumerations ----

/// "Daylight", "StandardLight" ...
std::string description(EXIF::EXIFLightSource source);
/// Kelvin of a light source (3200 for every standard illuminant, 5800 outside the table).
double temperature(EXIF::EXIFLightSource source);
std::string description(EXIF::EXIFWhiteBalance balance);
/// Case name as text ("AperturePriority").
std::string name(EXIF::EXIFExposureProgram program);
std::string name(EXIF::EXIFMeteringMode mode);
/// "North", "South", "East", "West", "True", "Magnetic".
std::string name(EXIF::ExifLatitudeRef ref);
std::string name(EXIF::ExifLongitudeRef ref);
std::string name(EXIF::ExifImgDirectionRef ref);
/// Reference letters "N", "S", "E", "W", "T", "M".
std::string rawValue(EXIF::ExifLatitudeRef ref);
std::string rawValue(EXIF::ExifLongitudeRef ref);
std::string rawValue(EXIF::ExifImgDirectionRef ref);
std::optional<EXIF::ExifLatitudeRef> latitudeRefFromRawValue(const std::string& text);
std::optional<EXIF::ExifLongitudeRef> longitudeRefFromRawValue(const std::string& text);
std::optional<EXIF::ExifImgDirectionRef> imgDirectionRefFromRawValue(const std::string& text);
/// 1.0 north, −1.0 south.
double sign(EXIF::ExifLatitudeRef ref);

/// (width, height), swapped for the rotated orientations (EXIF 5-8).
std::pair<double, double> orientedSize(EXIF::EXIFOrientation orientation, double width, double height);
bool isRotated(EXIF::EXIFOrientation orientation);
int rotationDegrees(EXIF::EXIFOrientation orientation);
/// Whether the orientation mirrors the stored image (EXIF 2, 4, 5, 7).
bool isMirrored(EXIF::EXIFOrientation orientation);
/// Whether a turn of `degrees` shows the file as its orientation does: a mirrored quarter turn reads
/// either way round (5 is 90 degrees before its mirror, 270 after it; Photos counts the latter).
bool isOwnTurn(EXIF::EXIFOrientation orientation, int degrees);
/// 90 → RightTop, 180 → BottomRight, 270 → LeftBottom, anything else TopLeft.
EXIF::EXIFOrientation orientationFromRotationDegrees(int degrees);

/// Camera make from a make text (containment of brand words; absent gives Unknown).
EXIF::CameraMake cameraMakeFromMake(const std::optional<std::string>& make);
/// Colour space from an ICC profile name ("sRGB IEC61966-2.1", "Adobe RGB (1998)").
EXIF::EXIFColorSpace colorSpaceFromProfileName(const std::optional<std::string>& profileName);

}  // namespace tremoline::kit
