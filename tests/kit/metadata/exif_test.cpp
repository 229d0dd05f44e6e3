/*
 * Checks the EXIF record from three sides: how its setters normalise and store values, how gaps
 * are filled from another record or from property dictionaries, and how values become text and are
 * read back. Coordinates are stored as a magnitude with a hemisphere reference, so many cases
 * check that the two stay consistent. Raw codes pass through lookup tables in which unknown
 * numbers give no value. Table-driven cases print their input on failure, which tells the rows
 * apart.
 */
#include "kit/metadata/exif.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tremoline::kit {
namespace {

using Ref = std::optional<std::string>;

TEST(ExifRecord, FreshRecordHasOnlyDefaults) {
  MetaDate capture = metaDateFromUnixSeconds(1'600'000'000);
  EXIF exif(capture, std::nullopt, std::nullopt);
  EXPECT_EQ(exif.flash.flashCode(), 0);
  // Code 0 and a present flash function belong together: bit 5 is set when the function is absent,
  // so the flag is the inverse of its bit.
  EXPECT_TRUE(exif.flash.exifFunction);
  EXPECT_EQ(exif.exposure.epsilon, 0.00001);
  EXPECT_EQ(exif.photo, EXIF::ExifPhoto{});
  EXPECT_EQ(exif.gps, EXIF::ExifGPS{});
  EXPECT_FALSE(exif.hasLocation());
  // With no original or digitized date given, both accessors fall back to the capture date, so the
  // original date is not distinct until one that differs is stored.
  EXPECT_EQ(exif.originalDate(), capture);
  EXPECT_EQ(exif.digitizedDate(), capture);
  EXPECT_FALSE(exif.hasDistinctOriginalDate());
  exif._originalDate = capture + std::chrono::seconds(5);
  EXPECT_TRUE(exif.hasDistinctOriginalDate());
}

TEST(ExifRecord, FlashCodeRoundTrip) {
  // Seven bits make 128 codes. Bit 0 is fired, bits 1 and 2 the return, bits 3 and 4 the mode, bit
  // 5 the missing function and bit 6 red-eye reduction; a round trip of the whole range shows that
  // no bit is lost or moved.
  for (int64_t code = 0; code < 128; ++code) {
    EXPECT_EQ(EXIF::ExifFlash(code).flashCode(), code) << code;
  }
  // 24 is 16 + 8, so both mode bits are set and nothing else: mode 3, not fired, return 0.
  EXIF::ExifFlash auto24(24);
  EXPECT_FALSE(auto24.exifFired);
  EXPECT_EQ(auto24.exifMode, 3);
  EXPECT_EQ(auto24.exifReturn, 0);
  EXPECT_TRUE(auto24.exifFunction);
  // 95 is 64 + 16 + 8 + 4 + 2 + 1: red-eye, mode 3, return 3 and fired, with only bit 5 clear.
  EXIF::ExifFlash all95(95);
  EXPECT_TRUE(all95.exifFired && all95.exifRedEyeMode);
  EXPECT_EQ(all95.exifReturn, 3);
  EXPECT_FALSE(EXIF::ExifFlash(32).exifFunction);
  EXPECT_EQ(EXIF::ExifFlash(0x80 | 1).flashCode(), 1);  // bits above 6 are dropped
}

TEST(ExifRecord, CoordinateWithReference) {
  struct Case {
    double value;
    Ref ref;
    double magnitude;
    EXIF::ExifLatitudeRef expected;
  };
  // A negative value and "S" together stay south: both say the same thing.
  for (const Case& c : std::vector<Case>{{48.5, "S", 48.5, EXIF::ExifLatitudeRef::S},
                                         {-48.5, std::nullopt, 48.5, EXIF::ExifLatitudeRef::S},
                                         {-48.5, "S", 48.5, EXIF::ExifLatitudeRef::S},
                                         {48.5, "s", 48.5, EXIF::ExifLatitudeRef::S},
                                         {48.5, "N", 48.5, EXIF::ExifLatitudeRef::N},
                                         {-0.0, std::nullopt, 0.0, EXIF::ExifLatitudeRef::N}}) {
    EXIF::ExifGPS gps;
    gps.setLatitude(c.value, c.ref);
    EXPECT_EQ(gps._latitude, c.magnitude);
    // The magnitude check cannot see the sign of -0.0, since it compares equal to 0.0; the
    // reference shows that a negative zero counts as north.
    EXPECT_EQ(gps._latitudeRef, c.expected) << c.value << " " << c.ref.value_or("-");
  }
  EXIF::ExifGPS gps;
  gps.setLatitude(10.0, Ref("N"));
  // A missing value must not let its reference through: taking the S here would move the stored 10
  // degrees north to the southern hemisphere.
  gps.setLatitude(std::nullopt, Ref("S"));
  EXPECT_EQ(gps._latitude, 10.0);
  EXPECT_EQ(gps._latitudeRef, EXIF::ExifLatitudeRef::N);

  // The two numbers are degrees and minutes: 2 + 30 / 60 = 2.5. The W makes the signed value
  // negative while the stored magnitude stays positive.
  gps.setLongitude(2.0, 30.0, Ref("W"));
  EXPECT_DOUBLE_EQ(*gps._longitude, 2.5);
  EXPECT_EQ(gps._longitudeRef, EXIF::ExifLongitudeRef::W);
  EXPECT_DOUBLE_EQ(*gps.signedLongitude(), -2.5);

  // Without a reference the sign decides, so the W left by the previous call is replaced by E.
  gps.setLongitude(-0.0);
  EXPECT_EQ(gps._longitudeRef, EXIF::ExifLongitudeRef::E);
  // A lone missing value clears the longitude, unlike the missing latitude above that came with a
  // reference and left the old value in place.
  gps.setLongitude(std::nullopt);
  EXPECT_FALSE(gps._longitude);
  EXPECT_EQ(gps._longitudeRef, EXIF::ExifLongitudeRef::E);
}

TEST(ExifRecord, DirectionNormalisation) {
  struct Case {
    double in, out;
  };
  // Whole turns are taken off or added: 720.75 loses two and gives 0.75, -30.5 gains one and gives
  // 329.5. The direction is the second part of the returned pair.
  for (auto [in, out] :
       std::vector<Case>{{360, 0}, {720.75, 0.75}, {-360, 0}, {-30.5, 329.5}, {-0.5, -0.5}, {370.25, 10.25}}) {
    auto result = EXIF::normalizedDirection(in);
    ASSERT_TRUE(result) << in;
    EXPECT_DOUBLE_EQ(result->second, out) << in;
  }
  // Infinity, NaN and numbers far too large for a count of turns give no direction.
  EXPECT_FALSE(EXIF::normalizedDirection(std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(EXIF::normalizedDirection(std::nan("")));
  EXPECT_FALSE(EXIF::normalizedDirection(1e300));
  // The constructor applies the same check, so an infinite direction is never stored.
  EXIF::ExifGPS gps(std::nullopt, std::nullopt, std::nullopt, std::numeric_limits<double>::infinity());
  EXPECT_FALSE(gps._imgDirection);
}

TEST(ExifRecord, GpsFillMissing) {
  EXIF::ExifGPS mine;
  mine.setLatitude(10.0);
  // The arguments are signed latitude, signed longitude, altitude and direction; -33 is held as 33
  // with reference S.
  EXIF::ExifGPS other(-33.0, -70.5, 12.0, -30.5);
  other._imgDirectionRef = EXIF::ExifImgDirectionRef::M;
  mine.fillMissing(other);
  EXPECT_EQ(mine._latitude, 10.0);
  // Value and reference are filled as a pair. If the S of the other record came over alone, 10
  // degrees north would turn into 10 degrees south.
  EXPECT_EQ(mine._latitudeRef, EXIF::ExifLatitudeRef::N);
  EXPECT_EQ(mine.signedLongitude(), -70.5);
  EXPECT_EQ(mine._imgDirection, 329.5);
  EXPECT_EQ(mine._imgDirectionRef, EXIF::ExifImgDirectionRef::T);
  EXPECT_EQ(mine.altitude, 12.0);

  // An altitude alone counts as a location, but a latitude without its longitude does not.
  EXIF::ExifGPS altitudeOnly;
  altitudeOnly.altitude = 5;
  EXIF a;
  a.gps = altitudeOnly;
  EXPECT_TRUE(a.hasLocation());
  EXIF b;
  b.gps.setLatitude(1.0);
  EXPECT_FALSE(b.hasLocation());
}

TEST(ExifRecord, EnumerationTables) {
  // The tables follow the codes and have gaps, so a number between valid ones can still be
  // unknown. Orientation starts at 1, while -1 is a real entry of CameraMake.
  EXPECT_FALSE(fromRawValue<EXIF::EXIFSensingMethod>(6));
  EXPECT_FALSE(fromRawValue<EXIF::EXIFColorSpace>(3));
  EXPECT_FALSE(fromRawValue<EXIF::EXIFOrientation>(0));
  EXPECT_FALSE(fromRawValue<EXIF::CameraMake>(12));
  EXPECT_EQ(fromRawValue<EXIF::CameraMake>(-1), EXIF::CameraMake::Unknown);
  // 93 is 64 + 16 + 8 + 4 + 1: red-eye, automatic mode, return code 2 for light not detected, and
  // fired.
  EXPECT_EQ(fromRawValue<EXIF::ExifFlash::EXIFFlashCode>(93),
            EXIF::ExifFlash::EXIFFlashCode::AutoFiredRedEyeReductionReductionReturnLightNotDetected);
  // decodeExifCode throws on an unknown code where fromRawValue returns an empty optional, so
  // callers choose between the two by how they handle bad input.
  EXPECT_THROW(decodeExifCode<EXIF::EXIFLightSource>(5), std::invalid_argument);
  EXPECT_EQ(allCases<EXIF::EXIFMeteringMode>().size(), 8U);

  EXPECT_EQ(temperature(EXIF::EXIFLightSource::Unknown), 5800);
  EXPECT_EQ(temperature(EXIF::EXIFLightSource::OtherLightSource), 5800);
  EXPECT_EQ(temperature(EXIF::EXIFLightSource::D65), 3200);
  EXPECT_EQ(temperature(EXIF::EXIFLightSource::Flash), 6333);
  EXPECT_EQ(description(EXIF::EXIFLightSource::StandardLightB), "StandardLight");
  EXPECT_EQ(name(EXIF::EXIFExposureProgram::AperturePriority), "AperturePriority");
  // The sign is the factor that turns a stored magnitude back into a signed coordinate.
  EXPECT_EQ(sign(EXIF::ExifLatitudeRef::S), -1.0);

  EXPECT_EQ(orientationFromRotationDegrees(90), EXIF::EXIFOrientation::RightTop);
  // An angle that is no quarter turn falls back to the unrotated orientation.
  EXPECT_EQ(orientationFromRotationDegrees(45), EXIF::EXIFOrientation::TopLeft);
  EXPECT_EQ(rotationDegrees(EXIF::EXIFOrientation::LeftBottom), 270);
  // RightTop is a quarter turn, so the stored 6000 x 4000 is displayed as 4000 x 6000.
  EXIF::ExifImage image{EXIF::EXIFOrientation::RightTop, 6000, 4000};
  EXPECT_EQ(image.displayedWidth(), 4000);
  EXPECT_EQ(image.displayedHeight(), 6000);
}

TEST(ExifRecord, CameraMakeAndColorSpace) {
  struct Case {
    std::optional<std::string> make;
    EXIF::CameraMake expected;
  };
  // A product line such as LUMIX is enough to find the maker. An empty or unlisted name is Other,
  // while only an absent one is Unknown.
  for (const auto& c : std::vector<Case>{{"Panasonic", EXIF::CameraMake::Panasonic},
                                         {"LUMIX G9", EXIF::CameraMake::Panasonic},
                                         {"FUJIFILM", EXIF::CameraMake::Fuji},
                                         {"DJI", EXIF::CameraMake::DJI},
                                         {"NIKON CORPORATION", EXIF::CameraMake::Nikon},
                                         {"Hasselblad", EXIF::CameraMake::Other},
                                         {"", EXIF::CameraMake::Other},
                                         {std::nullopt, EXIF::CameraMake::Unknown}}) {
    EXPECT_EQ(cameraMakeFromMake(c.make), c.expected) << c.make.value_or("(none)");
  }
  // The name may be longer than the colour space it holds, and Adobe RGB is found with or without
  // the blank, but case matters: "srgb" is not recognised.
  EXPECT_EQ(colorSpaceFromProfileName("sRGB IEC61966-2.1"), EXIF::EXIFColorSpace::sRGB);
  EXPECT_EQ(colorSpaceFromProfileName("Adobe RGB (1998)"), EXIF::EXIFColorSpace::AdobeRGB);
  EXPECT_EQ(colorSpaceFromProfileName("AdobeRGB"), EXIF::EXIFColorSpace::AdobeRGB);
  EXPECT_EQ(colorSpaceFromProfileName("srgb"), EXIF::EXIFColorSpace::Unknown);
  EXPECT_EQ(colorSpaceFromProfileName(std::nullopt), EXIF::EXIFColorSpace::Unknown);
}

TEST(ExifRecord, FillMissingFromPropertyDictionaries) {
  EXIF exif;
  // Orientation ends at 8, so 9 is dropped and the field stays empty, which lets the later call
  // with 6 still fill it.
  PropertyDictionary tiff{{"Orientation", PropertyValue(9)}};
  PropertyDictionary exifProps{
      {"SceneType", PropertyValue("1")}, {"SceneCaptureType", PropertyValue(2)}, {"FileSource", PropertyValue(3)}};
  // Set before the call to show that filling keeps a value already there: the 3 in the dictionary
  // must not replace it.
  exif.photo.fileSource = EXIF::EXIFFileSource::FilmScanner;
  exif.fillMissing(&exifProps, &tiff);
  EXPECT_FALSE(exif.image.orientation);
  EXPECT_EQ(exif.photo.sceneType, EXIF::EXIFSceneType::DirectlyPhotographed);
  EXPECT_EQ(exif.photo.sceneCaptureType, EXIF::EXIFSceneCaptureType::Portrait);
  EXPECT_EQ(exif.photo.fileSource, EXIF::EXIFFileSource::FilmScanner);
  tiff["Orientation"] = PropertyValue(6);
  // Either source may be absent; a null dictionary is skipped.
  exif.fillMissing(nullptr, &tiff);
  EXPECT_EQ(exif.image.orientation, EXIF::EXIFOrientation::RightTop);
}

TEST(ExifRecord, ApexConversions) {
  EXIF::ExifExposure exposure;
  // The APEX shutter value is -log2 of the time, so the setter computes 2 to the power of minus
  // that value and returns to 1/250.
  exposure.setShutterSpeedValue(-std::log2(1.0 / 250));
  EXPECT_DOUBLE_EQ(*exposure.exposureTime, 1.0 / 250);
  // A long exposure is brought to a whole second: 2.2 s becomes 2.0, while 1/250 above stays as it
  // was.
  exposure.setShutterSpeedValue(-std::log2(2.2));
  EXPECT_EQ(*exposure.exposureTime, 2.0);
  exposure.aperture = 4;
  // The APEX aperture is 2 * log2 of the f-number: f/4 gives 2 * 2 = 4.
  EXPECT_DOUBLE_EQ(*exposure.apertureValue(), 4.0);
  exposure.setApertureValue(std::nullopt);
  EXPECT_FALSE(exposure.aperture);
  // Zero has no logarithm, so there is no APEX value rather than minus infinity.
  exposure.aperture = 0;
  EXPECT_FALSE(exposure.apertureValue());
  EXIF::ExifPhoto photo;
  // Lens info needs all four numbers, the shortest and longest focal length and the widest
  // aperture at each; a list of three changes nothing.
  photo.setLensInfo({24, 70, 2.8});
  EXPECT_FALSE(photo.minFocalLength);
  photo.setLensInfo({24, 70, 2.8, 4});
  EXPECT_EQ(photo.lensInfo(), (std::vector<double>{24, 70, 2.8, 4}));
}

// ---- Texts ----

TEST(ExifTexts, RationalTextTable) {
  struct Case {
    double value;
    const char* text;
  };
  // The text is the simplest fraction close enough to the value, so 0.333333 becomes 1/3 and
  // 0.000001 becomes 0/1. Infinity and 1e19, which is beyond a signed 64-bit integer, give 0/0;
  // NaN gives 0/1.
  for (const auto& c : std::vector<Case>{{2.8, "14/5"},
                                         {50, "50/1"},
                                         {0, "0/1"},
                                         {0.5, "1/2"},
                                         {-2.5, "-5/2"},
                                         {0.000001, "0/1"},
                                         {0.333333, "1/3"},
                                         {1.5, "3/2"},
                                         {std::numeric_limits<double>::infinity(), "0/0"},
                                         {std::nan(""), "0/1"},
                                         {1e19, "0/0"}}) {
    EXPECT_EQ(EXIF::rationalText(c.value), c.text) << c.value;
  }
  EXPECT_EQ(EXIF::reciprocalText(250, 0.001), "1/250");
  // Values whose convergents overflow 64 bits end without crashing.
  EXPECT_FALSE(EXIF::rationalText(M_PI * 1e10).empty());
}

TEST(ExifTexts, RationalValueTable) {
  struct Case {
    std::optional<std::string> text;
    std::optional<double> value;
  };
  // The text needs two numbers around a slash, and each may have decimals. A leading blank, a
  // third part or a zero denominator gives no value, but a doubled slash is read as one.
  for (const auto& c : std::vector<Case>{{"1/3", 1.0 / 3},
                                         {"-1/2", -0.5},
                                         {" 1/2", std::nullopt},
                                         {"1/2/3", std::nullopt},
                                         {"1.5", std::nullopt},
                                         {"3/0", std::nullopt},
                                         {"5/0.0", std::nullopt},
                                         {"28/10", 2.8},
                                         {"2.8/1", 2.8},
                                         {"1//2", 0.5},
                                         {std::nullopt, std::nullopt}}) {
    auto value = EXIF::rationalValue(c.text);
    EXPECT_EQ(value.has_value(), c.value.has_value()) << c.text.value_or("(none)");
    // Dereferencing is valid only when both sides hold a value; a mismatch was already reported by
    // the line before.
    if (value && c.value) {
      EXPECT_DOUBLE_EQ(*value, *c.value);
    }
  }
}

TEST(ExifTexts, CoordinateParsing) {
  auto parsed = EXIF::coordinate("48,51.396N");
  ASSERT_TRUE(parsed);
  // 48 + 51.396 / 60 = 48.8566; the reference comes back separately and the number carries no
  // sign.
  EXPECT_NEAR(parsed->first, 48.8566, 1e-9);
  EXPECT_EQ(parsed->second, "N");
  // Blanks around the parts are accepted, but the hemisphere letter is required, nothing may
  // follow it, and degrees with a fraction are refused when minutes follow.
  EXPECT_TRUE(EXIF::coordinate(" 48 , 51.396 N "));
  EXPECT_FALSE(EXIF::coordinate("48,51.396"));
  EXPECT_FALSE(EXIF::coordinate("48,51.396N x"));
  EXPECT_FALSE(EXIF::coordinate("48.5,10N"));
}

TEST(ExifTexts, GpsTexts) {
  EXIF::ExifGPS gps(48.8566, -2.35, -12, std::nullopt);
  // The fraction 0.8566 * 60 gives 51.396 minutes, and 0.396 * 60 gives the 23.76 seconds of the
  // form below.
  EXPECT_EQ(gps.latitudeText(), "48,51.396000N");
  EXPECT_EQ(gps.longitudeText(), "2,21.000000W");
  // The literal is split after the degree sign because a hex escape takes in all hex digits that
  // follow it; joined, the 51 would become part of the escape.
  EXPECT_EQ(gps.latitudeDMSText(),
            "48\xC2\xB0"
            "51'23.760000\" N");
  EXPECT_EQ(gps.latitudeDegreesMinutesText(),
            "48\xC2\xB0"
            "51.396000' N");
  EXPECT_EQ(gps.signedLongitudeText(), "-2.35W");
  EXPECT_EQ(gps.altitudeText(), "12.000000");
  EXPECT_EQ(gps.description(), "Latitude:48,51.396000N  Longitude:2,21.000000W  Altitude:12.000000");
  EXPECT_EQ(EXIF::ExifGPS().description(), "Latitude:-  Longitude:-  Altitude:-");
  EXIF::ExifGPS south;
  south.setLatitude(0.5, Ref("S"));
  EXPECT_EQ(south.latitudeText(), "0,30.000000S");
  EXIF::ExifGPS noRef;
  // Writing the field directly bypasses the setter, which is what sets the reference; without one
  // the hemisphere is unknown and there is no text.
  noRef._latitude = 0.5;
  EXPECT_FALSE(noRef.latitudeText());
}

// A coordinate a hair below a whole degree or minute (a catalog's double, or one turned from other
// units) carries into the unit above: "10,60.000000N" has minutes no reader of the form expects.
TEST(ExifTexts, CoordinatesThatRoundUpCarryIntoTheUnitAbove) {
  // For 10.99999999999 the minutes are 59.9999999994, which six decimals round to 60.000000, so
  // the minutes must go to 0 and the degrees to 11. In the form with seconds the carry can pass
  // through both units.
  struct Case {
    double value;
    const char* text;
    const char* dms;
    const char* degreesMinutes;
  };
  for (const Case& c : std::vector<Case>{
           {10.99999999999, "11,0.000000N", "11\xC2\xB0" "0'0.000000\" N", "11\xC2\xB0" "0.000000' N"},
           {-33.9999999999, "34,0.000000S", "34\xC2\xB0" "0'0.000000\" S", "34\xC2\xB0" "0.000000' S"},
           {48.0166666666666, "48,1.000000N", "48\xC2\xB0" "1'0.000000\" N", "48\xC2\xB0" "1.000000' N"},
           {48.5 - 1e-12, "48,30.000000N", "48\xC2\xB0" "30'0.000000\" N", "48\xC2\xB0" "30.000000' N"},
       }) {
    EXIF::ExifGPS gps(c.value, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(gps.latitudeText(), std::string(c.text)) << c.value;
    EXPECT_EQ(gps.latitudeDMSText(), std::string(c.dms)) << c.value;
    EXPECT_EQ(gps.latitudeDegreesMinutesText(), std::string(c.degreesMinutes)) << c.value;
  }
}

TEST(ExifTexts, ExposureTexts) {
  struct Case {
    double time;
    const char* text;
  };
  // From one second up the text is a decimal cut, not rounded, to one place: 2.56 gives 2.5. Below
  // that it is 1 over the rounded reciprocal: 0.8 gives 1 / 1.25, shown as 1/1.
  for (const auto& c : std::vector<Case>{{1, "1.0"},
                                         {0.8, "1/1"},
                                         {1.0 / 3, "1/3"},
                                         {15, "15.0"},
                                         {2.56, "2.5"},
                                         {1.0 / 250, "1/250"},
                                         {30, "30.0"}}) {
    EXIF::ExifExposure exposure;
    exposure.exposureTime = c.time;
    EXPECT_EQ(exposure.exposureTimeText(), c.text) << c.time;
  }
  EXIF::ExifExposure zero;
  zero.exposureTime = 0;
  EXPECT_FALSE(zero.exposureTimeText());  // never "0/0"

  EXIF::ExifExposure exposure;
  exposure.exposureTime = 0.8;
  exposure.aperture = 4;
  // The summary shortens 1/1 to 1s, so 0.8 s reads as a full second.
  EXPECT_EQ(exposure.exposureSummaryText(), "1s at \xF0\x9D\x91\x93/4.0");
  // A time of 0.00001 s, the same number as the default epsilon, is too short to give a text;
  // twice that gives 1/50000s.
  exposure.exposureTime = 0.00001;
  EXPECT_FALSE(exposure.shutterSpeedText());
  exposure.exposureTime = 0.00002;
  EXPECT_EQ(exposure.shutterSpeedText(), "1/50000s");
  exposure.ISO = 200;
  EXPECT_EQ(exposure.isoText(), "ISO 200");
  exposure.exposureBiasValue = 0.7;
  EXPECT_EQ(exposure.exposureBiasText(), "0.7 ev");
  exposure.exposureBiasValue = -0.7;
  EXPECT_FALSE(exposure.exposureBiasText());
}

TEST(ExifTexts, LensTexts) {
  EXIF::ExifPhoto photo;
  photo.setLensInfoText("24/1 70/1 14/5 14/5");
  EXPECT_EQ(photo.minFocalLength, 24);
  EXPECT_EQ(photo.maxFocalLength, 70);
  EXPECT_DOUBLE_EQ(*photo.minFocalAperture, 2.8);
  EXPECT_EQ(photo.lensInfoText(), "24/1 70/1 14/5 14/5");
  EXIF::ExifPhoto unchanged;
  // The doubled blank breaks the split into four entries, and the whole text is then ignored.
  unchanged.setLensInfoText("24/1  70/1 14/5 14/5");
  EXPECT_FALSE(unchanged.minFocalLength);
  EXIF::ExifPhoto partial;
  // With four entries in place, one that cannot be read leaves only its own field empty and the
  // others are still set.
  partial.setLensInfoText("24/1 70/1 x 14/5");
  EXPECT_FALSE(partial.minFocalAperture);
  EXPECT_EQ(partial.maxFocalLength, 70);
  EXIF::ExifPhoto prime;
  prime.minFocalLength = prime.maxFocalLength = 50;
  // Unknown apertures are written as 0/0 so that the text keeps its four positions.
  EXPECT_EQ(prime.lensInfoText(), "50/1 50/1 0/0 0/0");
  prime.focalLength = 50;
  EXPECT_EQ(prime.focalLengthText(), "50.0mm");
  prime.focalLengthIn35mmFilm = 75;
  EXPECT_EQ(prime.focalLengthIn35mmFilmText(), "75mm");
}

TEST(ExifTexts, VersionAndDateTexts) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The part before the first dot is padded to two digits, the rest are joined behind it and
  // filled with zeros on the right: "2.3.1" gives 02, 3 and 1, so 0231. Four digits without a dot
  // pass unchanged, and an empty version gives 0000.
  for (const auto& c : std::vector<Case>{{"2.3", "0230"},
                                         {"2.31", "0231"},
                                         {"2.3.1", "0231"},
                                         {"0230", "0230"},
                                         {"10.1", "1010"},
                                         {"", "0000"},
                                         {"2.2", "0220"},
                                         {"0221", "0221"}}) {
    EXIF exif;
    exif.version = c.in;
    EXPECT_EQ(exif.exifVersionText(), c.out) << c.in;
  }
  EXIF exif;
  EXPECT_EQ(exif.captureDateText(), "???");
  exif._captureDate = metaDateFromUnixSeconds(1'600'000'000);  // 2020-09-13 12:26:40 UTC
  // The text is written in the record's own time zone and names it at the end, so the result does
  // not depend on the machine's zone.
  exif.timezone = MetaTimeZone{"UTC"};
  EXPECT_EQ(exif.captureDateText(), "2020-09-13T12:26:40 PM UTC");
}

}  // namespace
}  // namespace tremoline::kit
