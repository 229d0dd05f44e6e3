/*
 * Builds a small Aperture library on disk for each test and checks how its stored metadata reads
 * back through the catalog helper. SetUp writes three versions of one master: V-FULL with IPTC and
 * EXIF rows and places, V-UNDATED with capture components but no image date, and V-EMPTY without
 * metadata rows. Tests go through metadataOf, which opens a new reader on each call, so a locale
 * or time zone set before the call is in force while the library is read. Both settings belong to
 * the whole process, which is why scoped guards set and restore them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "core/util/date_formatter.h"
#include "kit/aperture/aperture_catalog_helper.h"
#include "kit/metadata/image_property_keys.h"
#include "kit/metadata/metadata_types.h"
#include "support/kit/aperture/aperture_fixture.h"
#include "support/scoped_time_zone.h"
#include "support/temporary_folder.h"

namespace tremoline::kit {
namespace {

using namespace imageio;
using tests::ApertureFixture;
using tests::ApertureMasterRow;
using tests::ApertureVersionSpec;

// Sets an environment variable for one scope.
class ScopedEnvironment {
 public:
  // The old value is copied into a string before setenv runs, because the pointer getenv returns
  // may no longer be valid once the variable changes.
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value, 1);
  }
  // A variable that was not set before is removed again, not left empty, since getenv tells the
  // two apart. Nested guards unwind from the inside: the French one gives back the German value,
  // then the German one gives back the first.
  ~ScopedEnvironment() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Just the pointer is kept, so the name must outlive the guard. String literals do.
  const char* name_;
  std::optional<std::string> old_;
};

class ApertureMetadataLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixture is local to SetUp and is gone before a test opens the library for reading.
    ApertureFixture f(folder.path().string(), "Metadata");
    library = f.libraryPath();
    const auto master = f.addMaster({"M-1", "2019/07/14/DSCF0001.JPG"});
    ApertureVersionSpec full;
    full.uuid = "V-FULL";
    full.masterId = master;
    full.masterUuid = "M-1";
    const auto id = f.addVersion(full);
    f.addIptc(id, std::string(kCGImagePropertyIPTCCity), "Reykjavík");
    // Split at the commas, trimmed, and with the blank part dropped, this reads back as "x" and
    // "y".
    f.addIptc(id, std::string(kCGImagePropertyIPTCWriterEditor), " x ,, y ");
    f.addIptc(id, std::string(kCGImagePropertyIPTCByline), " M\xC3\xBCller, Anna ");
    f.addIptc(id, std::string(kCGImagePropertyIPTCCategory), "Travel");
    f.addIptc(id, std::string(kCGImagePropertyIPTCKeywords), "a, b");
    // 03:04:05 at an offset of one hour east is 02:04:05 in GMT, the time the test expects.
    f.addIptc(id, std::string(kCGImagePropertyIPTCDateCreated), "20200102T030405+0100");
    f.addExifText(id, std::string(kCGImagePropertyTIFFMake), "FUJIFILM");
    f.addExifText(id, std::string(kCGImagePropertyTIFFModel), "X-T3");
    f.addExifText(id, "LensModel", "XF23mmF1.4 R");
    f.addExifText(id, "CameraSerialNumber", "93012345");
    // Sensitivity is a whole number on the reading side: 159.6 is rounded to 160, not cut to 159.
    f.addExifNumber(id, "ISOSpeedRating", 159.6);
    f.addExifNumber(id, "ShutterSpeed", 0.004);
    f.addExifNumber(id, std::string(kCGImagePropertyExifApertureValue), 5.6);
    f.addExifNumber(id, std::string(kCGImagePropertyExifFocalLength), 23);
    // The sign carries the hemisphere: -33.5 reads back as latitude 33.5 with reference S, and the
    // positive longitude below gets E.
    f.addExifNumber(id, std::string(kCGImagePropertyGPSLatitude), -33.5);
    f.addExifNumber(id, std::string(kCGImagePropertyGPSLongitude), 18.25);
    // More than a full turn, so that the reader has to wrap it: 370.25 - 360 = 10.25.
    f.addExifNumber(id, std::string(kCGImagePropertyGPSImgDirection), 370.25);
    f.addExifNumber(id, std::string(kCGImagePropertyExifFlash), 25);
    f.addExifNumber(id, std::string(kCGImagePropertyExifWhiteBalance), 0.5);
    f.addExifNumber(id, std::string(kCGImagePropertyExifExposureProgram), 9);  // no such program
    f.addExifNumber(id, std::string(kCGImagePropertyExifLightSource), 99);     // no such light
    f.addExifNumber(id, std::string(kCGImagePropertyExifMeteringMode), 5);
    f.addExifNumber(id, std::string(kCGImagePropertyExifColorSpace), 1);
    // The first argument is the kind of place. The tests read kind 1 as the country, 2 as the
    // state and 44 as the location. Kind 4 competes with 2 for the state and loses, and kind 16
    // loses to the stored IPTC city.
    const auto iceland = f.addPlace(1, {{"en", "Iceland"}, {"de", "Island"}});
    const auto city = f.addPlace(16, {{"en", "Reykjavik City"}});
    const auto state = f.addPlace(2, {{"en", "Capital Region"}, {"de", "Hauptstadtregion"}});
    const auto region = f.addPlace(4, {{"en", "Southwest"}, {"de", "Südwesten"}});
    const auto spot = f.addPlace(44, {{"", "Hallgrímskirkja"}});
    for (const auto place : {iceland, city, state, region, spot}) f.placeVersion(id, place);

    // With the image date reset, the capture date can come only from the component rows added
    // below.
    ApertureVersionSpec undated;
    undated.uuid = "V-UNDATED";
    undated.masterId = master;
    undated.masterUuid = "M-1";
    undated.versionNumber = 2;
    undated.isOriginal = false;
    undated.imageDate.reset();
    const auto undatedId = f.addVersion(undated);
    const std::pair<const char*, double> parts[] = {{"CaptureYear", 2019},       {"CaptureMonthOfYear", 7},
                                                    {"CaptureDayOfMonth", 14},   {"CaptureHourOfDay", 9},
                                                    {"CaptureMinuteOfHour", 30}, {"CaptureSecondOfMinute", 15}};
    for (const auto& part : parts) f.addExifNumber(undatedId, part.first, part.second);
    f.addOtherText(undatedId, "pictureTimeZoneName", "Europe/Paris");

    // The copy takes over the missing date and the master, but not the component rows or the zone
    // name: those were added under the id of V-UNDATED.
    ApertureVersionSpec empty = undated;
    empty.uuid = "V-EMPTY";
    empty.versionNumber = 3;
    f.addVersion(empty);
  }

  // A missing version or metadata of another class gives null after the recorded failure. The
  // reader ends with this call, while the returned pointer keeps the metadata alive.
  std::shared_ptr<const ApertureMetadata> metadataOf(const std::string& versionUuid) {
    auto reader = ApertureCatalogHelper::make(library, CatalogHelperConfiguration{});
    EXPECT_TRUE(reader->load(CatalogLoadingHint::standard));
    const auto version = reader->version(versionUuid);
    EXPECT_TRUE(version);
    return version ? std::dynamic_pointer_cast<const ApertureMetadata>(version->metadata()) : nullptr;
  }

  tests::TemporaryFolder folder;
  std::string library;
};

TEST_F(ApertureMetadataLibrary, PlacesFillWhatTheRowsLeaveEmptyInTheUsersLanguage) {
  ScopedEnvironment all("LC_ALL", "de_DE.UTF-8");
  const auto metadata = metadataOf("V-FULL");
  ASSERT_TRUE(metadata);
  const auto iptc = metadata->iptc(std::nullopt, std::nullopt);
  EXPECT_EQ(iptc.image.city, "Reykjavík") << "the stored city wins over the place";
  EXPECT_EQ(iptc.image.country, "Island");
  EXPECT_EQ(iptc.image.stateProvince, "Hauptstadtregion") << "the state before the region";
  EXPECT_EQ(iptc.image.location, "Hallgrímskirkja") << "names without a language are read too";
  {
    // The values in iptc were already read under the German locale, so this inner guard changes
    // nothing for the checks after the block.
    ScopedEnvironment french("LC_ALL", "fr_FR.UTF-8");
    EXPECT_EQ(metadataOf("V-FULL")->iptc(std::nullopt, std::nullopt).image.country, "Iceland")
        << "a language the library lacks falls back to English";
  }
  EXPECT_EQ(iptc.content.descriptionWriter, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(iptc.content.category, "Travel");
  EXPECT_EQ(iptc.content.otherCategories, (std::vector<std::string>{"a", "b"}));
  ASSERT_TRUE(iptc.image.dateCreated);
  EXPECT_EQ(core::DateFormatter("yyyy-MM-dd'T'HH:mm:ss", core::TimeZone::gmt()).string(*iptc.image.dateCreated),
            "2020-01-02T02:04:05");
}

// The by-line is the one text the user typed: a name written surname first is one creator, not two.
TEST_F(ApertureMetadataLibrary, ACreatorWithACommaIsOneName) {
  const auto metadata = metadataOf("V-FULL");
  ASSERT_TRUE(metadata);
  // The by-line is trimmed at both ends but not split, unlike the writer text above, whose commas
  // separate entries.
  EXPECT_EQ(metadata->iptc(std::nullopt, std::nullopt).contact.creator,
            (std::vector<std::string>{"M\xC3\xBCller, Anna"}));
  EXPECT_FALSE(metadataOf("V-EMPTY")->iptc(std::nullopt, std::nullopt).contact.creator);
}

// Exposure program 9 and light source 99 match no enumerator. Their fields stay empty while the
// metering mode, stored beside them, still arrives.
TEST_F(ApertureMetadataLibrary, ExifValuesAndAnUnknownCodeLosesOnlyItsField) {
  const auto exif = metadataOf("V-FULL")->exif();
  EXPECT_EQ(exif.photo.make, "FUJIFILM");
  EXPECT_EQ(exif.photo.model, "X-T3");
  EXPECT_EQ(exif.photo.lens, "XF23mmF1.4 R");
  EXPECT_EQ(exif.photo.serialNumber, "93012345");
  EXPECT_EQ(exif.photo.focalLength, 23);
  EXPECT_EQ(exif.photo.colorSpace, EXIF::EXIFColorSpace::sRGB);
  EXPECT_EQ(exif.exposure.ISO, 160);
  EXPECT_EQ(exif.exposure.exposureTime, 0.004);
  EXPECT_EQ(exif.exposure.aperture, 5.6);
  EXPECT_EQ(exif.exposure.whiteBalance, EXIF::EXIFWhiteBalance::Manual) << "0.5 rounds away from zero";
  EXPECT_FALSE(exif.exposure.exposureProgram);
  EXPECT_FALSE(exif.exposure.lightSource);
  EXPECT_EQ(exif.exposure.meteringMode, EXIF::EXIFMeteringMode::MultiSegment);
  EXPECT_EQ(exif.gps.latitude(), 33.5);
  EXPECT_EQ(exif.gps.latitudeRef(), EXIF::ExifLatitudeRef::S);
  EXPECT_EQ(exif.gps.longitudeRef(), EXIF::ExifLongitudeRef::E);
  ASSERT_TRUE(exif.gps.imgDirection());
  EXPECT_NEAR(*exif.gps.imgDirection(), 10.25, 1e-9);
  // 25 is 0b11001: fired, no return detection, auto mode.
  EXPECT_TRUE(exif.flash.exifFired);
  // Bits 1 and 2 of 25 are 00, so the return value is 0; bits 3 and 4 are 11, so the mode is 3.
  // Bit 5 means "no flash function" when set, so a clear bit reads as true here; bit 6, red-eye
  // reduction, is clear.
  EXPECT_EQ(exif.flash.exifReturn, 0);
  EXPECT_EQ(exif.flash.exifMode, 3);
  EXPECT_TRUE(exif.flash.exifFunction);
  EXPECT_FALSE(exif.flash.exifRedEyeMode);
  EXPECT_TRUE(exif.captureDate());
}

TEST_F(ApertureMetadataLibrary, CaptureComponentsGiveTheDateInThePicturesZone) {
  // The components are Paris's wall clock, whatever this machine's zone.
  for (const char* machine : {"UTC", "Asia/Tokyo", "America/Sao_Paulo"}) {
    SCOPED_TRACE(machine);
    // The zone must change before metadataOf runs, since a reader that used the machine's zone
    // would go wrong while it builds the date.
    tests::ScopedTimeZone zone(machine);
    const auto exif = metadataOf("V-UNDATED")->exif();
    ASSERT_TRUE(exif._originalDate);
    ASSERT_TRUE(exif._captureDate);
    // _originalDate is a floating date: it holds the clock reading 09:30:15 itself, and the offset
    // is kept beside it.
    EXPECT_EQ(wallClockText(*exif._originalDate, exif.utcOffset, false), "2019-07-14T09:30:15+02:00");
    EXPECT_EQ(exif._captureDate, exif._originalDate);
    ASSERT_TRUE(exif.utcOffset);
    // Taking the two hours of summer offset off the floating 09:30:15 gives the real instant,
    // 07:30:15 GMT.
    EXPECT_EQ(core::DateFormatter("yyyy-MM-dd'T'HH:mm:ss", core::TimeZone::gmt())
                  .string(instantOfFloatingDate(*exif._originalDate, *exif.utcOffset)),
              "2019-07-14T07:30:15")
        << "09:30:15 in Paris in summer";
    ASSERT_TRUE(exif.timezone);
    EXPECT_EQ(exif.timezone->identifier, "Europe/Paris");
  }

  const auto empty = metadataOf("V-EMPTY");
  EXPECT_FALSE(empty->title());
  EXPECT_FALSE(empty->exif()._originalDate);
  // The four zero counts show that V-EMPTY shares no rows with its siblings. Absent texts and
  // dates print as fixed words or a dash.
  EXPECT_EQ(empty->description(),
            "\xF0\x9F\x93\xB8 Aperture Metadata -> Title: Untitled, Caption: Untitled, Creator: Unspecified, "
            "Copyright: Unspecified, Rights: Unspecified, Rating: 0, CaptureDate: -, OriginalDate: -, ExifNumber: 0, "
            "ExifStrings: 0, IptcStrings: 0, OtherString: 0");
}

}  // namespace
}  // namespace tremoline::kit
