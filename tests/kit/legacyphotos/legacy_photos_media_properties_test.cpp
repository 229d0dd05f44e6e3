/*
 * Checks how the media properties stored with a photo are decoded from a property list and then
 * turned into EXIF and IPTC records. Each test writes only the keys it needs as XML and passes
 * them through one decoding helper, whose empty result means that the whole record was refused.
 * The EXIF and IPTC tests hand the decoded properties on to the metadata builders and check the
 * fields that come out.
 */
#include <gtest/gtest.h>

#include <functional>

#include "kit/legacyphotos/apple_photos_metadata.h"
#include "support/kit/legacyphotos/legacy_photos_fixture.h"

namespace tremoline::kit {
namespace {

using tests::legacyPhotosMediaProperties;

// Turns an exception into an empty result, so a test can tell a refused record from one that
// decoded with a single field missing.
std::optional<ApplePhotosMediaProperties> decoded(const std::string& body) {
  try {
    return ApplePhotosMediaProperties::decode(legacyPhotosMediaProperties(body));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

TEST(LegacyPhotosMediaProperties, WrongTypesFailTheRecordUnknownCodesOnlyTheirField) {
  EXPECT_TRUE(decoded(""));
  // One value of the wrong type refuses the whole record, even inside a nested dictionary: a
  // fraction for the rating, a list for a dictionary, text for a number.
  EXPECT_FALSE(decoded("<key>{IPTC}</key><dict><key>StarRating</key><real>2.5</real></dict>"));
  EXPECT_FALSE(decoded("<key>{Exif}</key><array/>"));
  EXPECT_FALSE(decoded("<key>PixelWidth</key><string>4032</string>"));
  // Calls the decoder directly, as these two bytes must reach it without the property list the
  // helper wraps around a body.
  EXPECT_THROW(ApplePhotosMediaProperties::decode(std::vector<std::uint8_t>{'n', 'o'}), std::exception);

  // Orientation 9 lies outside EXIF's 1 to 8. It has the right type but no meaning, so that field
  // stays empty while its neighbours keep their values.
  const auto tolerant = decoded(
      "<key>Orientation</key><integer>9</integer><key>PixelWidth</key><integer>4032</integer>"
      "<key>{Exif}</key><dict><key>ColorSpace</key><integer>3</integer><key>FNumber</key><real>1.8</real></dict>");
  ASSERT_TRUE(tolerant);
  EXPECT_FALSE(tolerant->orientation);
  EXPECT_EQ(tolerant->pixelWidth, 4032);
  EXPECT_FALSE(tolerant->exif->colorSpace);
  EXPECT_EQ(tolerant->exif->fNumber, 1.8);
}

TEST(LegacyPhotosMediaProperties, TheEXIFRecordTakesWhatPhotosStored) {
  struct Case {
    const char* name;
    const char* body;
    std::function<void(const EXIF&)> check;
  } cases[] = {
      {"ISO from a list of integers",
       "<key>{Exif}</key><dict><key>ISOSpeedRatings</key><array><integer>100</integer>"
       "<integer>200</integer></array></dict>",
       [](const EXIF& e) { EXPECT_EQ(e.exposure.ISO, 100); }},
      {"three lens figures are no lens range",
       "<key>{Exif}</key><dict><key>LensSpecification</key><array><real>24</real><real>70</real><real>2.8</real>"
       "</array></dict>",
       [](const EXIF& e) { EXPECT_FALSE(e.photo.minFocalLength); }},
      {"four lens figures",
       "<key>{Exif}</key><dict><key>LensSpecification</key><array><real>24</real><real>70</real><real>2.8</real>"
       "<real>4</real></array></dict>",
       [](const EXIF& e) {
         // The order is shortest focal length, longest focal length, then the aperture at each: 24
         // comes from the first figure and 4 from the last.
         EXPECT_EQ(e.photo.minFocalLength, 24);
         EXPECT_EQ(e.photo.maxFocalAperture, 4);
       }},
      {"flash 0x5F: auto, fired, return detected, red-eye",
       "<key>{Exif}</key><dict><key>Flash</key><integer>95</integer></dict>",
       [](const EXIF& e) {
         // 95 is binary 1011111. Bit 0 is fired, bits 1 and 2 give return 3, bits 3 and 4 give
         // mode 3, and bit 6 is red-eye. Bit 5 is clear, which means the camera has a flash, hence
         // true.
         EXPECT_TRUE(e.flash.exifFired);
         EXPECT_EQ(e.flash.exifReturn, 3);
         EXPECT_EQ(e.flash.exifMode, 3);
         EXPECT_TRUE(e.flash.exifFunction);
         EXPECT_TRUE(e.flash.exifRedEyeMode);
       }},
      {"flash 0x10: off, did not fire", "<key>{Exif}</key><dict><key>Flash</key><integer>16</integer></dict>",
       [](const EXIF& e) {
         // 16 sets bit 4 alone, so the mode reads 2 while fired and return stay zero.
         EXPECT_FALSE(e.flash.exifFired);
         EXPECT_EQ(e.flash.exifMode, 2);
         EXPECT_EQ(e.flash.exifReturn, 0);
       }},
      {"the auxiliary lens wins", "<key>{ExifAux}</key><dict><key>LensModel</key><string>EF 50mm</string></dict>",
       [](const EXIF& e) { EXPECT_EQ(e.photo.lens, "EF 50mm"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto properties = decoded(c.body);
    // A failure here ends the test, so the cases after it do not run.
    ASSERT_TRUE(properties);
    c.check(ApplePhotosMetadataObject::makeEXIF(properties));
  }
}

TEST(LegacyPhotosMediaProperties, TheIPTCRecordSortsKeywordsAndFaces) {
  const auto properties = decoded(
      "<key>{IPTC}</key><dict><key>DateCreated</key><string>2019-07-14</string>"
      "<key>CopyrightNotice</key><string>© Anna</string></dict>");
  ASSERT_TRUE(properties);
  std::vector<CatalogKeyword> keywords{
      CatalogKeyword(1, "K1", "b", std::nullopt, std::nullopt, true, std::nullopt),
      CatalogKeyword(2, "K2", "a", std::nullopt, std::nullopt, true, std::nullopt),
      CatalogKeyword(3, "K3", std::nullopt, std::nullopt, std::nullopt, true, std::nullopt)};
  const auto iptc = ApplePhotosMetadataObject::makeIPTC(properties, keywords, std::vector<std::string>{"Zoe", "Al"});
  // The third keyword has no name and is dropped; the other two come out sorted, not in the order
  // given.
  EXPECT_EQ(iptc.content.keywords, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(iptc.content.faces, (std::vector<std::string>{"Al", "Zoe"}));
  EXPECT_EQ(iptc.copyright.copyright, "© Anna");
  // The date is written with hyphens, whereas EXIF separates year, month and day with colons.
  EXPECT_FALSE(iptc.image.dateCreated) << "only the EXIF date form is a date";
  // Without decoded properties the keywords stay absent, even though a list was passed in.
  EXPECT_FALSE(ApplePhotosMetadataObject::makeIPTC(std::nullopt, keywords, std::nullopt).content.keywords);
}

}  // namespace
}  // namespace tremoline::kit
